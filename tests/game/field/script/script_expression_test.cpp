/*
 * Checks the stack-based expression language that script commands use to compute values.
 * ExpressionTest::Eval wraps expression bytes in a test command, runs it on a private thread and
 * returns the engine's result, and the thread's offset then shows how many bytes were consumed.
 * Later tests use whole commands as values inside an expression, and call Evaluate directly on
 * bytes outside the script code. Failing expressions must stop their thread, give back stack nodes
 * and leave a message on stderr.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <vector>

#include "game/core/state/script_thread.h"
#include "tests/game/field/script/engine_fixture.h"
#include "tests/support/stderr_capture.h"

namespace scripttest {
namespace {

using Bytes = std::vector<std::uint8_t>;
// The two ends of the 32-bit range, for the cases where arithmetic wraps around or a division has
// no representable result.
constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();

// Expression bytes.
Bytes Push(std::int32_t v) {
  // Shifting the unsigned form gives the little-endian bytes of negative values too: -1 becomes 00
  // FF FF FF FF, where the leading 00 marks a literal.
  const auto u = static_cast<std::uint32_t>(v);
  return {0x00, static_cast<std::uint8_t>(u), static_cast<std::uint8_t>(u >> 8),
          static_cast<std::uint8_t>(u >> 16), static_cast<std::uint8_t>(u >> 24)};
}
Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

class ExpressionTest : public EngineTest {
 protected:
  // Runs the test command "result := expr (initial)" at offset 10 on a thread of its own;
  // returns the result.
  std::int32_t Eval(std::int32_t initial, const Bytes& expr) {
    // Push supplies the little-endian bytes of the initial value, but also a literal marker that
    // the command does not take, so that byte is removed next.
    Bytes code = Cat({{kExpr}, Push(initial)});
    code.erase(code.begin() + 1);  // the initial value is a bare i32
    code.insert(code.end(), expr.begin(), expr.end());
    // The yield ends the turn right after the expression. An evaluator that reads too many or too
    // few bytes would miss it and leave a different offset.
    code.push_back(kYieldNext);
    Put(10, code);
    ScriptThread::Init(&thread_, 10, 0, 0);
    // A marker value, so that a command that never stores its result cannot pass for one that
    // does.
    engine_.result = 12345;
    engine_.Execute(thread_, registers_);
    return engine_.result;
  }
  // Where the command continued: the byte after the expression.
  std::int32_t End(const Bytes& expr) const {
    // The command starts at 10 and has one opcode byte and a four-byte initial value, so the
    // expression begins at 15. For Push(5) and 0x72, six bytes, the end is 21.
    return 10 + 5 + static_cast<std::int32_t>(expr.size());
  }

  // This thread belongs to no actor record. Tests whose commands must reach the running thread
  // through its actor use an actor's slot instead.
  ScriptThread thread_{};
  std::int32_t registers_[4] = {};
};

TEST_F(ExpressionTest, OperatorsGiveTheirValues) {
  struct Case {
    const char* name;
    std::int32_t initial;
    Bytes expr;
    std::int32_t value;
  };
  // The assignments 0x72 to 0x7A apply the pushed value to the initial one and end the expression
  // themselves, while the other operators need a closing 0xFF. Division truncates toward zero, so
  // -7 / 2 is -3 with remainder -1. A zero divisor gives 0, and overflow wraps, so the lowest
  // value divided by -1 stays as it is.
  const std::vector<Case> cases = {
      {"[] is the initial value", 7, {0xFF}, 7},
      {"[5 =]", 10, Cat({Push(5), {0x72}}), 5},
      {"[5 +=]", 10, Cat({Push(5), {0x76}}), 15},
      {"[5 -=]", 10, Cat({Push(5), {0x77}}), 5},
      {"[5 *=]", 10, Cat({Push(5), {0x73}}), 50},
      {"[5 /=]", 10, Cat({Push(5), {0x74}}), 2},
      {"[5 %=]", 10, Cat({Push(4), {0x75}}), 2},
      {"[6 &=]", 10, Cat({Push(6), {0x78}}), 2},
      {"[6 ^=]", 10, Cat({Push(6), {0x79}}), 12},
      {"[6 |=]", 10, Cat({Push(6), {0x7A}}), 14},
      {"[3 4 < 1 &&]", 0, Cat({Push(3), Push(4), {0x63}, Push(1), {0x68, 0xFF}}), 1},
      {"[7 3 -]", 0, Cat({Push(7), Push(3), {0x6C, 0xFF}}), 4},
      {"[-7 2 /]", 0, Cat({Push(-7), Push(2), {0x70, 0xFF}}), -3},
      {"[-7 2 %]", 0, Cat({Push(-7), Push(2), {0x71, 0xFF}}), -1},
      {"[12 10 &]", 0, Cat({Push(12), Push(10), {0x69, 0xFF}}), 8},
      {"[12 10 |]", 0, Cat({Push(12), Push(10), {0x6A, 0xFF}}), 14},
      {"[12 10 ^]", 0, Cat({Push(12), Push(10), {0x6E, 0xFF}}), 6},
      {"[6 7 *]", 0, Cat({Push(6), Push(7), {0x6F, 0xFF}}), 42},
      {"[5 neg]", 0, Cat({Push(5), {0x6D, 0xFF}}), -5},
      {"[5 ~]", 0, Cat({Push(5), {0x7C, 0xFF}}), ~5},
      {"[5 !]", 0, Cat({Push(5), {0x67, 0xFF}}), 0},
      {"[0 !]", 0, Cat({Push(0), {0x67, 0xFF}}), 1},
      {"[9 3 0 /]", 0, Cat({Push(9), Push(0), {0x70, 0xFF}}), 0},
      {"[9 0 %]", 0, Cat({Push(9), Push(0), {0x71, 0xFF}}), 0},
      {"INT_MIN / -1", 0, Cat({Push(kMin), Push(-1), {0x70, 0xFF}}), kMin},
      {"INT_MIN % -1", 0, Cat({Push(kMin), Push(-1), {0x71, 0xFF}}), 0},
      {"INT_MIN * -1", 0, Cat({Push(kMin), Push(-1), {0x6F, 0xFF}}), kMin},
      {"INT_MAX + 1", 0, Cat({Push(kMax), Push(1), {0x6B, 0xFF}}), kMin},
      {"INT_MIN neg", 0, Cat({Push(kMin), {0x6D, 0xFF}}), kMin},
      {"INT_MIN - 1", 0, Cat({Push(kMin), Push(1), {0x6C, 0xFF}}), kMax},
      {"[0 /=] with 9", 9, Cat({Push(0), {0x74}}), 0},
      {"[-1 %=] with INT_MIN", kMin, Cat({Push(-1), {0x75}}), 0},
      {"0x60 ends", 3, {0x60}, 3},
      {"0x7D ends", 3, {0x7D}, 3},
      {"0x01 ends", 3, {0x01}, 3},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Eval(c.initial, c.expr), c.value) << c.name;
    // One more than the end, because the yield behind the expression has run as well.
    EXPECT_EQ(thread_.Offset, End(c.expr) + 1) << c.name << ": the next command ran";
  }
}

TEST_F(ExpressionTest, ComparisonsGiveExactlyZeroOrOne) {
  struct Case {
    std::uint8_t op;
    // The first of each pair is pushed first and becomes the left operand: for 0x63, -5 < 4 holds
    // and 4 < -5 does not. The 0x68 row, -3 with 9, shows that nonzero operands are reduced to 1
    // and not passed through.
    std::int32_t trueN, trueT, falseN, falseT;
  };
  for (const Case& c : {Case{0x61, 4, 4, 4, 5}, Case{0x62, 4, 5, 4, 4}, Case{0x63, -5, 4, 4, -5},
                        Case{0x64, 4, -5, -5, 4}, Case{0x65, 4, 4, 5, 4}, Case{0x66, 4, 4, 4, 5},
                        Case{0x68, -3, 9, 0, 9}}) {
    EXPECT_EQ(Eval(0, Cat({Push(c.trueN), Push(c.trueT), {c.op, 0xFF}})), 1) << int(c.op);
    EXPECT_EQ(Eval(0, Cat({Push(c.falseN), Push(c.falseT), {c.op, 0xFF}})), 0) << int(c.op);
  }
}

TEST_F(ExpressionTest, AnAssignmentIsTheLastByteOfItsExpression) {
  // 00 05 00 00 00 72 00 09 00 00 00: the cursor stops after 0x72.
  Put(10, Cat({{kExpr}, {10, 0, 0, 0}, Push(5), {0x72}, Push(9)}));
  // The command sits at 10, its initial value at 11, the literal at 15 and 0x72 at 20. The next
  // command is therefore read at 21, the 0x15 in the message.
  ScriptThread::Init(&thread_, 10, 0, 0);
  Log().clear();
  // The pushed 9 after it is read as the next command: opcode 0 has no test handler.
  qrvtest::StderrCapture err;
  engine_.Execute(thread_, registers_);
  EXPECT_EQ(engine_.result, 5);
  EXPECT_NE(err.Text().find("at offset 0x15 (opcode 0)"), std::string::npos);
}

TEST_F(ExpressionTest, CommandsAsValuesKeepTheirStackEffectAndDropTheRest) {
  // push 1; push 2; result := [(pop) (pop) + (change) +]: 2 + 1, then the result register (1)
  // that the changing command leaves; the copy's Status and Base changes are dropped.
  Put(40, Cat({{kPush, 1, 0, 0, 0, kPush, 2, 0, 0, 0, kExpr, 0, 0, 0, 0},
               {0x7B, kPop, 0x7B, kPop, 0x6B, 0x7B, kChange, 0x6B, 0xFF, kStopYield}}));
  ScriptThread::Init(&thread_, 40, 0, 0);
  engine_.Execute(thread_, registers_);
  EXPECT_EQ(engine_.result, 4);
  // Unlike Status and Base, the pops carry over to the real thread: both pushed values are gone
  // from its stack and their nodes are free.
  EXPECT_EQ(thread_.StackPointer, -1);
  EXPECT_EQ(FreeNodes(), 1024);
  EXPECT_EQ(thread_.Status & 0x100, 0);
  EXPECT_EQ(thread_.Base, 0);
}

// The command runs on a copy of the thread, but reaches the thread's own record through its
// actor: the stack it stops or restarts is the one the copy holds, and the copy hands back no
// node the stop freed.
TEST_F(ExpressionTest, ACommandAsValueThatStopsOrRestartsItsThreadLeavesEveryNodeOnOneChain) {
  struct Case {
    const char* name;
    Bytes code;
    // Values expected on the thread's stack afterwards, top first. Each one accounts for a node
    // still in use.
    std::vector<std::int32_t> stack;
  };
  const Bytes pushTwo = {kPush, 1, 0, 0, 0, kPush, 2, 0, 0, 0};
  const Bytes expr = {kExpr, 0, 0, 0, 0};
  // Actor 1, slot 0: the thread itself.
  const Bytes stop = {0x7B, kStopOf, 1, 0, 0};
  const Bytes call = {0x7B, kCallOf, 1, 0, 0, 42, 0, 0, 0};
  // In the second case an inner expression pops one value before the stop, so the copy no longer
  // matches the thread's record when the stop frees the stack. Its two 0xFF bytes close the inner
  // and then the outer expression.
  const std::vector<Case> cases = {
      {"stopped", Cat({pushTwo, expr, stop, {0xFF, kRetry}}), {}},
      {"popped, then stopped, a command further down",
       Cat({pushTwo, expr, {0x7B}, expr, {0x7B, kPop}, stop, {0xFF, 0xFF, kRetry}}),
       {}},
      {"restarted with a value", Cat({pushTwo, expr, call, {0xFF, kRetry}}), {42}},
  };
  engine_.SetCompanionOffsets(100, 100);
  // The thread must live in the record of actor 1, because the stop and call commands find it by
  // actor and slot.
  ScriptThread& thread = ActorRec(1).Script[0];
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The restarted case leaves 42 on its stack, so each case begins with a fresh pool and its
    // node count stands alone.
    engine_.ResetStack();
    Put(40, c.code);
    ScriptThread::Init(&thread, 40, 0, 1);
    Frame();
    EXPECT_TRUE(ChainsWhole());
    // An empty stack leaves all 1024 nodes free and the restarted thread leaves 1023. A node freed
    // twice or lost would break this count or the chain check above.
    EXPECT_EQ(FreeNodes(), 1024 - static_cast<std::int32_t>(c.stack.size()));
    for (std::size_t depth = 0; depth < c.stack.size(); ++depth) {
      EXPECT_EQ(engine_.GetStackValue(thread, static_cast<std::int32_t>(depth)), c.stack[depth]);
    }
  }
}

TEST_F(ExpressionTest, NodesACommandAsValuePushedBeforeItsFaultGoBack) {
  // The nested push reads its i32 past the end of the code, then pushes.
  code_.resize(40, 0xEE);
  Put(40, {kExpr, 0, 0, 0, 0, 0x7B, kPush, 1, 2});
  // The push has only two of its four operand bytes before the code ends, so it faults in the
  // middle of a command nested in an expression. No node may stay behind.
  ScriptThread::Init(&thread_, 40, 0, 0);
  qrvtest::StderrCapture err;
  engine_.Execute(thread_, registers_);
  EXPECT_EQ(thread_.Offset, 0);
  EXPECT_EQ(FreeNodes(), 1024);
}

TEST_F(ExpressionTest, AFullValueStackFaultsAndLeavesTheEngineAsItWas) {
  Bytes expr;
  // More literals than the value stack takes, with no operator to reduce them.
  for (int i = 0; i < 300; ++i) expr = Cat({expr, Push(i)});
  expr.push_back(0xFF);
  // Arbitrary nonzero values in engine fields that an overrun or a careless fault path could
  // change. Both must survive the fault.
  engine_.lastTouchedActor = 17;
  engine_.zoneFacing = 3;
  qrvtest::StderrCapture err;
  Eval(0, expr);
  EXPECT_EQ(thread_.Offset, 0);
  EXPECT_EQ(engine_.lastTouchedActor, 17);
  EXPECT_EQ(engine_.zoneFacing, 3);
  EXPECT_NE(err.Text().find("expression stack full"), std::string::npos);
}

TEST_F(ExpressionTest, AnOperatorWithoutItsOperandFaults) {
  qrvtest::StderrCapture err;
  // The initial value 5 does not count as an operand, so the addition finds nothing to work on.
  Eval(5, {0x6B, 0xFF});
  EXPECT_EQ(thread_.Offset, 0);
  EXPECT_NE(err.Text().find("expression operator without its operand"), std::string::npos);
}

TEST_F(ExpressionTest, DeepCommandNestingFaultsWithoutACrash) {
  Bytes expr;
  // Each round opens another expression command as a value inside the one before. The depth has to
  // be bounded by a fault, since 10000 levels of recursion could exhaust the native stack.
  for (int i = 0; i < 10000; ++i) expr = Cat({expr, {0x7B, kExpr, 0, 0, 0, 0}});
  expr.push_back(0xFF);
  qrvtest::StderrCapture err;
  Eval(0, expr);
  EXPECT_EQ(thread_.Offset, 0);
  EXPECT_NE(err.Text().find("nested too deep"), std::string::npos);
}

TEST_F(ExpressionTest, TheBattleEvaluatesItsOwnBytesAndAFaultStopsItsThread) {
  // The += after the 5 ends the expression at byte 6, so the trailing literal stays unread and the
  // cursor position is 6. The value is 10 + 5 = 15.
  const Bytes data = Cat({Push(5), {0x76}, Push(1)});
  ScriptThread thread{};
  ScriptThread::Init(&thread, 10, 0, 0);
  ScriptCursor cursor(engine_, thread, data.data(), data.size(), 0);
  EXPECT_EQ(engine_.Evaluate(thread, cursor, 10), 15);
  EXPECT_EQ(cursor.Position(), 6);
  const Bytes bad = {0x6B};
  ScriptCursor badCursor(engine_, thread, bad.data(), bad.size(), 0);
  qrvtest::StderrCapture err;
  // A failed evaluation gives 0 and stops the thread passed in. The engine's fault flag is already
  // down when the call returns, so the caller does not have to clear it.
  EXPECT_EQ(engine_.Evaluate(thread, badCursor, 10), 0);
  EXPECT_EQ(thread.Offset, 0);
  EXPECT_FALSE(engine_.Faulted());
}

// Every byte of an expression is read under the same check as a command's operands: an
// expression cut short faults at the first byte it cannot read, and the cursor stays there.
TEST_F(ExpressionTest, AnExpressionCutShortFaultsWhereItsBytesEnd) {
  struct Case {
    const char* name;
    Bytes data;
    // Cursor position at the fault, counted from the start of the data.
    std::int64_t stop;
  };
  // A literal's four value bytes are read as a unit: with only three left the cursor stays at 1,
  // just behind the marker. With no bytes at all, data() may be null, so the size has to be
  // checked before any read.
  const Case cases[] = {
      {"no bytes", {}, 0},
      {"a literal without its last byte", {0x00, 5, 0, 0}, 1},
      {"a literal and no end", Push(5), 5},
      {"an operator and no end", Cat({Push(5), {0x6B}}), 6},
      {"a command value without its opcode", Cat({Push(5), {0x7B}}), 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptThread thread{};
    ScriptThread::Init(&thread, 10, 0, 0);
    ScriptCursor cursor(engine_, thread, c.data.data(), c.data.size(), 0);
    qrvtest::StderrCapture err;
    EXPECT_EQ(engine_.Evaluate(thread, cursor, 10), 0);
    EXPECT_EQ(cursor.Position(), c.stop);
    EXPECT_EQ(thread.Offset, 0);
    EXPECT_FALSE(engine_.Faulted());
    EXPECT_NE(err.Text().find("outside the code"), std::string::npos) << err.Text();
  }
}

}  // namespace
}  // namespace scripttest
