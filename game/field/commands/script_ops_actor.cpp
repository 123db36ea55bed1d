// Commands that start, stop and query actor threads and read and write actor fields.

#include <array>
#include <cmath>
#include <cstdint>

#include "game/core/data/data_records.h"
#include "game/core/state/actor.h"
#include "game/core/state/game_state.h"
#include "game/core/state/script_thread.h"
#include "game/core/world/game.h"
#include "game/field/commands/script_op_shapes.h"
#include "game/field/commands/script_ops.h"
#include "game/field/script/script_cursor.h"
#include "game/field/script/script_engine.h"

namespace {

// Runs the script commands that start and stop actor threads, place actors and read or write their
// fields. A handler reads operands through a ScriptCursor in stored order, stops early if the
// engine has faulted, then acts on the actor and steps on with Next. Returning 0 lets the thread
// continue, while 1 ends its run for now; 1 without Next repeats the command later unless the
// thread was given a new start. Queries answer in engine.result, and RegisterActorOps ties the
// handlers to command numbers.
constexpr int kSlots = 4;
// A bit of the low half of Status; SetActorFlags resets the actor's transform whenever it changes.
constexpr std::int32_t kTransformed = 0x8000;

// Starts `target` at `offset` for actor `index`. Re-initialising the running thread leaves
// its Offset alone: the new code starts on its next run.
std::uint8_t Restart(ScriptEngine& engine, ScriptThread& running, ScriptThread& target,
                     ScriptCursor& cursor, std::int32_t offset, std::int32_t index) {
  engine.StopThread(target);
  ScriptThread::Init(&target, offset, 0, index);
  // A thread that restarts itself must not step its cursor, or the old command stream would move
  // it off the new start. The 1 ends the old run here.
  if (&target == &running) return 1;
  cursor.Next();
  return 0;
}

std::uint8_t OpStartActorThread(ScriptEngine& engine, ScriptThread& thread) {
  ScriptCursor cursor(engine, thread);
  const std::int32_t index = cursor.Actor();
  const std::uint8_t slot = cursor.U8();
  const std::uint16_t offset = cursor.U16();
  if (engine.Faulted()) return 0;
  Actor* actor = engine.ActorAt(index);
  // The operands are already read at this point, so Next lands on the following command even when
  // the start is dropped. Slots run from 0 to 3; a 4 is refused.
  if (actor == nullptr || slot >= kSlots) {
    cursor.Next();
    return 0;
  }
  return Restart(engine, thread, actor->Script[slot], cursor, offset, index);
}

std::uint8_t OpStopActorThread(ScriptEngine& engine, ScriptThread& thread) {
  ScriptCursor cursor(engine, thread);
  const std::int32_t index = cursor.Actor();
  const std::int8_t slot = cursor.S8();
  if (engine.Faulted()) return 0;
  if (Actor* actor = engine.ActorAt(index)) {
    for (int s = 0; s < kSlots; ++s) {
      // A negative slot means all four: the byte 0xFF reads as -1. The running thread is passed
      // over, so a script can stop its actor's other threads without ending itself.
      if ((slot < 0 || s == slot) && &actor->Script[s] != &thread) {
        engine.StopActorThreads(*actor, s);
      }
    }
  }
  cursor.Next();
  return 0;
}

std::uint8_t OpIsActorThreadRunning(ScriptEngine& engine, ScriptThread& thread) {
  ScriptCursor cursor(engine, thread);
  const std::int32_t index = cursor.Actor();
  const std::uint8_t slot = cursor.U8();
  if (engine.Faulted()) return 0;
  const Actor* actor = engine.ActorAt(index);
  // A thread counts as running while its Offset is not 0. A missing actor or a slot past 3 answers
  // 0 instead of leaving the old result.
  engine.result = actor != nullptr && slot < kSlots && actor->Script[slot].Offset != 0 ? 1 : 0;
  cursor.Next();
  return 0;
}

std::uint8_t OpCallActorThread1(ScriptEngine& engine, ScriptThread& thread) {
  ScriptCursor cursor(engine, thread);
  const std::int32_t index = cursor.Actor();
  const std::uint8_t slot = cursor.U8();
  const std::uint16_t value = cursor.U16();
  if (engine.Faulted()) return 0;
  Actor* actor = engine.ActorAt(index);
  if (actor == nullptr || slot >= kSlots) {
    cursor.Next();
    return 0;
  }
  const bool self = &actor->Script[slot] == &thread;
  // The caller is moved past this command before the other thread is set up. On a call to itself
  // the cursor stays put, and the 1 ends the run so that the called code takes over.
  if (!self) cursor.Next();
  engine.CallActorThread1(*actor, slot, value);
  return self ? 1 : 0;
}

std::uint8_t OpCallActorThread(ScriptEngine& engine, ScriptThread& thread) {
  ScriptCursor cursor(engine, thread);
  const std::int32_t index = cursor.Actor();
  const std::uint8_t slot = cursor.U8();
  const std::int32_t a1 = cursor.U16();
  std::array<std::int32_t, 8> a{};
  // All eight values are consumed before the actor and slot are checked, because Next relies on
  // the cursor standing behind the last operand.
  for (std::int32_t& v : a) v = cursor.I32();
  if (engine.Faulted()) return 0;
  Actor* actor = engine.ActorAt(index);
  if (actor == nullptr || slot >= kSlots) {
    cursor.Next();
    return 0;
  }
  const bool self = &actor->Script[slot] == &thread;
  if (!self) cursor.Next();
  engine.CallActorThread(*actor, slot, a1, a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7]);
  return self ? 1 : 0;
}

