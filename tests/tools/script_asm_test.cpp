/*
 * Checks the script assembler and disassembler against each other and against fixed byte
 * sequences. One test walks the opcode table and demands that each line comes back as the same
 * text; others pin irregular layouts, error positions and arbitrary bytes. Asm and Errors wrap
 * Assemble for the passing and the failing case, and Sample supplies operand text. For arbitrary
 * bytes the demand is on the bytes alone: their disassembly must assemble back to them.
 */
#include "tools/script_asm/script_asm.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/script_asm/script_ops.h"

namespace qrvtools {
namespace {

using Bytes = std::vector<std::uint8_t>;

// A failed assembly is recorded without ending the test, so the caller goes on with whatever bytes
// came back.
Bytes Asm(const std::string& source, std::int64_t origin = 0) {
  AssembleOptions options;
  options.origin = origin;
  const AssembleResult result = Assemble(source, "t.qs", options);
  EXPECT_TRUE(result.ok) << source << "\n" << result.ErrorText();
  return result.bytes;
}

// Also pins that a failed assembly hands out no bytes.
std::string Errors(const std::string& source) {
  const AssembleResult result = Assemble(source, "t.qs");
  EXPECT_FALSE(result.ok) << source;
  EXPECT_TRUE(result.bytes.empty());
  return result.ErrorText();
}

// A sample operand of each kind; targets name the label of the line.
std::string Sample(OperandKind kind, int k) {
  // The position k makes operands of one kind differ within a line, so two swapped operands would
  // show: u16 operands at positions 0 and 1 become 40000 and 40001. The unsigned samples lie above
  // the signed maximum of their width, and the i32 one does not fit 16 bits.
  switch (kind) {
    case OperandKind::kU8:
      return std::to_string(200 + k);
    case OperandKind::kS8:
      return std::to_string(-3 - k);
    case OperandKind::kU16:
      return std::to_string(40000 + k);
    case OperandKind::kS16:
      return std::to_string(-300 - k);
    case OperandKind::kI32:
      return std::to_string(-70000 - k);
    case OperandKind::kActor: {
      const char* actors[] = {"self", "stack(1)", "battle(2)", "5"};
      return actors[k % 4];
    }
    case OperandKind::kTarget:
      return "L0";
    case OperandKind::kText:
      // Covers an escape sequence and a character of three UTF-8 bytes.
      return "\"row\\n\xE6\x98\xAF\"";
    case OperandKind::kExpr:
      return "[1 (GetFlag 3) + 2 *=]";
  }
  return {};
}

TEST(ScriptAsm, EveryOpcodeAssemblesAndDisassemblesBackToItsLine) {
  const auto& ops = ScriptOps();
  int named = 0;
  for (int op = 0; op < kScriptOps; ++op) {
    const ScriptOpInfo& info = ops[static_cast<std::size_t>(op)];
    if (!info.name.empty()) ++named;
    // An opcode without a mnemonic is written as op and its number, such as op117.
    std::string line = info.name.empty() ? "op" + std::to_string(op) : std::string(info.name);
    bool target = false;
    // Only plain commands build their operands from the table; the other layouts get a fixed
    // operand text.
    switch (info.layout) {
      case OpLayout::kPlain:
        for (std::size_t k = 0; k < info.operands.size(); ++k) {
          line += (k == 0 ? " " : ", ") + Sample(info.operands[k], static_cast<int>(k));
          target = target || info.operands[k] == OperandKind::kTarget;
        }
        break;
      case OpLayout::kSwitch:
        line += " [(GetWork 2)], 0 => L0, -4 => L0, L0";
        target = true;
        break;
      case OpLayout::kChoiceWindow:
        line += " 1, 2, 3, 4, -1, \"yes\", \"no\"";
        break;
      case OpLayout::kOpenShop:
        line += " 7, 300";
        break;
      case OpLayout::kSetValue:
        line += " 5, [3 =]";
        break;
      case OpLayout::kSetActorField:
        line += " self, 12, [1 +=]";
        break;
      case OpLayout::kBattleOp:
        line += " battle(3), 4, 1, 2, 3, 4, 5, 6, 7, -8, [9 neg]";
        break;
    }
    // The result is compared as exact text, so this must match the disassembler's own form: two
    // spaces of indent, and a label named after its address. L0 works because the label stands at
    // offset 0.
    const std::string source = (target ? "L0:\n" : "") + ("  " + line + "\n");
    const Bytes bytes = Asm(source);
    ASSERT_FALSE(bytes.empty()) << line;
    // A label takes no bytes, so the opcode comes first with or without one.
    EXPECT_EQ(bytes[0], op) << line;
    EXPECT_EQ(Disassemble(bytes), source) << line;
  }
  // All but the opN-only opcodes 6, 7, 8 and 117 have a mnemonic.
  EXPECT_EQ(named, kScriptOps - 4);
}

TEST(ScriptAsm, TheSpecifiedExamplesAssembleToTheirBytes) {
  // Values are stored low byte first. An expression that ends in an assignment has no 0xFF after
  // it, while the condition of the If below is closed by one.
  EXPECT_EQ(Asm("SetFlag 5, [1 =]"), (Bytes{0x38, 0x05, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x72}));
  EXPECT_EQ(Asm("If [(GetFlag 100)], L\nL:"),
            (Bytes{0x01, 0x7B, 0x37, 0x64, 0x00, 0xFF, 0x08, 0x00}));
  EXPECT_EQ(Asm("SetWork 3, [2 +=]"),
            (Bytes{0x3A, 0x03, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x76}));
  // The jump takes 3 bytes from origin 0x200, so L is 0x203.
  EXPECT_EQ(Asm("Jump L\nL:", 0x200), (Bytes{0x02, 0x03, 0x02}));
}

TEST(ScriptAsm, IrregularLayouts) {
  struct Case {
    const char* source;
    Bytes bytes;
  };
  // A Switch stores its expression, a count, the value and target pairs, and the default target
  // last; with no pairs the count is 0 and L lies at 6. A choice window closes its texts with an
  // extra zero, and a shop list ends in 0xFFFF. In the .equ case N uses a label defined later: 2 +
  // 2 + 4 bytes precede L, so N is 3 + 8 = 11. The .align case pads 3 bytes to 4 with one zero.
  const std::vector<Case> cases = {
      {"Switch [], L\nL:", {0x03, 0xFF, 0x00, 0x00, 0x06, 0x00}},
      {"L: Switch [], 1 => L, 2 => L, -1 => L, L",
       {0x03, 0xFF, 0x03, 0x00, 0x01, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0x00,
        0x00, 0x00, 0x00}},
      {"ChoiceWindow 1, 2, 3, 4, -1", {0x1E, 1, 0, 2, 0, 3, 0, 4, 0, 0xFF, 0xFF, 0}},
      {"ChoiceWindow 1, 2, 3, 4, 0, \"a\", \"b\"",
       {0x1E, 1, 0, 2, 0, 3, 0, 4, 0, 0, 0, 'a', 0, 'b', 0, 0}},
      {"OpenShop", {0x6A, 0xFF, 0xFF}},
      {"OpenShop 1, 2", {0x6A, 1, 0, 2, 0, 0xFF, 0xFF}},
      {"SetValue 0", {0x36, 0}},
      {"SetValue 36", {0x36, 36}},
      {"SetValue 7, []", {0x36, 7, 0xFF}},
      {"SetActorField 2, 38", {0x3C, 2, 0, 38}},
      {"SetActorField 2, 37, []", {0x3C, 2, 0, 37, 0xFF}},
      {"BattleOp self, 3, 1, 2, 3, 4, 5, 6, 7, 8",
       {0x6C, 0, 1, 3, 1, 0, 2, 0, 3, 0, 4, 0, 5, 0, 6, 0, 7, 0, 8, 0}},
      {"BattleOp self, 4, 1, 2, 3, 4, 5, 6, 7, 8, [end(0x60)]",
       {0x6C, 0, 1, 4, 1, 0, 2, 0, 3, 0, 4, 0, 5, 0, 6, 0, 7, 0, 8, 0, 0x60}},
      {"CallActorThread 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11",
       {0x15, 1, 0, 2, 3, 0, 4, 0, 0, 0, 5, 0,  0, 0, 6, 0,  0, 0, 7,
        0,    0, 0, 8, 0, 0, 0, 9, 0, 0, 0, 10, 0, 0, 0, 11, 0, 0, 0}},
      {"Skip 9", {0x05, 9}},
      {"Nop\nop117", {0x10, 0x75}},
      {".chips 1, -1, 2, 0x41\n.patterns 0, 3",
       {1,    0,    0xFF, 0xFF, 2, 0, 0x41, 0,    0xFF, 0xFF,
        0xFF, 0xFF, 0,    0,    3, 0, 0xFF, 0xFF, 0xFF, 0xFF}},
      {".equ N, 3 + L\n.u8 N, -1\n.u16 0x1F\n.i32 0b101\nL: .text \"\\\"\\\\\"\n.chars \"\\x7F\"",
       {11, 0xFF, 0x1F, 0, 5, 0, 0, 0, '"', '\\', 0, 0x7F}},
      {".fill 3, 7\n.align 4\n.u8 1", {7, 7, 7, 0, 1}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Asm(c.source), c.bytes) << c.source;
    const Bytes bytes = Asm(c.source);
    // Only the bytes have to match here, since the disassembly may be worded differently from the
    // source, for instance where the source used .equ or .fill.
    EXPECT_EQ(Asm(Disassemble(bytes)), bytes) << c.source;
  }
}

TEST(ScriptAsm, ErrorsNameTheirLineAndColumn) {
  struct Case {
    const char* source;
    const char* error;
  };
  // Lines and columns count from 1. In the \x00 case the quote is at column 17 and the escape at
  // 19, which is the column reported. The u8 case shows that a byte operand takes signed and
  // unsigned values alike, -128 to 255.
  const std::vector<Case> cases = {
      {"Nop\n  Jump Nowhere", "t.qs:2:8: undefined label 'Nowhere'"},
      {"AddPartyMember 300", "t.qs:1:16: u8 300 out of range -128..255"},
      {"Jump 70000", "t.qs:1:6: target 70000 outside 0..65535"},
      {"PanelSetMessage \"a\\x00\"", "t.qs:1:19: \\x00 would end the text"},
      {"PanelSetMessage \"\xF0\x9F\x98\x80\"", "t.qs:1:17: character"},
      {"SetFlag 1, [5 = 9]", "t.qs:1:17: tokens after the end of the expression"},
      {"Frobnicate 1", "t.qs:1:1: unknown command 'Frobnicate'"},
      {"Jump 1, 2", "t.qs:1:7: too many operands for Jump"},
      {"X: Nop\nX: Nop", "t.qs:2:1: duplicate label 'X'"},
      {"SetValue 0, []", "t.qs:1:10: SetValue 0 takes no expression"},
      {"SetValue 5", "t.qs:1:10: SetValue 5 needs an expression"},
      {"Nop: Nop", "t.qs:1:1: 'Nop' is a reserved word"},
      {".chips 0x1FF, 3", "t.qs:1:8: group 511 would read as the end of the list"},
      {"Nop\n.origin 3", "t.qs:2:1: .origin only before the first byte"},
  };
  for (const Case& c : cases) {
    // The expected text only has to occur in the output, so an entry may give just the start of a
    // message.
    EXPECT_NE(Errors(c.source).find(c.error), std::string::npos) << c.source << "\n"
                                                                 << Errors(c.source);
  }
  // Every problem is reported, not only the first.
  EXPECT_EQ(Assemble("Jump A\nJump B", "t.qs").errors.size(), 2u);
}

TEST(ScriptAsm, WhateverTheBytesTheirDisassemblyAssemblesBackToThem) {
  const std::vector<Bytes> cases = {
      {200, 0x02, 0x00, 0x00},                           // opcode 200, then a jump to 0
      {0x03, 0xFF, 0x05, 0x00, 0x01, 0x00},              // a Switch cut short
      {0x44, 0x81, 0x20, 0xFE, 0xFF, 0x80, 0x01, 0x00},  // a text in bad GBK
      {0x44, 'a', 0x1F, '"', '\\', 0xB0, 0xA1, 0x00},    // control bytes, quotes, a good pair
      {0x01, 0x7B, 0x01, 0x7B, 0x37},                    // nested commands cut short
      {0x3A, 0x01, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0x7F, 0x00, 0x00, 0x00, 0x80, 0x6D, 0x7D},
      {},
  };
  for (const Bytes& b : cases) {
    // Asm runs with its default origin of 0, so the text itself has to carry the origin 0x40. The
    // jump to 0 in the first case then points before the first byte, where no label can stand.
    const std::string text = Disassemble(b, 0x40);
    EXPECT_EQ(Asm(text), b) << text;
  }
  // Nesting deeper than 64 commands is written as bytes.
  Bytes deep;
  // Each pair opens an If whose condition begins with another command, giving 70 levels.
  for (int i = 0; i < 70; ++i) deep.insert(deep.end(), {0x01, 0x7B});
  deep.insert(deep.end(), {0x00, 0xFF});
  EXPECT_EQ(Asm(Disassemble(deep)), deep);
  // A range of the bytes, with its origin.
  const Bytes code = Asm("Nop\nL: Jump L\nNop", 0x100);
  // The Nop takes 0x100, so L is 0x101, which is 257. Bytes 1 up to but not including 4 are just
  // the jump. The origin is printed in decimal and the label name in hexadecimal.
  EXPECT_EQ(Disassemble(code, 0x100, 1, 4), ".origin 257\nL101:\n  Jump L101\n");
}

}  // namespace
}  // namespace qrvtools
