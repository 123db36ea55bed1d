// The rich-text writer: control codes, inserted values through fake TextInserts, the scratch
// bounds, and texts whose inserts would loop or read beyond their end.

#include "game/core/text/text_writer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "game/core/text/font_setup.h"
#include "game/core/text/text_draw.h"
#include "game/core/text/text_inserts.h"
#include "tests/game/core/text/text_fixture.h"

namespace {

using Places = std::vector<std::vector<std::int32_t>>;
using Codes = std::vector<std::int32_t>;
using qrvtest::FakeInserts;

class TextWriterTest : public qrvtest::TextFixture {
 protected:
  // The members' order matters: inserts_ is declared before previous_, so it is already
  // constructed when this initialiser installs it. The destructor puts the earlier inserts back
  // before inserts_ goes away.
  TextWriterTest() : previous_(SetTextInserts(&inserts_)) {
    inserts_.items[0] = "Sword";
    inserts_.characters[3] = "Mira";
    inserts_.magics[5] = "Fire";
    writer_.SetOrigin(10, 20);
    writer_.lineHeight = 18;
  }
  ~TextWriterTest() override { SetTextInserts(previous_); }

  // Steps through the whole text with a scratch of `scratchSize` bytes; the codes stepped.
  Codes StepAll(const char* text, std::size_t scratchSize = 64) {
    // Inserted strings are read from this buffer, so it has to live through all steps of the text.
    // The writer itself keeps its cursor, colour and size from one StepAll to the next.
    std::vector<char> scratch(scratchSize);
    Codes codes;
    // Stops a text whose inserts would repeat forever, so that such an error fails the test
    // instead of hanging it.
    const std::size_t limit = 4096;
    while (text != nullptr && codes.size() < limit) {
      std::int32_t code = -1;
      text = writer_.Step(&surface_, text, scratch, &code);
      if (text != nullptr) codes.push_back(code);
    }
    EXPECT_LT(codes.size(), limit) << "the text never ends";
    return codes;
  }