std::uint8_t OpStartEventScript(ScriptEngine& engine, ScriptThread& thread) {
  ScriptCursor cursor(engine, thread);
  const std::uint16_t offset = cursor.U16();
  if (engine.Faulted()) return 0;
  GameState& state = engine.State();
  // Both entries go back to -1, the same empty mark OpRestartMoveScript writes, so nothing from
  // the previous event stays assigned when the new one starts.
  state.EventChr[0] = state.EventChr[1] = -1;
  state.EventPtn[0] = state.EventPtn[1] = -1;
  return Restart(engine, thread, state.EventScript, cursor, offset, 0);
}

std::uint8_t OpWaitActorMove(ScriptEngine& engine, ScriptThread& thread) {
  ScriptCursor cursor(engine, thread);
  const std::int32_t index = cursor.Actor();
  if (engine.Faulted()) return 0;
  const Actor* actor = engine.ActorAt(index);
  // Returning 1 without Next runs this command again later, until Interval is 0. A missing actor
  // does not hold the thread up.
  if (actor != nullptr && actor->Interval != 0) return 1;
  cursor.Next();
  return 0;
}

// ---- Placement through the game object ----

// Grid, previous and display positions all at (x, y, z), as a scene places an actor.
void Place(Game& game, Actor& actor, std::int32_t x, std::int32_t y, std::int32_t z) {
  game.SetActorPos(actor, x, y, z, -1, true);
}

std::uint8_t OpSetLeader(ScriptEngine& engine, ScriptThread& thread) {
  return OnActor(engine, thread,
                 [](Game& game, Actor&, std::int32_t index) { game.SetLeader(index); });
}

std::uint8_t OpCheckFloor(ScriptEngine& engine, ScriptThread& thread) {
  // Cleared first because OnActor skips the body when the game or the actor is missing; the answer
  // is then 0.
  engine.result = 0;
  return OnActor(engine, thread, [&engine](Game& game, Actor& actor, std::int32_t) {
    engine.result = game.CheckFloor(actor) ? 1 : 0;
  });
}

