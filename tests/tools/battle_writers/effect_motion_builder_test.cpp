/*
 * Checks effect-motion files from both directions: the builder and the text parser that produce
 * the bytes, and the disassembler that turns bytes back into text. One test compares builder
 * output with a table laid out by hand, and the text tests then compare parsed text with builder
 * output or with its own round trip. Malformed text must raise an error, while odd or truncated
 * bytes must still disassemble. The last test drives the command-line entry through real files, so
 * it also covers return values and reported errors.
 */
#include "tools/battle_writers/effect_motion_builder.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using qrvtools::DisassembleEffectMotion;
using qrvtools::EffectMotionBuilder;
using qrvtools::MotionWordPair;
using qrvtools::WriteEffectMotionText;

// Joins byte pairs low byte first and sign-extends them, so FF FF reads as -1 and list ends can be
// written that way in the expected table. A lone last byte is dropped.
std::vector<std::int32_t> MotionBuilderWords(const std::vector<std::uint8_t>& bytes) {
  std::vector<std::int32_t> words;
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
    words.push_back(
        static_cast<std::int16_t>(static_cast<std::uint16_t>(bytes[i] | (bytes[i + 1] << 8))));
  }
  return words;
}

// Text as the disassembler writes it, with every statement of the form.
constexpr const char* kCanonicalMotionText =
    "motion 0\n"
    "  unit 8 s0 s1\n"
    "  unit 9 s1\n"
    "motion 1\n"
    "motion 2\n"
    "  unit 10 s2\n"
    "script s0\n"
    "  path (120, 80) own (200, -96) time (0, 0) (30, 40) (60, 100)\n"
    "  claw 16 -1 time (0, 0) (30, 100)\n"
    "  wait 5\n"
    "  sound 0x7139\n"
    "  call s2\n"
    "  loop\n"
    "  end\n"
    "script s1\n"
    "  word 99\n"
    "  time (5, 100)\n"
    "  path\n"
    "  end\n"
    "script s2\n"
    "  wait 0\n"
    "  end\n";

// Offsets in the file count bytes while the expected table lists words. Three header words put
// motion 0's list at 6, its four words put motion 2's at 14, five more put the empty list at 24,
// and its single -1 puts script a at 26. Thirteen words of a then give 52 for b.
TEST(EffectMotionBuilderTest, LaysOutHeaderGroupsAndScriptsAsLittleEndianWords) {
  EffectMotionBuilder builder;
  builder.Group(0, 8, {"a"}).Group(2, 9, {"a", "b"});
  // The own-point marker is stored in the x word as -2, which keeps it distinct from the -1 that
  // ends the point list.
  builder.Script("a").Path(std::vector<MotionWordPair>{{1, 2}, {qrvtools::kMotionOwnPointX, 0}});
  builder.Time(std::vector<MotionWordPair>{{0, 0}, {10, 100}}).End();
  builder.Script("b").Claw(3, -1).Wait(2).Call("a").Loop().Sound(0x7139).Word(-300).End();
  const std::vector<std::int32_t> words = MotionBuilderWords(builder.Build());
  // Header of three entries (motion 1 names the shared empty list), the lists, the scripts.
  const std::vector<std::int32_t> expected = {
      6,  24, 14,                                             // header
      8,  26, -1, -1,                                         // motion 0
      9,  26, 52, -1, -1,                                     // motion 2
      -1,                                                     // the empty list
      1,  1,  2,  -2, 0,  -1, 2,  0, 0, 10,     100,  -1, 0,  // a at byte 26
      4,  3,  -1, 3,  2,  5,  26, 6, 7, 0x7139, -300, 0};     // b at byte 52
  EXPECT_EQ(words, expected);
  EXPECT_EQ(builder.ScriptOffset("b"), 52);
}

// The text can only come back unchanged because the sample already has the disassembler's form:
// scripts named s0, s1, s2 in file order, fixed indents and hexadecimal sounds.
TEST(EffectMotionBuilderTest, TextRoundTripsThroughTheFile) {
  const std::vector<std::uint8_t> file = WriteEffectMotionText(kCanonicalMotionText);
  EXPECT_EQ(DisassembleEffectMotion(file), kCanonicalMotionText);
  // And the file through its text: the same bytes.
  EXPECT_EQ(WriteEffectMotionText(DisassembleEffectMotion(file)), file);
}

