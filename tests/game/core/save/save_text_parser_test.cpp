/*
 * Exercises the parser of the save text from both sides: texts it must take, with the state they
 * leave, and texts it must refuse, with the exact message. Accepted texts go straight to Parse,
 * and the result is compared with a cleared state changed by hand. Refused texts are first packed
 * into a whole save file and read with ReadSaveStream, so the header, the unpacking and the error
 * code take part too. Blocks of one kind are numbered by their order in the text, and many cases
 * rest on that.
 */
#include "game/core/save/save_text_parser.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>

#include "game/core/base/exceptions.h"
#include "game/core/base/formatted_output.h"
#include "game/core/save/lzss.h"
#include "game/core/save/save_file.h"
#include "game/core/save/save_text_writer.h"
#include "tests/game/core/save_fixture.h"
#include "tests/support/stderr_capture.h"

namespace {

using qrvtest::SameState;
using qrvtest::SaveTest;

// The copies stand side by side with nothing between them, so a part must bring its own separator,
// as the pair with its trailing comma does in the ScriptStack case.
std::string Repeat(const std::string& part, int times) {
  std::string text;
  for (int i = 0; i < times; ++i) text += part;
  return text;
}

// Each element ends with a comma, the last one too, which the list grammar allows: Work with a
// count of 2 gives "Work = { 1, 1, };" and with 0 gives "Work = { };".
std::string NumberList(const char* name, int count) {
  std::string text = std::string(name) + " = {";
  for (int i = 0; i < count; ++i) text += " 1,";
  return text + " };";
}

// A whole save file around a text: the header, then the text coded.
std::string FileOf(const std::string& text) {
  MemorySink sink;
  sink.Write("QRVC 1 \"\"\n\n");
  LzssWriter writer;
  writer.Open(sink);
  writer.WriteString(text);
  // The close writes the end of the coded text, so the sink's bytes are complete only after it.
  writer.Close();
  return sink.Bytes();
}

class SaveTextParserTest : public SaveTest {
 protected:
  std::string Text(const GameState& state) {
    StringOutput out;
    WriteSaveText(out, state);
    return out.Text();
  }
};

struct Accepted {
  const char* name;
  std::string text;
  std::function<void(GameState&)> expect;  // the changes from a cleared state
};

TEST_F(SaveTextParserTest, StoresWhatEachAcceptedTextSays) {
  const Accepted cases[] = {
      {"empty text", "", [](GameState&) {}},
      {"white space only", " \t\r\n", [](GameState&) {}},
      {"blocks in any order", "Menu { RootSelect = 2; }\nGlobal { Dalm = 5; }",
       [](GameState& s) {
         s.RootSelect = 2;
         s.Dalm = 5;
       }},
      {"one Party block changes character 0 only", "Party { Level = 7; MaxHP = 0x12345; }",
       [](GameState& s) {
         s.Party.CharacterStatus[0].Level = 7;
         s.Party.CharacterStatus[0].MaxHP = 0x2345;  // cut to 16 bits
       }},
      {"the second Party block is character 1", "Party { } Party { EXP = 3; }",
       [](GameState& s) { s.Party.CharacterStatus[1].EXP = 3; }},
      {"Command before Who is dropped", "Member { Command = 5; Who = 2; }",
       [](GameState& s) { s.Party.Who[0] = 2; }},
      {"Command after Who goes to the character", "Member { Who = 2; Command = 0x105; }",
       [](GameState& s) {
         // Command is stored under the character that Who named, here 2, and not under the
         // position of the Member block, which is 0. That is why a Command needs its Who first.
         // 0x105 is cut to its low byte, 5.
         s.Party.Who[0] = 2;
         s.Party.Command[2] = 5;
       }},
      {"BGMNo of 0xffffffff", "Global { BGMNo = 5; BGMNo = 0xffffffff; }",
       [](GameState& s) { s.BGMNo = -1; }},
      {"BGMNo of -1", "Global { BGMNo = 5; BGMNo = -1; }", [](GameState& s) { s.BGMNo = -1; }},
      {"a list", "Global { Work = { 1, 2 }; }",
       [](GameState& s) {
         s.Work[0] = 1;
         s.Work[1] = 2;
       }},
      {"a list with a trailing comma", "Global { Work = { 1, 2, }; }",
       [](GameState& s) {
         s.Work[0] = 1;
         s.Work[1] = 2;
       }},
      {"an empty list", "Global { Work = { }; }", [](GameState&) {}},
      {"a list given twice overwrites from the start", "Global{Work={1,2,3};Work={+9};}",
       [](GameState& s) {
         // The second list starts again at element 0 and does not clear the rest: its single 9
         // replaces the 1, while 2 and 3 stay from the first list.
         s.Work[0] = 9;
         s.Work[1] = 2;
         s.Work[2] = 3;
       }},
      {"byte lists are cut to bytes", "Global { GlobalFlag = { 0x1ff, -1 }; }",
       [](GameState& s) { s.GlobalFlag[0] = s.GlobalFlag[1] = 0xFF; }},
      {"two SEVC blocks", "SEVC { Channel = 1; } SEVC { Channel = 2; MaxVolume = 9; }",
       [](GameState& s) {
         s.SEVC[0].Channel = 1;
         s.SEVC[1].Channel = 2;
         s.SEVC[1].MaxVolume = 9;
         s.SEVCCount = 2;
       }},
      {"a map name with a blank", "Global { MapName = \"a b\"; }",
       [](GameState& s) { std::strcpy(s.MapName, "a b"); }},
      {"a map name with a line end", "Global { MapName = \"a\nb\"; }",
       [](GameState& s) { std::strcpy(s.MapName, "a\nb"); }},
      {"a map name of 15 bytes", "Global { MapName = \"123456789012345\"; }",
       [](GameState& s) { std::strcpy(s.MapName, "123456789012345"); }},
      {"LooseBGMNo", "Global { LooseBGMNo = 3; }", [](GameState& s) { s.LoseBGMNo = 3; }},
      {"ShadowZ", "Actor { ShadowZ = { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10 }; }",
       [](GameState& s) {
         // No entry of the text gives the count; it follows from the number of Actor blocks, as
         // SEVCCount does from the SEVC blocks.
         s.ActorCount = 1;
         for (int i = 0; i < 10; ++i) s.Actor[0].ShadowZ[i] = i + 1;
       }},
      {"HiddenWork rows and Script threads in turn",
       "Actor { HiddenWork = { 1 }; Script { Offset = 4; } HiddenWork = { 2 };\n"
       "Script { Status = 1; } Script { Actor = 3; } }",
       [](GameState& s) {
         // Rows and threads are counted apart: the Script between the two HiddenWork entries takes
         // thread 0 and does not move the second list from row 1.
         s.ActorCount = 1;
         s.Actor[0].HiddenWork[0][0] = 1;
         s.Actor[0].HiddenWork[1][0] = 2;
         s.Actor[0].Script[0].Offset = 4;
         s.Actor[0].Script[1].Status = 1;
         s.Actor[0].Script[2].Actor = 3;
       }},
      {"the second Actor block is actor 1", "Actor { } Actor { X = 4; Status = 8; }",
       [](GameState& s) {
         // The empty first block still takes index 0, so the values land in actor 1.
         s.ActorCount = 2;
         s.Actor[1].X = 4;
         s.Actor[1].Status = 8;
       }},
      {"numbers saturate", "Global { Time = 0x1FFFFFFFF; Dalm = 99999999999; }",
       [](GameState& s) {
         // The limit is that of the field's type: Time is unsigned and stops at 0xFFFFFFFF, Dalm
         // is signed and stops at 2147483647.
         s.Time = 0xFFFFFFFF;
         s.Dalm = 2147483647;
       }},
      {"negative numbers saturate", "Global { Dalm = -99999999999; Turel = 0x0000000000000001; }",
       [](GameState& s) {
         s.Dalm = -2147483647 - 1;
         // The value decides, not the number of digits: sixteen hex digits with leading zeros
         // still read as 1.
         s.Turel = 1;
       }},
      {"collapse flags are 0 or 1", "Menu { CollapseDrug = 7; CollapseBook = 0; }",
       [](GameState& s) { s.CollapseDrug = 1; }},
      {"script stack pairs", "Global { ScriptStack = { { 5, -6 }, { 7, 8, }, }; }",
       [](GameState& s) {
         s.ScriptStack[0] = {5, -6};
         s.ScriptStack[1] = {7, 8};
       }},
      {"item pairs add, a pair past 10 of one item is dropped",
       "Global { ItemList = { { 5, 2 }, { 0x9, 10 }, { 5, 9 } }; }",
       [](GameState& s) {
         // The third pair would bring item 5 to 2 + 9 = 11, so it is dropped whole and the count
         // stays 2; it is not topped up to 10.
         s.Inventory.Add(5, 2, true);
         s.Inventory.Add(9, 10, true);
       }},
  };
  for (const Accepted& c : cases) {
    SCOPED_TRACE(c.name);
    GameState* expected = NewState();
    c.expect(*expected);
    GameState* loaded = NewState();
    // The capture has to stand before the call, since an accepted text must also leave stderr
    // empty.
    qrvtest::StderrCapture capture;
    EXPECT_TRUE(Parse(c.text, *loaded));
    EXPECT_EQ(capture.Text(), "");
    // Comparing against a complete state catches a value stored in the wrong place as well as one
    // that is lacking.
    EXPECT_TRUE(SameState(*loaded, *expected));
  }
}

TEST_F(SaveTextParserTest, ReadsAWrittenTextWithItsBlocksReordered) {
  GameState& s = *state_;
  s.Dalm = 77;
  s.MagicTop[3] = 9;
  s.ActorCount = 2;
  // Actor 0 stays cleared, so this value comes back in place only if the written text holds a
  // block for actor 0 as well.
  s.Actor[1].X = 5;
  s.SEVCCount = 1;
  s.SEVC[0].MaxVolume = 12;
  const std::string text = Text(s);
  // The text is cut before the Menu block and its two halves are swapped, which keeps the order
  // inside each half. If the writer stopped putting Menu on a line of its own, find would give
  // npos and substr would throw, so the test could not pass unnoticed.
  const std::size_t menu = text.find("\nMenu\n");
  const std::string reordered = text.substr(menu) + text.substr(0, menu);
  GameState* loaded = NewState();
  ASSERT_TRUE(Parse(reordered, *loaded));
  EXPECT_TRUE(SameState(*loaded, s));
}

TEST_F(SaveTextParserTest, TakesTheRecordsUpToTheirCapacities) {
  // Each count is the largest the record holds. The 127 empty Actor blocks and the one with four
  // threads and four rows make 128. ScriptStack gets an empty list because its elements are pairs,
  // which NumberList does not make.
  const std::string text =
      Repeat("Party { Level = 2; }", 14) + Repeat("Member { }", 4) + Repeat("SEVC { }", 16) +
      Repeat("Actor { }", 127) + "Actor { " + Repeat("Script { } HiddenWork = { 1, 2, 3, 4 };", 4) +
      "}" + "Global {" + NumberList("GlobalFlag", 512) + NumberList("Work", 256) +
      NumberList("ScriptStack", 0) + "}" + "Menu {" + NumberList("MagicTop", 28) + "}";
  ASSERT_TRUE(Parse(text, *state_));
  // The checks look at the last element of an array, index capacity - 1, because a limit one too
  // low would show there first.
  EXPECT_EQ(state_->Party.CharacterStatus[13].Level, 2);
  EXPECT_EQ(state_->SEVCCount, 16);
  EXPECT_EQ(state_->ActorCount, 128);
  EXPECT_EQ(state_->Actor[127].HiddenWork[3][3], 4);
  EXPECT_EQ(state_->GlobalFlag[511], 1);
  EXPECT_EQ(state_->MagicTop[27], 1);
}

struct Refused {
  const char* name;
  std::string text;
  const char* what;  // after "parse error at line 1 of the save text: "
};

// Each is refused by the whole load with 2 and one line saying where and why, and writes
// nothing outside the field its text names (the address sanitizer watches).
TEST_F(SaveTextParserTest, RefusesTextsOutsideTheGrammarOrTheRecord) {
  const std::string pair = "{ 0, 0 },";
  const Refused cases[] = {
      {"an unknown word", "Global { Dalmx = 1; }", "a word that is no keyword"},
      {"a word no keyword starts", "Global { Foo = 1; }", "a word that is no keyword"},
      {"a keyword followed by letters", "Party { Levelx = 1; }", "a word that is no keyword"},
      {"a parenthesis", "Global ( }", "a byte 0x28 that starts no token"},
      {"an entry of another block", "Party { SystemFlag = 1; }",
       "expected an entry of the Party block or '}', found SystemFlag"},
      {"an SEVC keyword in an Actor block", "Actor { X0 = 1; }",
       "expected an entry of the Actor block or '}', found X0"},
      {"a missing semicolon", "Global { Dalm = 1 }", "expected ';', found '}'"},
      {"0x without digits", "Global { Dalm = 0x; }", "0x without digits"},
      {"a sign without digits", "Global { Dalm = -; }", "a sign without digits"},
      {"a lone comma in a list", "Global { Work = { , }; }", "expected a number or '}', found ','"},
      {"a stray closing brace", "Global { } }", "expected a block name, found '}'"},
      {"a block without its brace", "Global Dalm = 1;", "expected '{', found Dalm"},
      {"an unfinished block", "Global { Dalm = 1;",
       "expected an entry of the Global block or '}', found the end of the text"},
      {"a thread entry it lacks", "Global { EventScript { Dalm = 1; } }",
       "expected an entry of the thread block or '}', found Dalm"},
      {"an unterminated string", "Global { MapName = \"abc; }",
       "a string without its closing quote"},
      {"a 256-byte string", "Global { MapName = \"" + std::string(256, 'a') + "\"; }",
       "a string longer than 255 bytes"},
      {"a 16-byte map name", "Global { MapName = \"1234567890123456\"; }",
       "a map name longer than 15 bytes"},
      {"15 Party blocks", Repeat("Party { }", 15), "more than 14 Party blocks"},
      {"5 Member blocks", Repeat("Member { }", 5), "more than 4 Member blocks"},
      {"17 SEVC blocks", Repeat("SEVC { }", 17), "more than 16 SEVC blocks"},
      {"129 Actor blocks", Repeat("Actor { }", 129), "more than 128 Actor blocks"},
      {"a fifth Script", "Actor { " + Repeat("Script { }", 5) + " }", "a fifth Script thread"},
      {"a fifth HiddenWork", "Actor { " + Repeat("HiddenWork = { };", 5) + " }",
       "a fifth HiddenWork row"},
      {"513 GlobalFlag elements", "Global { " + NumberList("GlobalFlag", 513) + " }",
       "more than 512 elements in a list"},
      {"11 ShadowZ elements", "Actor { " + NumberList("ShadowZ", 11) + " }",
       "more than 10 elements in a list"},
      {"1025 ScriptStack pairs", "Global { ScriptStack = { " + Repeat(pair, 1025) + " }; }",
       "more than 1024 ScriptStack pairs"},
      {"Command under Who 20", "Member { Who = 20; Command = 1; }", "a Command under a Who of 20"},
      {"an item key the table lacks", "Global { ItemList = { { 4, 1 } }; }",
       "item key 4 is not in the item table"},
      {"an item count of 0", "Global { ItemList = { { 5, 0 } }; }",
       "an item count of 0 outside 1..10"},
      {"an item count of 0xffffffff", "Global { ItemList = { { 5, 0xffffffff } }; }",
       "an item count of -1 outside 1..10"},
      {"an item count of 11", "Global { ItemList = { { 5, 11 } }; }",
       "an item count of 11 outside 1..10"},
  };
  for (const Refused& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = FileOf(c.text);
    MemorySource source(file);
    // All cases share this state, and a refused text leaves behind what was read before its error,
    // so each case starts from a cleared one.
    state_->Clear();
    qrvtest::StderrCapture capture;
    try {
      ReadSaveStream(source, *state_);
      // Reached only when nothing was thrown. The failure is not fatal, so the remaining cases
      // still run.
      ADD_FAILURE() << "accepted";
    } catch (const FileException& e) {
      EXPECT_EQ(e.code, 2);
    }
    // The whole output is compared, so a second message would fail too. The line is counted in the
    // unpacked text: the line feeds of the file's header do not add to it.
    EXPECT_EQ(capture.Text(),
              "parse error at line 1 of the save text: " + std::string(c.what) + "\n");
  }
}

// Values go into the state as they are read, and an error does not take them back: Dalm is stored
// before the missing number after Turel stops the parse. A caller that gets false therefore holds
// a partly filled state.
TEST_F(SaveTextParserTest, KeepsWhatWasReadBeforeAnError) {
  EXPECT_FALSE(Parse("Global { Dalm = 5; Turel = ; }", *state_));
  EXPECT_EQ(state_->Dalm, 5);
}

}  // namespace
