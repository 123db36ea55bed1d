// The start of the real program and its idle cost, headless on the sample data: the time from
// exec to the game thread's start (read from the transcript's monotonic stamps; cpu_ms is the
// CPU the program had used by then) beside an exec of /bin/true (the floor) and
// SDL_Init(SDL_INIT_VIDEO) alone (what SDL itself costs; in this process, and in a fresh one
// that loads SDL's libraries first), and the CPU a running program uses beside the wall time
// it ran. Medians over --starts runs; the idle run waits --settle_seconds after the first frame
// (past the cold start's pause) and then measures --idle_seconds.

#include <SDL.h>
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "host/program_path.h"
#include "tools/sample_data/sample_data.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

int gStarts = 9;
double gIdleSeconds = 10;
double gSettleSeconds = 5;

std::int64_t MonotonicMicros() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::int64_t>(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
}

// A game folder with the sample data and windowed settings, removed at the end.
class GameFolder {
 public:
  GameFolder() {
    char pattern[] = "/tmp/qrv-startup-bench-XXXXXX";
    const char* made = mkdtemp(pattern);
    if (made == nullptr) return;
    path_ = made;
    qrvtools::WriteSampleData(path_ / "Lib");
    fs::create_directories(path_ / "SaveData");
    qrvtools::WriteSampleSettings(path_ / "config");
  }
  ~GameFolder() {
    std::error_code ignored;
    if (!path_.empty()) fs::remove_all(path_, ignored);
  }
  GameFolder(const GameFolder&) = delete;
  GameFolder& operator=(const GameFolder&) = delete;

  bool Ok() const { return !path_.empty(); }
  const fs::path& Path() const { return path_; }

 private:
  fs::path path_;
};

pid_t Spawn(const std::vector<std::string>& args, const std::vector<std::string>& extraEnv) {
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) env.emplace_back(*e);
  env.insert(env.end(), extraEnv.begin(), extraEnv.end());
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  if (posix_spawn(&pid, args[0].c_str(), &actions, nullptr, argv.data(), envp.data()) != 0) {
    pid = -1;
  }
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

