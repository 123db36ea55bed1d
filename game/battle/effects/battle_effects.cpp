/*
 * Runs battle animations on a fixed pool of effect actors. An action takes a root with AllocActor
 * and sets it going with StartActor; the root's handler, called from TickObject, makes helpers
 * that are ticked through its children slots. Tick drives the roots an action still waits on,
 * TickDeferred those that run on in the background, and both take back the sheet and tree of a
 * root whose handler returned 0. Clocks count 256 units a frame, the unit of Wait and the timer.
 * Timing calls without an actor argument work on `current`, so a handler that ticks another actor
 * needs TickKeepCurrent.
 */
#include "game/battle/effects/battle_effects.h"

#include <algorithm>

#include "game/battle/control/battle.h"
#include "game/battle/effects/effect_handler_table.h"
#include "game/battle/effects/effect_sheets.h"
#include "game/battle/units/battle_unit.h"
#include "game/core/data/data_records.h"
#include "game/core/data/data_tables.h"
#include "game/core/data/settings.h"
#include "game/core/state/game_state.h"
#include "game/core/world/game.h"

namespace {

// The Status a freed or freshly reset effect actor carries: hidden.
constexpr std::int32_t kEffectResetStatus = 128;
// The Status StartActor gives: hidden until a handler shows the actor.
constexpr std::int32_t kEffectStartStatus = 160;
constexpr std::int32_t kEffectPriority = 130;
// Script threads whose waits count on the game frame clock.
constexpr std::int32_t kThreadFrameClock = 0x8;
// The first children AnyChildBusy looks at.
constexpr int kBusyChildren = 14;
// How deep the busy test follows children.
constexpr int kMaxTreeDepth = 16;

// Reads 0 while there is no game state, so the stamp and later readings agree and deferred clocks
// stand still.
std::uint32_t EffectsGameTime() {
  Game* game = Game::Instance();
  return game != nullptr && game->state != nullptr ? game->state->Time : 0;
}

bool RunsUnpaused(const EffectActor& actor) {
  return (actor.flags & kEffectFree) == 0 && (actor.flags & kEffectRunning) != 0 &&
         (actor.flags & kEffectPaused) == 0;
}

}  // namespace

BattleEffects::BattleEffects() : battle(CurrentBattle) {
  InitTrails();
  ClearPool();
  clockStamp = EffectsGameTime();
}

// InitSheetSlots comes before ResetActors, which then clears the reference bits of the slots.
BattleEffects::BattleEffects(Battle* owner) : battle(owner) {
  InitTrails();
  ClearPool();
  clockStamp = EffectsGameTime();
  InitSheetSlots();
  ResetActors();
}

// A value-initialized record has flags 0, which would read as taken, and trail 0, which is a valid
// index; the free bit and the -1 marks therefore have to be set after the assignment.
void BattleEffects::ClearActor(EffectActor& actor) {
  actor = EffectActor{};
  actor.flags = kEffectFree;
  actor.trail = -1;
  actor.ownSheetEntry = -1;
  actor.actor.Status = kHiddenStatus;
}

void BattleEffects::ClearPool() {
  for (EffectActor& actor : actors) ClearActor(actor);
  current = nullptr;
}

// Forgets rings, shapes and own sheets instead of releasing them, so it fits only where their
// memory is already gone. To cut off a live effect use FreeTree. The sheet slots lose their
// holders but keep their sheetId and span.
void BattleEffects::ResetActors() {
  Game* game = Game::Instance();
  for (EffectActor& actor : actors) {
    ClearActor(actor);
    if (game != nullptr) game->InitActor(actor.actor, 0, 0, 0, 0, 0, kEffectResetStatus);
    std::fill(std::begin(actor.actor.Vector), std::end(actor.actor.Vector), 0);
  }
  // No actor holds a sheet or a trail any more; the rings went with the last battle's heap.
  for (SheetSlot& slot : sheetSlots) slot.refs = 0;
  std::fill(std::begin(chantRings), std::end(chantRings), nullptr);
  for (auto& prims : childPrims) std::fill(std::begin(prims), std::end(prims), nullptr);
  InitTrails();
  ownSheetCount = 0;
  current = nullptr;
}

