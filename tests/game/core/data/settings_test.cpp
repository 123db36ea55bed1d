/*
 * Checks how the global Settings record is loaded from and saved to the registry, which the host
 * layer keeps here as text files in a folder. The fixture points the current-user root at a
 * temporary folder; a test then writes the key's file by hand or leaves it out, calls ReadSettings
 * or WriteSettings, and compares the record or what was stored. Stored values are read back
 * through the host layer or from the raw file, so that a mistake made alike in reading and writing
 * does not cancel out. The last test uses RegKey directly on the machine root.
 */
#include "game/core/data/settings.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>

#include "game/core/base/reg_key.h"
#include "host/registry.h"
#include "tests/support/temp_folder.h"

namespace {

using host::RegistryRoot;
using host::RegistryValue;

constexpr char kHeader[] = "; HKEY_CURRENT_USER\\SOFTWARE\\VANTOR\\QRV_WIN\n";

class SettingsTest : public ::testing::Test {
 protected:
  // Both the registry folder and Settings are process-wide, so they are set afresh here and put
  // back in TearDown; otherwise one test's values would reach the next.
  void SetUp() override {
    host::SetRegistryFolder(RegistryRoot::kCurrentUser, temp_.Path());
    Settings = SettingsRecord{};
  }
  void TearDown() override {
    host::SetRegistryFolder(RegistryRoot::kCurrentUser, std::nullopt);
    // Just one test sets the machine root, but clearing it here also covers an early exit through
    // a failed ASSERT there.
    host::SetRegistryFolder(RegistryRoot::kLocalMachine, std::nullopt);
    Settings = SettingsRecord{};
  }

  // The key's folder part is in lower case while the last part keeps its case as the file name:
  // VANTOR\QRV_WIN becomes vantor/QRV_WIN.reg.
  std::string KeyFile() const { return temp_.Path() + "/vantor/QRV_WIN.reg"; }

  void Store(std::string_view lines) {
    std::filesystem::create_directories(temp_.Path() + "/vantor");
    // Opening the stream truncates the file, so a loop case never sees values from the case
    // before. The unnamed stream closes at the end of the statement, which puts the text on disk
    // before the next read.
    std::ofstream(KeyFile(), std::ios::binary) << kHeader << lines;
  }

  std::optional<RegistryValue> Stored(std::string_view name) {
    host::RegistryKey key;
    if (!key.Open(RegistryRoot::kCurrentUser, kSettingsKey, host::RegistryAccess::kQuery)) {
      return std::nullopt;
    }
    return key.Query(name);
  }

  // A missing value, another type or a wrong size gives nullopt, which compares unequal to any
  // number, so the caller's EXPECT_EQ fails instead of reading garbage.
  std::optional<std::int32_t> StoredDword(std::string_view name) {
    const std::optional<RegistryValue> value = Stored(name);
    if (!value || value->type != host::kRegDword || value->bytes.size() != 4) return std::nullopt;
    // Bytes are little-endian. The top one is widened to unsigned before the shift, since 0xFF <<
    // 24 does not fit an int; FF FF FF FF thus comes back as -1.
    return static_cast<std::int32_t>(value->bytes[0] | value->bytes[1] << 8 |
                                     value->bytes[2] << 16 |
                                     static_cast<std::uint32_t>(value->bytes[3]) << 24);
  }

