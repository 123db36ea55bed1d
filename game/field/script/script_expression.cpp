// The postfix expressions of script commands, on the engine's 256-word value stack.
#include <array>
#include <cstdint>
#include <limits>
#include <utility>

#include "game/core/state/script_thread.h"
#include "game/field/script/script_cursor.h"
#include "game/field/script/script_engine.h"

namespace {

// Commands as values nest through their own expressions; real scripts nest a few levels.
constexpr int kMaxNesting = 64;
constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();

// Arithmetic wraps in 32 bits; a quotient without a value is 0 rather than a trap.
std::int32_t Wrap(std::uint32_t v) { return static_cast<std::int32_t>(v); }
std::int32_t Add(std::int32_t n, std::int32_t t) {
  return Wrap(static_cast<std::uint32_t>(n) + static_cast<std::uint32_t>(t));
}
std::int32_t Sub(std::int32_t n, std::int32_t t) {
  return Wrap(static_cast<std::uint32_t>(n) - static_cast<std::uint32_t>(t));
}
std::int32_t Mul(std::int32_t n, std::int32_t t) {
  return Wrap(static_cast<std::uint32_t>(n) * static_cast<std::uint32_t>(t));
}
std::int32_t Div(std::int32_t n, std::int32_t t) {
  if (t == 0) return 0;
  if (n == kMin && t == -1) return kMin;
  return n / t;
}
std::int32_t Mod(std::int32_t n, std::int32_t t) {
  if (t == 0 || t == -1) return 0;
  return n % t;
}
std::int32_t Eq(std::int32_t n, std::int32_t t) { return n == t ? 1 : 0; }
std::int32_t Ne(std::int32_t n, std::int32_t t) { return n != t ? 1 : 0; }
std::int32_t Lt(std::int32_t n, std::int32_t t) { return n < t ? 1 : 0; }
std::int32_t Gt(std::int32_t n, std::int32_t t) { return n > t ? 1 : 0; }
std::int32_t Le(std::int32_t n, std::int32_t t) { return n <= t ? 1 : 0; }
std::int32_t Ge(std::int32_t n, std::int32_t t) { return n >= t ? 1 : 0; }
std::int32_t LogicalAnd(std::int32_t n, std::int32_t t) { return n != 0 && t != 0 ? 1 : 0; }
std::int32_t And(std::int32_t n, std::int32_t t) { return n & t; }
std::int32_t Or(std::int32_t n, std::int32_t t) { return n | t; }
std::int32_t Xor(std::int32_t n, std::int32_t t) { return n ^ t; }
std::int32_t Right(std::int32_t, std::int32_t t) { return t; }

std::int32_t Not(std::int32_t t) { return t == 0 ? 1 : 0; }
std::int32_t Negate(std::int32_t t) { return Wrap(0u - static_cast<std::uint32_t>(t)); }
std::int32_t Complement(std::int32_t t) { return ~t; }

}  // namespace

// One small function per operator byte; a byte without one ends the expression.
struct ExpressionOps {
  using Op = bool (*)(ScriptEngine&, ScriptThread&, ScriptCursor&, int&);

  template <std::int32_t (*F)(std::int32_t, std::int32_t), bool kContinues>
  static bool Binary(ScriptEngine& engine, ScriptThread&, ScriptCursor&, int& top) {
    if (engine.evalBase_ - top < 2) {
      engine.Fault("expression operator without its operand");
      return false;
    }
    engine.valueStack[top + 1] = F(engine.valueStack[top + 1], engine.valueStack[top]);
    top += 1;
    return kContinues;
  }

  template <std::int32_t (*F)(std::int32_t)>
  static bool Unary(ScriptEngine& engine, ScriptThread&, ScriptCursor&, int& top) {
    engine.valueStack[top] = F(engine.valueStack[top]);
    return true;
  }

  static bool CommandValue(ScriptEngine& engine, ScriptThread& thread, ScriptCursor& cursor,
                           int& top) {
    return engine.EvaluateNested(thread, cursor, top);
  }