std::uint8_t OpApplyFall(ScriptEngine& engine, ScriptThread& thread) {
  ScriptCursor cursor(engine, thread);
  const std::int32_t index = cursor.Actor();
  const std::uint8_t timed = cursor.U8();
  if (engine.Faulted()) return 0;
  Game* game = engine.GameObject();
  Actor* actor = engine.ActorAt(index);
  engine.result = 0;
  if (game != nullptr && actor != nullptr) {
    game->ApplyFall(*actor, timed != 0);
    // Compared after the fall has been applied, so a script can repeat the command until the actor
    // stands exactly on its ground height.
    engine.result = actor->Z == actor->Ground ? 1 : 0;
  }
  cursor.Next();
  return 0;
}

std::uint8_t OpSnapActor(ScriptEngine& engine, ScriptThread& thread) {
  return OnActor(engine, thread, [](Game& game, Actor& actor, std::int32_t) {
    // The coordinates are passed by value, so the actor's own grid position stays the source while
    // SetActorPos writes to the same actor.
    Place(game, actor, actor.X, actor.Y, actor.Z);
  });
}

// Eight 10-byte placements from byte 22 of the battle record: x, y, z, facing, unit id.
constexpr int kRecordPlacementSlots = 8;
// Counted in 16-bit words: byte 22 is word 11, and 10 bytes are 5 words. The last slot, 7, covers
// words 46 to 50.
constexpr int kFirstPlacementWord = 11;
constexpr int kWordsPerPlacement = 5;
constexpr std::uint16_t kNoUnit = 0xFFFF;

std::uint8_t OpPlaceFormation(ScriptEngine& engine, ScriptThread& thread) {
  ScriptCursor cursor(engine, thread);
  const std::uint16_t battle = cursor.U16();
  const std::int32_t first = cursor.Actor();
  if (engine.Faulted()) return 0;
  if (Game* game = engine.GameObject()) {
    // A battle outside the table is the data error of the table's lookup.
    const BattleRecord& record = *game->GetBattleRecord(battle);
    std::int32_t next = first;
    for (int i = 0; i < kRecordPlacementSlots; ++i) {
      const std::uint16_t* entry = &record.words[kFirstPlacementWord + i * kWordsPerPlacement];
      // An empty slot uses up no actor. With first = 10 and slot 1 empty, slot 0 goes to actor 10
      // and slot 2 to actor 11.
      if (entry[4] == kNoUnit) continue;
      // Placing stops at the end of the actor table rather than writing past it.
      Actor* actor = engine.ActorAt(next);
      if (actor == nullptr) break;
      Place(*game, *actor, entry[0], entry[1], entry[2]);
      // Only the facing bits are replaced; the rest of the pattern number keeps the actor's look.
      actor->PtnNo = (actor->PtnNo & ~kFacingBits) | (entry[3] & kFacingBits);
      ++next;
    }
  }
  cursor.Next();
  return 0;
}

std::uint8_t OpJoinLeader(ScriptEngine& engine, ScriptThread& thread) {
  return OnActor(engine, thread, [&engine](Game& game, Actor& actor, std::int32_t) {
    // Scripts may store any ScrollTarget: one that names no actor leaves everything as it is.
    const Actor* camera = engine.ActorAt(engine.State().ScrollTarget);
    if (camera == nullptr) return;
    const std::int32_t x = camera->X;
    const std::int32_t y = camera->Y;
    // The height comes from Ground, not Z, so the joining actor is put on the floor even while the
    // followed one is in the air.
    const std::int32_t ground = camera->Ground;
    engine.trailOldest = 0;
    // Entries 1 to 15 all take the same point, which drops the path walked before; otherwise
    // followers of the trail could still be led along it.
    for (std::int32_t i = 15; i >= 1; --i) {
      engine.trail[i][0] = x;
      engine.trail[i][1] = y;
      engine.trail[i][2] = ground;
    }
    engine.trailNewest = 1;
    Place(game, actor, x, y, ground);
  });
}

// ---- Actor fields ----