  qrvtest::TempFolder temp_;
};

TEST_F(SettingsTest, NoKeyGivesTheDefaultsAndCreatesTheKey) {
  ASSERT_TRUE(ReadSettings());
  const SettingsRecord& s = Settings;
  EXPECT_TRUE(s.ScreenMode && s.HardwareAcceleration && s.OnVideo && s.EnableDirect3D &&
              s.EnableMovie && s.EnablePad && s.EnableDirectInput);
  EXPECT_FALSE(s.IgnoreDirect3D);
  EXPECT_EQ(s.SaveNumber, 8);
  EXPECT_EQ(s.MessageWait, 4);
  EXPECT_EQ(s.BGM, 0);
  EXPECT_EQ(s.BGMVolume, 0x10000);
  EXPECT_EQ(s.SEVolume, 0x10000);
  EXPECT_EQ(s.PixelFormat, 0);
  EXPECT_EQ(s.configuredFrame, (FramePair{false, 1}));
  EXPECT_TRUE(std::filesystem::exists(KeyFile()));
}

TEST_F(SettingsTest, FrameRateMapsToFramePairsAndBack) {
  struct Case {
    const char* stored;  // the FrameRate line, empty: missing
    FramePair pair;
    std::int32_t frameStep;
    std::int32_t written;
  };
  // A stored 7, a missing line and a value of the wrong type all fall back to {false, 1}, and
  // saving then writes 3 in their place. The step is 256 divided by the pair's number: {true, 4}
  // gives 64.
  const Case cases[] = {
      {"\"FrameRate\"=dword:00000000\n", {true, 1}, 256, 0},
      {"\"FrameRate\"=dword:00000001\n", {true, 2}, 128, 1},
      {"\"FrameRate\"=dword:00000002\n", {true, 4}, 64, 2},
      {"\"FrameRate\"=dword:00000003\n", {false, 1}, 256, 3},
      {"\"FrameRate\"=dword:00000007\n", {false, 1}, 256, 3},
      {"", {false, 1}, 256, 3},
      {"\"FrameRate\"=hex(3):01,00,00,00\n", {false, 1}, 256, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    Settings = SettingsRecord{};
    Store(c.stored);
    ASSERT_TRUE(ReadSettings());
    EXPECT_EQ(Settings.configuredFrame, c.pair);
    // ReadSettings fills configuredFrame; this call brings the same pair into frame.
    ApplyConfiguredFrame();
    EXPECT_EQ(Settings.frame, c.pair);
    EXPECT_EQ(Settings.FrameStep(), c.frameStep);
    ASSERT_TRUE(WriteSettings());
    EXPECT_EQ(StoredDword("FrameRate"), c.written);
  }
  // Pairs that no stored value produces still map to a rate: 3 lands on the value for 4, and 0 on
  // the value for 1.
  EXPECT_EQ(FrameRateFromFramePair({true, 3}), 2);
  EXPECT_EQ(FrameRateFromFramePair({true, 0}), 0);
}

// Numbers pass through unclamped, even a volume twice the default. Flags keep just zero or
// non-zero, so 5 and ffffffff both read as true and are saved as 1.
TEST_F(SettingsTest, ValuesAreTakenAsStoredWithoutRangeChecks) {
  Store(
      "\"ScreenMode\"=dword:00000005\n"
      "\"EnableMovie\"=dword:00000000\n"
      "\"EnablePad\"=dword:ffffffff\n"
      "\"BGMVolume\"=dword:00020000\n"
      "\"MessageWait\"=dword:ffffffff\n");
  ASSERT_TRUE(ReadSettings());
  EXPECT_TRUE(Settings.ScreenMode);
  EXPECT_FALSE(Settings.EnableMovie);
  EXPECT_TRUE(Settings.EnablePad);
  EXPECT_EQ(Settings.BGMVolume, 0x20000);
  EXPECT_EQ(Settings.MessageWait, -1);
  ASSERT_TRUE(WriteSettings());
  EXPECT_EQ(StoredDword("ScreenMode"), 1);
  EXPECT_EQ(StoredDword("EnableMovie"), 0);
  EXPECT_EQ(StoredDword("EnablePad"), 1);
  EXPECT_EQ(StoredDword("BGMVolume"), 0x20000);
  EXPECT_EQ(StoredDword("MessageWait"), -1);
}

TEST_F(SettingsTest, OnlyFourByteDwordOrNoneValuesAreRead) {
  struct Case {
    const char* stored;
    std::int32_t read;
  };
  // The number in hex(n) is the value type. Four bytes 10,00,00,00 give 16 under type 0, while
  // binary data or a length of 2 or 8 leaves the default 8.
  const Case cases[] = {
      {"\"SaveNumber\"=hex(3):10,00,00,00\n", 8},
      {"\"SaveNumber\"=hex(0):10,00,00,00\n", 16},
      {"\"SaveNumber\"=hex(4):10,00\n", 8},
      {"\"SaveNumber\"=hex(4):10,00,00,00,00,00,00,00\n", 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    Settings = SettingsRecord{};
    Store(c.stored);
    ASSERT_TRUE(ReadSettings());
    EXPECT_EQ(Settings.SaveNumber, c.read);
    ASSERT_TRUE(WriteSettings());
    EXPECT_EQ(Stored("SaveNumber"),
              (RegistryValue{
                  "SaveNumber", host::kRegDword, {static_cast<std::uint8_t>(c.read), 0, 0, 0}}));
  }
}

TEST_F(SettingsTest, ABlockedSettingsFolderFailsBothWays) {
  // A plain file where the key's folder belongs keeps that folder from being created, so neither
  // reading nor writing can succeed. The failed read must leave the record as it was.
  std::ofstream(temp_.Path() + "/vantor") << "a file, not a folder";
  Settings.BGM = 1;
  EXPECT_FALSE(ReadSettings());
  EXPECT_EQ(Settings.BGM, 1);
  EXPECT_EQ(Settings.SaveNumber, 8);
  EXPECT_FALSE(WriteSettings());
}

TEST_F(SettingsTest, WriteSettingsStoresExactlyTheFifteenValues) {
  Store("\"Custom\"=hex(3):01\n");
  Settings.BGM = 2;
  Settings.ScreenMode = false;
  Settings.configuredFrame = {true, 2};
  ASSERT_TRUE(WriteSettings());
  std::ifstream in(KeyFile(), std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Comparing the whole file also fixes the order of the values and shows that a value unknown to
  // the game survives, ahead of the added ones.
  EXPECT_EQ(text, std::string(kHeader) +
                      "\"Custom\"=hex(3):01\n"
                      "\"FrameRate\"=dword:00000001\n"
                      "\"ScreenMode\"=dword:00000000\n"
                      "\"SaveNumber\"=dword:00000008\n"
                      "\"MessageWait\"=dword:00000004\n"
                      "\"BGM\"=dword:00000002\n"
                      "\"BGMVolume\"=dword:00010000\n"
                      "\"SEVolume\"=dword:00010000\n"
                      "\"HardwareAcceleration\"=dword:00000001\n"
                      "\"PixelFormat\"=dword:00000000\n"
                      "\"OnVideo\"=dword:00000001\n"
                      "\"IgnoreDirect3D\"=dword:00000000\n"
                      "\"EnableDirect3D\"=dword:00000001\n"
                      "\"EnableMovie\"=dword:00000001\n"
                      "\"EnablePad\"=dword:00000001\n"
                      "\"EnableDirectInput\"=dword:00000001\n");
}

TEST_F(SettingsTest, RegKeyReadsTheMachineKeyOnlyWhenSupplied) {
  constexpr char kDirectDraw[] = "SOFTWARE\\Microsoft\\DirectDraw";
  RegKey key;
  // No folder is set for the machine root yet, so Create fails; reading from the unopened key then
  // yields the fallback.
  EXPECT_FALSE(key.Create(RegistryRoot::kLocalMachine, kDirectDraw, host::RegistryAccess::kQuery));
  EXPECT_EQ(key.ReadDword("EmulationOnly", 0), 0);

  qrvtest::TempFolder machine;
  host::SetRegistryFolder(RegistryRoot::kLocalMachine, machine.Path());
  std::filesystem::create_directories(machine.Path() + "/microsoft");
  std::ofstream(machine.Path() + "/microsoft/DirectDraw.reg")
      << "\"EmulationOnly\"=dword:00000001\n";
  ASSERT_TRUE(key.Create(RegistryRoot::kLocalMachine, kDirectDraw, host::RegistryAccess::kQuery));
  EXPECT_EQ(key.ReadDword("EmulationOnly", 0), 1);
  EXPECT_EQ(key.ReadDword("Missing", -5), -5);
  // The key was opened with kQuery, and writing through it has to fail.
  EXPECT_FALSE(key.WriteDword("EmulationOnly", 0));
  EXPECT_TRUE(key.Close());
  // Closing an already closed key still reports success.
  EXPECT_TRUE(key.Close());
}

}  // namespace