// Puts the pool's record into the game's actor table so that the game draws it. The entry is the
// battle's base plus 74 plus the pool index: with a base of 100, index 3 takes entry 177. An entry
// that already points here is left alone, which spares rebuilding the draw list.
void BattleEffects::BindToTable(EffectActor& actor) {
  Game* game = Game::Instance();
  if (game == nullptr || game->actors == nullptr || battle == nullptr) return;
  const std::int32_t number = battle->GetActorBase() + ActorNumber(IndexOf(actor));
  if (number < 0 || number >= game->actorCount) return;
  if (game->actors[number] == &actor.actor) return;
  game->actors[number] = &actor.actor;
  // The draw list is a permutation of the table; it has to see the new entry.
  game->BuildDrawList();
}

std::int32_t BattleEffects::IndexOf(const EffectActor& actor) const {
  return static_cast<std::int32_t>(&actor - actors);
}

std::int32_t BattleEffects::ActorNumber(const EffectActor& actor) const {
  const std::int32_t index = IndexOf(actor);
  return index >= 0 && index < kEffectActors ? ActorNumber(index) : -1;
}

// Takes the lowest free index. Only links and sheet fields are reset here; mode, handler, targets,
// trail and clocks keep old values until StartActor sets them.
EffectActor* BattleEffects::AllocInRange(int first, int end) {
  for (int i = first; i < end; ++i) {
    EffectActor& actor = actors[i];
    if ((actor.flags & kEffectFree) == 0) continue;
    // Clearing the free bit at once keeps the next allocation from handing out the same actor
    // before StartActor has run.
    actor.flags = 0;
    std::fill(std::begin(actor.children), std::end(actor.children), nullptr);
    actor.parent = nullptr;
    actor.sheetSlot = nullptr;
    actor.ownBlock = nullptr;
    actor.ownSheetEntry = -1;
    actor.actor.actorChips = nullptr;
    actor.chainLinks = 0;
    BindToTable(actor);
    return &actor;
  }
  return nullptr;
}

EffectActor* BattleEffects::AllocGeneral() { return AllocInRange(0, kGeneralEffectActors); }

EffectActor* BattleEffects::AllocResultDisplay() {
  return AllocInRange(kGeneralEffectActors, kEffectActors);
}

// A magic of -1, missing tables or a record without both sheet files still gives an actor, only
// without a sheet. Null means that the pool is full or that the sheet could not be had.
EffectActor* BattleEffects::AllocActor(std::int32_t, std::int32_t magic) {
  EffectActor* actor = AllocGeneral();
  if (actor == nullptr || magic == -1) return actor;
  const DataTables* tables = DataTables::Current();
  if (tables == nullptr) return actor;
  MagicCopy record;
  tables->GetMagic(record, magic);
  const std::uint16_t chipFile = record.words[kMagicChipFileWord];
  const std::uint16_t patternFile = record.words[kMagicPatternFileWord];
  if (chipFile == kNoSheetFile || patternFile == kNoSheetFile) return actor;
  if ((record.words[0] & kMagicSharedSheet) != 0) {
    SheetSlot* slot = AcquireSheet(chipFile, patternFile, record.words[kMagicSheetSlotsWord]);
    if (slot == nullptr) {
      // Setting the flag is enough to give the actor back: it has no children, trail or sheet hold
      // yet.
      actor->flags = kEffectFree;
      return nullptr;
    }
    actor->sheetSlot = slot;
    actor->actor.actorChips = slot->chipSet;
    return actor;
  }
  if (!LoadOwnSheet(*actor, chipFile, patternFile)) {
    actor->flags = kEffectFree;
    return nullptr;
  }
  return actor;
}

