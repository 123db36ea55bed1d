// battle_script_ops: the field's battle opcode (108) on a battle of fourteen units and sixty
// markers made by hand. The input is the command's operands as a script holds them: the actor
// operand, the operation, the eight parameters and whatever follows (operation 4's expression).
// A bare game state's engine runs the command as a thread with only that opcode in its table,
// once through the battle's operations and once through a stand-in that only reads operation
// 4's expression past, as the opcode does outside a battle. Whatever the actor number (a field
// actor, a unit, a marker, an effect actor) and the operation, nothing crashes, a random number
// lies within its divisor and, when neither run faulted, both leave the thread at the same
// offset: after the command and its expression.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "fuzz/quiet_stderr.h"
#include "fuzz/require.h"
#include "game/battle/control/battle.h"
#include "game/battle/effects/battle_effects.h"
#include "game/battle/script/battle_script_ops.h"
#include "game/battle/units/battle_unit.h"
#include "game/core/base/arena.h"
#include "game/core/graphics/graphics_hooks.h"
#include "game/core/state/game_state.h"
#include "game/core/state/script_thread.h"
#include "game/field/script/script_cursor.h"
#include "game/field/script/script_engine.h"
#include "game/field/script/script_op_table.h"
#include "host/random.h"

namespace {

constexpr std::uint8_t kBattleOpcode = 108;
// Field actors before the battle's: unit s is actor 4 + s, marker k 18 + k, and 78 up to the
// table's end are effect actors.
constexpr std::int32_t kFieldActors = 4;

class FuzzScreen final : public GraphicsHooks {
 public:
  std::uint32_t FrameCounterA() const override { return 0; }
  std::int32_t ActorCount() const override { return kMaxActors; }
  bool MapToScreen(std::int32_t x, std::int32_t y, POINT* out) const override {
    *out = POINT{16 + x - 64, 16 + y - 32};
    return true;
  }
  void DrawActor(LockInfo*, Actor*) override {}
};

// An effect engine that starts nothing.
class IdleEffects final : public BattleEffects {
 public:
  bool StartBackgroundEffect(std::int32_t, std::int32_t) override { return false; }
};

ScriptOp battleOp = nullptr;
int opDepth = 0;
// Where the outermost battle command left its thread, and whether it faulted.
std::int64_t endOffset = -1;
bool endFaulted = false;

// The game's battle command; the outermost one ends the thread where it stands, so that the
// offset it left shows and nothing after it runs.
std::uint8_t RecordedBattleOp(ScriptEngine& engine, ScriptThread& thread) {
  ++opDepth;
  const std::uint8_t yield = battleOp(engine, thread);
  --opDepth;
  if (opDepth == 0) {
    endOffset = thread.Offset;
    endFaulted = engine.Faulted();
    thread.Offset = 0;
  }
  return yield;
}

// What the opcode does without the battle's operations: the expression is read, nothing else.
std::int32_t ReadPastOnly(ScriptThread&, ScriptCursor& cursor, ScriptEngine&, std::int32_t,
                          std::int32_t operation, const std::uint8_t (&)[16]) {
  if (operation == kOpWriteValue) cursor.Expr(0);
  return 0;
}

class FuzzEngine final : public ScriptEngine {
 public:
  explicit FuzzEngine(const ScriptOpTable& table) : ScriptEngine(table) {}
};

struct Sandbox {
  Sandbox() : state(std::make_unique<GameState>()), engine(ops) {
    battleOp = GameScriptOps().Find(kBattleOpcode);
    Require(battleOp != nullptr);
    ops.Set(kBattleOpcode, &RecordedBattleOp);
    std::memset(static_cast<void*>(state.get()), 0, sizeof(GameState));
    state->ActorCount = kMaxActors;
    engine.AttachWorld({state.get(), actors, &frameCounter});
    engine.SetCommandBudgetForTests(4096);
    ArenaInit();
    SetGraphicsHooks(&screen);
  }

  // A fresh battle in the arena, its units and markers in the actor table.
  Battle* MakeBattle() {
    auto* battle = new (ArenaAlloc(sizeof(Battle))) Battle;
    battle->actorBase = kFieldActors;
    battle->effects = &effects;
    battle->grid.originX = 3;
    battle->grid.originY = 5;
    for (std::int32_t i = 0; i < kMaxActors; ++i) actors[i] = &state->Actor[i];
    for (std::int32_t slot = 0; slot < kBattleSlots; ++slot) {
      BattleUnit* unit = CreateBattleUnit(slot, slot < 8 ? kPartyUnitKind : kEnemyUnitKind);
      unit->flags = slot < 8 ? kUnitPlayerSide : kUnitEnemySide;
      unit->actor.tail[BattleActor::kColourPriority] = -1;
      battle->units[slot] = unit;
      actors[kFieldActors + slot] = &unit->actor.actor;
    }
    for (std::int32_t k = 0; k < kBattleMarkers; ++k) {
      actors[kFieldActors + kBattleSlots + k] = &battle->markers[k].actor;
    }
    return battle;
  }

  // Runs the command at offset 1 on a thread of actor 0; the offset it left, -1 when it
  // faulted.
  std::int64_t RunCommand() {
    ScriptThread thread{};
    ScriptThread::Init(&thread, 1, 0, 0);
    std::int32_t registers[4] = {};
    endOffset = -1;
    endFaulted = false;
    engine.ResetStack();
    engine.Execute(thread, registers);
    return endFaulted ? -1 : endOffset;
  }

  std::unique_ptr<GameState> state;
  Actor* actors[kMaxActors] = {};
  std::uint32_t frameCounter = 0;
  ScriptOpTable ops;
  FuzzEngine engine;
  FuzzScreen screen;
  IdleEffects effects;
  std::vector<std::uint8_t> code;
};

Sandbox* sandboxInstance = nullptr;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  QuietStderr(argc, argv);
  static Sandbox instance;
  sandboxInstance = &instance;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Sandbox& sandbox = *sandboxInstance;
  // Offset 0 ends a thread: the command starts at 1.
  sandbox.code.assign(2, 0);
  sandbox.code[1] = kBattleOpcode;
  sandbox.code.insert(sandbox.code.end(), data, data + size);
  sandbox.engine.SetCodeRegion(sandbox.code.data(), sandbox.code.size());
  host::SeedRandom(1);
  void* const mark = ArenaAlloc(0);
  Battle* battle = sandbox.MakeBattle();
  BattleSystem.runScriptOp = &RunBattleScriptOp;
  const std::int64_t inBattle = sandbox.RunCommand();
  const std::int32_t result = sandbox.engine.result;
  BattleSystem.runScriptOp = &ReadPastOnly;
  const std::int64_t readPast = sandbox.RunCommand();
  Require(CurrentBattle == battle);
  CurrentBattle = nullptr;
  ArenaRelease(mark);
  // The operation byte follows the actor operand; a random number lies within its divisor.
  if (inBattle >= 0 && size >= 5 && data[2] == kOpRandom) {
    const auto divisor = static_cast<std::int16_t>(data[3] | data[4] << 8);
    Require(result >= 0 && (divisor <= 0 ? result == 0 : result < divisor));
  }
  if (inBattle >= 0 && readPast >= 0) Require(inBattle == readPast);
  return 0;
}
