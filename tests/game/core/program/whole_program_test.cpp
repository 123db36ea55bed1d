// The real qrvwin with the real plug-ins under the dummy drivers, closed by signals; each run
// in a folder of its own with data written by tools/.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "game/core/data/settings.h"
#include "host/registry.h"
#include "tests/game/core/run_fixture.h"
#include "tests/support/temp_folder.h"
#include "tools/media_writers/avi_writer.h"
#include "tools/sample_data/sample_data.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;
using Clock = std::chrono::steady_clock;

constexpr auto kTimeout = std::chrono::seconds(30);

std::string ReadAll(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

Lines ReadLines(const std::string& path) {
  Lines lines;
  std::istringstream in(ReadAll(path));
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// A game folder: data, save folder with slot 0, a settings store with ScreenMode 0 and BGM 2
// (the other values missing).
class GameFolder {
 public:
  GameFolder() {
    qrvtools::WriteSampleData(Path() + "/Lib");
    fs::create_directories(Path() + "/SaveData");
    std::ofstream(Path() + "/SaveData/000.sav") << "slot 0";
    qrvtools::WriteSampleSettings(Config(), 2);
  }
  std::string Path() const { return temp_.Path(); }
  std::string Config() const { return temp_.Path() + "/config"; }

  // The settings values as the store holds them.
  std::vector<host::RegistryValue> Settings() const {
    return host::ParseRegistryFile(ReadAll(Config() + "/vantor/QRV_WIN.reg")).values;
  }

 private:
  qrvtest::TempFolder temp_;
};

// One qrvwin process with its own transcript and stderr.
class Game {
 public:
  Game(const GameFolder& folder, const std::string& config, const std::string& name,
       const std::vector<std::string>& extraEnv = {})
      : transcript_(folder.Path() + "/" + name + ".transcript"),
        stderr_(folder.Path() + "/" + name + ".stderr") {
    const std::string program = qrvtest::BuildFolder() + "/qrvwin";
    std::vector<std::string> args = {program, "-l" + folder.Path() + "/Lib",
                                     "-s" + folder.Path() + "/SaveData"};
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
      const std::string entry = *e;
      if (!entry.starts_with("XDG_CONFIG_HOME=") && !entry.starts_with("QRV_TRANSCRIPT=")) {
        env.push_back(entry);
      }
    }
    env.push_back("XDG_CONFIG_HOME=" + config);
    env.push_back("QRV_TRANSCRIPT=" + transcript_);
    env.push_back("SDL_VIDEODRIVER=dummy");
    env.push_back("SDL_AUDIODRIVER=dummy");
    for (const std::string& entry : extraEnv) {
      std::erase_if(env, [&](const std::string& e) {
        return e.starts_with(entry.substr(0, entry.find('=') + 1));
      });
      env.push_back(entry);
    }

    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, stderr_.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    spawned_ =
        posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), envp.data()) == 0;
    posix_spawn_file_actions_destroy(&actions);
  }
  ~Game() {
    if (spawned_ && !status_) {
      kill(pid_, SIGKILL);
      int status;
      waitpid(pid_, &status, 0);
    }
  }

  bool Spawned() const { return spawned_; }
  Lines Transcript() const { return ReadLines(transcript_); }
  std::string Stderr() const { return ReadAll(stderr_); }

  // Waits until the transcript holds `line`; false on timeout or when the process ended.
  bool WaitForLine(const std::string& line) {
    const auto end = Clock::now() + kTimeout;
    while (Clock::now() < end) {
      for (const std::string& l : Transcript()) {
        if (l == line) return true;
      }
      if (Ended()) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
  }

  void Signal(int signal) const { kill(pid_, signal); }

  // The wait status, or nothing when the process did not end in time.
  std::optional<int> Wait(std::chrono::seconds timeout = kTimeout) {
    const auto end = Clock::now() + timeout;
    while (!Ended() && Clock::now() < end) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return status_;
  }

 private:
  bool Ended() {
    if (status_) return true;
    int status;
    if (waitpid(pid_, &status, WNOHANG) == pid_) status_ = status;
    return status_.has_value();
  }

  std::string transcript_;
  std::string stderr_;
  pid_t pid_ = -1;
  bool spawned_ = false;
  std::optional<int> status_;
};

