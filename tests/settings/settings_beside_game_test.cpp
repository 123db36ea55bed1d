/*
 * Runs the game's settings writer and the settings tool against one key file, first side by side
 * and then in turn. Both sides meet in the key file of the fixture's temporary folder, and the
 * game's side works from the global Settings record. In the first test a game thread writes while
 * the main thread applies the tool's pages and a third thread keeps parsing the file; afterwards
 * each listed value must have come from one of the two writers. The second test plays a session in
 * order: the game reads, the tool saves, the game writes back.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <string>

#include "game/core/data/settings.h"
#include "host/registry.h"
#include "host/thread.h"
#include "tests/settings/settings_fixture.h"

namespace {

using qrvtest::kSoundPage;

// Names are compared with their exact case and the first match decides. A match of another type or
// size gives nullopt, the same answer as a missing name.
std::optional<std::int32_t> StoredDword(const host::RegistryFileContents& contents,
                                        const std::string& name) {
  for (const host::RegistryValue& value : contents.values) {
    if (value.name != name) continue;
    if (value.type != host::kRegDword || value.bytes.size() != 4) return std::nullopt;
    // The lowest byte comes first, so 11 00 00 00 in hex gives 17. The top byte is made unsigned
    // before its shift, because 0x80 or more shifted by 24 as an int would reach the sign bit.
    return static_cast<std::int32_t>(value.bytes[0] | value.bytes[1] << 8 | value.bytes[2] << 16 |
                                     static_cast<std::uint32_t>(value.bytes[3]) << 24);
  }
  return std::nullopt;
}

class BesideTheGame : public qrvtest::SettingsToolTest {
 protected:
  // Settings is a global that outlives a test, so it is put back to its defaults on both sides of
  // the test body.
  void SetUp() override {
    SettingsToolTest::SetUp();
    Settings = SettingsRecord{};
  }
  void TearDown() override {
    Settings = SettingsRecord{};
    SettingsToolTest::TearDown();
  }
};

// Every value the game writes differs from the tool's defaults.
SettingsRecord GameValues() {
  SettingsRecord s;
  s.ScreenMode = s.HardwareAcceleration = s.OnVideo = s.EnableDirect3D = s.EnableMovie =
      s.EnablePad = s.EnableDirectInput = false;
  s.IgnoreDirect3D = true;
  s.MessageWait = 2;
  s.BGM = 1;
  s.BGMVolume = 0x100;
  s.SEVolume = 0x200;
  s.configuredFrame = FramePairFromFrameRate(1);
  return s;
}

TEST_F(BesideTheGame, NoWriterTearsTheFileOrLosesAForeignValue) {
  constexpr int kRounds = 200;
  // A value of another type that is in neither side's list. It must come through both writers'
  // rewrites unchanged.
  Store("\"Custom\"=hex(1):61,00\n");
  qrvtest::MemorySheet& tool = OpenAllPages();
  tool.GetSheet().QuerySiblings(1);  // the tool's defaults on every page
  Settings = GameValues();

  // Counts the writers still at work, the game thread and the main thread. Each takes one off when
  // its rounds are done, and the reader stops at zero.
  std::atomic<int> running{2};
  std::atomic<int> torn{0};
  std::atomic<int> failedWrites{0};
  host::Thread game;
  host::Thread reader;
  ASSERT_TRUE(game.Start(
      [&] {
        for (int i = 0; i < kRounds; ++i) {
          if (!WriteSettings()) ++failedWrites;
        }
        --running;
        return 0;
      },
      "game"));
  ASSERT_TRUE(reader.Start(
      [&] {
        while (running.load() > 0) {
          const host::RegistryFileContents contents = host::ParseRegistryFile(KeyText());
          if (contents.malformedLines != 0) ++torn;
          for (const host::RegistryValue& value : contents.values) {
            // Custom is exempt because it is stored as hex(1); any other value that is not a
            // four-byte dword counts as a half-written file.
            if (value.name != "Custom" &&
                (value.type != host::kRegDword || value.bytes.size() != 4)) {
              ++torn;
            }
          }
        }
        return 0;
      },
      "reader"));
  int failedApplies = 0;
  for (int i = 0; i < kRounds; ++i) {
    if (!tool.GetSheet().Apply()) ++failedApplies;
  }
  // Has to come before the reader is joined: without it the count stays at one and the reader
  // loops for ever.
  --running;
  game.Join();
  reader.Join();
  EXPECT_EQ(torn.load(), 0);
  EXPECT_EQ(failedWrites.load(), 0);
  EXPECT_EQ(failedApplies, 0);

  const host::RegistryFileContents contents = host::ParseRegistryFile(KeyText());
  EXPECT_NE(KeyText().find("\"Custom\"=hex(1):61,00\n"), std::string::npos);
  const SettingsRecord g = GameValues();
  const SettingsRecord d;
  // Holds the two acceptable numbers per name. FrameRate is given as plain numbers because the
  // record keeps it as a frame pair, not as the stored index.
  const struct {
    const char* name;
    std::int32_t game;
    std::int32_t tool;
  } expected[] = {
      {"ScreenMode", g.ScreenMode, d.ScreenMode},
      {"OnVideo", g.OnVideo, d.OnVideo},
      {"EnableDirect3D", g.EnableDirect3D, d.EnableDirect3D},
      {"HardwareAcceleration", g.HardwareAcceleration, d.HardwareAcceleration},
      {"IgnoreDirect3D", g.IgnoreDirect3D, d.IgnoreDirect3D},
      {"EnableMovie", g.EnableMovie, d.EnableMovie},
      {"EnableDirectInput", g.EnableDirectInput, d.EnableDirectInput},
      {"EnablePad", g.EnablePad, d.EnablePad},
      {"BGMVolume", g.BGMVolume, d.BGMVolume},
      {"SEVolume", g.SEVolume, d.SEVolume},
      {"MessageWait", g.MessageWait, d.MessageWait},
      {"FrameRate", 1, 3},
      {"BGM", g.BGM, d.BGM},
  };
  for (const auto& e : expected) {
    const std::optional<std::int32_t> stored = StoredDword(contents, e.name);
    ASSERT_TRUE(stored.has_value()) << e.name;
    // Which writer comes last is left to the threads, so either number passes. Names are judged
    // one by one; a third number fails.
    EXPECT_TRUE(*stored == e.game || *stored == e.tool) << e.name << " " << *stored;
  }
}

TEST_F(BesideTheGame, TheGameWritesItsOwnValuesBackWhenItEnds) {
  Store("\"SaveNumber\"=dword:00000011\n\"PixelFormat\"=dword:00000003\n");
  ASSERT_TRUE(ReadSettings());
  // Copied now because the tool's edits below go to the key file, and the last checks need what
  // the game had read before them.
  const SettingsRecord atStart = Settings;

  qrvtest::MemorySheet& tool = OpenSheet();
  // Radio 1003 stores ScreenMode 0, and entry 1 of list 1022 stores BGM 1.
  tool.ClickRadio(1003);
  tool.SwitchPage(kSoundPage);
  tool.PickChoice(1022, 1);
  tool.Ok();
  ASSERT_TRUE(tool.IsClosed());
  host::RegistryFileContents contents = host::ParseRegistryFile(KeyText());
  EXPECT_EQ(StoredDword(contents, "ScreenMode"), 0);
  EXPECT_EQ(StoredDword(contents, "BGM"), 1);
  EXPECT_EQ(StoredDword(contents, "SaveNumber"), 17);
  EXPECT_EQ(StoredDword(contents, "PixelFormat"), 3);
  // The two foreign values must still stand right after the header in their old order, so the save
  // may not move or reformat them.
  EXPECT_EQ(KeyText().find("\"SaveNumber\"=dword:00000011\n\"PixelFormat\"=dword:00000003\n"),
            std::string(qrvtest::kKeyHeader).size());

  // The game read its settings at start and writes them all back at its end.
  ASSERT_TRUE(WriteSettings());
  contents = host::ParseRegistryFile(KeyText());
  EXPECT_EQ(StoredDword(contents, "ScreenMode"), atStart.ScreenMode ? 1 : 0);
  EXPECT_EQ(StoredDword(contents, "BGM"), atStart.BGM);
  EXPECT_EQ(StoredDword(contents, "SaveNumber"), 17);
}

}  // namespace
