/*
 * Supplies the op handlers and the game state for tests that run a ScriptEngine over code bytes
 * they write themselves. A handler typically reads its operands through a ScriptCursor, acts on
 * the engine or thread, and then moves the thread on with Next or JumpTo. It returns 0 to go on
 * and 1 to yield. Handlers are plain functions without access to the fixture, so they report
 * through the static log or the engine's result. A test writes code with Put, which also attaches
 * it, and then runs passes with Frame.
 */
#include "tests/game/field/script/engine_fixture.h"

#include <cstring>

#include "game/core/state/script_thread.h"
#include "tests/support/script_stack_chains.h"

namespace scripttest {
namespace {

std::string Num(std::int64_t v) { return std::to_string(v); }

// Puts the thread's own actor next to the engine's self actor, as in "a2 s2", so that a mismatch
// shows in the log.
std::string Who(ScriptEngine& engine, ScriptThread& thread) {
  return "a" + Num(thread.Actor) + " s" + Num(engine.selfActor);
}

std::uint8_t OpStopYield(ScriptEngine& engine, ScriptThread& thread) {
  engine.StopThread(thread);
  return 1;
}

std::uint8_t OpNext(ScriptEngine& engine, ScriptThread& thread) {
  // Logged before Next, which moves the offset, so the entry names the position of this op.
  EngineTest::Log().push_back("next@" + Num(thread.Offset) + " " + Who(engine, thread));
  ScriptCursor(engine, thread).Next();
  return 0;
}

std::uint8_t OpYieldNext(ScriptEngine& engine, ScriptThread& thread) {
  EngineTest::Log().push_back("yield@" + Num(thread.Offset));
  ScriptCursor(engine, thread).Next();
  return 1;
}

// The offset is left where it is, so the same op runs again on the thread's next turn.
std::uint8_t OpRetry(ScriptEngine&, ScriptThread& thread) {
  EngineTest::Log().push_back("retry@" + Num(thread.Offset));
  return 1;
}

std::uint8_t OpPush(ScriptEngine& engine, ScriptThread& thread) {
  ScriptCursor cursor(engine, thread);
  const std::int32_t v = cursor.I32();
  engine.Push(thread, v);
  cursor.Next();
  return 0;
}

std::uint8_t OpActor(ScriptEngine& engine, ScriptThread& thread) {
  ScriptCursor cursor(engine, thread);
  const std::int32_t index = cursor.Actor();
  // After a fault the index is not usable, so nothing is logged and the thread is not moved on.
  if (engine.Faulted()) return 0;
  EngineTest::Log().push_back("actor " + Num(index));
  cursor.Next();
  return 0;
}

std::uint8_t OpJump(ScriptEngine& engine, ScriptThread& thread) {
  ScriptCursor cursor(engine, thread);
  cursor.JumpTo(cursor.Target());
  return 0;
}

std::uint8_t OpRun(ScriptEngine& engine, ScriptThread& thread) {
  ScriptCursor cursor(engine, thread);
  const std::uint16_t offset = cursor.U16();
  // The thread is moved past this op before the nested run starts, so its own position is already
  // settled while the other code executes.
  cursor.Next();
  engine.Run(offset, 1);
  return 0;
}

// Register 0 is logged before it is overwritten, so a later run of this op shows whether the 77
// was kept or replaced.
std::uint8_t OpSelf(ScriptEngine& engine, ScriptThread& thread) {
  EngineTest::Log().push_back("self " + Num(engine.selfActor) + " r0 " +
                              Num(engine.State().HiddenWork[0]) + " imm " + Num(engine.immediate));
  engine.State().HiddenWork[0] = 77;
  ScriptCursor(engine, thread).Next();
  return 0;
}

std::uint8_t OpExpr(ScriptEngine& engine, ScriptThread& thread) {
  ScriptCursor cursor(engine, thread);
  // The initial value precedes the expression in the code, so it has to be read first.
  const std::int32_t initial = cursor.I32();
  engine.result = cursor.Expr(initial);
  cursor.Next();
  return 0;
}

std::uint8_t OpPop(ScriptEngine& engine, ScriptThread& thread) {
  engine.result = engine.Pop(thread);
  ScriptCursor(engine, thread).Next();
  return 0;
}

std::uint8_t OpDepth(ScriptEngine& engine, ScriptThread& thread) {
  ScriptCursor cursor(engine, thread);
  engine.result = engine.GetStackValue(thread, cursor.U8());
  cursor.Next();
  return 0;
}

std::uint8_t OpResult(ScriptEngine& engine, ScriptThread& thread) {
  ScriptCursor cursor(engine, thread);
  engine.result = cursor.I32();
  cursor.Next();
  return 0;
}

std::uint8_t OpCall(ScriptEngine& engine, ScriptThread& thread) {
  ScriptCursor cursor(engine, thread);
  const std::int32_t target = cursor.Target();
  // The position is taken after the target operand is read, so it is where the caller continues.
  // It is stored relative to Base, which OpReturn adds again: with Base 100 and position 107, 7 is
  // pushed and the return goes to 107.
  engine.Push(thread, static_cast<std::int32_t>(cursor.Position()) - thread.Base);
  cursor.JumpTo(target);
  return 0;
}

std::uint8_t OpReturn(ScriptEngine& engine, ScriptThread& thread) {
  // A negative stack pointer means an empty stack, so there is no caller to return to and the
  // thread ends.
  if (thread.StackPointer < 0) {
    engine.StopThread(thread);
    return 1;
  }
  const std::int32_t back = engine.Pop(thread);
  ScriptCursor(engine, thread).JumpTo(thread.Base + back);
  return 0;
}

std::uint8_t OpText(ScriptEngine& engine, ScriptThread& thread) {
  ScriptCursor cursor(engine, thread);
  const std::string_view text = cursor.Text();
  if (engine.Faulted()) return 0;
  EngineTest::Log().push_back("text " + std::string(text));
  cursor.Next();
  return 0;
}

// Running this twice leaves Status as after the first time, but moves Base by 2000.
std::uint8_t OpChange(ScriptEngine& engine, ScriptThread& thread) {
  thread.Status |= 0x100;
  thread.Base += 1000;
  ScriptCursor(engine, thread).Next();
  return 0;
}

std::uint8_t OpStopOf(ScriptEngine& engine, ScriptThread& thread) {
  ScriptCursor cursor(engine, thread);
  const std::int32_t index = cursor.Actor();
  const std::uint8_t slot = cursor.U8();
  // Both operands are read before the check, and ActorAt is dereferenced only once the index is
  // known to be good.
  if (engine.Faulted()) return 0;
  engine.StopActorThreads(*engine.ActorAt(index), slot);
  cursor.Next();
  return 0;
}

std::uint8_t OpCallOf(ScriptEngine& engine, ScriptThread& thread) {
  ScriptCursor cursor(engine, thread);
  const std::int32_t index = cursor.Actor();
  const std::uint8_t slot = cursor.U8();
  const std::int32_t value = cursor.I32();
  if (engine.Faulted()) return 0;
  engine.CallActorThread1(*engine.ActorAt(index), slot, value);
  cursor.Next();
  return 0;
}

}  // namespace

// One log serves all tests in the process, which is why the fixture clears it both at its start
// and at its end.
std::vector<std::string>& EngineTest::Log() {
  static std::vector<std::string> log;
  return log;
}

EngineTest::EngineTest() : state_(std::make_unique<GameState>()) {
  std::memset(static_cast<void*>(state_.get()), 0, sizeof(GameState));
  // Must follow the memset, which would wipe the links of the free list again.
  ResetScriptStack(state_->ScriptStack, state_->FreeStack);
  state_->ActorCount = 4;
  state_->EventChr[0] = state_->EventChr[1] = -1;
  state_->EventPtn[0] = state_->EventPtn[1] = -1;
  // Only the first four pointers are bound, matching ActorCount, and the rest of the table stays
  // null.
  for (int i = 0; i < 4; ++i) {
    actors_[i] = &state_->Actor[i];
    for (ScriptThread& thread : state_->Actor[i].Script) ScriptThread::Init(&thread, 0, 0, i);
  }
  engine_.AttachWorld({state_.get(), actors_, &frameCounterA_});
  table_.Set(kStopYield, &OpStopYield);
  table_.Set(kNext, &OpNext);
  table_.Set(kYieldNext, &OpYieldNext);
  table_.Set(kRetry, &OpRetry);
  table_.Set(kPush, &OpPush);
  table_.Set(kActor, &OpActor);
  table_.Set(kJump, &OpJump);
  table_.Set(kRun, &OpRun);
  table_.Set(kSelf, &OpSelf);
  table_.Set(kExpr, &OpExpr);
  table_.Set(kPop, &OpPop);
  table_.Set(kDepth, &OpDepth);
  table_.Set(kResult, &OpResult);
  table_.Set(kCall, &OpCall);
  table_.Set(kReturn, &OpReturn);
  table_.Set(kText, &OpText);
  table_.Set(kChange, &OpChange);
  table_.Set(kStopOf, &OpStopOf);
  table_.Set(kCallOf, &OpCallOf);
  // 0xEE has no handler in this table, so filler bytes are not mistaken for a test op. The engine
  // gets no code region until the first Put.
  code_.assign(1, 0xEE);
  Log().clear();
}

EngineTest::~EngineTest() { Log().clear(); }

// The offset must not be negative. Three bytes put at 10 into a fresh buffer make it 13 long, with
// filler in front of them.
void EngineTest::Put(std::int32_t offset, const std::vector<std::uint8_t>& bytes) {
  const std::size_t end = static_cast<std::size_t>(offset) + bytes.size();
  if (code_.size() < end) code_.resize(end, 0xEE);
  std::memcpy(code_.data() + offset, bytes.data(), bytes.size());
  // Growing may move the buffer and changes its size, so the engine needs the new address and
  // length.
  Attach();
}

void EngineTest::Attach() { engine_.SetCodeRegion(code_.data(), code_.size()); }

void EngineTest::Frame() {
  engine_.RunEventScript();
  for (int i = 0; i < state_->ActorCount; ++i) {
    for (int slot = 0; slot < 4; ++slot) engine_.RunActorThread(i, slot);
  }
}

std::int32_t EngineTest::FreeNodes() const {
  // A negative link ends the list. The limit stops the walk on a chain that loops, which then
  // returns 1025 instead of hanging.
  std::int32_t n = 0;
  for (std::int32_t node = state_->FreeStack; node >= 0 && n <= 1024;
       node = state_->ScriptStack[node].next) {
    ++n;
  }
  return n;
}

bool EngineTest::ChainsWhole() const { return ScriptStackChainsWhole(*state_); }

}  // namespace scripttest