bool ExitedWith(const std::optional<int>& status, int code) {
  return status && WIFEXITED(*status) && WEXITSTATUS(*status) == code;
}

void ExpectNoSanitizerReport(const Game& game) {
  const std::string errors = game.Stderr();
  EXPECT_EQ(errors.find("LeakSanitizer"), std::string::npos) << errors;
  EXPECT_EQ(errors.find("AddressSanitizer"), std::string::npos) << errors;
  EXPECT_EQ(errors.find("runtime error"), std::string::npos) << errors;
}

const Lines kClosedAfterTheFirstFrame = {
    "start",
    "bind Plugra: bound",
    "bind Mutra: bound",
    "bind Sonnel: bound",
    "bind Tactis: bound",
    "bind OculoPB: refused",
    "bind OculoPA: bound",
    "create screen",
    "create input",
    "create sound",
    "create mixer",
    "create music: none",
    "thread start 0",
    "frame",
    "close request",
    "thread end 1",
    "unload Mutra",
    "free mixer",
    "free sound",
    "free input",
    "free screen",
    "unload OculoPA",
    "unload Tactis",
    "unload Sonnel",
    "settings written",
    "exit check: threads 1, plug-ins loaded none",
};

TEST(WholeProgram, SigtermAfterTheFirstFrameClosesTheGame) {
  GameFolder folder;
  Game game(folder, folder.Config(), "game");
  ASSERT_TRUE(game.Spawned());
  ASSERT_TRUE(game.WaitForLine("frame")) << game.Stderr();
  game.Signal(SIGTERM);
  const std::optional<int> status = game.Wait();
  EXPECT_TRUE(ExitedWith(status, 0)) << game.Stderr();
  EXPECT_EQ(game.Transcript(), kClosedAfterTheFirstFrame);

  const std::vector<host::RegistryValue> values = folder.Settings();
  EXPECT_EQ(values.size(), 15u);
  const auto dword = [&](const char* name) -> std::int64_t {
    for (const host::RegistryValue& v : values) {
      if (v.name == name && v.bytes.size() == 4) {
        return v.bytes[0] | v.bytes[1] << 8 | v.bytes[2] << 16 | std::int64_t{v.bytes[3]} << 24;
      }
    }
    return -1;
  };
  EXPECT_EQ(dword("ScreenMode"), 0);
  EXPECT_EQ(dword("BGM"), 2);
  EXPECT_EQ(dword("FrameRate"), 3);
  // Closing the window is exit code 1, which keeps save slot 0.
  EXPECT_TRUE(fs::exists(folder.Path() + "/SaveData/000.sav"));
  ExpectNoSanitizerReport(game);
}

std::int64_t DwordOf(const std::vector<host::RegistryValue>& values, const char* name) {
  for (const host::RegistryValue& v : values) {
    if (v.name == name && v.bytes.size() == 4) {
      return v.bytes[0] | v.bytes[1] << 8 | v.bytes[2] << 16 | std::int64_t{v.bytes[3]} << 24;
    }
  }
  return -1;
}