// Places the actor at its owner's position, or at 0, 0, 0 when the owner is no unit on the field,
// and resets its timing and targets. It leaves children, work words and chainLinks alone, so
// starting the same actor again keeps its chain count.
void BattleEffects::StartActor(const EffectStart& start) {
  if (start.actor == nullptr) return;
  EffectActor& effect = *start.actor;
  Actor& actor = effect.actor;
  ChipSet* const chips = actor.actorChips;
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t z = 0;
  if (battle != nullptr && IsBattleSlot(start.owner) && battle->units[start.owner] != nullptr) {
    const Actor& owner = battle->units[start.owner]->actor.actor;
    x = owner.X;
    y = owner.Y;
    z = owner.Z;
  }
  if (Game* game = Game::Instance(); game != nullptr) {
    game->InitActor(actor, x, y, z, 0, 0, kEffectStartStatus);
  } else {
    actor.X = x;
    actor.Y = y;
    actor.Z = z;
    actor.Status = kEffectStartStatus;
  }
  // The sheet was chosen before the start, by AllocActor or CreateChild, and must outlast whatever
  // InitActor does to the field.
  actor.actorChips = chips;
  effect.mode = start.mode;
  effect.paramA = start.paramA;
  effect.paramB = start.paramB;
  // Flags are added, not replaced, so bits from an earlier start of the same actor stay set.
  effect.flags |= start.flags;
  effect.magic = start.magic;
  actor.Priority = kEffectPriority;
  effect.ring = 0;
  effect.spare = 0;
  effect.timerStart = 0;
  effect.timerLength = 0;
  effect.phase = 0;
  effect.clock = 0;
  actor.BaseTime = 0;
  effect.waitLength = 0;
  effect.waitStart = 0;
  effect.owner = start.owner;
  effect.handler = start.handler;
  if (effect.handler == nullptr) effect.handler = GetEffectHandler(start.magic);
  effect.trail = -1;
  effect.parent = nullptr;
  effect.notifyOwner = 1;
  effect.text = start.text;
  // Cleared on each start, which is why a parent can hand over argA and argB only after
  // CreateChild has returned.
  effect.argA = EffectArg{};
  effect.argB = EffectArg{};
  std::fill(std::begin(effect.targets), std::end(effect.targets), 0);
  // Ready-made words win over a target list, and the owner alone is the fallback. Three targets 4,
  // 5, 6 become the words 3, 4, 5, 6 with the rest 0.
  if (start.targetWords != nullptr) {
    std::copy(start.targetWords, start.targetWords + kEffectTargetWords, effect.targets);
  } else if (start.targets != nullptr) {
    const std::int32_t count = std::clamp(start.targets->count, 0, kBattleSlots);
    effect.targets[0] = count;
    std::copy(start.targets->slots, start.targets->slots + count, effect.targets + 1);
  } else {
    effect.targets[0] = 1;
    effect.targets[1] = start.owner;
  }
  // Written last because words 15..17 overlap the end of the target slots; the cell replaces what
  // was copied there.
  if (start.hasCell) {
    std::copy(std::begin(start.cell), std::end(start.cell), effect.targets + kEffectTargetCell);
  }
  actor.SyncActor = (battle != nullptr ? battle->GetActorBase() : 0) + effect.targets[1];
  actor.Script[0].Status |= kThreadFrameClock;
  actor.Script[1].Status |= kThreadFrameClock;
  if (start.spotlit) actor.Status |= kEffectSpotlit;
  // Any one of the three bits brings both active and running, so a top-level flag alone starts the
  // handler. A companion passes none of them and stays without a running handler.
  if ((effect.flags & (kEffectTopLevel | kEffectActive | kEffectRunning)) != 0) {
    effect.flags |= kEffectActive | kEffectRunning;
  }
  // A root that never ends by itself would hold the action forever: it goes on in the
  // background and the action is released at once.
  if ((effect.flags & kEffectTopLevel) != 0 && (effect.flags & kEffectDeferred) == 0 &&
      NeverEnds(effect.handler)) {
    ReleaseAction(effect);
  }
}

void BattleEffects::ReleaseResources(EffectActor* actor) {
  if (actor == nullptr) return;
  if (actor->ownBlock != nullptr) ReleaseOwnSheet(*actor);
  if (actor->sheetSlot != nullptr) {
    // Each holder is one bit: three holders are binary 111, and one release leaves 011. Clearing
    // the pointer afterwards matters because TickTopLevel releases the root's sheet and FreeActor
    // checks for it again.
    actor->sheetSlot->refs >>= 1;
    actor->sheetSlot = nullptr;
  }
  actor->actor.actorChips = nullptr;
}