// One running qrvwin with a stamped transcript.
class Game {
 public:
  explicit Game(const GameFolder& folder)
      : transcript_((folder.Path() / "transcript.txt").string()) {
    fs::remove(transcript_);
    const std::string program = host::ProgramFolder() + "/../qrvwin";
    start_ = MonotonicMicros();
    pid_ = Spawn(
        {program, "-l" + (folder.Path() / "Lib").string(),
         "-s" + (folder.Path() / "SaveData").string()},
        {"XDG_CONFIG_HOME=" + (folder.Path() / "config").string(), "QRV_TRANSCRIPT=" + transcript_,
         "QRV_TRANSCRIPT_TIMES=1", "SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy"});
  }
  ~Game() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    int status = 0;
    while (waitpid(pid_, &status, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() > end) {
        kill(pid_, SIGKILL);
        waitpid(pid_, &status, 0);
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }
  Game(const Game&) = delete;
  Game& operator=(const Game&) = delete;

  pid_t Pid() const { return pid_; }
  std::int64_t Start() const { return start_; }

  // The stamp of the transcript line `line`; nothing when it did not come within 30 s.
  std::optional<std::int64_t> WaitForLine(std::string_view line) const {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < end) {
      std::ifstream in(transcript_);
      for (std::string text; std::getline(in, text);) {
        const std::size_t blank = text.find(' ');
        if (blank != std::string::npos && std::string_view(text).substr(blank + 1) == line) {
          return std::stoll(text.substr(0, blank));
        }
      }
      std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    return std::nullopt;
  }

 private:
  std::string transcript_;
  std::int64_t start_ = 0;
  pid_t pid_ = -1;
};

// User plus system time of a process and all its threads, in seconds: from the process's CPU
// clock, which counts nanoseconds, else from its stat file in clock ticks.
std::optional<double> ProcessCpuSeconds(pid_t pid) {
  clockid_t clock{};
  timespec used{};
  if (clock_getcpuclockid(pid, &clock) == 0 && clock_gettime(clock, &used) == 0) {
    return static_cast<double>(used.tv_sec) + static_cast<double>(used.tv_nsec) / 1e9;
  }
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string stat;
  if (!std::getline(in, stat)) return std::nullopt;
  // The fields after the command name, which may hold blanks, start behind its ')'.
  const std::size_t close = stat.rfind(')');
  if (close == std::string::npos) return std::nullopt;
  std::istringstream fields(stat.substr(close + 2));
  std::string field;
  // utime and stime are fields 14 and 15; the state (field 3) comes first here.
  for (int n = 3; n < 14; ++n) fields >> field;
  unsigned long long user = 0;
  unsigned long long system = 0;
  fields >> user >> system;
  if (!fields) return std::nullopt;
  return static_cast<double>(user + system) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

const GameFolder& Folder() {
  static const GameFolder folder;
  return folder;
}

void BM_ExecToGameThreadStart(benchmark::State& state) {
  if (!Folder().Ok()) {
    state.SkipWithError("no game folder");
    return;
  }
  for (auto _ : state) {
    const Game game(Folder());
    const std::optional<std::int64_t> started = game.WaitForLine("thread start 0");
    if (game.Pid() <= 0 || !started) {
      state.SkipWithError("the game thread did not start");
      break;
    }
    state.SetIterationTime(static_cast<double>(*started - game.Start()) / 1e6);
    // Read a moment after the line was written: the CPU the start took, less prone to the
    // machine's load than the wall time.
    if (const std::optional<double> cpu = ProcessCpuSeconds(game.Pid())) {
      state.counters["cpu_ms"] = *cpu * 1000;
    }
  }
}

void BM_TrueExec(benchmark::State& state) {
  for (auto _ : state) {
    const std::int64_t start = MonotonicMicros();
    const pid_t pid = Spawn({"/bin/true"}, {});
    int status = 0;
    if (pid <= 0 || waitpid(pid, &status, 0) != pid) {
      state.SkipWithError("cannot run /bin/true");
      break;
    }
    state.SetIterationTime(static_cast<double>(MonotonicMicros() - start) / 1e6);
  }
}

void BM_SdlInitVideo(benchmark::State& state) {
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  for (auto _ : state) {
    const std::int64_t start = MonotonicMicros();
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
      state.SkipWithError("SDL_Init failed");
      break;
    }
    state.SetIterationTime(static_cast<double>(MonotonicMicros() - start) / 1e6);
    SDL_Quit();
  }
}

// A fresh process (this program, with the same libraries as the game's host) that starts SDL's
// video and quits: loading SDL and its libraries included.
void BM_SdlInitVideoProcess(benchmark::State& state) {
  const std::string self = host::ProgramFolder() + "/startup_bench";
  for (auto _ : state) {
    const std::int64_t start = MonotonicMicros();
    const pid_t pid = Spawn({self, "--init-video-and-quit"}, {"SDL_VIDEODRIVER=dummy"});
    int status = 0;
    rusage usage{};
    if (pid <= 0 || wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0) {
      state.SkipWithError("the SDL process failed");
      break;
    }
    state.SetIterationTime(static_cast<double>(MonotonicMicros() - start) / 1e6);
    const auto millis = [](const timeval& t) {
      return static_cast<double>(t.tv_sec) * 1000 + static_cast<double>(t.tv_usec) / 1000;
    };
    state.counters["cpu_ms"] = millis(usage.ru_utime) + millis(usage.ru_stime);
  }
}

// Manual time is the CPU time; the counters give it as a share of one core beside the wall time.
void BM_IdleCpu(benchmark::State& state) {
  if (!Folder().Ok()) {
    state.SkipWithError("no game folder");
    return;
  }
  for (auto _ : state) {
    const Game game(Folder());
    if (game.Pid() <= 0 || !game.WaitForLine("frame")) {
      state.SkipWithError("no first frame");
      break;
    }
    std::this_thread::sleep_for(std::chrono::duration<double>(gSettleSeconds));
    const std::int64_t wallStart = MonotonicMicros();
    const std::optional<double> cpuStart = ProcessCpuSeconds(game.Pid());
    std::this_thread::sleep_for(std::chrono::duration<double>(gIdleSeconds));
    const std::optional<double> cpuEnd = ProcessCpuSeconds(game.Pid());
    const double wall = static_cast<double>(MonotonicMicros() - wallStart) / 1e6;
    if (!cpuStart || !cpuEnd) {
      state.SkipWithError("cannot read the game's CPU time");
      break;
    }
    const double cpu = *cpuEnd - *cpuStart;
    state.SetIterationTime(cpu);
    state.counters["cpu_s"] = cpu;
    state.counters["wall_s"] = wall;
    state.counters["cpu_percent_of_one_core"] = 100 * cpu / wall;
  }
}

// Takes the bench's own flags out of argv.
void ReadOwnFlags(int& argc, char** argv) {
  int kept = 1;
  for (int n = 1; n < argc; ++n) {
    const std::string_view arg = argv[n];
    const auto value = [&](std::string_view flag) -> const char* {
      return arg.starts_with(flag) ? argv[n] + flag.size() : nullptr;
    };
    if (const char* v = value("--starts=")) {
      gStarts = std::max(1, std::atoi(v));
    } else if (const char* v = value("--idle_seconds=")) {
      gIdleSeconds = std::atof(v);
    } else if (const char* v = value("--settle_seconds=")) {
      gSettleSeconds = std::atof(v);
    } else {
      argv[kept++] = argv[n];
    }
  }
  argc = kept;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::string_view(argv[1]) == "--init-video-and-quit") {
    const int result = SDL_Init(SDL_INIT_VIDEO);
    SDL_Quit();
    return result == 0 ? 0 : 1;
  }
  ReadOwnFlags(argc, argv);
  const auto add = [](const char* name, auto fn, int repetitions) {
    benchmark::RegisterBenchmark(name, fn)
        ->UseManualTime()
        ->Iterations(1)
        ->Repetitions(repetitions)
        ->ReportAggregatesOnly(repetitions > 1)
        ->Unit(benchmark::kMillisecond);
  };
  add("exec_to_game_thread_start", BM_ExecToGameThreadStart, gStarts);
  add("floor/true_exec", BM_TrueExec, gStarts);
  add("sdl/init_video_alone", BM_SdlInitVideo, gStarts);
  add("sdl/exec_init_video_and_quit", BM_SdlInitVideoProcess, gStarts);
  add("idle_cpu_time", BM_IdleCpu, 1);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
