/*
 * Checks the registry replacement, which keeps each key as a text file below a folder chosen per
 * root. A key is opened, changed in memory through Set, and written by Close or when the object
 * ends; tests then compare the file's bytes or open the key again. The cases cover the text
 * format, the mapping from key path to file, access rights, and commits that meet other writers,
 * readers, deletes, links or failures. Folder overrides and the commit hook are process-wide, so
 * the tests that set them also clear them.
 */
#include "host/registry.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "host/thread.h"
#include "tests/support/stderr_capture.h"
#include "tests/support/temp_folder.h"

namespace {

using host::RegistryAccess;
using host::RegistryKey;
using host::RegistryRoot;
using host::RegistryValue;
using Bytes = std::vector<std::uint8_t>;

constexpr std::string_view kKey = "SOFTWARE\\VANTOR\\QRV_WIN";

// Reads in binary so that NUL bytes and carriage returns survive the comparison. A file that
// cannot be opened gives an empty string.
std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Creates the parent folders first, so a test can place a key file before any key was opened.
void WriteText(const std::string& path, std::string_view text) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream out(path, std::ios::binary);
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
}

// Used to prove that nothing else was left in a folder, such as a temporary file of a commit.
std::vector<std::string> FolderEntries(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  return names;
}

// Restores an environment variable at the end of a test.
class ScopedEnv {
 public:
  // The value is copied, since a later setenv may invalidate the pointer from getenv. A variable
  // that was not set leaves saved_ empty, which differs from one set to an empty string.
  explicit ScopedEnv(const char* name) : name_(name) {
    if (const char* value = std::getenv(name)) saved_ = value;
  }
  ~ScopedEnv() {
    if (saved_) {
      setenv(name_, saved_->c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }
  void Set(const std::string& value) { setenv(name_, value.c_str(), 1); }
  void Unset() { unsetenv(name_); }

 private:
  // Holds just the pointer, so the name must outlive the object; string literals do.
  const char* name_;
  std::optional<std::string> saved_;
};

// Gives each test its own empty folder as the current-user root, since the test framework builds a
// new fixture object for every test. The user's real settings are therefore not touched.
class RegistryTest : public ::testing::Test {
 protected:
  void SetUp() override { host::SetRegistryFolder(RegistryRoot::kCurrentUser, temp_.Path()); }
  // Runs after a failed ASSERT as well, so a hook or folder set in one test cannot leak into the
  // next.
  void TearDown() override {
    host::SetRegistryFolder(RegistryRoot::kCurrentUser, std::nullopt);
    host::SetRegistryFolder(RegistryRoot::kLocalMachine, std::nullopt);
    host::SetRegistryCommitHook(nullptr);
  }

  std::string KeyFile() const { return temp_.Path() + "/vantor/QRV_WIN.reg"; }

  qrvtest::TempFolder temp_;
};

TEST_F(RegistryTest, ValuesKeepTheirTypeAndLength) {
  // The dword form is for exactly four bytes, read as little-endian: 3,0,0,0 becomes 00000003.
  // "Short" has the same type but two bytes, so it is written as hex(4) to keep its length. An
  // empty value keeps its type and has nothing after the colon.
  const std::vector<RegistryValue> values = {
      {"FrameRate", host::kRegDword, {3, 0, 0, 0}}, {"SaveNumber", host::kRegNone, {0x10, 0, 0, 0}},
      {"Binary4", host::kRegBinary, {1, 2, 3, 4}},  {"Short", host::kRegDword, {0x10, 0}},
      {"Name", host::kRegSz, {'A', 'B', 0}},        {"Blob", host::kRegBinary, {}},
  };
  {
    RegistryKey key;
    ASSERT_TRUE(key.Open(RegistryRoot::kCurrentUser, kKey, RegistryAccess::kFull));
    for (const RegistryValue& v : values) ASSERT_TRUE(key.Set(v.name, v.type, v.bytes));
    // The handle sees its own writes before they are committed.
    EXPECT_EQ(key.Query("Short"), values[3]);
    ASSERT_TRUE(key.Close());
  }
  // A new object has to read everything back from the file, so this compares what was stored, not
  // what the first handle remembered.
  RegistryKey key;
  ASSERT_TRUE(key.Open(RegistryRoot::kCurrentUser, kKey, RegistryAccess::kQuery));
  for (const RegistryValue& v : values) {
    SCOPED_TRACE(v.name);
    EXPECT_EQ(key.Query(v.name), v);
  }
  EXPECT_EQ(ReadText(KeyFile()),
            "; HKEY_CURRENT_USER\\SOFTWARE\\VANTOR\\QRV_WIN\n"
            "\"FrameRate\"=dword:00000003\n"
            "\"SaveNumber\"=hex(0):10,00,00,00\n"
            "\"Binary4\"=hex(3):01,02,03,04\n"
            "\"Short\"=hex(4):10,00\n"
            "\"Name\"=hex(1):41,42,00\n"
            "\"Blob\"=hex(3):\n");
}

TEST_F(RegistryTest, HandEditedFilesAreReadForgivingly) {
  // The NUL is added as a character because a plain literal would be cut off there when turned
  // into a string. The last line has no line end, and the line ends are mixed on purpose.
  const std::string text =
      "; HKEY_CURRENT_USER\\SOFTWARE\\VANTOR\\QRV_WIN\r\n"
      "  \"BGM\"=dword:00000002  \r\n"
      "\"MissingQuote=dword:00000001\n"
      "\"Seven\"=dword:0000001\n"
      "\"BadDigit\"=hex(3):0g\n"
      "\"BadType\"=hex(zz):01\n" +
      std::string("\"Nul") + '\0' + "\"=dword:00000001\n" +
      "# a comment\n"
      "\"Dup\"=dword:00000001\n"
      "\"Plain\"=hex:aa,BB\n"
      "\"Quote\\\"And\\\\\"=hex(7):\n"
      "\n"
      "  ; indented\tcomment \r\n"
      "\x01\xFF binary\n"
      "\"Dup\"=dword:00000002\n"
      "\"screenmode\"=dword:00000000";
  WriteText(KeyFile(), text);

  qrvtest::StderrCapture capture;
  RegistryKey key;
  ASSERT_TRUE(key.Open(RegistryRoot::kCurrentUser, kKey, RegistryAccess::kFull));
  const std::string warnings = capture.Text();
  // Several lines are malformed, but the warning is one line for the whole file.
  EXPECT_EQ(std::count(warnings.begin(), warnings.end(), '\n'), 1) << warnings;

  EXPECT_EQ(key.Query("BGM"), (RegistryValue{"BGM", host::kRegDword, {2, 0, 0, 0}}));
  // Of two lines with the same name the later value wins.
  EXPECT_EQ(key.Query("Dup")->bytes, (Bytes{2, 0, 0, 0}));
  // Names are found without regard to case, and the answer carries the spelling of the file. The
  // form "hex:" without a type means binary.
  EXPECT_EQ(key.Query("plain"), (RegistryValue{"Plain", host::kRegBinary, {0xAA, 0xBB}}));
  EXPECT_EQ(key.Query("Quote\"And\\"), (RegistryValue{"Quote\"And\\", 7, {}}));
  EXPECT_EQ(key.Query("ScreenMode")->bytes, (Bytes{0, 0, 0, 0}));
  // A malformed line gives no value: a missing quote, seven digits instead of eight, a bad hex
  // digit, a bad type and a NUL in the name.
  for (const char* gone : {"MissingQuote", "Seven", "BadDigit", "BadType", "Nul"}) {
    EXPECT_FALSE(key.Query(gone).has_value()) << gone;
  }

  const std::uint8_t one[] = {1, 0, 0, 0};
  // Spelled differently from the file on purpose: it must change "screenmode" and not add a second
  // value.
  ASSERT_TRUE(key.Set("SCREENMODE", host::kRegDword, one));
  ASSERT_TRUE(key.Close());
  // Every line that is no value stays as it stands and in its place; value lines are written
  // anew, the name keeps the file's spelling, duplicates are one.
  EXPECT_EQ(ReadText(KeyFile()),
            "; HKEY_CURRENT_USER\\SOFTWARE\\VANTOR\\QRV_WIN\n"
            "\"BGM\"=dword:00000002\n"
            "\"MissingQuote=dword:00000001\n"
            "\"Seven\"=dword:0000001\n"
            "\"BadDigit\"=hex(3):0g\n"
            "\"BadType\"=hex(zz):01\n" +
                std::string("\"Nul") + '\0' + "\"=dword:00000001\n" +
                "# a comment\n"
                "\"Dup\"=dword:00000002\n"
                "\"Plain\"=hex(3):aa,bb\n"
                "\"Quote\\\"And\\\\\"=hex(7):\n"
                "\n"
                "  ; indented\tcomment \r\n"
                "\x01\xFF binary\n"
                "\"screenmode\"=dword:00000001\n");

  // The lines were noted once; opening the key again, as the game does at its end, says
  // nothing more and loses nothing.
  const std::string rewritten = ReadText(KeyFile());
  qrvtest::StderrCapture again;
  ASSERT_TRUE(key.Open(RegistryRoot::kCurrentUser, kKey, RegistryAccess::kFull));
  ASSERT_TRUE(key.Set("BGM", host::kRegDword, one));
  ASSERT_TRUE(key.Close());
  EXPECT_EQ(again.Text(), "");
  std::string expected = rewritten;
  // Both the old and the new value line are 20 characters long, so the rest of the expected text
  // stays in place.
  expected.replace(expected.find("\"BGM\"=dword:00000002"), 20, "\"BGM\"=dword:00000001");
  EXPECT_EQ(ReadText(KeyFile()), expected);
}

TEST(RegistryKeyFile, MapsKeyPathsToFiles) {
  host::SetRegistryFolder(RegistryRoot::kCurrentUser, "/cfg");
  host::SetRegistryFolder(RegistryRoot::kLocalMachine, "/machine");
  struct Case {
    RegistryRoot root;
    std::string_view path;
    std::optional<std::string> file;
  };
  // The leading "SOFTWARE" is dropped whatever its case, the folder part is written in lower case
  // and the last part keeps its spelling. Refused are dot names, empty parts, a slash inside a
  // part, a trailing backslash and an empty path.
  const Case cases[] = {
      {RegistryRoot::kCurrentUser, "SOFTWARE\\VANTOR\\QRV_WIN", "/cfg/vantor/QRV_WIN.reg"},
      {RegistryRoot::kCurrentUser, "software\\Vantor\\QRV_WIN", "/cfg/vantor/QRV_WIN.reg"},
      {RegistryRoot::kLocalMachine, "SOFTWARE\\Microsoft\\DirectDraw",
       "/machine/microsoft/DirectDraw.reg"},
      {RegistryRoot::kCurrentUser, "Top", "/cfg/Top.reg"},
      {RegistryRoot::kCurrentUser, "SOFTWARE\\..\\x", std::nullopt},
      {RegistryRoot::kCurrentUser, "SOFTWARE\\.\\x", std::nullopt},
      {RegistryRoot::kCurrentUser, "SOFTWARE\\a\\\\b", std::nullopt},
      {RegistryRoot::kCurrentUser, "SOFTWARE\\a/b\\c", std::nullopt},
      {RegistryRoot::kCurrentUser, "SOFTWARE\\x\\", std::nullopt},
      {RegistryRoot::kCurrentUser, "", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(host::RegistryKeyFile(c.root, c.path), c.file);
  }
  host::SetRegistryFolder(RegistryRoot::kCurrentUser, std::nullopt);
  host::SetRegistryFolder(RegistryRoot::kLocalMachine, std::nullopt);
}

// Needs the current-user override to be clear, as the other tests leave it. The order tried is an
// absolute XDG_CONFIG_HOME, then HOME, then the home folder in the user database.
TEST(RegistryKeyFile, CurrentUserFolderFollowsXdgConfigHome) {
  qrvtest::TempFolder home;
  ScopedEnv xdg("XDG_CONFIG_HOME");
  ScopedEnv homeVariable("HOME");
  homeVariable.Set(home.Path());
  const std::string fromHome = home.Path() + "/.config/vantor/QRV_WIN.reg";

  xdg.Set("/some/where");
  EXPECT_EQ(host::RegistryKeyFile(RegistryRoot::kCurrentUser, kKey),
            "/some/where/vantor/QRV_WIN.reg");
  // A relative path does not count as set, so the result is the same as with the variable missing.
  xdg.Set("relative/config");
  EXPECT_EQ(host::RegistryKeyFile(RegistryRoot::kCurrentUser, kKey), fromHome);
  xdg.Unset();
  EXPECT_EQ(host::RegistryKeyFile(RegistryRoot::kCurrentUser, kKey), fromHome);

  homeVariable.Unset();
  const passwd* entry = getpwuid(getuid());
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(host::RegistryKeyFile(RegistryRoot::kCurrentUser, kKey),
            std::string(entry->pw_dir) + "/.config/vantor/QRV_WIN.reg");
}

TEST_F(RegistryTest, FullAccessCreatesAMissingKey) {
  RegistryKey key;
  ASSERT_TRUE(key.Open(RegistryRoot::kCurrentUser, kKey, RegistryAccess::kFull));
  // Read before Close: opening with full access already creates the file, holding just its header
  // line.
  EXPECT_EQ(ReadText(KeyFile()), "; HKEY_CURRENT_USER\\SOFTWARE\\VANTOR\\QRV_WIN\n");
  struct stat info;
  ASSERT_EQ(stat((temp_.Path() + "/vantor").c_str(), &info), 0);
  // The new folder is open to its owner alone.
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  EXPECT_TRUE(key.Close());
}

TEST_F(RegistryTest, QueryAccessNeverCreatesAKey) {
  RegistryKey key;
  EXPECT_FALSE(key.Open(RegistryRoot::kCurrentUser, kKey, RegistryAccess::kQuery));
  EXPECT_TRUE(FolderEntries(temp_.Path()).empty());
  const std::uint8_t one[] = {1};
  // The failed open leaves the key closed, and a closed key refuses Set.
  EXPECT_FALSE(key.Set("X", host::kRegBinary, one));
}

TEST_F(RegistryTest, ARegularFileInPlaceOfTheFolderFailsTheOpen) {
  WriteText(temp_.Path() + "/vantor", "not a folder");
  RegistryKey key;
  EXPECT_FALSE(key.Open(RegistryRoot::kCurrentUser, kKey, RegistryAccess::kFull));
  EXPECT_FALSE(key.Open(RegistryRoot::kCurrentUser, kKey, RegistryAccess::kQuery));
  EXPECT_FALSE(key.IsOpen());
}

// Only a regular file of at most 1 MiB is a key file. A pipe in its place would block the open
// (with the folder's lock held) until someone writes to it; a larger file would be read and
// parsed at every open. Each fails the open, names the file and is left as it was.
TEST_F(RegistryTest, OnlyARegularFileWithinTheSizeLimitIsOpened) {
  // The value line takes 21 bytes with its line end and the filler line's own end takes one more.
  // For 1048576 bytes that leaves 1048554 filler characters, which form one comment line.
  const std::string withinLimit =
      "\"BGM\"=dword:00000002\n" + std::string(host::kMaxRegistryFileBytes - 21 - 1, '#') + "\n";
  ASSERT_EQ(withinLimit.size(), host::kMaxRegistryFileBytes);
  const struct {
    const char* name;
    std::function<void(const std::string&)> make;
    const char* reason;  // null: opens
  } cases[] = {
      {"a pipe", [](const std::string& file) { ASSERT_EQ(mkfifo(file.c_str(), 0600), 0); },
       "not a regular file"},
      {"a folder", [](const std::string& file) { std::filesystem::create_directory(file); },
       "not a regular file"},
      {"one byte over 1 MiB", [&](const std::string& file) { WriteText(file, withinLimit + "\n"); },
       "larger than 1 MiB"},
      {"exactly 1 MiB", [&](const std::string& file) { WriteText(file, withinLimit); }, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from an empty folder; remove_all also clears the pipe or folder of the case
    // before.
    std::filesystem::remove_all(temp_.Path() + "/vantor");
    std::filesystem::create_directories(temp_.Path() + "/vantor");
    c.make(KeyFile());
    // Looks at type and size instead of content, because reading the pipe would block. The size is
    // asked for regular files alone, as it has no portable meaning for the others.
    const auto before = std::filesystem::status(KeyFile()).type();
    const auto size =
        before == std::filesystem::file_type::regular ? std::filesystem::file_size(KeyFile()) : 0;
    for (const RegistryAccess access : {RegistryAccess::kFull, RegistryAccess::kQuery}) {
      RegistryKey key;
      const bool opened = key.Open(RegistryRoot::kCurrentUser, kKey, access);
      if (c.reason == nullptr) {
        ASSERT_TRUE(opened) << key.Error();
        EXPECT_EQ(key.Query("BGM")->bytes, (Bytes{2, 0, 0, 0}));
      } else {
        EXPECT_FALSE(opened);
        EXPECT_EQ(key.Error(), KeyFile() + ": " + c.reason);
      }
    }
    EXPECT_EQ(std::filesystem::status(KeyFile()).type(), before);
    if (size > 0) {
      // The file has no header line, so an unchanged size also shows that opening it with full
      // access does not add one.
      EXPECT_EQ(std::filesystem::file_size(KeyFile()), size);
    }
    EXPECT_EQ(FolderEntries(temp_.Path() + "/vantor"), std::vector<std::string>{"QRV_WIN.reg"});
  }
}

TEST_F(RegistryTest, MachineKeysAreAbsentUnlessAFolderIsSupplied) {
  constexpr std::string_view kDirectDraw = "SOFTWARE\\Microsoft\\DirectDraw";
  RegistryKey key;
  EXPECT_FALSE(key.Open(RegistryRoot::kLocalMachine, kDirectDraw, RegistryAccess::kQuery));
  // Even full access creates nothing here, because without a folder this root has no place for a
  // key file.
  EXPECT_FALSE(key.Open(RegistryRoot::kLocalMachine, kDirectDraw, RegistryAccess::kFull));
  EXPECT_TRUE(FolderEntries(temp_.Path()).empty());

  qrvtest::TempFolder machine;
  host::SetRegistryFolder(RegistryRoot::kLocalMachine, machine.Path());
  // A folder alone does not make the key exist; its file must be there too.
  EXPECT_FALSE(key.Open(RegistryRoot::kLocalMachine, kDirectDraw, RegistryAccess::kQuery));
  EXPECT_TRUE(FolderEntries(machine.Path()).empty());
  WriteText(machine.Path() + "/microsoft/DirectDraw.reg", "\"EmulationOnly\"=dword:00000001\n");
  ASSERT_TRUE(key.Open(RegistryRoot::kLocalMachine, kDirectDraw, RegistryAccess::kQuery));
  EXPECT_EQ(key.Query("EmulationOnly")->bytes, (Bytes{1, 0, 0, 0}));
}

// Both handles read the file before the other program replaces it. A commit must therefore apply
// its own changes to the file as it is now: writing back what was read at open would lose
// "Custom", and the second commit would lose "ScreenMode". The missing header is put at the top,
// and new values are appended in the order of the commits.
TEST_F(RegistryTest, CommitsMergeWithOtherWriters) {
  RegistryKey first;
  RegistryKey second;
  ASSERT_TRUE(first.Open(RegistryRoot::kCurrentUser, kKey, RegistryAccess::kFull));
  ASSERT_TRUE(second.Open(RegistryRoot::kCurrentUser, kKey, RegistryAccess::kFull));
  // Another program writes meanwhile.
  WriteText(KeyFile(), "; another program\n\"Custom\"=hex(3):01\n");
  const std::uint8_t zero[] = {0, 0, 0, 0};
  const std::uint8_t two[] = {2, 0, 0, 0};
  ASSERT_TRUE(first.Set("ScreenMode", host::kRegDword, zero));
  ASSERT_TRUE(second.Set("BGM", host::kRegDword, two));
  EXPECT_TRUE(first.Close());
  EXPECT_TRUE(second.Close());
  EXPECT_EQ(ReadText(KeyFile()),
            "; HKEY_CURRENT_USER\\SOFTWARE\\VANTOR\\QRV_WIN\n"
            "; another program\n"
            "\"Custom\"=hex(3):01\n"
            "\"ScreenMode\"=dword:00000000\n"
            "\"BGM\"=dword:00000002\n");
}

TEST_F(RegistryTest, AFailedCommitLeavesTheOldFile) {
  {
    RegistryKey key;
    ASSERT_TRUE(key.Open(RegistryRoot::kCurrentUser, kKey, RegistryAccess::kFull));
    const std::uint8_t one[] = {1, 0, 0, 0};
    key.Set("ScreenMode", host::kRegDword, one);
  }
  const std::string before = ReadText(KeyFile());
  // Static, so that the lambda can use it without a capture.
  static std::string seenTemporary;
  // The hook gets the path of the temporary file, and returning false makes the commit fail at
  // that point.
  host::SetRegistryCommitHook([](const std::string& temporary) {
    seenTemporary = ReadText(temporary);
    return false;
  });
  RegistryKey key;
  ASSERT_TRUE(key.Open(RegistryRoot::kCurrentUser, kKey, RegistryAccess::kFull));
  const std::uint8_t zero[] = {0, 0, 0, 0};
  key.Set("ScreenMode", host::kRegDword, zero);
  qrvtest::StderrCapture capture;
  EXPECT_FALSE(key.Close());
  const std::string error = capture.Text();
  EXPECT_EQ(std::count(error.begin(), error.end(), '\n'), 1) << error;
  // The hook ran after the whole new file was written.
  EXPECT_NE(seenTemporary.find("\"ScreenMode\"=dword:00000000"), std::string::npos);
  EXPECT_EQ(ReadText(KeyFile()), before);
  // The temporary file has to be gone as well.
  EXPECT_EQ(FolderEntries(temp_.Path() + "/vantor"), std::vector<std::string>{"QRV_WIN.reg"});
}

// Each read must find all four values. A commit that emptied the file and wrote it again in place
// would now and then show the reader fewer.
TEST_F(RegistryTest, ReadersAlwaysSeeAWholeFile) {
  constexpr int kRounds = 500;
  const std::uint8_t value[] = {7, 7, 7, 7};
  {
    RegistryKey key;
    ASSERT_TRUE(key.Open(RegistryRoot::kCurrentUser, kKey, RegistryAccess::kFull));
    // There is no Close here: the values are written when the key leaves the block, before the
    // reader starts.
    for (const char* name : {"A", "B", "C", "Counter"}) key.Set(name, host::kRegDword, value);
  }
  std::atomic<int> broken{0};
  std::atomic<bool> writing{true};
  host::Thread reader;
  ASSERT_TRUE(reader.Start(
      [&] {
        // Runs at least kRounds times and then until the writer has finished, so reads and commits
        // overlap however the threads are scheduled.
        for (int i = 0; i < kRounds || writing.load(); ++i) {
          const host::RegistryFileContents contents = host::ParseRegistryFile(ReadText(KeyFile()));
          if (contents.values.size() != 4 || contents.malformedLines != 0) ++broken;
        }
        return 0;
      },
      "reader"));
  for (int i = 0; i < kRounds; ++i) {
    RegistryKey key;
    // The number wraps after 255, which does not matter since the reader counts values and ignores
    // their content.
    const std::uint8_t counter[] = {static_cast<std::uint8_t>(i), 0, 0, 0};
    if (!key.Open(RegistryRoot::kCurrentUser, kKey, RegistryAccess::kFull) ||
        !key.Set("Counter", host::kRegDword, counter) || !key.Close()) {
      ADD_FAILURE() << "commit " << i;
      break;
    }
  }
  // Also reached when a commit fails and leaves the loop; without it the reader would never end
  // and Join would hang.
  writing = false;
  reader.Join();
  EXPECT_EQ(broken.load(), 0);
}

TEST_F(RegistryTest, ALinkedKeyFileKeepsItsLinkAndModeAndGetsNewContent) {
  const std::string target = temp_.Path() + "/elsewhere/settings.reg";
  WriteText(target, "\"Old\"=dword:00000001\n");
  chmod(target.c_str(), 0640);
  std::filesystem::create_directories(temp_.Path() + "/vantor");
  // A relative target is resolved from the folder of the link, so from vantor it leads to the
  // elsewhere folder next to it.
  std::filesystem::create_symlink("../elsewhere/settings.reg", KeyFile());

  RegistryKey key;
  ASSERT_TRUE(key.Open(RegistryRoot::kCurrentUser, kKey, RegistryAccess::kFull));
  const std::uint8_t two[] = {2, 0, 0, 0};
  key.Set("New", host::kRegDword, two);
  ASSERT_TRUE(key.Close());

  // A new file put at the link's own path would have replaced the link, so the commit has to write
  // to its target.
  EXPECT_TRUE(std::filesystem::is_symlink(KeyFile()));
  EXPECT_EQ(ReadText(target),
            "; HKEY_CURRENT_USER\\SOFTWARE\\VANTOR\\QRV_WIN\n"
            "\"Old\"=dword:00000001\n"
            "\"New\"=dword:00000002\n");
  struct stat info;
  ASSERT_EQ(stat(target.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0640u);
}

TEST_F(RegistryTest, DeleteKeyRemovesTheFile) {
  {
    RegistryKey key;
    ASSERT_TRUE(key.Open(RegistryRoot::kCurrentUser, kKey, RegistryAccess::kFull));
    const std::uint8_t one[] = {1, 0, 0, 0};
    key.Set("ScreenMode", host::kRegDword, one);
  }
  EXPECT_TRUE(host::DeleteKey(RegistryRoot::kCurrentUser, kKey));
  EXPECT_FALSE(std::filesystem::exists(KeyFile()));
  // Deleting a key that is already gone counts as success.
  EXPECT_TRUE(host::DeleteKey(RegistryRoot::kCurrentUser, kKey));
  RegistryKey key;
  ASSERT_TRUE(key.Open(RegistryRoot::kCurrentUser, kKey, RegistryAccess::kFull));
  EXPECT_FALSE(key.Query("ScreenMode").has_value());
  EXPECT_EQ(ReadText(KeyFile()), "; HKEY_CURRENT_USER\\SOFTWARE\\VANTOR\\QRV_WIN\n");
}

// A commit held inside the hook until a delete on another thread has had time to run.
std::atomic<bool> commitInside{false};
std::atomic<bool> deleteStarted{false};

// Signals that the commit has reached the hook, waits for the deleter to announce itself, then
// stays 100 ms longer so that DeleteKey has time to run into the commit. Returning true lets the
// commit finish.
bool HoldCommit(const std::string&) {
  commitInside = true;
  while (!deleteStarted.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  return true;
}

// The delete has to come after the commit. If it did not wait, it would remove the old file, the
// commit would then put the new one in place, and the last check would find it.
TEST_F(RegistryTest, DeleteKeyWaitsForACommitInProgress) {
  {
    RegistryKey key;
    ASSERT_TRUE(key.Open(RegistryRoot::kCurrentUser, kKey, RegistryAccess::kFull));
  }
  // The flags are globals and would still be true if the test were repeated in the same process.
  commitInside = false;
  deleteStarted = false;
  std::atomic<bool> deleted{false};
  host::Thread deleter;
  ASSERT_TRUE(deleter.Start(
      [&] {
        while (!commitInside.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        // Must be set before the call: DeleteKey waits for the commit, and the commit's hook waits
        // for this flag, so the reverse order would hang both.
        deleteStarted = true;
        deleted = host::DeleteKey(RegistryRoot::kCurrentUser, kKey);
        return 0;
      },
      "deleter"));
  host::SetRegistryCommitHook(HoldCommit);
  RegistryKey key;
  ASSERT_TRUE(key.Open(RegistryRoot::kCurrentUser, kKey, RegistryAccess::kFull));
  const std::uint8_t one[] = {1, 0, 0, 0};
  key.Set("ScreenMode", host::kRegDword, one);
  EXPECT_TRUE(key.Close());
  deleter.Join();
  EXPECT_TRUE(deleted.load());
  EXPECT_FALSE(std::filesystem::exists(KeyFile()));
}

TEST_F(RegistryTest, DeleteKeyRemovesALinksTargetAndKeepsTheLink) {
  const std::string target = temp_.Path() + "/elsewhere/settings.reg";
  WriteText(target, "\"Old\"=dword:00000001\n");
  std::filesystem::create_directories(temp_.Path() + "/vantor");
  std::filesystem::create_symlink("../elsewhere/settings.reg", KeyFile());
  EXPECT_TRUE(host::DeleteKey(RegistryRoot::kCurrentUser, kKey));
  // is_symlink looks at the link itself while exists follows it, so together the two checks
  // describe a link that points to nothing.
  EXPECT_TRUE(std::filesystem::is_symlink(KeyFile()));
  EXPECT_FALSE(std::filesystem::exists(target));
  RegistryKey key;
  // Opening through such a link creates the target anew and not a file in the link's place.
  ASSERT_TRUE(key.Open(RegistryRoot::kCurrentUser, kKey, RegistryAccess::kFull));
  EXPECT_TRUE(std::filesystem::is_symlink(KeyFile()));
  EXPECT_EQ(ReadText(target), "; HKEY_CURRENT_USER\\SOFTWARE\\VANTOR\\QRV_WIN\n");
}

// "B" and "b" are one value: it keeps the first line's position but takes the spelling, type and
// bytes of the later one. The number in hex(100) is itself hexadecimal, so the type is 0x100. The
// name with a tab is the one malformed line.
TEST(ParseRegistryFile, RefusesNamesWithControlBytesAndKeepsOrder) {
  const host::RegistryFileContents contents = host::ParseRegistryFile(
      "\"B\"=dword:00000001\n\"Tab\there\"=dword:00000001\n\"A\"=hex(100):ff\n\"b\"=hex:\n");
  EXPECT_EQ(contents.malformedLines, 1);
  ASSERT_EQ(contents.values.size(), 2u);
  EXPECT_EQ(contents.values[0], (RegistryValue{"b", host::kRegBinary, {}}));
  EXPECT_EQ(contents.values[1], (RegistryValue{"A", 0x100, {0xFF}}));

  // A key that was never opened refuses Set just as one whose open failed.
  RegistryKey closed;
  const std::uint8_t one[] = {1};
  EXPECT_FALSE(closed.Set("A", host::kRegBinary, one));
}

}  // namespace