bool Holds(const Lines& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// The full-screen libraries chosen by ScreenMode, PixelFormat and the display's format; the game
// draws its frames full screen and writes the choice back.
TEST(WholeProgram, FullScreenBindsTheBuildOfTheDisplaysFormat) {
  struct Case {
    const char* name;
    std::vector<std::string> settings;
    const char* format;
    std::vector<std::string> binds;
    std::int64_t screenMode;
    std::int64_t pixelFormat;
    bool asked;
  };
  const Case cases[] = {
      {"tested, default format",
       {"ScreenMode=1", "PixelFormat=0"},
       nullptr,
       {"bind OculoXB: refused", "bind OculoXA: bound"},
       1,
       1,
       false},
      {"tested, RGB555",
       {"ScreenMode=1", "PixelFormat=0"},
       "RGB555",
       {"bind OculoXB: bound"},
       1,
       0,
       false},
      {"forced 5-5-5 on the default format",
       {"ScreenMode=1", "PixelFormat=2"},
       nullptr,
       {"bind OculoXB: bound"},
       1,
       2,
       false},
      {"forced 5-6-5 on RGB555",
       {"ScreenMode=1", "PixelFormat=3", "FrameRate=0"},
       "RGB555",
       {"bind OculoXA: bound"},
       1,
       3,
       false},
      {"a window asked for on a 32-bit display",
       {"ScreenMode=0"},
       "XRGB8888",
       {"bind OculoXB: refused", "bind OculoXA: bound"},
       1,
       1,
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GameFolder folder;
    std::string error;
    ASSERT_TRUE(qrvtools::WriteSettingsValues(folder.Config(), c.settings, error)) << error;
    std::vector<std::string> env;
    if (c.format != nullptr) env.push_back(std::string("QRV_DISPLAY_FORMAT=") + c.format);
    Game game(folder, folder.Config(), "game", env);
    ASSERT_TRUE(game.Spawned());
    ASSERT_TRUE(game.WaitForLine("frame")) << game.Stderr();
    game.Signal(SIGTERM);
    EXPECT_TRUE(ExitedWith(game.Wait(), 0)) << game.Stderr();
    const Lines transcript = game.Transcript();
    for (const std::string& bind : c.binds) EXPECT_TRUE(Holds(transcript, bind)) << bind;
    EXPECT_FALSE(Holds(transcript, "bind OculoPA: bound"));
    EXPECT_TRUE(Holds(transcript, "settings written"));
    const std::vector<host::RegistryValue> values = folder.Settings();
    EXPECT_EQ(DwordOf(values, "ScreenMode"), c.screenMode);
    EXPECT_EQ(DwordOf(values, "PixelFormat"), c.pixelFormat);
    // The question "窗口模式只能在１６位色模式下运行。…", answered Yes by a player without a
    // display.
    EXPECT_EQ(game.Stderr().find("\xE7\xAA\x97\xE5\x8F\xA3") != std::string::npos, c.asked)
        << game.Stderr();
    ExpectNoSanitizerReport(game);
  }
}

TEST(WholeProgram, SigintAtTheStartEndsCleanly) {
  GameFolder folder;
  Game game(folder, folder.Config(), "game");
  ASSERT_TRUE(game.Spawned());
  ASSERT_TRUE(game.WaitForLine("start")) << game.Stderr();
  game.Signal(SIGINT);
  const std::optional<int> status = game.Wait();
  EXPECT_TRUE(ExitedWith(status, 0)) << game.Stderr();
  const Lines lines = game.Transcript();
  for (const std::string& line : lines) {
    if (line.starts_with("thread end")) {
      EXPECT_EQ(line, "thread end 1");
    }
  }
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[lines.size() - 2], "settings written");
  EXPECT_EQ(lines.back(), "exit check: threads 1, plug-ins loaded none");
  ExpectNoSanitizerReport(game);
}

TEST(WholeProgram, ASecondSignalEndsTheProcessAtOnce) {
  GameFolder folder;
  Game game(folder, folder.Config(), "game");
  ASSERT_TRUE(game.Spawned());
  // The game thread now sleeps through its cold-start pause.
  ASSERT_TRUE(game.WaitForLine("thread start 0")) << game.Stderr();
  game.Signal(SIGTERM);
  // A second signal sent before the first was taken would merge with it.
  ASSERT_TRUE(game.WaitForLine("close request"));
  game.Signal(SIGTERM);
  const std::optional<int> status = game.Wait();
  ASSERT_TRUE(status.has_value());
  // The first close alone would have ended with status 0.
  EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == SIGTERM);
}