// Frees this actor alone; its children stay taken, so an actor that has any goes through FreeTree.
void BattleEffects::FreeActor(EffectActor* actor) {
  if (actor == nullptr) return;
  // Whatever sheet it still holds would otherwise stay taken for the rest of the battle.
  if (actor->ownBlock != nullptr || actor->sheetSlot != nullptr) ReleaseResources(actor);
  ReleaseRangeRing(*actor);
  DropChildResources(*actor);
  actor->actor.Status = kHiddenStatus;
  actor->flags = kEffectFree;
  FreeTrail(*actor);
  if (battle != nullptr) battle->StopAllMotions(actor->actor);
  if (current == actor) current = nullptr;
}

// CreateChild gives descendants at every depth the same root as parent, so one comparison with
// that root holds all the way down. The root and the children are read before FreeActor, so the
// walk does not depend on what freeing leaves in the record.
void BattleEffects::FreeTree(EffectActor* actor) {
  if (actor == nullptr || (actor->flags & kEffectFree) != 0) return;
  EffectActor* const root = &Root(*actor);
  EffectActor* children[kEffectChildren];
  std::copy(std::begin(actor->children), std::end(actor->children), children);
  FreeActor(actor);
  // Only the action's own children: a slot a handler forgot to empty may by now name an
  // actor another action took.
  for (EffectActor* child : children) {
    if (child != nullptr && child != actor && child->parent == root) FreeTree(child);
  }
}

// The actor keeps its pool slot and its sheet until its tree is freed. Children without the active
// bit are hidden here because no handler of their own runs to do it.
void BattleEffects::Finish(EffectActor& actor) {
  actor.flags &= ~kEffectRunning;
  actor.actor.Status |= kHiddenStatus;
  for (EffectActor* child : actor.children) {
    if (child != nullptr && (child->flags & kEffectActive) == 0) {
      child->actor.Status |= kHiddenStatus;
    }
  }
}

EffectActor& BattleEffects::Root(EffectActor& actor) {
  return actor.parent != nullptr ? *actor.parent : actor;
}

// Only the phase changes. The handler sees it on its next call, so a Wait still in progress delays
// the end.
void BattleEffects::EndActor(EffectActor* actor) {
  if (actor == nullptr || (actor->flags & kEffectFree) != 0) return;
  actor->phase = kPhaseEndRequest;
}

bool BattleEffects::InUse(const EffectActor* actor) const {
  return actor != nullptr && (actor->flags & kEffectFree) == 0 &&
         (actor->flags & kEffectRunning) != 0;
}

// Marks the root even when given a child, and unlike ReleaseAction does not give the owner its
// wait.
void BattleEffects::SetDeferred(EffectActor* actor) {
  if (actor == nullptr || (actor->flags & kEffectFree) != 0) return;
  Root(*actor).flags |= kEffectDeferred;
}

bool BattleEffects::IsDeferred(const EffectActor* actor) const {
  if (actor == nullptr || (actor->flags & kEffectFree) != 0) return false;
  const EffectActor& root = actor->parent != nullptr ? *actor->parent : *actor;
  return (root.flags & kEffectDeferred) != 0;
}

void BattleEffects::ReleaseAction(EffectActor& actor) {
  EffectActor& root = Root(actor);
  const bool wasDeferred = (root.flags & kEffectDeferred) != 0;
  root.flags |= kEffectDeferred;
  // Only the change to deferred gives the owner its wait; a repeated call, or one on a root that
  // started deferred, gives none.
  if (!wasDeferred && root.notifyOwner != 0 && battle != nullptr) {
    battle->SetWaitAfterAction(root.owner, root.magic);
  }
}