void SetActorFlags(ScriptEngine& engine, std::int32_t index, Actor& actor, std::int32_t flags) {
  if (Game* game = engine.GameObject()) {
    game->SetActorFlags(index, flags);
    return;
  }
  const auto old = static_cast<std::uint32_t>(actor.Status);
  // Only the low 16 bits can change. Status 0x00018001 with flags 0x0001 becomes 0x00010001, and
  // the differing bit 0x8000 triggers the reset below.
  const std::uint32_t now = (old & 0xFFFF0000u) | (static_cast<std::uint32_t>(flags) & 0xFFFFu);
  if (((old ^ now) & kTransformed) != 0) {
    // The matrix is fixed point with 256 as 1, so this is the identity. It is restored both when
    // the bit is set and when it is cleared.
    actor.Matrix[0] = actor.Matrix[3] = 256;
    actor.Matrix[1] = actor.Matrix[2] = 0;
    actor.Origin[0] = actor.Origin[1] = 0;
    actor.Vector[0] = actor.Vector[1] = actor.Vector[2] = 0;
    actor.Rotate = 0;
  }
  actor.Status = static_cast<std::int32_t>(now);
}

// The plain 32-bit fields by number; null for those with their own rules.
std::int32_t* PlainField(Actor& a, int field) {
  switch (field) {
    case 0:
      return &a.X;
    case 1:
      return &a.Y;
    case 2:
      return &a.Z;
    case 3:
      return &a.VecZ;
    case 4:
      return &a.PtnNo;
    case 5:
    case 6:
    case 7:
    case 8:
      // Fields 5 to 8 map onto Work[0] to Work[3]; field 7, for example, is Work[2].
      return &a.Work[field - 5];
    case 9:
      return &a.Ground;
    case 10:
      return &a.Vec;
    case 11:
      return &a.ChipLine;
    case 13:
      return &a.Emotion;
    case 14:
      return &a.EmotionX;
    case 15:
      return &a.EmotionY;
    case 16:
      return &a.Priority;
    case 17:
    case 18:
      return &a.Origin[field - 17];
    case 19:
      return &a.Blend;
    case 20:
    case 21:
    case 22:
      return &a.Vector[field - 20];
    case 23:
      return &a.SyncActor;
    case 24:
      return &a.EmotionBlend;
    case 25:
      return &a.Color;
    case 26:
      return &a.SpotIntensity;
    case 27:
      return &a.SpotRadius;
    case 30:
      return &a.SearchX;
    case 31:
      return &a.SearchY;
    case 32:
      return &a.SearchZ;
    case 34:
      return &a.Interval;
    case 35:
      return &a.DispPosX;
    case 36:
      return &a.DispPosY;
    case 37:
      return &a.DispPosZ;
    default:
      // Fields 12, 28, 29 and 33 end here, as do numbers outside the table. Callers must deal with
      // them before they dereference the pointer.
      return nullptr;
  }
}

// Valid fields are 0 to 37. A number below this limit needs either a case in PlainField or its own
// case in ReadField, InitialField's fallback and OpSetActorField, since PlainField's null is not
// checked there.
constexpr int kFieldCount = 38;

std::int32_t ReadField(Actor& a, int field) {
  // Unsigned, so the shift brings in zeros: Color 0x80020010 reads as 32770 for field 28 and 16
  // for field 29.
  const auto color = static_cast<std::uint32_t>(a.Color);
  switch (field) {
    case 12:
      return a.Status & 0xFFFF;
    case 28:
      return static_cast<std::int32_t>(color >> 16);
    case 29:
      return static_cast<std::int32_t>(color & 0xFFFF);
    case 33:
      return (a.Status & kScriptDisplay) != 0 ? 1 : 0;
    default:
      return *PlainField(a, field);
  }
}

// The value the expression starts from.
std::int32_t InitialField(Actor& a, int field) {
  switch (field) {
    case 12:
      // The expression sees the whole Status, although a read of field 12 gives the low half only;
      // the write masks the outcome back to 16 bits.
      return a.Status;
    case 33:
      return a.Status & kScriptDisplay;
    default:
      return ReadField(a, field);
  }
}