// A start that cannot succeed ends at once with status 1, beside the game's own message one
// English line names the file or folder and the cause, and nothing of the player's is changed.
TEST(WholeProgram, AFailedStartEndsWithStatusOneAndNamesTheCause) {
  const struct {
    const char* name;
    void (*prepare)(const GameFolder&);
    const char* line;  // after the game folder's path
  } cases[] = {
      {"no data folder", [](const GameFolder& f) { fs::remove_all(f.Path() + "/Lib"); },
       "/Lib: COMMON.dat: No such file or directory"},
      {"SYSTEM.dat cut inside an entry",
       [](const GameFolder& f) {
         const std::string archive = f.Path() + "/Lib/SYSTEM.dat";
         std::ifstream in(archive, std::ios::binary);
         std::uint8_t offset[4] = {};
         in.seekg(16 + 4 * 45);
         in.read(reinterpret_cast<char*>(offset), sizeof offset);
         fs::resize_file(archive, (offset[0] | offset[1] << 8 | offset[2] << 16) + 10);
       },
       "/Lib: SYSTEM.dat: entry 45: the archive ends inside the entry"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    GameFolder folder;
    c.prepare(folder);
    const fs::file_type settingsType = fs::status(folder.Config() + "/vantor/QRV_WIN.reg").type();
    Game game(folder, folder.Config(), "game");
    ASSERT_TRUE(game.Spawned());
    EXPECT_TRUE(ExitedWith(game.Wait(), 1)) << game.Stderr();
    const std::string errors = game.Stderr();
    EXPECT_NE(errors.find(folder.Path() + c.line), std::string::npos) << errors;
    std::size_t reports = 0;
    for (std::size_t at = errors.find("qrvwin: "); at != std::string::npos;
         at = errors.find("qrvwin: ", at + 1)) {
      ++reports;
    }
    EXPECT_EQ(reports, 1u) << errors;
    EXPECT_EQ(fs::status(folder.Config() + "/vantor/QRV_WIN.reg").type(), settingsType);
    EXPECT_TRUE(fs::exists(folder.Path() + "/SaveData/000.sav"));
    ExpectNoSanitizerReport(game);
  }
}

// A settings store that is not a regular file is left alone: headless, the settings question
// takes Yes and the game plays on the defaults (full screen, WAV music).
TEST(WholeProgram, ASettingsFileThatIsAPipeIsLeftAloneAndTheDefaultsPlay) {
  GameFolder folder;
  const std::string file = folder.Config() + "/vantor/QRV_WIN.reg";
  fs::remove(file);
  ASSERT_EQ(mkfifo(file.c_str(), 0600), 0);
  Game game(folder, folder.Config(), "game");
  ASSERT_TRUE(game.Spawned());
  ASSERT_TRUE(game.WaitForLine("frame")) << game.Stderr();
  game.Signal(SIGTERM);
  EXPECT_TRUE(ExitedWith(game.Wait(), 0)) << game.Stderr();
  EXPECT_NE(game.Stderr().find(file + ": not a regular file; going on with the defaults"),
            std::string::npos)
      << game.Stderr();
  EXPECT_TRUE(Holds(game.Transcript(), "bind OculoXA: bound"));
  EXPECT_EQ(fs::status(file).type(), fs::file_type::fifo);
  ExpectNoSanitizerReport(game);
}

TEST(WholeProgram, ASecondCopyRaisesTheFirstAndEnds) {
  GameFolder folder;
  Game first(folder, folder.Config(), "first");
  ASSERT_TRUE(first.Spawned());
  ASSERT_TRUE(first.WaitForLine("frame")) << first.Stderr();

  Game second(folder, folder.Config(), "second");
  ASSERT_TRUE(second.Spawned());
  EXPECT_TRUE(ExitedWith(second.Wait(std::chrono::seconds(5)), 0)) << second.Stderr();
  for (const std::string& line : second.Transcript()) EXPECT_FALSE(line.starts_with("create"));
  EXPECT_TRUE(first.WaitForLine("raise"));

  // A copy with another settings store runs beside them.
  GameFolder other;
  Game third(other, other.Config(), "third");
  ASSERT_TRUE(third.Spawned());
  EXPECT_TRUE(third.WaitForLine("frame")) << third.Stderr();

  first.Signal(SIGTERM);
  third.Signal(SIGTERM);
  EXPECT_TRUE(ExitedWith(first.Wait(), 0)) << first.Stderr();
  EXPECT_TRUE(ExitedWith(third.Wait(), 0)) << third.Stderr();
}

// The music libraries the settings choose are bound and make their object; the program still
// ends with every thread and library gone.
TEST(WholeProgram, TheWavAndMidiLibrariesPlayTheMusic) {
  const struct {
    std::int32_t bgm;
    const char* bind;
    const char* unload;
  } cases[] = {{0, "bind Lirra: bound", "unload Lirra"}, {1, "bind Canzo: bound", "unload Canzo"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bind);
    GameFolder folder;
    qrvtools::WriteSampleSettings(folder.Config(), c.bgm);
    Game game(folder, folder.Config(), "game");
    ASSERT_TRUE(game.Spawned());
    ASSERT_TRUE(game.WaitForLine("frame")) << game.Stderr();
    game.Signal(SIGTERM);
    EXPECT_TRUE(ExitedWith(game.Wait(), 0)) << game.Stderr();
    const Lines lines = game.Transcript();
    EXPECT_NE(std::find(lines.begin(), lines.end(), c.bind), lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(), "create music"), lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(), c.unload), lines.end());
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "exit check: threads 1, plug-ins loaded none");
    ExpectNoSanitizerReport(game);
  }
}

