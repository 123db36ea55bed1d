// settings-writer, the tool scripts use to choose how the game starts: run as a program on a
// settings store of its own.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "game/core/data/settings.h"
#include "host/registry.h"
#include "tests/support/temp_folder.h"
#include "tools/sample_data/sample_data.h"

namespace {

// The tool's exit status, -1 when it did not exit.
int RunSettingsWriter(const std::vector<std::string>& args) {
  // execv wants writable char pointers ending in a null one. They point into copies, which has to
  // stay unchanged once they are taken.
  std::vector<char*> argv{const_cast<char*>(QRV_SETTINGS_WRITER)};
  std::vector<std::string> copies = args;
  for (std::string& arg : copies) argv.push_back(arg.data());
  argv.push_back(nullptr);
  const pid_t child = fork();
  if (child == 0) {
    execv(QRV_SETTINGS_WRITER, argv.data());
    _exit(127);
  }
  int status = 0;
  // A child ended by a signal also gives -1, and a failed exec gives 127, so neither passes for
  // the 0 or 2 the tests expect.
  if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

// Gives an empty string when the store file cannot be opened.
std::string StoreText(const std::string& config) {
  std::ifstream in(config + "/vantor/QRV_WIN.reg", std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(SettingsWriter, WritesValuesTheGameReads) {
  qrvtest::TempFolder folder;
  const std::string config = folder.Path() + "/config";
  qrvtools::WriteSampleSettings(config);
  ASSERT_EQ(RunSettingsWriter({config, "ScreenMode=1", "FrameRate=0x0"}), 0);

  host::SetRegistryFolder(host::RegistryRoot::kCurrentUser, config);
  Settings = SettingsRecord{};
  // Starts as false, so a true value afterwards must have come from the store.
  Settings.ScreenMode = false;
  ASSERT_TRUE(ReadSettings());
  // The registry folder is shared by the whole process, so it goes back to its unset state, as
  // Settings does at the end.
  host::SetRegistryFolder(host::RegistryRoot::kCurrentUser, std::nullopt);
  EXPECT_TRUE(Settings.ScreenMode);
  EXPECT_EQ(Settings.configuredFrame, FramePairFromFrameRate(0));
  // The sample's own value (WAV music) stays.
  EXPECT_EQ(Settings.BGM, 0);
  Settings = SettingsRecord{};
}

TEST(SettingsWriter, RefusesBadInputAndWritesNothing) {
  qrvtest::TempFolder folder;
  const std::string config = folder.Path() + "/config";
  qrvtools::WriteSampleSettings(config);
  const std::string before = StoreText(config);
  // A plain file stands where the unwritable case needs a folder, so no config folder can be made
  // below it.
  std::ofstream(folder.Path() + "/file") << "not a folder";
  struct Case {
    const char* name;
    std::vector<std::string> args;
  };
  // The first two cases put a good pair before the bad one, so a tool that wrote each pair as it
  // read it would change the store. The value 0x100000000 is one more than 32 bits can hold.
  const Case cases[] = {
      {"an unknown name", {config, "ScreenMode=1", "Fullscreen=1"}},
      {"not a number", {config, "FrameRate=0", "ScreenMode=x"}},
      {"a negative number", {config, "ScreenMode=-1"}},
      {"more than 32 bits", {config, "ScreenMode=0x100000000"}},
      {"no value", {config, "ScreenMode"}},
      {"an unwritable folder", {folder.Path() + "/file/config", "ScreenMode=1"}},
      {"nothing to write", {config}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(RunSettingsWriter(c.args), 2) << c.name;
    EXPECT_EQ(StoreText(config), before) << c.name;
  }
}

}  // namespace
