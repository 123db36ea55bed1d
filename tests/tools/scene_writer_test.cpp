/*
 * Builds scene files from source text and reads them back through SceneFileView, comparing each
 * table with offsets worked out by hand. It also checks the refusal of files too large for 16-bit
 * offsets, the positions given in error messages, and that SceneFileBuilder produces the same
 * bytes as the equivalent source. Labels become offsets from the start of the file, so the
 * expected values depend on the size of everything placed before them.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/field/script/scene_file.h"
#include "tools/scene_writer/scene_file_builder.h"
#include "tools/scene_writer/scene_source.h"

namespace qrvtools {
namespace {

// The tables use labels that are defined further down, so the writer has to resolve forward
// references. Changing a string or a command here moves the offsets that the test below computes.
constexpr char kScene[] = R"(; a small scene
.scene 2, 0x3001, 0x3002, 0x3003, 17, 5
.string "Hill"
.entry 5, 3, 2, 4, 0x8005, 20, 0x8003, 12, chips, patterns, init, enter, move
.entry 1, 2, 3, 0, 0, 30, 0, 20, chips, patterns, 0, enter, move
.actor 10, 11, 1, 2, 3, 0x20, move, talk
.actor 12, 13, 0, 6, 1, 0, move, 0
.actor 14, 15, 2, 0, 0, 0, 0, talk
.trigger -1, 7, -1, 0x13, 2, 3, init
.trigger 4, 5, 0, 0, 1, 1, talk
.zone 3, 0x11, 0xFFFF, enter
.string "second"
init:   SetFlag 5, [1 =]
enter:  Return
move:   Yield
        Jump move
talk:   PanelSetMessage "hi"
        Return
chips:  .chips 0, -1, 1, 0x41
patterns: .patterns 0, 3, 1, 71
)";

TEST(SceneWriter, AWrittenSceneReadsBackFieldByField) {
  std::vector<std::uint8_t> bytes;
  std::string errors;
  ASSERT_TRUE(BuildSceneFile(kScene, "hill.qs", bytes, errors)) << errors;
  SceneFileView view;
  ASSERT_TRUE(view.Open(bytes.data(), bytes.size())) << view.Error();
  const SceneHeader& h = view.Header();
  // The actor count is one more than the number of descriptors: three .actor lines give 4 here,
  // while DescriptorCount gives 3 further down.
  EXPECT_EQ((std::vector<int>{h.kind, h.mapFile, h.chipFile, h.compositeFile, h.music, h.town,
                              h.unused, h.actorCount, h.triggerCount, h.zoneCount}),
            (std::vector<int>{2, 0x3001, 0x3002, 0x3003, 17, 5, 0, 4, 2, 1}));
  // Layout: header, 2 entries, 3 descriptors, 2 triggers, 1 zone, strings, code.
  EXPECT_EQ(h.actorList, 0x1C + 52);
  // An entry takes 26 bytes, a descriptor 16, a trigger 14 and a zone 8, so the tables start at 28
  // + 52 = 80, then 128 and 156, and the strings at 164.
  EXPECT_EQ(h.triggerList, 0x1C + 52 + 48);
  EXPECT_EQ(h.zoneList, 0x1C + 52 + 48 + 28);
  EXPECT_EQ(h.stringTable, 0x1C + 52 + 48 + 28 + 8);
  // The strings take 5 and 7 bytes with their closing zeros, which puts init at 176. Each later
  // label adds the size of the code before it: SetFlag 9, Return 1, Yield and Jump 1 + 3,
  // PanelSetMessage and Return 4 + 1, and the chip list 12.
  const int init = h.stringTable + 5 + 7;
  const int enter = init + 9;
  const int move = enter + 1;
  const int talk = move + 4;
  const int chips = talk + 5;
  const int patterns = chips + 12;
  ASSERT_TRUE(view.HasEntry(1));
  ASSERT_TRUE(view.CheckEntry(0)) << view.Error();
  const SceneEntry e = view.Entry(0);
  EXPECT_EQ(
      (std::vector<int>{e.x, e.y, e.z, e.direction, e.left, e.right, e.top, e.bottom, e.chipList,
                        e.patternList, e.initScript, e.entryScript, e.moveScript}),
      (std::vector<int>{5, 3, 2, 4, 0x8005, 20, 0x8003, 12, chips, patterns, init, enter, move}));
  // The source gives 0 in place of a label here, and it is stored as 0.
  EXPECT_EQ(view.Entry(1).initScript, 0);
  ASSERT_EQ(view.DescriptorCount(), 3);
  const ActorDescriptor a = view.Descriptor(0);
  EXPECT_EQ((std::vector<int>{a.x, a.y, a.z, a.pattern, a.chipLine, a.status, a.moveScript,
                              a.eventScript}),
            (std::vector<int>{10, 11, 1, 2, 3, 0x20, move, talk}));
  EXPECT_EQ(view.Descriptor(2).eventScript, talk);
  const TriggerArea t = view.Trigger(0);
  EXPECT_EQ((std::vector<int>{t.x, t.y, t.z, t.flags, t.width, t.height, t.script}),
            (std::vector<int>{-1, 7, -1, 0x13, 2, 3, init}));
  EXPECT_EQ(view.Trigger(1).script, talk);
  const BattleZone z = view.Zone(0);
  EXPECT_EQ((std::vector<int>{z.battle, z.flags, z.flag, z.script}),
            (std::vector<int>{3, 0x11, 0xFFFF, enter}));
  EXPECT_EQ(view.String(0), "Hill");
  EXPECT_EQ(view.String(1), "second");
  // An index far past the last string gives an empty string.
  EXPECT_EQ(view.String(100000), "");
  // The list holds two items of 4 bytes and a 4-byte end mark, which is not returned as an item.
  const auto chipItems = view.ChipLoadItems(e);
  ASSERT_EQ(chipItems.size(), 2u);
  EXPECT_EQ(chipItems[0].file, -1);
  EXPECT_EQ(chipItems[1].group, 1);
  EXPECT_EQ(chipItems[1].file, 0x41);
  EXPECT_EQ(view.PatternLoadItems(e).size(), 2u);
  // Looks at the raw bytes to confirm that the labels land on the opcodes of SetFlag and
  // PanelSetMessage.
  EXPECT_EQ(bytes[static_cast<std::size_t>(init)], 0x38);
  EXPECT_EQ(bytes[static_cast<std::size_t>(talk)], 0x44);
}

TEST(SceneWriter, AFileBeyondSixteenBitOffsetsIsRefused) {
  std::vector<std::uint8_t> bytes;
  std::string errors;
  // The two fills add up to 70,000 bytes, more than a 16-bit offset can reach.
  EXPECT_FALSE(BuildSceneFile(".scene 0, 0, 0, 0, 0, 0\n.fill 65000, 0\n.fill 5000, 0", "big.qs",
                              bytes, errors));
  EXPECT_NE(errors.find("65,536"), std::string::npos) << errors;
  SceneFileBuilder builder;
  builder.SetCodeBytes(std::vector<std::uint8_t>(70000, 0));
  // Used directly, the builder reports the same limit by throwing, where BuildSceneFile returns
  // false with an error text.
  EXPECT_THROW(builder.Build(), std::length_error);
}

TEST(SceneWriter, ErrorsNameTheirLine) {
  std::vector<std::uint8_t> bytes;
  std::string errors;
  EXPECT_FALSE(BuildSceneFile(".scene 0, 0, 0, 0, 0\n", "s.qs", bytes, errors));
  EXPECT_NE(errors.find("s.qs:1:1: .scene takes 6 values"), std::string::npos) << errors;
  // Emptied so that the next search can match only what the next call reports.
  errors.clear();
  // The undefined label is reported at the start of the .entry directive, column 1, whereas the
  // Jump below is reported at its operand, column 8.
  EXPECT_FALSE(BuildSceneFile("\n.entry 0,0,0,0,0,0,0,0,0,0,0,0,nowhere\n", "s.qs", bytes, errors));
  EXPECT_NE(errors.find("s.qs:2:1: .entry: undefined label 'nowhere'"), std::string::npos)
      << errors;
  errors.clear();
  EXPECT_FALSE(BuildSceneFile("Nop\n  Jump far\n", "s.qs", bytes, errors));
  EXPECT_NE(errors.find("s.qs:2:8: undefined label 'far'"), std::string::npos) << errors;
}

TEST(SceneWriter, TheBuilderLaysOutTheSameFileAsTheSource) {
  SceneFileBuilder builder;
  builder.SetHeader(1, 2, 3, 4, 5, 6);
  builder.AddEntry({});
  builder.AddString("Name");
  std::string errors;
  ASSERT_TRUE(builder.SetCode("start: Jump start", &errors)) << errors;
  const std::vector<std::uint8_t> built = builder.Build();
  std::vector<std::uint8_t> written;
  ASSERT_TRUE(
      BuildSceneFile(".scene 1, 2, 3, 4, 5, 6\n.entry 0,0,0,0,0,0,0,0,0,0,0,0,0\n"
                     ".string \"Name\"\nstart: Jump start\n",
                     "s.qs", written, errors))
      << errors;
  EXPECT_EQ(built, written);
  // The code follows the 28-byte header, one entry of 26 bytes and "Name" with its closing zero,
  // so it starts at 59.
  EXPECT_EQ(builder.CodeOrigin(), 0x1C + 26 + 5);
  // The opcode is at 59 and the low byte of its target at 60. That byte holds 59, as the command
  // jumps to itself.
  EXPECT_EQ(built[0x1C + 26 + 5 + 1], 0x1C + 26 + 5);
}

}  // namespace
}  // namespace qrvtools