  static constexpr std::array<Op, 256> Table() {
    std::array<Op, 256> t{};
    t[0x61] = &Binary<Eq, true>;
    t[0x62] = &Binary<Ne, true>;
    t[0x63] = &Binary<Lt, true>;
    t[0x64] = &Binary<Gt, true>;
    t[0x65] = &Binary<Le, true>;
    t[0x66] = &Binary<Ge, true>;
    t[0x67] = &Unary<Not>;
    t[0x68] = &Binary<LogicalAnd, true>;
    t[0x69] = &Binary<And, true>;
    t[0x6A] = &Binary<Or, true>;
    t[0x6B] = &Binary<Add, true>;
    t[0x6C] = &Binary<Sub, true>;
    t[0x6D] = &Unary<Negate>;
    t[0x6E] = &Binary<Xor, true>;
    t[0x6F] = &Binary<Mul, true>;
    t[0x70] = &Binary<Div, true>;
    t[0x71] = &Binary<Mod, true>;
    t[0x72] = &Binary<Right, false>;
    t[0x73] = &Binary<Mul, false>;
    t[0x74] = &Binary<Div, false>;
    t[0x75] = &Binary<Mod, false>;
    t[0x76] = &Binary<Add, false>;
    t[0x77] = &Binary<Sub, false>;
    t[0x78] = &Binary<And, false>;
    t[0x79] = &Binary<Xor, false>;
    t[0x7A] = &Binary<Or, false>;
    t[0x7B] = &CommandValue;
    t[0x7C] = &Unary<Complement>;
    return t;
  }
};

namespace {

constexpr std::array<ExpressionOps::Op, 256> kOperators = ExpressionOps::Table();

}  // namespace

std::int32_t ScriptEngine::Evaluate(ScriptThread& thread, ScriptCursor& cursor,
                                    std::int32_t initial) {
  if (faulted_) return 0;
  if (evalDepth_ >= kMaxNesting) {
    Fault("commands as values nested too deep");
    return 0;
  }
  if (evalDepth_ == 0) nestedCommands_ = 0;
  // A nested evaluation keeps the values of the one that runs its command below its own.
  const int outerTop = valueTop_;
  const int outerBase = evalBase_;
  if (outerTop <= 0) {
    Fault("expression stack full");
    return 0;
  }
  evalDepth_ += 1;
  evalBase_ = outerTop;
  int top = outerTop - 1;
  valueStack[top] = initial;
  while (!faulted_) {
    const std::uint8_t byte = cursor.U8();
    if (faulted_) break;
    if (byte == 0x00) {
      const std::int32_t value = cursor.I32();
      if (faulted_) break;
      if (top == 0) {
        Fault("expression stack full");
        break;
      }
      valueStack[--top] = value;
      continue;
    }
    valueTop_ = top;
    if (!ApplyOperator(thread, cursor, top)) break;
  }
  const std::int32_t value = faulted_ ? 0 : valueStack[top];
  valueTop_ = outerTop;
  evalBase_ = outerBase;
  evalDepth_ -= 1;
  // The battle evaluates outside any command: the fault stops the thread it evaluates for.
  if (faulted_ && evalDepth_ == 0 && currentOpcode_ < 0) {
    ReportFault(thread, cursor.Position(), -1);
    faulted_ = false;
  }
  return value;
}

bool ScriptEngine::ApplyOperator(ScriptThread& thread, ScriptCursor& cursor, int& stackTop) {
  const ExpressionOps::Op op = kOperators[cursor.Previous()];
  return op != nullptr && op(*this, thread, cursor, stackTop);
}

bool ScriptEngine::EvaluateNested(ScriptThread& thread, ScriptCursor& cursor, int& stackTop) {
  if (++nestedCommands_ > commandBudget_) {
    Fault("commands without a yield");
    return false;
  }
  ScriptThread copy = thread;
  copy.Offset = static_cast<std::int32_t>(cursor.Position());
  const std::int64_t opcodeAt = cursor.Position();
  const int opcode = cursor.U8();
  if (faulted_) return false;
  const ScriptOp op = ops_.Find(opcode);
  if (op == nullptr) {
    Fault("opcode without a command");
    return false;
  }
  cursor.Seek(opcodeAt);
  const int outerOpcode = std::exchange(currentOpcode_, opcode);
  op(*this, copy);
  currentOpcode_ = outerOpcode;
  // Nodes the command pushed belong to the thread even when it faulted, so that stopping the
  // thread gives them back.
  thread.StackPointer = copy.StackPointer;
  if (faulted_) return false;
  cursor.Seek(copy.Offset);
  if (stackTop == 0) {
    Fault("expression stack full");
    return false;
  }
  valueStack[--stackTop] = result;
  return true;
}