// A child follows the branch of its root, so the whole tree changes its timing once the root goes
// deferred.
std::uint32_t BattleEffects::ClockStep(EffectActor& actor) {
  const auto step = static_cast<std::uint32_t>(std::max(Settings.FrameStep(), 1));
  if ((Root(actor).flags & kEffectDeferred) != 0) {
    // The remainder keeps the result within 0..step: with a step of 256, 100 units since the last
    // deferred tick add 100, and 256 add 256.
    return (EffectsGameTime() - clockStamp) % (step + 1);
  }
  // Brings an uneven clock back onto the step: at clock 300 with a step of 256 this adds 212 and
  // gives 512, while a clock already at 512 gets the full 256.
  return step - actor.clock % step;
}

// Returns 0 only on the tick in which the handler ends. Free, paused and already finished actors
// give 1, so 1 does not prove that the effect runs. A paused actor also holds up its children.
std::int32_t BattleEffects::TickObject(EffectActor& actor) {
  if ((actor.flags & (kEffectFree | kEffectPaused)) != 0) return 1;
  // The clock moves before the active test so that a companion keeps time although its handler
  // never runs.
  actor.clock += ClockStep(actor);
  if ((actor.flags & kEffectActive) == 0 || (actor.flags & kEffectRunning) == 0) return 1;
  // The unsigned difference stays right when the clock wraps. A wait holds back only the handler;
  // the children below are ticked all the same.
  if (actor.clock - actor.waitStart >= actor.waitLength) {
    current = &actor;
    if (actor.handler != nullptr &&
        (this->*actor.handler)(actor, actor.paramA, actor.paramB) == 0) {
      Finish(actor);
      return 0;
    }
  }
  for (EffectActor* child : actor.children) {
    if (child != nullptr) TickObject(*child);
  }
  return 1;
}

std::int32_t BattleEffects::TickKeepCurrent(EffectActor& actor) {
  EffectActor* const saved = current;
  const std::int32_t result = TickObject(actor);
  current = saved;
  return result;
}

void BattleEffects::TickTopLevel(bool deferred) {
  for (EffectActor& actor : actors) {
    if ((actor.flags & kEffectFree) != 0 || (actor.flags & kEffectTopLevel) == 0) continue;
    if (((actor.flags & kEffectDeferred) != 0) != deferred) continue;
    // A root ended by an interrupt outside its tick is over all the same.
    const bool ended = (actor.flags & kEffectActive) != 0 && (actor.flags & kEffectRunning) == 0;
    // An ended root skips TickObject, which would return 1 for it on every tick and leave its slot
    // taken.
    if (!ended && TickObject(actor) != 0) continue;
    if (!deferred && actor.notifyOwner != 0 && battle != nullptr) {
      battle->SetWaitAfterAction(actor.owner, actor.magic);
    }
    ReleaseResources(&actor);
    FreeTree(&actor);
  }
}

void BattleEffects::Tick() { TickTopLevel(false); }

void BattleEffects::TickDeferred() {
  // The stamp is renewed only after the pass, so every deferred actor in it measures from the same
  // earlier moment.
  TickTopLevel(true);
  clockStamp = EffectsGameTime();
}

// Searches in pool order and does not ask for the running bit: a finished root that is not freed
// yet still matches, and so does a deferred one.
EffectActor* BattleEffects::FindRunning(std::int32_t owner, std::int32_t magic) {
  for (EffectActor& actor : actors) {
    if ((actor.flags & kEffectFree) != 0 || (actor.flags & kEffectTopLevel) == 0) continue;
    if ((owner == -1 || actor.owner == owner) && (magic == -1 || actor.magic == magic)) {
      return &actor;
    }
  }
  return nullptr;
}

bool BattleEffects::AnyResultShowing() const {
  for (int i = kGeneralEffectActors; i < kEffectActors; ++i) {
    if ((actors[i].flags & kEffectFree) == 0 && (actors[i].flags & kEffectRunning) != 0) {
      return true;
    }
  }
  return false;
}