  FakeInserts inserts_;
  TextInserts* previous_;
  TextWriter writer_;
};

TEST_F(TextWriterTest, ANewLineGoesBackToTheOriginOneLineLower) {
  // The literal is split because "\x01B" would be read as the single escape 0x1B.
  const char text[] =
      "A\x01"
      "B";
  std::vector<char> scratch(16);
  std::int32_t code = 0;
  const char* next = writer_.Step(&surface_, text, scratch, &code);
  EXPECT_EQ(next, text + 1);
  EXPECT_EQ(code, 'A');
  // One step handles the control code and the character behind it, so the pointer moves by two
  // bytes.
  next = writer_.Step(&surface_, next, scratch, &code);
  EXPECT_EQ(next, text + 3);
  EXPECT_EQ(code, 'B');
  EXPECT_EQ(writer_.Step(&surface_, next, scratch, &code), nullptr);
  EXPECT_EQ(Drawn(), (Places{{10, 20, -16, 64}, {10, 38, -16, 64}}));
  // The new line set x back to 10 and 'B' moved it on by half of 16.
  EXPECT_EQ(writer_.cursorX, 18);
}

TEST_F(TextWriterTest, SizeTwentyFourAppliesOnlyInsideTheWriter) {
  // The pair moves x from 10 to 34, then 'A' and the blank take 12 each, which puts 'B' at 58. A
  // blank is returned as a code but makes no DrawFont call.
  EXPECT_EQ(StepAll("\x05\xB0\xA1"
                    "A \x04"
                    "B"),
            (Codes{0xB0A1, 'A', ' ', 'B'}));
  EXPECT_EQ(Drawn(), (Places{{10, 20, 24, 64}, {34, 20, -24, 64}, {58, 20, -16, 64}}));
  EXPECT_EQ(Font.fontSize, 16);
  Calls().clear();
  DrawText(&surface_, 0, 0, 0, "A");
  EXPECT_EQ(Drawn(), (Places{{0, 0, -16, 64}}));
}

TEST_F(TextWriterTest, InsertsGoInWhereTheirCodeStands) {
  inserts_.gold = 1234;
  inserts_.character = 3;
  inserts_.magic = 5;
  // Item key 0 is held as 257.
  EXPECT_EQ(StepAll("\x07\x01\x01X"), (Codes{'S', 'w', 'o', 'r', 'd', 'X'}));
  // The amount comes out as decimal digits followed by two fixed two-byte characters.
  EXPECT_EQ(StepAll("\x06Y"), (Codes{'1', '2', '3', '4', 0xD2F8, 0xB1D2, 'Y'}));
  EXPECT_EQ(StepAll("<\x08>\x09!"), (Codes{'<', 'M', 'i', 'r', 'a', '>', 'F', 'i', 'r', 'e', '!'}));
  // Without inserts the codes insert nothing.
  SetTextInserts(nullptr);
  EXPECT_EQ(StepAll("a\x06\x07\x01\x01\x08\x09z"), (Codes{'a', 'z'}));
}

TEST_F(TextWriterTest, ColourCodesTakeTheirOperand) {
  for (int n = 0; n <= 12; ++n) {
    // A start value of 7 makes it visible that each operand sets the colour anew.
    writer_.colour = 7;
    const char text[] = {'\x02', static_cast<char>(n), 'A', 0};
    StepAll(text);
    EXPECT_EQ(writer_.colour, kTextColourTable[n]) << n;
  }
  writer_.colour = 3;
  // Operands 0 to 12 have an entry in the colour table. 13 has none, so it is consumed and the
  // colour stays 3.
  StepAll(
      "\x02\x0D"
      "A");
  EXPECT_EQ(writer_.colour, 3);
  // Unlike \x02, this code takes its operand as the colour itself, without the table.
  StepAll(
      "\x03\x05"
      "A");
  EXPECT_EQ(writer_.colour, 5);
  Calls().clear();
  // The steps above moved the cursor; (0, 0) is relative to the origin, which gives (10, 20).
  writer_.SetCursor(0, 0);
  // Operand 0 is consumed, not taken for the end.
  const char zero[] = {'\x03', '\x00', 'A', '\x00'};
  std::vector<char> scratch(8);
  std::int32_t code = 0;
  EXPECT_EQ(writer_.Step(&surface_, zero, scratch, &code), zero + 3);
  EXPECT_EQ(writer_.colour, 0);
  EXPECT_EQ(Drawn(), (Places{{10, 20, -16, 64}}));
}

TEST_F(TextWriterTest, OtherControlCodesAreIgnored) {
  // The ignored codes stand between the switch to 24 and the switch back to 16, so a code that
  // ended the text or moved the cursor would show in the one glyph expected.
  std::string text = "\x05";
  for (char c = 10; c <= 31; ++c) text += c;
  text +=
      "\x04"
      "A";
  EXPECT_EQ(StepAll(text.c_str()), (Codes{'A'}));
  EXPECT_EQ(writer_.size, 16);
  EXPECT_EQ(writer_.colour, 0);
  EXPECT_EQ(Drawn(), (Places{{10, 20, -16, 64}}));
}

TEST_F(TextWriterTest, SetCursorForgetsAPendingInsert) {
  const char text[] =
      "\x07\x01\x01"
      "after";
  std::vector<char> scratch(64);
  // The step copies the name, draws its 'S' and returns a pointer into the scratch; returnText
  // remembers where the text goes on after the operands. A null code pointer is accepted.
  const char* next = writer_.Step(&surface_, text, scratch, nullptr);
  EXPECT_EQ(writer_.returnText, text + 3);
  writer_.SetCursor(5, 6);
  EXPECT_EQ(writer_.returnText, nullptr);
  EXPECT_EQ(writer_.cursorX, 15);
  EXPECT_EQ(writer_.cursorY, 26);
  // The rest of the name, then the end: "after" is forgotten.
  Codes codes;
  std::int32_t code = 0;
  while ((next = writer_.Step(&surface_, next, scratch, &code)) != nullptr) codes.push_back(code);
  EXPECT_EQ(codes, (Codes{'w', 'o', 'r', 'd'}));
}

TEST_F(TextWriterTest, DrawHasAScratchOfItsOwn) {
  inserts_.gold = 50;
  writer_.Draw(&surface_, "\x06");
  // Two digits and the two characters after an amount: x runs 10, 18, 26, 42.
  EXPECT_EQ(Calls().size(), 4u);
  EXPECT_EQ(Drawn()[0], (std::vector<std::int32_t>{10, 20, -16, 64}));
  EXPECT_EQ(Drawn()[3], (std::vector<std::int32_t>{42, 20, 16, 64}));
  EXPECT_EQ(writer_.returnText, nullptr);
}

TEST_F(TextWriterTest, AnInsertInsideAnInsertedStringIsSkipped) {
  // Item 0 names itself, then money and a colour the name keeps.
  inserts_.items[0] = std::string(
      "\x07\x01\x01"
      "I\x06\x02\x03J",
      8);
  // A nested money insert would show up as a '9' among the codes.
  inserts_.gold = 9;
  const char text[] = "\x07\x01\x01K";
  EXPECT_EQ(StepAll(text), (Codes{'I', 'J', 'K'}));
  // Inserts inside an insert are dropped, but its colour code works and outlasts the name.
  EXPECT_EQ(writer_.colour, kTextColourTable[3]);
}

TEST_F(TextWriterTest, LongNamesAreCutAtAWholeCharacter) {
  std::string pairs;
  for (int k = 0; k < 150; ++k) pairs += "\xB0\xA1";
  inserts_.items[0] = pairs;
  inserts_.items[1] = std::string(300, 'n');
  // Of the 64 scratch bytes a name can fill 63. 31 pairs take 62, and the last byte can't hold a
  // whole pair, so 31 pairs and the 'Z' remain.
  const Codes wide = StepAll("\x07\x01\x01Z");
  ASSERT_EQ(wide.size(), 32u);
  EXPECT_EQ(wide[30], 0xB0A1);
  EXPECT_EQ(wide[31], 'Z');
  // One-byte characters use all 63 bytes, which gives 64 codes with the 'Z'.
  const Codes narrow = StepAll("\x07\x02\x01Z");
  ASSERT_EQ(narrow.size(), 64u);
  EXPECT_EQ(narrow[62], 'n');
  EXPECT_EQ(narrow[63], 'Z');
  // A name that ends inside a pair or a code's operands loses that part.
  inserts_.items[2] = "ab\xB0";
  inserts_.items[3] = "cd\x07\x01";
  EXPECT_EQ(StepAll("\x07\x03\x01Z\x07\x04\x01Y"), (Codes{'a', 'b', 'Z', 'c', 'd', 'Y'}));
  // An empty scratch inserts nothing but still skips the operands.
  EXPECT_EQ(StepAll("\x07\x01\x01Z\x06Y", 0), (Codes{'Z', 'Y'}));
}

TEST_F(TextWriterTest, AnItemKeyBelowTheFirstIsUnknown) {
  // The key is stored low byte first and item 0 is 257, so \x00\x01 is 256, just below it, and
  // \x05\x00 is 5.
  EXPECT_EQ(StepAll("\x07\x00\x01Q"), (Codes{'Q'}));
  const char low[] = {'\x07', '\x05', '\x00', 'R', '\x00'};
  EXPECT_EQ(StepAll(low), (Codes{'R'}));
}

TEST_F(TextWriterTest, ALeadByteBeforeTheEndEndsTheText) {
  // sizeof counts the terminator, so the heap block ends right behind it and reading a second byte
  // for the pair would leave the block.
  const char bytes[] = "AB\xB0";
  const auto text = std::make_unique<char[]>(sizeof bytes);
  std::memcpy(text.get(), bytes, sizeof bytes);
  EXPECT_EQ(StepAll(text.get()), (Codes{'A', 'B'}));
  // In an inserted string it ends the insert: reading goes back to the text.
  inserts_.characters[0] = "x\xB0";
  EXPECT_EQ(StepAll("\x08y"), (Codes{'x', 'y'}));
}

}  // namespace