TEST(EffectMotionBuilderTest, TextAcceptsCommentsSpacingAndNamedScripts) {
  const std::vector<std::uint8_t> file = WriteEffectMotionText(
      "# the strike\n"
      "motion 0\n"
      "unit 8 swing   # the left arm\n"
      "script swing\n"
      "path(1,2)(3,4) time(0,0)(9,100) wait 0x10 sound 28985 end\n");
  // The same file built by calls: 0x10 must become 16 and 28985 must become 0x7139, whatever the
  // spacing or line breaks of the text.
  EffectMotionBuilder builder;
  builder.Group(0, 8, {"swing"});
  builder.Script("swing").Path(std::vector<MotionWordPair>{{1, 2}, {3, 4}});
  builder.Time(std::vector<MotionWordPair>{{0, 0}, {9, 100}}).Wait(16).Sound(0x7139).End();
  EXPECT_EQ(file, builder.Build());
}

TEST(EffectMotionBuilderTest, TextErrorsNameTheirLine) {
  struct Case {
    const char* text;
    const char* message;
  };
  // 70000 does not fit a 16-bit word, so it gets the same message as a non-number. The missing
  // script b is reported without a line, as a call may name a script defined further down.
  const std::vector<Case> cases = {
      {"script a\nwait 1\njump 3\n", "line 3: unknown word 'jump'"},
      {"wait 1\n", "line 1: effect motion: a command before any script"},
      {"unit 8 a\n", "line 1: unit outside a motion"},
      {"script a\npath (1, 2\n", "line 2: ')' expected"},
      {"script a\nwait x\n", "line 2: a number expected"},
      {"script a\nwait 70000\n", "line 2: a number expected"},
      {"motion 0 1\n", "line 1: unexpected '1'"},
      {"script a\ncall b\nend\n", "no script 'b'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    try {
      WriteEffectMotionText(c.text);
      ADD_FAILURE() << "accepted";
    } catch (const std::runtime_error& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
  }
}

TEST(EffectMotionBuilderTest, DisassemblerReadsForeignFilesWithinTheirBounds) {
  // A group offset that starts no script is named by its number; a script cut by the end of
  // the file shows what is there.
  const std::vector<std::int32_t> words = {2, 8, 99, -1, -1, 3, 4, 1, 5};
  std::vector<std::uint8_t> bytes;
  for (std::int32_t w : words) {
    bytes.push_back(static_cast<std::uint8_t>(w & 0xFF));
    bytes.push_back(static_cast<std::uint8_t>((w >> 8) & 0xFF));
  }
  // Header word 2 points at the group list in bytes 2 to 9, so the script starts at byte 10. There
  // 3, 4 is a wait of 4, and 1, 5 is a path whose first point lacks its y, so no point is printed.
  EXPECT_EQ(DisassembleEffectMotion(bytes),
            "motion 0\n"
            "  unit 8 @99\n"
            "script s0\n"
            "  wait 4\n"
            "  path\n");
  // One byte cannot hold even the first header word, which gives empty text and no exception.
  EXPECT_EQ(DisassembleEffectMotion(std::vector<std::uint8_t>{7}), "");
}

TEST(EffectMotionBuilderTest, MotionWriterWritesAndDisassemblesFiles) {
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("motion_writer_" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  const std::string textPath = (dir / "boss.txt").string();
  const std::string binPath = (dir / "boss.bin").string();
  // The temporary stream closes at the end of this statement, so the text is on disk before the
  // writer opens it.
  std::ofstream(textPath) << kCanonicalMotionText;

  std::string out;
  std::string errors;
  const std::vector<std::string_view> write = {textPath, "-o", binPath};
  EXPECT_EQ(qrvtools::RunMotionWriter(write, out, errors), 0) << errors;
  std::ifstream in(binPath, std::ios::binary);
  // The extra parentheses keep this from being parsed as a function declaration.
  const std::vector<std::uint8_t> written((std::istreambuf_iterator<char>(in)),
                                          std::istreambuf_iterator<char>());
  EXPECT_EQ(written, WriteEffectMotionText(kCanonicalMotionText));

  const std::vector<std::string_view> back = {"--disassemble", binPath};
  EXPECT_EQ(qrvtools::RunMotionWriter(back, out, errors), 0) << errors;
  EXPECT_EQ(out, kCanonicalMotionText);

  std::ofstream(textPath) << "script a\nhop\n";
  // Cleared so that the message searched for below can only come from the failing run.
  errors.clear();
  EXPECT_EQ(qrvtools::RunMotionWriter(write, out, errors), 1);
  EXPECT_NE(errors.find("line 2: unknown word 'hop'"), std::string::npos) << errors;
  const std::vector<std::string_view> usage = {"--bogus"};
  EXPECT_EQ(qrvtools::RunMotionWriter(usage, out, errors), 1);
  std::filesystem::remove_all(dir);
}

}  // namespace
