// Commands that move the camera, change the map at run time, replace actor chips and patterns,
// and drive the linked map that the sorted tile maps draw under themselves.

#include <cstdint>

#include "game/core/graphics/chip_set.h"
#include "game/core/graphics/scene_kind.h"
#include "game/core/state/actor.h"
#include "game/core/state/game_state.h"
#include "game/core/state/script_thread.h"
#include "game/core/world/game.h"
#include "game/field/commands/script_ops.h"
#include "game/field/maps/map.h"
#include "game/field/script/script_cursor.h"
#include "game/field/script/script_engine.h"
#include "game/field/script/script_game.h"

namespace {

// Mask for bit 1 of the state's SystemFlag. OpCreateLinkedMap clears it once a linked map exists
// and its map file has been loaded.
constexpr std::uint32_t kLinkedMapPending = 2;

// Answers null when there is no game, so a caller that gets a chip set also knows that the game
// object exists. OpLoadChipsAt relies on this when it uses the game without a test of its own.
ChipSet* ActorChips(ScriptEngine& engine) {
  Game* game = engine.GameObject();
  return game != nullptr ? game->actorChips : nullptr;
}

// Only the sorted tile maps have a linked map; every other map answers null.
Map* LinkedMap(ScriptEngine& engine) {
  Map* map = SceneMap(engine);
  return map != nullptr ? map->LinkedMap() : nullptr;
}

// A timed scroll of `map` to the pixel position on the thread's stack: x at depth 0, y at 1.
void ScrollToStack(ScriptEngine& engine, ScriptThread& thread, Map& map, std::uint16_t speed) {
  const std::int32_t x = engine.GetStackValue(thread, 0);
  const std::int32_t y = engine.GetStackValue(thread, 1);
  // Either stack read can fault, so both are done before the test and no scroll starts from a bad
  // position. The function returns nothing, which is why its callers test Faulted again before
  // they move the cursor on.
  if (engine.Faulted()) return;
  map.ScrollTo(x, y, speed);
}

// The operands are read in script order and tested once. After a fault the cursor stays where it
// was and the map is untouched. Without a map the command does nothing but still moves on.
std::uint8_t OpAnimateChip(ScriptEngine& engine, ScriptThread& thread) {
  ScriptCursor cursor(engine, thread);
  const std::uint16_t first = cursor.U16();
  const std::uint16_t frames = cursor.U16();
  const std::uint16_t period = cursor.U16();
  const std::uint16_t hold = cursor.U16();
  if (engine.Faulted()) return 0;
  // The script numbers composites from 0; the map's lower chips put them after the 1024 chips.
  if (Map* map = SceneMap(engine)) map->AddAnimatedChip(first + 1024, frames, 1, period, hold);
  cursor.Next();
  return 0;
}

// The speed is an operand while the target position comes from the thread's stack, so the script
// must have put x and y there first.
std::uint8_t OpScrollTo(ScriptEngine& engine, ScriptThread& thread) {
  ScriptCursor cursor(engine, thread);
  const std::uint16_t speed = cursor.U16();
  if (engine.Faulted()) return 0;
  if (Map* map = SceneMap(engine)) {
    ScrollToStack(engine, thread, *map, speed);
    if (engine.Faulted()) return 0;
  }
  cursor.Next();
  return 0;
}

// The target is worked out once, from the cell the actor has now; the scroll does not follow it
// afterwards. An actor at cell (20, 12) gives pixel (80, 32), and one at (3, 4) gives (-192, -96),
// which is passed on without clamping. The 64-bit subtraction keeps extreme coordinates from
// overflowing.
std::uint8_t OpScrollToActor(ScriptEngine& engine, ScriptThread& thread) {
  ScriptCursor cursor(engine, thread);
  const std::int32_t index = cursor.Actor();
  const std::uint16_t speed = cursor.U16();
  if (engine.Faulted()) return 0;
  const Actor* actor = engine.ActorAt(index);
  Map* map = SceneMap(engine);
  if (actor != nullptr && map != nullptr) {
    // The view is 33 x 21 cells: the actor's cell ends up in its middle.
    const auto x = static_cast<std::int32_t>((std::int64_t{actor->X} - 15) * 16);
    const auto y = static_cast<std::int32_t>((std::int64_t{actor->Y} - 10) * 16);
    map->ScrollTo(x, y, speed);
  }
  cursor.Next();
  return 0;
}

std::uint8_t OpWaitScroll(ScriptEngine& engine, ScriptThread& thread) {
  const Map* map = SceneMap(engine);
  // Returning before Next leaves the thread on this command, so the test is repeated until the
  // scroll ends. With no map there is nothing to wait for and the script goes on.
  if (map != nullptr && map->IsScrolling()) return 1;
  ScriptCursor(engine, thread).Next();
  return 0;
}

std::uint8_t OpScrollBounds(ScriptEngine& engine, ScriptThread& thread) {
  ScriptCursor cursor(engine, thread);
  const std::int32_t left = cursor.U16();
  const std::int32_t top = cursor.U16();
  const std::int32_t right = cursor.U16();
  const std::int32_t bottom = cursor.U16();
  if (engine.Faulted()) return 0;
  // Inclusive cells to the map's pixel rectangle.
  if (Map* map = SceneMap(engine)) {
    // The far edges are exclusive in pixels, hence the added 1: columns 2 to 5 become x from 32 to
    // 96, four whole cells. The operands are held in 32 bits, so 65535 + 1 does not wrap to 0.
    map->SetScrollBounds(left * 16, top * 16, (right + 1) * 16, (bottom + 1) * 16);
  }
  cursor.Next();
  return 0;
}

// Shared body of OpCopyCells and OpFillCells, whose operands have the same layout: six words and a
// byte. Only the map method that receives them differs.
std::uint8_t CopyCellsOp(ScriptEngine& engine, ScriptThread& thread, bool strip) {
  ScriptCursor cursor(engine, thread);
  std::int32_t v[6];
  for (std::int32_t& value : v) value = cursor.U16();
  const std::uint8_t whole = cursor.U8();
  if (engine.Faulted()) return 0;
  if (Map* map = SceneMap(engine)) {
    if (strip) {
      map->CopyCellStrip(v[0], v[1], v[2], v[3], v[4], v[5], whole);
    } else {
      map->CopyCells(v[0], v[1], v[2], v[3], v[4], v[5], whole);
    }
    // Drawn caches and the actors' floor links describe the old cells.
    map->ResetCaches();
    engine.GameObject()->ResetActorLinks();
  }
  cursor.Next();
  return 0;
}

std::uint8_t OpCopyCells(ScriptEngine& engine, ScriptThread& thread) {
  return CopyCellsOp(engine, thread, false);
}

std::uint8_t OpFillCells(ScriptEngine& engine, ScriptThread& thread) {
  return CopyCellsOp(engine, thread, true);
}

// All three operands count groups of 16 chips: a destination of 3 means chip 48, and a length of 2
// copies 32 chips.
std::uint8_t OpCopyChips(ScriptEngine& engine, ScriptThread& thread) {
  ScriptCursor cursor(engine, thread);
  const std::int32_t dst = cursor.U16();
  const std::int32_t src = cursor.U16();
  const std::int32_t n = cursor.U16();
  if (engine.Faulted()) return 0;
  if (ChipSet* chips = ActorChips(engine)) chips->CopyChips(dst * 16, src * 16, n * 16);
  cursor.Next();
  return 0;
}

std::uint8_t OpLoadChipsAt(ScriptEngine& engine, ScriptThread& thread) {
  ScriptCursor cursor(engine, thread);
  const std::int32_t group = cursor.U16();
  const std::int32_t file = cursor.U16();
  const std::uint8_t tone = cursor.U8();
  if (engine.Faulted()) return 0;
  Game* game = engine.GameObject();
  ChipSet* chips = ActorChips(engine);
  if (chips != nullptr) {
    const std::int32_t first = group * 16;
    // LoadAt reports how many chips it handled, and the passes below cover just that range, so
    // chips outside it are not toned or converted a second time.
    const std::int32_t n = chips->LoadAt(first, file, false);
    // The tone has to come before the alpha and pixel conversion, which change the values it works
    // on.
    if (tone != 0) game->ApplyTone(chips, first, n);
    // The maps that compose in RGB555 convert the chips themselves as they draw.
    if (!SceneComposesIn555(static_cast<int>(game->sceneKind))) {
      chips->PremultiplyAlpha(first, n);
      chips->ConvertPixels(first, n);
    }
  }
  cursor.Next();
  return 0;
}

// Patterns are addressed in groups of 8, not 16 as chips are: group 3 starts at pattern 24.
std::uint8_t OpLoadPatternsAt(ScriptEngine& engine, ScriptThread& thread) {
  ScriptCursor cursor(engine, thread);
  const std::int32_t group = cursor.U16();
  const std::int32_t file = cursor.U16();
  if (engine.Faulted()) return 0;
  if (ChipSet* chips = ActorChips(engine)) chips->LoadPatternsAt(group * 8, file);
  cursor.Next();
  return 0;
}

std::uint8_t OpCreateLinkedMap(ScriptEngine& engine, ScriptThread& thread) {
  ScriptCursor cursor(engine, thread);
  const std::int16_t mapFile = cursor.S16();
  const std::int16_t chipFile = cursor.S16();
  const std::int16_t compositeFile = cursor.S16();
  if (engine.Faulted()) return 0;
  // Asked through the map: a map without a linked map (scene kind 0) answers null.
  Map* map = SceneMap(engine);
  Map* linked = map != nullptr ? map->CreateLinkedMap() : nullptr;
  if (linked != nullptr) {
    linked->LoadMap(mapFile);
    // The operands are read as signed so that a negative chip file can mean that no chips are
    // loaded; the composite file is then ignored too.
    if (chipFile >= 0) linked->LoadChips(chipFile, compositeFile);
    engine.State().SystemFlag &= ~kLinkedMapPending;
  }
  cursor.Next();
  return 0;
}

// Works as OpScrollTo does, but on the linked map, so the two layers can scroll to different
// places at different speeds.
std::uint8_t OpScrollLinkedMap(ScriptEngine& engine, ScriptThread& thread) {
  ScriptCursor cursor(engine, thread);
  const std::uint16_t speed = cursor.U16();
  if (engine.Faulted()) return 0;
  if (Map* linked = LinkedMap(engine)) {
    ScrollToStack(engine, thread, *linked, speed);
    if (engine.Faulted()) return 0;
  }
  cursor.Next();
  return 0;
}

std::uint8_t OpWaitLinkedScroll(ScriptEngine& engine, ScriptThread& thread) {
  const Map* linked = LinkedMap(engine);
  // Holds the thread on this command as OpWaitScroll does; a scroll of the main map is not looked
  // at here.
  if (linked != nullptr && linked->IsScrolling()) return 1;
  ScriptCursor(engine, thread).Next();
  return 0;
}

}  // namespace

// The handlers have internal linkage, so this table is the only way to reach them. The numbers are
// the command numbers under which they are found.
void RegisterMapOps(ScriptOpTable& table) {
  table.Set(12, &OpAnimateChip);
  table.Set(74, &OpScrollTo);
  table.Set(75, &OpScrollToActor);
  table.Set(76, &OpWaitScroll);
  table.Set(77, &OpScrollBounds);
  table.Set(78, &OpCopyCells);
  table.Set(79, &OpFillCells);
  table.Set(90, &OpCopyChips);
  table.Set(126, &OpCreateLinkedMap);
  table.Set(127, &OpScrollLinkedMap);
  table.Set(128, &OpWaitLinkedScroll);
  table.Set(131, &OpLoadChipsAt);
  table.Set(132, &OpLoadPatternsAt);
}