std::uint8_t OpGetActorField(ScriptEngine& engine, ScriptThread& thread) {
  ScriptCursor cursor(engine, thread);
  const std::int32_t index = cursor.Actor();
  const std::uint8_t field = cursor.U8();
  if (engine.Faulted()) return 0;
  Actor* actor = engine.ActorAt(index);
  // An unknown field or a missing actor leaves the previous result in place.
  if (actor != nullptr && field < kFieldCount) engine.result = ReadField(*actor, field);
  cursor.Next();
  return 0;
}

std::uint8_t OpSetActorField(ScriptEngine& engine, ScriptThread& thread) {
  ScriptCursor cursor(engine, thread);
  const std::int32_t index = cursor.Actor();
  const std::uint8_t field = cursor.U8();
  if (engine.Faulted()) return 0;
  Actor* actor = engine.ActorAt(index);
  // With a known field but no actor, the expression still has to be consumed, or Next would take
  // its bytes for a command. Its value is dropped.
  if (actor == nullptr || field >= kFieldCount) {
    // Unknown fields take no expression.
    if (actor == nullptr && field < kFieldCount) cursor.Expr(0);
    cursor.Next();
    return 0;
  }
  const std::int32_t v = cursor.Expr(InitialField(*actor, field));
  // A fault inside the expression leaves the field as it was.
  if (engine.Faulted()) return 0;
  const auto color = static_cast<std::uint32_t>(actor->Color);
  switch (field) {
    case 12:
      SetActorFlags(engine, index, *actor, v & 0xFFFF);
      break;
    case 23:
      // The value 256 stands for the actor of the thread that runs the command.
      actor->SyncActor = v == 256 ? thread.Actor : v;
      break;
    case 28:
      // Bits of v above the low 16 are shifted out: v = 0x12345 turns Color 0x00010010 into
      // 0x23450010.
      actor->Color =
          static_cast<std::int32_t>((static_cast<std::uint32_t>(v) << 16) | (color & 0xFFFFu));
      break;
    case 29:
      actor->Color = static_cast<std::int32_t>((color & 0xFFFF0000u) |
                                               (static_cast<std::uint32_t>(v) & 0xFFFFu));
      break;
    case 33:
      actor->Status = v != 0 ? actor->Status | kScriptDisplay : actor->Status & ~kScriptDisplay;
      break;
    default:
      *PlainField(*actor, field) = v;
      break;
  }
  cursor.Next();
  return 0;
}

// ---- Move and event scripts ----

std::uint8_t OpSetMoveScript(ScriptEngine& engine, ScriptThread& thread) {
  ScriptCursor cursor(engine, thread);
  const std::int32_t index = cursor.Actor();
  const std::uint16_t offset = cursor.U16();
  if (engine.Faulted()) return 0;
  // This only prepares MoveScript; slot 0 goes on with what it has until OpRestartMoveScript
  // copies the prepared thread over it.
  if (Actor* actor = engine.ActorAt(index))
    ScriptThread::Init(&actor->MoveScript, offset, 0, index);
  cursor.Next();
  return 0;
}

std::uint8_t OpSetEventScript(ScriptEngine& engine, ScriptThread& thread) {
  ScriptCursor cursor(engine, thread);
  const std::int32_t index = cursor.Actor();
  const std::uint16_t offset = cursor.U16();
  if (engine.Faulted()) return 0;
  // This is the actor's own EventScript, not the one in the game state that OpStartEventScript
  // restarts.
  if (Actor* actor = engine.ActorAt(index)) {
    ScriptThread::Init(&actor->EventScript, offset, 0, index);
  }
  cursor.Next();
  return 0;
}