// Looks only at the first target word, so an effect that has `owner` as a later target goes on.
void BattleEffects::InterruptEffects(std::int32_t owner, std::uint32_t mask) {
  for (EffectActor& actor : actors) {
    if ((actor.flags & kEffectFree) != 0) continue;
    if ((actor.flags & (kEffectActive | kEffectRunning)) == 0) continue;
    if (actor.targets[0] < 1 || actor.targets[1] != owner) continue;
    for (const InterruptRow& row : InterruptRows()) {
      if ((row.mask & mask) == 0 || row.handler == nullptr || actor.handler != row.handler) {
        continue;
      }
      actor.phase = kPhaseInterrupt;
      EffectActor* const saved = current;
      current = &actor;
      // Called directly, past any wait and without advancing the clock. `current` is swapped
      // around the call because the handler's timing calls depend on it and another handler may be
      // in the middle of its own.
      const std::int32_t result = (this->*actor.handler)(actor, actor.paramA, actor.paramB);
      current = saved;
      // Nothing is freed here; a root stopped this way is collected by the next TickTopLevel pass
      // of its kind.
      if (result == 0) Finish(actor);
      break;
    }
  }
}

std::int32_t BattleEffects::CountFree() const {
  std::int32_t free = 0;
  for (int i = 0; i < kGeneralEffectActors; ++i) {
    if ((actors[i].flags & kEffectFree) != 0) ++free;
  }
  return free;
}

bool BattleEffects::StartBackgroundEffect(std::int32_t owner, std::int32_t magic) {
  EffectActor* actor = AllocActor(owner, magic);
  if (actor == nullptr) return false;
  EffectStart start;
  start.actor = actor;
  start.owner = owner;
  start.magic = magic;
  // Being deferred from the start, it skips the never-ending check in StartActor and gives the
  // owner no wait.
  start.flags = kEffectTopLevel | kEffectDeferred;
  StartActor(start);
  return true;
}

// Slots 14..16 are left out at this level only; below it BusyTree follows all 17.
bool BattleEffects::AnyChildBusy(const EffectActor& actor) const {
  for (int i = 0; i < kBusyChildren; ++i) {
    const EffectActor* child = actor.children[i];
    if (child != nullptr && child != &actor && BusyTree(*child, 0)) return true;
  }
  return false;
}

bool BattleEffects::IsBusy(const EffectActor& actor) const { return BusyTree(actor, 0); }

// A paused or free actor is not busy itself, but its children are still searched.
bool BattleEffects::BusyTree(const EffectActor& actor, int depth) const {
  if (RunsUnpaused(actor)) return true;
  // Trees are a few levels deep; a slot left pointing back up must not loop.
  if (depth >= kMaxTreeDepth) return false;
  for (const EffectActor* child : actor.children) {
    if (child != nullptr && child != &actor && BusyTree(*child, depth + 1)) return true;
  }
  return false;
}

// The new child is not entered in parent.children: the caller has to store it there, or neither
// TickObject nor FreeTree reaches it.
EffectActor* BattleEffects::CreateChild(EffectActor& parent, const std::int32_t* targetWords,
                                        EffectHandler handler, std::int32_t paramA,
                                        std::int32_t paramB) {
  EffectActor* child = AllocGeneral();
  if (child == nullptr) return nullptr;
  // Set before StartActor, which carries it over. The child takes no hold on the sheet, so the
  // chips last only as long as the actor that owns or holds them.
  child->actor.actorChips = parent.actor.actorChips;
  EffectStart start;
  start.actor = child;
  start.owner = parent.owner;
  start.magic = parent.magic;
  start.mode = parent.mode;
  start.flags = kEffectActive;
  start.handler = handler;
  start.paramA = paramA;
  start.paramB = paramB;
  start.targetWords = targetWords;
  StartActor(start);
  // Has to follow StartActor, which clears parent. A grandchild gets the action's root here, not
  // the actor that made it.
  child->parent = &Root(parent);
  return child;
}

EffectActor* BattleEffects::CreateChildFor(EffectActor& parent, std::int32_t target,
                                           EffectHandler handler, std::int32_t paramA,
                                           std::int32_t paramB) {
  std::int32_t words[kEffectTargetWords] = {1, target};
  return CreateChild(parent, words, handler, paramA, paramB);
}

