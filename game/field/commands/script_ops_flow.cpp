// Commands that steer the flow, wait, and move values between the game state, the thread's
// stack and the result register.

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>

#include "game/core/base/constants.h"
#include "game/core/base/sine_table.h"
#include "game/core/data/settings.h"
#include "game/core/input/input_state.h"
#include "game/core/state/game_state.h"
#include "game/core/state/script_thread.h"
#include "game/core/world/game.h"
#include "game/core/world/party_resources.h"
#include "game/field/commands/script_ops.h"
#include "game/field/maps/map.h"
#include "game/field/script/script_cursor.h"
#include "game/field/script/script_engine.h"
#include "game/field/script/script_game.h"
#include "game/menus/camp_menu_request.h"
#include "game/menus/status_panel.h"
#include "host/clock.h"
#include "host/random.h"

namespace {

// Runs the script commands for jumps, calls, waits, flags, work values, the thread's stack and
// selected game values. Operands come through a ScriptCursor, and a handler ends by stepping to
// the next command, jumping, or returning 1 to give up its turn; a wait returns 1 without
// stepping, so it is tested again on the next run. Values pass between commands through
// engine.result and the thread's stack. GetValue and SetValue share one table, built on first use,
// whose entries say how a selector is read, written and parsed.
constexpr int kFlagCount = 4096;

// The linked map whose scroll selectors 32 and 33 address, when the scene kind allows it.
Map* LinkedMapFor(ScriptEngine& engine, bool write) {
  Game* game = engine.GameObject();
  if (game == nullptr || game->scene == nullptr) return nullptr;
  const std::uint32_t kind = game->sceneKind;
  // Writing is allowed in more scene kinds than reading: in kind 2 a set reaches the linked map,
  // while a get finds none and leaves the result alone.
  if (write ? (kind < 1 || kind > 3) : kind != 1) return nullptr;
  return game->scene->LinkedMap();
}

// ---- Game values of GetValue and SetValue ----

// get: false leaves the result as it is. set: null drops the value. initial: null starts
// the expression at 0.
struct GameValue {
  // Every table entry needs a get, because OpGetValue calls it without a null check.
  bool (*get)(ScriptEngine&, ScriptThread&, std::int32_t&);
  void (*set)(ScriptEngine&, ScriptThread&, std::int32_t);
  std::int32_t (*initial)(ScriptEngine&, ScriptThread&);
  // Tells whether an expression follows the selector in the script. It must match the stored
  // commands even for entries without a set, or the cursor would stop in the wrong place.
  bool expression;
};

// GameValue holds plain function pointers, so its lambdas cannot capture anything; the field
// therefore has to be pasted in by name. The set casts to the field's own type, which may be
// narrower than 32 bits.
#define QRV_STATE_VALUE(field)                                                                     \
  GameValue {                                                                                      \
    [](ScriptEngine& e, ScriptThread&, std::int32_t& v) {                                          \
      v = static_cast<std::int32_t>(e.State().field);                                              \
      return true;                                                                                 \
    },                                                                                             \
        [](ScriptEngine& e, ScriptThread&, std::int32_t v) {                                       \
          e.State().field = static_cast<decltype(e.State().field)>(v);                             \
        },                                                                                         \
        [](ScriptEngine& e, ScriptThread&) { return static_cast<std::int32_t>(e.State().field); }, \
        true                                                                                       \
  }

// The expression is evaluated at each read, not when the table is built, and may use the names e
// and t. A set still parses its expression, then drops the value.
#define QRV_READ_ONLY(expr)                                 \
  GameValue {                                               \
    [](ScriptEngine& e, ScriptThread& t, std::int32_t& v) { \
      static_cast<void>(e);                                 \
      static_cast<void>(t);                                 \
      v = static_cast<std::int32_t>(expr);                  \
      return true;                                          \
    },                                                      \
        nullptr, nullptr, true                              \
  }

// For selectors that can only be written: the false makes OpGetValue keep the old result.
bool Keep(ScriptEngine&, ScriptThread&, std::int32_t&) { return false; }

GameValue PartySlot(int slot) {
  // One lambda per slot, because a function pointer has no room to carry the slot number. The
  // caller must pass 0 to 3.
  static constexpr std::array<bool (*)(ScriptEngine&, ScriptThread&, std::int32_t&), 4> kGets = {
      [](ScriptEngine& e, ScriptThread&, std::int32_t& v) {
        // Read as a signed byte, so a stored 0xFF comes out as -1 and not 255.
        v = static_cast<std::int8_t>(e.State().Party.Who[0]);
        return true;
      },
      [](ScriptEngine& e, ScriptThread&, std::int32_t& v) {
        v = static_cast<std::int8_t>(e.State().Party.Who[1]);
        return true;
      },
      [](ScriptEngine& e, ScriptThread&, std::int32_t& v) {
        v = static_cast<std::int8_t>(e.State().Party.Who[2]);
        return true;
      },
      [](ScriptEngine& e, ScriptThread&, std::int32_t& v) {
        v = static_cast<std::int8_t>(e.State().Party.Who[3]);
        return true;
      },
  };
  return {kGets[static_cast<std::size_t>(slot)], nullptr, nullptr, true};
}

GameValue ScrollValue(bool linked, bool yAxis) {
  // The two switches choose among four sets of functions, since captureless lambdas cannot
  // remember which map or axis they serve.
  GameValue v{};
  v.expression = true;
  if (!linked && !yAxis) {
    v.get = [](ScriptEngine& e, ScriptThread&, std::int32_t& out) {
      Map* map = SceneMap(e);
      // Without a map the read reports false, and the script keeps the result it had.
      if (map == nullptr) return false;
      out = map->scrollX;
      return true;
    };
    v.set = [](ScriptEngine& e, ScriptThread&, std::int32_t x) {
      // SetScroll takes both axes, so the current value of the other one is passed back to leave
      // it unchanged.
      if (Map* map = SceneMap(e)) map->SetScroll(x, map->scrollY);
    };
    v.initial = [](ScriptEngine& e, ScriptThread&) {
      Map* map = SceneMap(e);
      return map != nullptr ? map->scrollX : 0;
    };
  } else if (!linked) {
    v.get = [](ScriptEngine& e, ScriptThread&, std::int32_t& out) {
      Map* map = SceneMap(e);
      if (map == nullptr) return false;
      out = map->scrollY;
      return true;
    };
    v.set = [](ScriptEngine& e, ScriptThread&, std::int32_t y) {
      if (Map* map = SceneMap(e)) map->SetScroll(map->scrollX, y);
    };
    v.initial = [](ScriptEngine& e, ScriptThread&) {
      Map* map = SceneMap(e);
      return map != nullptr ? map->scrollY : 0;
    };
  } else if (!yAxis) {
    v.get = [](ScriptEngine& e, ScriptThread&, std::int32_t& out) {
      Map* map = LinkedMapFor(e, false);
      if (map == nullptr) return false;
      out = map->scrollX;
      return true;
    };
    v.set = [](ScriptEngine& e, ScriptThread&, std::int32_t x) {
      if (Map* map = LinkedMapFor(e, true)) map->SetScroll(x, map->scrollY);
    };
    v.initial = [](ScriptEngine& e, ScriptThread&) {
      // The start value follows the write rule, not the read rule, so that a relative change
      // begins from the same map the set will scroll.
      Map* map = LinkedMapFor(e, true);
      return map != nullptr ? map->scrollX : 0;
    };
  } else {
    v.get = [](ScriptEngine& e, ScriptThread&, std::int32_t& out) {
      Map* map = LinkedMapFor(e, false);
      if (map == nullptr) return false;
      out = map->scrollY;
      return true;
    };
    v.set = [](ScriptEngine& e, ScriptThread&, std::int32_t y) {
      if (Map* map = LinkedMapFor(e, true)) map->SetScroll(map->scrollX, y);
    };
    v.initial = [](ScriptEngine& e, ScriptThread&) {
      Map* map = LinkedMapFor(e, true);
      return map != nullptr ? map->scrollY : 0;
    };
  }
  return v;
}

std::array<GameValue, 40> BuildGameValues() {
  // The index is the selector byte of GetValue and SetValue; every one of the 40 entries is filled
  // below.
  std::array<GameValue, 40> t{};
  t[0] = {[](ScriptEngine& e, ScriptThread& th, std::int32_t& v) {
            v = e.ThreadClock(th);
            return true;
          },
          nullptr, nullptr, false};
  t[1] = QRV_STATE_VALUE(HiddenWork[0]);
  t[2] = QRV_STATE_VALUE(HiddenWork[1]);
  t[3] = QRV_STATE_VALUE(HiddenWork[2]);
  t[4] = QRV_STATE_VALUE(HiddenWork[3]);
  t[5] = QRV_STATE_VALUE(SystemFlag);
  t[6] = QRV_STATE_VALUE(EntryNo);
  // Write-only: a read keeps the result, and with no initial function the expression starts from
  // 0.
  t[7] = {&Keep,
          [](ScriptEngine& e, ScriptThread&, std::int32_t v) {
            if (StatusPanel* panel = Panel(e)) panel->forcedDelay = v;
          },
          nullptr, true};
  t[8] = QRV_STATE_VALUE(ScrollTarget);
  t[9] = ScrollValue(false, false);
  t[10] = ScrollValue(false, true);
  t[11] = QRV_READ_ONLY(static_cast<std::uint32_t>(Input.held));
  t[12] = QRV_READ_ONLY(static_cast<std::uint32_t>(Input.pressed));
  t[13] = QRV_STATE_VALUE(Dalm);
  t[14] = QRV_STATE_VALUE(GetGold);
  t[15] = QRV_STATE_VALUE(MenuSelect);
  // Selectors 16 to 19 are the four party slots.
  for (int slot = 0; slot < 4; ++slot) t[static_cast<std::size_t>(16 + slot)] = PartySlot(slot);
  t[20] = {[](ScriptEngine&, ScriptThread&, std::int32_t& v) {
             v = CampMenuEntryMask;
             return true;
           },
           [](ScriptEngine&, ScriptThread&, std::int32_t v) { CampMenuEntryMask = v; },
           [](ScriptEngine&, ScriptThread&) { return CampMenuEntryMask; }, true};
  t[21] = {[](ScriptEngine& e, ScriptThread&, std::int32_t& v) {
             v = e.lastTouchedActor;
             return true;
           },
           [](ScriptEngine& e, ScriptThread&, std::int32_t v) { e.lastTouchedActor = v; },
           [](ScriptEngine& e, ScriptThread&) { return e.lastTouchedActor; }, true};
  // Each GetValue draws a new number. SetValue draws none, because a read-only entry has no
  // initial function.
  t[22] = QRV_READ_ONLY(host::NextRandom());
  // A set changes the running thread's own Actor, which later commands may consult, such as the
  // value 256 for an actor's field 23.
  t[23] = {[](ScriptEngine&, ScriptThread& th, std::int32_t& v) {
             v = th.Actor;
             return true;
           },
           [](ScriptEngine&, ScriptThread& th, std::int32_t v) { th.Actor = v; },
           [](ScriptEngine&, ScriptThread& th) { return th.Actor; }, true};
  t[24] = QRV_STATE_VALUE(WorldMapX);
  t[25] = QRV_STATE_VALUE(WorldMapY);
  t[26] = QRV_STATE_VALUE(Turel);
  t[27] = QRV_STATE_VALUE(BGMNo);
  t[28] = QRV_STATE_VALUE(BattleBGMNo);
  t[29] = QRV_STATE_VALUE(WinBGMNo);
  t[30] = QRV_STATE_VALUE(LoseBGMNo);
  t[31] = {[](ScriptEngine& e, ScriptThread&, std::int32_t& v) {
             v = static_cast<std::int32_t>(host::NowMs() - e.timerStart);
             return true;
           },
           [](ScriptEngine& e, ScriptThread&, std::int32_t v) {
             // Moves the start back so that the timer reads v now. At 10000 ms, setting 1500
             // stores 8500; a read at 10200 ms then gives 1700.
             e.timerStart = host::NowMs() - static_cast<std::uint32_t>(v);
           },
           [](ScriptEngine& e, ScriptThread&) {
             return static_cast<std::int32_t>(host::NowMs() - e.timerStart);
           },
           true};
  t[32] = ScrollValue(true, false);
  t[33] = ScrollValue(true, true);
  t[34] = QRV_READ_ONLY(Settings.frame.divisor);
  t[35] = QRV_STATE_VALUE(PartNo);
  t[36] = QRV_READ_ONLY(0);
  // The macro sets expression to true, so it is turned off afterwards. For selectors 36 to 38 a
  // SetValue neither parses an expression nor writes anything.
  t[36].expression = false;
  t[37] = QRV_READ_ONLY(e.State().Party.CanLearnMagic() ? 1 : 0);
  t[37].expression = false;
  t[38] = QRV_READ_ONLY((Input.pressed >> 18) & 1);
  t[38].expression = false;
  // Reads always give 0 and the expression starts from 0, so a script cannot shift the panel
  // relative to its present offset.
  t[39] = {[](ScriptEngine&, ScriptThread&, std::int32_t& v) {
             v = 0;
             return true;
           },
           [](ScriptEngine& e, ScriptThread&, std::int32_t v) {
             if (StatusPanel* panel = Panel(e)) panel->SetHorizontalOffset(v);
           },
           nullptr, true};
  return t;
}

#undef QRV_STATE_VALUE
#undef QRV_READ_ONLY

const std::array<GameValue, 40>& GameValues() {
  // Built on the first call and kept, so the table does not depend on the order in which static
  // objects are initialised.
  static const std::array<GameValue, 40> table = BuildGameValues();
  return table;
}

// ---- Flow ----

std::uint8_t OpReturn(ScriptEngine& engine, ScriptThread& thread) {
  // An empty stack means there is no caller to go back to, so the return ends the thread.
  if (thread.StackPointer < 0) {
    engine.StopThread(thread);
    return 1;
  }
  // Takes whatever is on top as the return position. A called routine must pop what it pushed
  // first, or it would jump to one of its own values.
  const std::int32_t back = engine.Pop(thread);
  ScriptCursor(engine, thread).JumpTo(thread.Base + back);
  return 0;
}

std::uint8_t OpIf(ScriptEngine& engine, ScriptThread& thread) {
  ScriptCursor cursor(engine, thread);
  const std::int32_t value = cursor.Expr(0);
  const std::int32_t target = cursor.Target();
  // Both operands are read before the choice. Any value other than 0 goes on with the next
  // command; 0 jumps to the target.
  if (value != 0) {
    cursor.Next();
  } else {
    cursor.JumpTo(target);
  }
  return 0;
}

std::uint8_t OpJump(ScriptEngine& engine, ScriptThread& thread) {
  ScriptCursor cursor(engine, thread);
  cursor.JumpTo(cursor.Target());
  return 0;
}

std::uint8_t OpSwitch(ScriptEngine& engine, ScriptThread& thread) {
  ScriptCursor cursor(engine, thread);
  // Narrowed to 16 bits to match the signed case values: a key of 65535 becomes -1, and 65539
  // becomes 3.
  const auto key = static_cast<std::int16_t>(cursor.Expr(0));
  const std::uint16_t n = cursor.U16();
  std::int32_t chosen = -1;
  bool found = false;
  // The loop reads all pairs even after a match, because the fallback target lies behind the last
  // one. With equal case values the first wins, and n = 0 leads straight to the fallback. A fault
  // ends the loop early.
  for (std::uint16_t i = 0; i < n && !engine.Faulted(); ++i) {
    const std::int16_t value = cursor.S16();
    const std::int32_t target = cursor.Target();
    if (!found && value == key) {
      found = true;
      chosen = target;
    }
  }
  const std::int32_t fallback = cursor.Target();
  cursor.JumpTo(found ? chosen : fallback);
  return 0;
}

std::uint8_t OpCall(ScriptEngine& engine, ScriptThread& thread) {
  ScriptCursor cursor(engine, thread);
  const std::int32_t target = cursor.Target();
  if (engine.Faulted()) return 0;
  // Taken after the target is read, so it points behind this command. It is stored relative to
  // Base, as OpReturn expects: with Base 1000 and position 1040, 40 is pushed and the return goes
  // to 1040.
  engine.Push(thread, static_cast<std::int32_t>(cursor.Position()) - thread.Base);
  cursor.JumpTo(target);
  return 0;
}

// The operand byte is stepped over unread.
std::uint8_t OpSkip(ScriptEngine& engine, ScriptThread& thread) {
  ScriptCursor cursor(engine, thread);
  cursor.Seek(cursor.Position() + 1);
  cursor.Next();
  return 0;
}

std::uint8_t OpSine(ScriptEngine& engine, ScriptThread& thread) {
  ScriptCursor cursor(engine, thread);
  const std::uint16_t depth = cursor.U16();
  if (engine.Faulted()) return 0;
  const std::int32_t value = engine.GetStackValue(thread, depth);
  if (engine.Faulted()) return 0;
  // The mask wraps the angle into the table's 256 steps: 256 reads entry 0 and -1 reads entry 255.
  engine.result = SineTable[static_cast<std::size_t>(value & 0xFF)];
  cursor.Next();
  return 0;
}

std::uint8_t OpNop(ScriptEngine& engine, ScriptThread& thread) {
  ScriptCursor(engine, thread).Next();
  return 0;
}

std::uint8_t OpYield(ScriptEngine& engine, ScriptThread& thread) {
  // Stepping before the 1 is what lets the next run start behind this command; without it the
  // thread would yield here forever.
  ScriptCursor(engine, thread).Next();
  return 1;
}

// Unsigned arithmetic carries a wait across the clock's wrap; a start later than the clock
// gives a difference near 2^32, so the wait ends at once.
std::uint8_t OpWaitClock(ScriptEngine& engine, ScriptThread& thread) {
  // Start and length are read in place on the stack, not popped, since the command may run many
  // times before the wait is over.
  const auto start = static_cast<std::uint32_t>(engine.GetStackValue(thread, 0));
  const auto frames = static_cast<std::uint32_t>(engine.GetStackValue(thread, 1));
  if (engine.Faulted()) return 0;
  // With a start of -5 and a clock of 5, the unsigned difference is 10.
  const std::uint32_t elapsed = static_cast<std::uint32_t>(engine.ThreadClock(thread)) - start;
  // No Next here, so the same test is made again when the thread next runs.
  if (elapsed < frames * static_cast<std::uint32_t>(kClockUnitsPerFrame)) return 1;
  ScriptCursor(engine, thread).Next();
  return 0;
}

bool EveryFrames(ScriptEngine& engine, std::int32_t n) {
  if (Game* game = engine.GameObject()) return game->EveryFrames(n);
  // Keeps the remainder below from dividing by zero.
  if (n == 0) return true;
  // The product is taken in 64 bits because n times the units per frame could overflow 32. The
  // answer is true only on exact multiples.
  return std::int64_t{engine.State().Time} % (std::int64_t{n} * kClockUnitsPerFrame) == 0;
}

std::uint8_t OpWaitFrames(ScriptEngine& engine, ScriptThread& thread) {
  ScriptCursor cursor(engine, thread);
  const std::uint16_t n = cursor.U16();
  if (engine.Faulted()) return 0;
  // The wait ends when EveryFrames holds, not n frames after it began, so threads that wait with
  // the same n go on together. An n of 0 does not wait.
  if (n != 0 && !EveryFrames(engine, n)) return 1;
  cursor.Next();
  return 0;
}

// ---- Values ----

std::uint8_t OpGetValue(ScriptEngine& engine, ScriptThread& thread) {
  ScriptCursor cursor(engine, thread);
  const std::uint8_t selector = cursor.U8();
  if (engine.Faulted()) return 0;
  // A selector outside the table leaves the result unchanged, as does a get that reports false.
  if (selector < GameValues().size()) {
    std::int32_t value = 0;
    if (GameValues()[selector].get(engine, thread, value)) engine.result = value;
  }
  cursor.Next();
  return 0;
}

std::uint8_t OpSetValue(ScriptEngine& engine, ScriptThread& thread) {
  ScriptCursor cursor(engine, thread);
  const std::uint8_t selector = cursor.U8();
  if (engine.Faulted()) return 0;
  // An unknown selector is taken to have an expression, which is consumed so that Next finds the
  // following command.
  if (selector >= GameValues().size()) {
    cursor.Expr(0);
    cursor.Next();
    return 0;
  }
  const GameValue& value = GameValues()[selector];
  if (value.expression) {
    // Lets the expression work on the current value, for example to add to it. Entries without an
    // initial function start from 0.
    const std::int32_t initial = value.initial != nullptr ? value.initial(engine, thread) : 0;
    const std::int32_t v = cursor.Expr(initial);
    if (engine.Faulted()) return 0;
    // Reached only after the expression has been consumed, so a read-only value drops the write
    // without upsetting the command stream.
    if (value.set != nullptr) value.set(engine, thread, v);
  }
  cursor.Next();
  return 0;
}

std::uint8_t OpGetFlag(ScriptEngine& engine, ScriptThread& thread) {
  ScriptCursor cursor(engine, thread);
  const std::uint16_t n = cursor.U16();
  if (engine.Faulted()) return 0;
  engine.result = GetFlag(engine.State(), n);
  cursor.Next();
  return 0;
}

std::uint8_t OpSetFlag(ScriptEngine& engine, ScriptThread& thread) {
  ScriptCursor cursor(engine, thread);
  const std::uint16_t n = cursor.U16();
  if (engine.Faulted()) return 0;
  // The expression starts from the flag's present state, which allows a script to derive the new
  // state from the old one.
  const std::int32_t value = cursor.Expr(GetFlag(engine.State(), n));
  if (engine.Faulted()) return 0;
  // Any result other than 0 sets the flag; a 5 is stored the same as a 1.
  SetFlag(engine.State(), n, value != 0);
  cursor.Next();
  return 0;
}

// Entries past the 256 work values read 0 and take no write.
std::uint8_t OpGetWork(ScriptEngine& engine, ScriptThread& thread) {
  ScriptCursor cursor(engine, thread);
  const std::uint16_t n = cursor.U16();
  if (engine.Faulted()) return 0;
  engine.result = n < kWorkCount ? engine.State().Work[n] : 0;
  cursor.Next();
  return 0;
}

std::uint8_t OpSetWork(ScriptEngine& engine, ScriptThread& thread) {
  ScriptCursor cursor(engine, thread);
  const std::uint16_t n = cursor.U16();
  if (engine.Faulted()) return 0;
  // An index past the work values still needs its expression read; only the write below is left
  // out.
  const std::int32_t value = cursor.Expr(n < kWorkCount ? engine.State().Work[n] : 0);
  if (engine.Faulted()) return 0;
  if (n < kWorkCount) engine.State().Work[n] = value;
  cursor.Next();
  return 0;
}

// Works on the part of the range below flag 4096 only; a clear count that reaches the bit
// count clears the range rather than dividing by zero set bits.
std::uint8_t OpRandomizeFlags(ScriptEngine& engine, ScriptThread& thread) {
  ScriptCursor cursor(engine, thread);
  const int first = cursor.U16();
  const int count = cursor.U8();
  const int clear = cursor.U8();
  if (engine.Faulted()) return 0;
  GameState& state = engine.State();
  // A count of 0 is a separate case: one coin toss, taken from bit 8 of the random number, decides
  // the flag at first.
  if (count == 0) {
    SetFlag(state, first, ((host::NextRandom() >> 8) & 1) != 0);
    cursor.Next();
    return 0;
  }
  // With first = 4090 and count = 10 the end is 4096, which leaves six flags. A first of 4096 or
  // more makes the loops below empty.
  const int end = first + count < kFlagCount ? first + count : kFlagCount;
  if (clear >= count) {
    for (int n = first; n < end; ++n) SetFlag(state, n, false);
    cursor.Next();
    return 0;
  }
  // All flags are set first and then cleared one by one, so exactly the wanted number ends up
  // clear, wherever the range is not cut short.
  for (int n = first; n < end; ++n) SetFlag(state, n, true);
  for (int i = 0; i < clear; ++i) {
    // Counted anew in each pass, because the pass before cleared one flag and the random choice
    // must cover only those still set.
    int set = 0;
    for (int n = first; n < end; ++n) set += GetFlag(state, n);
    // Happens when the range was cut at 4096: with six flags left and clear = 8, the seventh pass
    // finds none, and the remainder below must not be taken.
    if (set == 0) break;
    int k = host::NextRandom() % set;
    for (int n = first; n < end; ++n) {
      if (GetFlag(state, n) == 0) continue;
      // k counts set flags only. With k = 1 and flag 11 of 10 to 13 already clear, flag 10 brings
      // k to 0, 11 is passed over and 12 is cleared.
      if (k-- == 0) {
        SetFlag(state, n, false);
        break;
      }
    }
  }
  cursor.Next();
  return 0;
}

// ---- Stack ----

std::uint8_t OpPush(ScriptEngine& engine, ScriptThread& thread) {
  ScriptCursor cursor(engine, thread);
  const std::int32_t v = cursor.I32();
  if (engine.Faulted()) return 0;
  engine.Push(thread, v);
  cursor.Next();
  return 0;
}

std::uint8_t OpPop(ScriptEngine& engine, ScriptThread& thread) {
  ScriptCursor cursor(engine, thread);
  const std::uint16_t n = cursor.U16();
  if (engine.Faulted()) return 0;
  for (std::uint16_t i = 0; i < n; ++i) {
    const std::int32_t v = engine.Pop(thread);
    if (engine.Faulted()) return 0;
    // The result ends as the last value popped: after pushing 1, 2 and 3, popping two leaves 2.
    // Popping none keeps the old result.
    engine.result = v;
  }
  cursor.Next();
  return 0;
}

std::uint8_t OpSetLocal(ScriptEngine& engine, ScriptThread& thread) {
  ScriptCursor cursor(engine, thread);
  const std::uint16_t depth = cursor.U16();
  if (engine.Faulted()) return 0;
  // The old value is the expression's start, and reading it also shows up a bad depth before the
  // expression runs.
  const std::int32_t initial = engine.GetStackValue(thread, depth);
  if (engine.Faulted()) return 0;
  const std::int32_t value = cursor.Expr(initial);
  if (engine.Faulted()) return 0;
  engine.SetStackValue(thread, depth, value);
  cursor.Next();
  return 0;
}

std::uint8_t OpGetLocal(ScriptEngine& engine, ScriptThread& thread) {
  ScriptCursor cursor(engine, thread);
  const std::uint16_t depth = cursor.U16();
  if (engine.Faulted()) return 0;
  const std::int32_t value = engine.GetStackValue(thread, depth);
  if (engine.Faulted()) return 0;
  engine.result = value;
  cursor.Next();
  return 0;
}

std::uint8_t OpStartTimer(ScriptEngine& engine, ScriptThread& thread) {
  // The start time belongs to the engine, not the thread, so a new start affects every script that
  // reads selector 31.
  engine.timerStart = host::NowMs();
  ScriptCursor(engine, thread).Next();
  return 0;
}

// D = 0 gives P0 (t has no value); results beyond 32 bits saturate.
std::uint8_t OpQuadratic(ScriptEngine& engine, ScriptThread& thread) {
  ScriptCursor cursor(engine, thread);
  std::array<std::uint8_t, 5> depth{};
  // The operands are five stack depths: three curve points, then the numerator and the denominator
  // of t.
  for (std::size_t i = 0; i < depth.size(); ++i) depth[i] = cursor.U8();
  if (engine.Faulted()) return 0;
  double v[5];
  for (int i = 0; i < 5; ++i) {
    v[i] = engine.GetStackValue(thread, depth[i]);
    if (engine.Faulted()) return 0;
  }
  std::int32_t out = static_cast<std::int32_t>(v[0]);
  if (v[4] != 0) {
    const double t = v[3] / v[4];
    // A quadratic curve from v[0] to v[2], pulled toward v[1]. Points 0, 100, 0 with t = 1/2 give
    // 2 * 0.25 * 100 = 50. A t outside 0 to 1 is not limited and runs past the end points.
    const double r = (1 - t) * (1 - t) * v[0] + 2 * t * (1 - t) * v[1] + t * t * v[2];
    constexpr double kLow = std::numeric_limits<std::int32_t>::min();
    constexpr double kHigh = std::numeric_limits<std::int32_t>::max();
    // The limits are tested before the cast because converting a double outside the 32-bit range
    // is undefined in C++.
    if (!(r > kLow)) {
      out = std::numeric_limits<std::int32_t>::min();
    } else if (!(r < kHigh)) {
      out = std::numeric_limits<std::int32_t>::max();
    } else {
      // Cuts toward zero: 2.9 becomes 2 and -2.9 becomes -2.
      out = static_cast<std::int32_t>(r);
    }
  }
  engine.result = out;
  cursor.Next();
  return 0;
}

std::uint8_t OpSetAbortScript(ScriptEngine& engine, ScriptThread& thread) {
  ScriptCursor cursor(engine, thread);
  const std::uint16_t offset = cursor.U16();
  if (engine.Faulted()) return 0;
  // Only records the offset; no thread is started or stopped here.
  engine.State().AbortScript = offset;
  cursor.Next();
  return 0;
}

}  // namespace

