// script_engine: the input is the code region of a bare game state with four bound actors. An
// engine with a table of test commands that read every operand kind, push, pop, read and
// write stack depths, jump, yield and retry runs it as a thread at offset 1, as an immediate
// run at offset 1, and as an expression at offset 1. After each, every stack node lies on
// exactly one chain and the state's bytes outside what the engine owns are unchanged.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "game/core/state/game_state.h"
#include "game/field/script/script_cursor.h"
#include "game/field/script/script_engine.h"

namespace {

std::uint8_t Return(ScriptEngine& e, ScriptThread& t) {
  if (t.StackPointer < 0) {
    e.StopThread(t);
    return 1;
  }
  const std::int32_t back = e.Pop(t);
  ScriptCursor(e, t).JumpTo(t.Base + back);
  return 0;
}
std::uint8_t ReadU8(ScriptEngine& e, ScriptThread& t) {
  ScriptCursor c(e, t);
  e.result = c.U8() + c.S8();
  c.Next();
  return 0;
}
std::uint8_t ReadU16(ScriptEngine& e, ScriptThread& t) {
  ScriptCursor c(e, t);
  e.result = c.U16() + c.S16();
  c.Next();
  return 0;
}
std::uint8_t ReadI32(ScriptEngine& e, ScriptThread& t) {
  ScriptCursor c(e, t);
  e.result = c.I32();
  c.Next();
  return 0;
}
std::uint8_t ReadText(ScriptEngine& e, ScriptThread& t) {
  ScriptCursor c(e, t);
  e.result = static_cast<std::int32_t>(c.Text().size());
  c.Next();
  return 0;
}
std::uint8_t ReadActor(ScriptEngine& e, ScriptThread& t) {
  ScriptCursor c(e, t);
  e.result = c.Actor();
  c.Next();
  return 0;
}
std::uint8_t JumpTarget(ScriptEngine& e, ScriptThread& t) {
  ScriptCursor c(e, t);
  c.JumpTo(c.Target());
  return 0;
}
std::uint8_t CallTarget(ScriptEngine& e, ScriptThread& t) {
  ScriptCursor c(e, t);
  const std::int32_t target = c.Target();
  e.Push(t, static_cast<std::int32_t>(c.Position()) - t.Base);
  c.JumpTo(target);
  return 0;
}
std::uint8_t IfExpr(ScriptEngine& e, ScriptThread& t) {
  ScriptCursor c(e, t);
  const std::int32_t v = c.Expr(0);
  const std::int32_t target = c.Target();
  if (v == 0) {
    c.JumpTo(target);
  } else {
    c.Next();
  }
  return 0;
}
std::uint8_t PushI32(ScriptEngine& e, ScriptThread& t) {
  ScriptCursor c(e, t);
  e.Push(t, c.I32());
  c.Next();
  return 0;
}
std::uint8_t PopN(ScriptEngine& e, ScriptThread& t) {
  ScriptCursor c(e, t);
  const int n = c.U8();
  for (int i = 0; i < n && !e.Faulted(); ++i) e.result = e.Pop(t);
  c.Next();
  return 0;
}
std::uint8_t GetDepth(ScriptEngine& e, ScriptThread& t) {
  ScriptCursor c(e, t);
  e.result = e.GetStackValue(t, c.U8());
  c.Next();
  return 0;
}
std::uint8_t SetDepth(ScriptEngine& e, ScriptThread& t) {
  ScriptCursor c(e, t);
  const int depth = c.U8();
  const std::int32_t v = c.Expr(e.GetStackValue(t, depth));
  e.SetStackValue(t, depth, v);
  c.Next();
  return 0;
}
std::uint8_t Yield(ScriptEngine& e, ScriptThread& t) {
  ScriptCursor(e, t).Next();
  return 1;
}
std::uint8_t Retry(ScriptEngine&, ScriptThread&) { return 1; }
// Immediate runs nest up to the engine's own limit, whose overflow unwinds the whole chain.
std::uint8_t RunAt(ScriptEngine& e, ScriptThread& t) {
  ScriptCursor c(e, t);
  const std::uint16_t offset = c.U16();
  c.Next();
  if (!e.Faulted()) e.Run(offset, 1);
  return 0;
}

struct World {
  World() : state(std::make_unique<GameState>()), engine(ops) {
    std::memset(static_cast<void*>(state.get()), 0, sizeof(GameState));
    state->ActorCount = 4;
    for (int i = 0; i < 4; ++i) actors[i] = &state->Actor[i];
    engine.AttachWorld({state.get(), actors, &frameCounter});
    const ScriptOp table[] = {Return,     ReadU8,     ReadU16, ReadI32, ReadText, ReadActor,
                              JumpTarget, CallTarget, IfExpr,  PushI32, PopN,     GetDepth,
                              SetDepth,   Yield,      Retry,   RunAt};
    for (int i = 0; i < 16; ++i) ops.Set(i, table[i]);
    // A loop still meets the budget, in thousands of commands rather than a million.
    engine.SetCommandBudgetForTests(4096);
  }

  class Engine final : public ScriptEngine {
   public:
    explicit Engine(const ScriptOpTable& table) : ScriptEngine(table) {}
  };

  std::unique_ptr<GameState> state;
  Actor* actors[128] = {};
  std::uint32_t frameCounter = 0;
  ScriptOpTable ops;
  Engine engine;
};

// Every node on exactly one chain: the free list or the thread's stack.
void CheckChains(const GameState& state, const ScriptThread& thread) {
  std::vector<bool> seen(kScriptStackNodes, false);
  int count = 0;
  for (std::int32_t head : {state.FreeStack, thread.StackPointer}) {
    for (std::int32_t node = head; node != -1; node = state.ScriptStack[node].next) {
      if (node < 0 || node >= kScriptStackNodes || seen[static_cast<std::size_t>(node)]) {
        std::abort();
      }
      seen[static_cast<std::size_t>(node)] = true;
      ++count;
    }
  }
  if (count != kScriptStackNodes) std::abort();
}

// The state with the engine's own fields blanked.
std::vector<std::uint8_t> Outside(const GameState& state) {
  auto copy = std::make_unique<GameState>();
  std::memcpy(static_cast<void*>(copy.get()), &state, sizeof state);
  std::memset(copy->HiddenWork, 0, sizeof copy->HiddenWork);
  std::memset(copy->ScriptStack, 0, sizeof copy->ScriptStack);
  copy->FreeStack = 0;
  const auto* p = reinterpret_cast<const std::uint8_t*>(copy.get());
  return {p, p + sizeof(GameState)};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static World world;
  GameState& state = *world.state;
  ResetScriptStack(state.ScriptStack, state.FreeStack);
  ScriptEngine& engine = world.engine;
  engine.Reset();
  engine.SetCodeRegion(data, size);
  const std::vector<std::uint8_t> before = Outside(state);

  ScriptThread thread;
  ScriptThread::Init(&thread, 1, 0, 1);
  std::int32_t registers[4] = {};
  for (int frame = 0; frame < 4; ++frame) engine.Execute(thread, registers);
  CheckChains(state, thread);
  engine.Run(1, 1);
  CheckChains(state, thread);
  if (size > 1) {
    ScriptThread evaluating;
    ScriptThread::Init(&evaluating, 1, 0, 2);
    ScriptCursor cursor(engine, evaluating, data, size, 1);
    engine.Evaluate(evaluating, cursor, 0);
    engine.StopThread(evaluating);
  }
  engine.StopThread(thread);
  CheckChains(state, thread);
  if (Outside(state) != before) std::abort();
  return 0;
}