// With no start flags the actor is neither active nor running, so Finish hides it with its parent.
// Its parent pointer stays null, and while it does FreeTree passes over it.
EffectActor* BattleEffects::CreateCompanion(EffectActor& actor, std::int32_t target,
                                            std::int32_t paramA, std::int32_t paramB) {
  EffectActor* companion = AllocGeneral();
  if (companion == nullptr) return nullptr;
  companion->actor.actorChips = actor.actor.actorChips;
  std::int32_t words[kEffectTargetWords] = {1, target};
  EffectStart start;
  start.actor = companion;
  start.owner = actor.owner;
  start.magic = actor.magic;
  start.mode = actor.mode;
  start.paramA = paramA;
  start.paramB = paramB;
  start.targetWords = words;
  StartActor(start);
  return companion;
}

// With a step of 256, Wait(3) at clock 512 lets the handler run again at clock 1280, on the third
// tick from now.
void BattleEffects::Wait(EffectActor& actor, std::int32_t frames) {
  actor.waitStart = actor.clock;
  actor.waitLength = static_cast<std::uint32_t>(frames) * 256u;
}

// The second timer keeps its old start, so a timer meant to count from the reset has to be started
// afterwards.
void BattleEffects::ResetClock() {
  if (current == nullptr) return;
  current->waitStart = 0;
  current->waitLength = 0;
  current->clock = 0;
}

std::int32_t BattleEffects::SetPhase(std::int32_t n) {
  if (current == nullptr) return 0;
  current->phase = n < 0 ? current->phase + 1 : n;
  return current->phase;
}

// Independent of Wait: the handler goes on being called and asks TimerElapsed itself.
void BattleEffects::StartTimer(std::int32_t frames) {
  if (current == nullptr) return;
  current->timerStart = static_cast<std::int32_t>(current->clock);
  current->timerLength = frames * 256;
}

bool BattleEffects::TimerElapsed() const {
  // With no current actor the answer is true, so nobody waits on a timer that cannot advance.
  if (current == nullptr) return true;
  return static_cast<std::int32_t>(current->clock) - current->timerStart >= current->timerLength;
}

// Clears only bit 0x80. The start status 160 is 0x80 plus 0x20, and the 0x20 stays set.
void BattleEffects::Show(EffectActor& actor) { actor.actor.Status &= ~kEffectHidden; }

void BattleEffects::Hide(EffectActor& actor) { actor.actor.Status |= kEffectHidden; }

// A negative number changes nothing, so an actor already following another keeps doing so. The
// offset is zeroed because Vector may still hold an earlier one.
void BattleEffects::Follow(EffectActor& actor, std::int32_t number) {
  if (number < 0) return;
  actor.actor.SyncActor = (battle != nullptr ? battle->GetActorBase() : 0) + number;
  actor.actor.Status |= kEffectFollows;
  SetFollowOffset(actor, 0, 0, 0);
}

// The offset and its status bit stay; ClearFollowOffset removes those.
void BattleEffects::Unfollow(EffectActor& actor) { actor.actor.Status &= ~kEffectFollows; }

void BattleEffects::SetFollowOffset(EffectActor& actor, std::int32_t dx, std::int32_t dy,
                                    std::int32_t dz) {
  actor.actor.Vector[0] = dx;
  actor.actor.Vector[1] = dy;
  actor.actor.Vector[2] = dz;
  actor.actor.Status |= kEffectFollowOffset;
}

void BattleEffects::ClearFollowOffset(EffectActor& actor) {
  actor.actor.Status &= ~kEffectFollowOffset;
  std::fill(std::begin(actor.actor.Vector), std::end(actor.actor.Vector), 0);
}

void BattleEffects::PlayMotion(EffectActor& actor, std::int32_t routine, std::int32_t a1,
                               std::int32_t a2, std::int32_t a3, std::int32_t a4, std::int32_t a5,
                               std::int32_t a6, std::int32_t a7, std::int32_t a8) {
  if (battle == nullptr) return;
  battle->PlayMotion(actor.actor, routine, false, a1, a2, a3, a4, a5, a6, a7, a8);
}
