// The postfix expressions of script commands, on the engine's 256-word value stack.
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

// One binary operator on the two values on top: false when fewer than two are there.
template <std::int32_t (*F)(std::int32_t, std::int32_t)>
inline bool ExprBinary(ScriptEngine& engine, std::int32_t* values, int base, int& top) {
  if (base - top < 2) {
    engine.Fault("expression operator without its operand");
    return false;
  }
  values[top + 1] = F(values[top + 1], values[top]);
  top += 1;
  return true;
}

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
  // Operators of bytes 0x61..0x71 and 0x7B..0x7C continue the expression, 0x72..0x7A apply
  // their operation and end it, and any other byte ends it at once. Every byte and literal is
  // checked against the cursor's region as the cursor's own reads check it; the position
  // lives here until the expression ends or runs a command.
  std::int32_t* const values = valueStack;
  const int base = outerTop;
  const std::uint8_t* const code = cursor.region_.bytes;
  const std::int64_t start = cursor.region_.start;
  const std::uint64_t size = code != nullptr ? cursor.region_.size : 0;
  std::int64_t position = cursor.position_;
  for (;;) {
    const auto at = static_cast<std::uint64_t>(position - start);
    if (at >= size) {
      Fault("operand outside the code");
      break;
    }
    const std::uint8_t byte = code[at];
    position += 1;
    if (byte == 0x00) {
      if (size < 4 || at + 1 > size - 4) {
        Fault("operand outside the code");
        break;
      }
      if (top == 0) {
        position += 4;
        Fault("expression stack full");
        break;
      }
      values[--top] = ScriptCursor::ReadI32(code + at + 1);
      position += 4;
      continue;
    }
    bool more = true;
    switch (byte) {
      case 0x61:
        more = ExprBinary<Eq>(*this, values, base, top);
        break;
      case 0x62:
        more = ExprBinary<Ne>(*this, values, base, top);
        break;
      case 0x63:
        more = ExprBinary<Lt>(*this, values, base, top);
        break;
      case 0x64:
        more = ExprBinary<Gt>(*this, values, base, top);
        break;
      case 0x65:
        more = ExprBinary<Le>(*this, values, base, top);
        break;
      case 0x66:
        more = ExprBinary<Ge>(*this, values, base, top);
        break;
      case 0x67:
        values[top] = Not(values[top]);
        break;
      case 0x68:
        more = ExprBinary<LogicalAnd>(*this, values, base, top);
        break;
      case 0x69:
        more = ExprBinary<And>(*this, values, base, top);
        break;
      case 0x6A:
        more = ExprBinary<Or>(*this, values, base, top);
        break;
      case 0x6B:
        more = ExprBinary<Add>(*this, values, base, top);
        break;
      case 0x6C:
        more = ExprBinary<Sub>(*this, values, base, top);
        break;
      case 0x6D:
        values[top] = Negate(values[top]);
        break;
      case 0x6E:
        more = ExprBinary<Xor>(*this, values, base, top);
        break;
      case 0x6F:
        more = ExprBinary<Mul>(*this, values, base, top);
        break;
      case 0x70:
        more = ExprBinary<Div>(*this, values, base, top);
        break;
      case 0x71:
        more = ExprBinary<Mod>(*this, values, base, top);
        break;
      case 0x72:
        ExprBinary<Right>(*this, values, base, top);
        more = false;
        break;
      case 0x73:
        ExprBinary<Mul>(*this, values, base, top);
        more = false;
        break;
      case 0x74:
        ExprBinary<Div>(*this, values, base, top);
        more = false;
        break;
      case 0x75:
        ExprBinary<Mod>(*this, values, base, top);
        more = false;
        break;
      case 0x76:
        ExprBinary<Add>(*this, values, base, top);
        more = false;
        break;
      case 0x77:
        ExprBinary<Sub>(*this, values, base, top);
        more = false;
        break;
      case 0x78:
        ExprBinary<And>(*this, values, base, top);
        more = false;
        break;
      case 0x79:
        ExprBinary<Xor>(*this, values, base, top);
        more = false;
        break;
      case 0x7A:
        ExprBinary<Or>(*this, values, base, top);
        more = false;
        break;
      case 0x7B: {
        // The command's own evaluations start below the values of this one.
        valueTop_ = top;
        int nestedTop = top;
        cursor.position_ = position;
        more = EvaluateNested(thread, cursor, nestedTop);
        position = cursor.position_;
        top = nestedTop;
        break;
      }
      case 0x7C:
        values[top] = Complement(values[top]);
        break;
      default:
        more = false;
        break;
    }
    if (!more) break;
  }
  cursor.position_ = position;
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
  const ScriptThread* owner =
      nestedCopies_ != nullptr && &thread == nestedCopies_->copy ? nestedCopies_->owner : &thread;
  NestedCopy nested{owner, &copy, nestedCopies_};
  // Undone however the command ends (it may end the game thread by throwing).
  struct Entered {
    NestedCopy*& innermost;
    NestedCopy* const outer;
    ~Entered() { innermost = outer; }
  } entered{nestedCopies_, std::exchange(nestedCopies_, &nested)};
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