void RegisterFlowOps(ScriptOpTable& table) {
  table.Set(0, &OpReturn);
  table.Set(1, &OpIf);
  table.Set(2, &OpJump);
  table.Set(3, &OpSwitch);
  table.Set(4, &OpCall);
  // Commands 5 to 8 share one handler that passes over a single operand byte, so scripts
  // containing them still parse.
  for (int op = 5; op <= 8; ++op) table.Set(op, &OpSkip);
  table.Set(9, &OpSine);
  table.Set(16, &OpNop);
  table.Set(117, &OpNop);
  table.Set(49, &OpYield);
  table.Set(50, &OpWaitClock);
  table.Set(51, &OpWaitFrames);
  table.Set(53, &OpGetValue);
  table.Set(54, &OpSetValue);
  table.Set(55, &OpGetFlag);
  table.Set(56, &OpSetFlag);
  table.Set(57, &OpGetWork);
  table.Set(58, &OpSetWork);
  table.Set(61, &OpRandomizeFlags);
  table.Set(62, &OpPush);
  table.Set(63, &OpPop);
  table.Set(64, &OpSetLocal);
  table.Set(65, &OpGetLocal);
  table.Set(119, &OpStartTimer);
  table.Set(130, &OpQuadratic);
  table.Set(137, &OpSetAbortScript);
}