std::uint8_t OpRestartMoveScript(ScriptEngine& engine, ScriptThread& thread) {
  ScriptCursor cursor(engine, thread);
  const std::int32_t index = cursor.Actor();
  if (engine.Faulted()) return 0;
  Actor* actor = engine.ActorAt(index);
  if (actor == nullptr) {
    cursor.Next();
    return 0;
  }
  GameState& state = engine.State();
  // Releases the actor from the event entry that holds it; the search ends at the first match.
  for (int i = 0; i < 2; ++i) {
    if (state.EventChr[i] == index) {
      state.EventChr[i] = -1;
      state.EventPtn[i] = -1;
      break;
    }
  }
  ScriptThread& first = actor->Script[0];
  const bool self = &first == &thread;
  // Stepping has to happen before slot 0 is overwritten, and not at all when slot 0 is the running
  // thread, since the copied start position must survive.
  if (!self) cursor.Next();
  engine.StopThread(first);
  // The thread is copied by value, so MoveScript keeps its start and can be used for another
  // restart.
  first = actor->MoveScript;
  return self ? 1 : 0;
}

std::uint8_t OpSetActorInterval(ScriptEngine& engine, ScriptThread& thread) {
  ScriptCursor cursor(engine, thread);
  const std::int32_t index = cursor.Actor();
  const std::uint16_t frames = cursor.U16();
  if (engine.Faulted()) return 0;
  if (Actor* actor = engine.ActorAt(index)) {
    actor->BaseTime = static_cast<std::int32_t>(engine.State().Time);
    // Stored in 1/256 frames: 30 frames give 7680. The largest operand, 65535, still fits in 32
    // bits. Zero frames leave OpWaitActorMove nothing to wait for.
    actor->Interval = frames * 256;
  }
  cursor.Next();
  return 0;
}

std::uint8_t OpRotateActor(ScriptEngine& engine, ScriptThread& thread) {
  ScriptCursor cursor(engine, thread);
  const std::int32_t index = cursor.Actor();
  if (engine.Faulted()) return 0;
  const std::int32_t a = engine.GetStackValue(thread, 0);
  const std::int32_t q = engine.GetStackValue(thread, 1);
  if (engine.Faulted()) return 0;
  if (Actor* actor = engine.ActorAt(index)) {
    // A full turn is 256 steps, so the factor is about 2 pi / 256. For a = 64 the angle is
    // 1.570796; the casts cut toward zero and give c = 0 and s = 255.
    const double angle = (a & 0xFF) * 0.0245436875;
    const auto c = static_cast<std::int32_t>(std::cos(angle) * 256);
    const auto s = static_cast<std::int32_t>(std::sin(angle) * 256);
    actor->Matrix[0] = c;
    actor->Matrix[1] = -s;
    actor->Matrix[2] = s;
    actor->Matrix[3] = c;
    // Rounds to the nearest quarter turn: 100 gives 132 >> 6 = 2, and 240 gives 4, which the mask
    // wraps to 0. With q = 0 no quarter turn is recorded.
    actor->Rotate = q != 0 ? ((a + 32) >> 6) & 3 : 0;
  }
  cursor.Next();
  return 0;
}

}  // namespace

void RegisterActorOps(ScriptOpTable& table) {
  // The numbers are the command numbers under which the table finds a handler, so existing scripts
  // depend on them staying the same.
  table.Set(17, &OpStartActorThread);
  table.Set(18, &OpStopActorThread);
  table.Set(19, &OpIsActorThreadRunning);
  table.Set(20, &OpCallActorThread1);
  table.Set(21, &OpCallActorThread);
  table.Set(22, &OpStartEventScript);
  table.Set(33, &OpSetLeader);
  table.Set(52, &OpWaitActorMove);
  table.Set(59, &OpGetActorField);
  table.Set(60, &OpSetActorField);
  table.Set(87, &OpSetMoveScript);
  table.Set(88, &OpSetEventScript);
  table.Set(89, &OpRestartMoveScript);
  table.Set(91, &OpSetActorInterval);
  table.Set(92, &OpCheckFloor);
  table.Set(93, &OpApplyFall);
  table.Set(94, &OpSnapActor);
  table.Set(102, &OpRotateActor);
  table.Set(109, &OpPlaceFormation);
  table.Set(121, &OpJoinLeader);
}