// One pixel of a binary PPM frame dump, as 0xRRGGBB.
std::uint32_t DumpPixel(const std::string& path, int x, int y) {
  std::ifstream in(path, std::ios::binary);
  std::string magic;
  int width = 0;
  int height = 0;
  int maxValue = 0;
  in >> magic >> width >> height >> maxValue;
  in.get();
  in.seekg(static_cast<std::streamoff>(in.tellg()) +
           (static_cast<std::streamoff>(y) * width + x) * 3);
  unsigned char rgb[3] = {};
  in.read(reinterpret_cast<char*>(rgb), 3);
  return std::uint32_t{rgb[0]} << 16 | std::uint32_t{rgb[1]} << 8 | rgb[2];
}

// An 8-bit colour whose channels fit 5 bits, shown in RGB565 and widened back by the dump.
std::uint32_t Widened(std::uint32_t colour) {
  const std::uint32_t r = (colour >> 16 & 0xFF) >> 3;
  const std::uint32_t g = (colour >> 8 & 0xFF) >> 2;
  const std::uint32_t b = (colour & 0xFF) >> 3;
  return ((r << 3) | (r >> 2)) << 16 | ((g << 2) | (g >> 4)) << 8 | ((b << 3) | (b >> 2));
}

// A cold start with movies shows the logo centred, lets it end by itself, and goes on.
TEST(WholeProgram, TheLogoPlaysAtAColdStart) {
  GameFolder folder;
  qrvtools::AviOptions logo;
  logo.width = 320;
  logo.height = 240;
  // Long pictures, so a busy machine that starts the movie late still shows the first.
  logo.fps = 2;
  logo.frames = 3;
  const std::vector<std::uint8_t> bytes = qrvtools::BuildAviFile(logo);
  std::ofstream(folder.Path() + "/Lib/logo.avi", std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
  const std::string dumps = folder.Path() + "/frames";
  fs::create_directories(dumps);
  Game game(folder, folder.Config(), "game", {"QRV_FRAME_DUMP_DIR=" + dumps});
  ASSERT_TRUE(game.Spawned());
  // The start frame, the pictures (a frame at least every 100 ms), then the game's frames.
  const auto frameFile = [&dumps](int n) {
    char name[32];
    std::snprintf(name, sizeof name, "/frame-%06d.ppm", n);
    return dumps + name;
  };
  // How fast the movie's frames come depends on the machine, so the game's own frames are
  // looked for past the movie's 1.5 seconds: a frame two behind the newest (written whole)
  // that shows the title list's ground (RGB555 0x0C63) above its first row.
  const auto start = Clock::now();
  const auto end = start + kTimeout;
  int newest = 0;
  int cleared = 0;
  while (Clock::now() < end) {
    while (fs::exists(frameFile(newest + 1))) ++newest;
    if (Clock::now() - start > std::chrono::seconds(2) && newest > 40 &&
        DumpPixel(frameFile(newest - 2), 300, 210) == 0x181818) {
      cleared = newest - 2;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  game.Signal(SIGTERM);
  EXPECT_TRUE(ExitedWith(game.Wait(), 0)) << game.Stderr();
  ASSERT_TRUE(fs::exists(frameFile(2))) << game.Stderr();
  // Frame 2 is the logo's first picture at (160, 120): its top row, then its body.
  EXPECT_EQ(DumpPixel(frameFile(2), 160, 120), Widened(qrvtools::DefaultMoviePixel(0, 0, 0)));
  EXPECT_EQ(DumpPixel(frameFile(2), 479, 359), Widened(qrvtools::MovieColour(0)));
  EXPECT_EQ(DumpPixel(frameFile(2), 159, 120), 0u);
  EXPECT_EQ(DumpPixel(frameFile(2), 480, 360), 0u);
  // Past the movie the title shows.
  EXPECT_GT(cleared, 0) << "no title frame among " << newest;
  ExpectNoSanitizerReport(game);
}

}  // namespace
