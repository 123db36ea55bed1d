// Every command of the flow, actor, movement and party groups reads exactly the bytes the
// assembler writes for it: one instance, with operands that neither jump elsewhere, retry nor
// restart the thread, leaves the thread at the next command.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>

#include "game/field/script/script_op_table.h"
#include "tests/game/field/commands/game_command_fixture.h"
#include "tools/script_asm/script_ops.h"

namespace scripttest {
namespace {

using qrvtools::OperandKind;
using qrvtools::OpLayout;

// The opcodes of the four groups.
constexpr int kGroupOps[] = {0,   1,  2,  3,  4,  5,  6,  7,  8,  9,   16,  49,  50,  51,  53,  54,
                             55,  56, 57, 58, 61, 62, 63, 64, 65, 117, 119, 130, 137, 17,  18,  19,
                             20,  21, 22, 33, 52, 59, 60, 87, 88, 89,  91,  92,  93,  94,  102, 109,
                             121, 80, 85, 86, 95, 96, 97, 98, 99, 100, 101, 103, 104, 105, 114, 115,
                             122, 26, 27, 28, 29, 35, 36, 37, 38, 45,  46,  47,  48,  133, 134};

// Wander retries on every run by design: it never reaches the next command.
constexpr int kNeverAdvances = 105;

// Operands of the assembler's kinds that name actor 1 and jump, if at all, to the next command.
std::string Operand(OperandKind kind) {
  switch (kind) {
    case OperandKind::kActor:
      return "1";
    case OperandKind::kTarget:
      return "N";
    case OperandKind::kText:
      return "\"a\"";
    case OperandKind::kExpr:
      return "[0 =]";
    default:
      return "0";
  }
}

std::string Instance(int op) {
  const qrvtools::ScriptOpInfo& info = qrvtools::ScriptOps()[static_cast<std::size_t>(op)];
  const std::string name = info.name.empty() ? "op" + std::to_string(op) : std::string(info.name);
  switch (info.layout) {
    case OpLayout::kSwitch:
      return name + " [0 =], 1 => N, N";
    case OpLayout::kSetValue:
      return name + " 1, [0 =]";
    case OpLayout::kSetActorField:
      return name + " 1, 0, [0 =]";
    default:
      break;
  }
  std::string source = name;
  for (std::size_t i = 0; i < info.operands.size(); ++i) {
    source += (i == 0 ? " " : ", ") + Operand(info.operands[i]);
  }
  return source;
}

using LayoutAgreementTest = GameCommandTest;

TEST_F(LayoutAgreementTest, EveryCommandEndsWhereTheAssemblerPutTheNextOne) {
  // Nobody in the party: the member message has nobody to teach.
  for (std::uint8_t& who : State().Party.Who) who = Party::kEmptySlot;
  int checked = 0;
  for (const int op : kGroupOps) {
    if (op == kNeverAdvances || GameScriptOps().Find(op) == &OpNotBuilt) continue;
    const std::string source = Instance(op);
    // The next command yields; landing a byte past it runs the second one.
    Load(source + "\nN: Yield\nYield\n");
    // Depths 0..2 for the commands that read the stack; Return pops the next command.
    for (int i = 0; i < 3; ++i) engine_.Push(thread_, 0);
    if (op == 0) engine_.Push(thread_, Sym("N"));
    ActorRec(1).Interval = 0;
    Run();
    EXPECT_TRUE(thread_.Offset == Sym("N") || thread_.Offset == Sym("N") + 1)
        << source << " ends at " << thread_.Offset << ", the next command is at " << Sym("N");
    engine_.StopThread(thread_);
    ++checked;
  }
  // The flow, actor and party groups at least.
  EXPECT_GE(checked, 63);
}

}  // namespace
}  // namespace scripttest
