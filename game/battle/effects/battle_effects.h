#pragma once

#include <cstdint>

#include "game/battle/effects/effect_args.h"
#include "game/battle/effects/effect_children.h"
#include "game/battle/effects/effect_moves.h"
#include "game/battle/rules/target_rules.h"
#include "game/core/graphics/chip_set.h"
#include "game/core/state/actor.h"

class Battle;
class BattleEffects;
class NoticeWindow;
struct EffectActor;
struct FountainShape;
struct FxPrim;
struct MotionCommand;
struct RingShape;
struct FxPrim;

// A handler of an effect actor: called with the actor and its two start arguments; 0 means the
// effect is over. Null: no handler.
using EffectHandler = std::int32_t (BattleEffects::*)(EffectActor&, std::int32_t, std::int32_t);

// EffectActor::flags.
inline constexpr std::uint32_t kEffectFree = 0x1;
inline constexpr std::uint32_t kEffectTopLevel = 0x4;
inline constexpr std::uint32_t kEffectActive = 0x10;
inline constexpr std::uint32_t kEffectRunning = 0x20;
inline constexpr std::uint32_t kEffectPaused = 0x40;
inline constexpr std::uint32_t kEffectDeferred = 0x100;

// Actor Status bits the engine sets on effect actors and units' actors.
inline constexpr std::int32_t kEffectHidden = 0x80;
inline constexpr std::int32_t kEffectFollows = 0x4000;
inline constexpr std::int32_t kEffectFollowOffset = 0x8000;
inline constexpr std::int32_t kEffectMoving = 0x20000;
inline constexpr std::int32_t kEffectSpotlit = 0x100000;

// The pool: general actors first, then the result displays.
inline constexpr int kEffectActors = 96;
inline constexpr int kGeneralEffectActors = 88;
inline constexpr int kEffectChildren = 17;
// Target words: the count, then up to 17 slots; an area's cell sits in words 15..17.
inline constexpr int kEffectTargetWords = 18;
inline constexpr int kEffectTargetCell = 15;
inline constexpr int kSheetSlots = 6;
inline constexpr int kSheetSlotChips = 256;
inline constexpr int kSheetSlotPatterns = 192;
inline constexpr int kEffectTrails = 96;
inline constexpr int kTrailPositions = 31;
// Phases others ask a handler to end with: an end the battle requests, an interrupt.
inline constexpr std::int32_t kPhaseEndRequest = 100;
inline constexpr std::int32_t kPhaseInterrupt = 10000;

// What the typed `block` of an actor points to; battle code sets both.
enum class EffectBlockKind : std::int32_t { kNone = 0, kOther = 1 };

// A part of the shared sheet cache: 256 chips and 192 patterns. Only the first slot of a run
// counts; the run spans `span` slots.
struct SheetSlot {
  ChipSet* chipSet = nullptr;
  // 0 when last used; one less on every acquisition.
  std::int32_t age = 0;
  std::int32_t sheetId = -1;
  std::int32_t span = 0;
  // Reference bits: acquiring shifts in a 1, releasing shifts right; 0 free.
  std::int32_t refs = 0;
};

// Afterimage positions of a moving actor: a ring of packed display positions.
struct EffectTrail {
  std::int32_t previous = -1;
  std::int32_t next = -1;
  std::int32_t positions[kTrailPositions] = {};
  std::int32_t head = 0;
};

// One animation of a battle action: an actor record the game draws like any other, then what
// the engine keeps for it.
struct EffectActor {
  Actor actor;
  EffectMove move;
  // Words handlers use freely.
  std::int32_t work[4];
  std::uint32_t flags;
  std::int32_t owner;
  std::int32_t magic;
  // 1 item use, 2 a weapon's added effect, 0 otherwise.
  std::int32_t mode;
  EffectHandler handler;
  // The range ring, or a scratch word for handlers that make none.
  std::int32_t ring;
  std::int32_t spare;
  // The second timer; timerLength is also a homing move's heading.
  std::int32_t timerStart;
  std::int32_t timerLength;
  std::int32_t paramA;
  std::int32_t paramB;
  // Clock units (256 a frame); the handler runs when clock - waitStart >= waitLength.
  std::uint32_t waitStart;
  std::uint32_t waitLength;
  std::uint32_t clock;
  std::int32_t phase;
  // Arena mark of the actor's own sheet; null none.
  void* ownBlock;
  std::int32_t targets[kEffectTargetWords];
  SheetSlot* sheetSlot;
  // The action's root; null for a top-level actor.
  EffectActor* parent;
  EffectActor* children[kEffectChildren];
  std::int32_t trail;
  std::uint8_t notifyOwner;
  // Payloads only battle code gives: a caption's text, a word a handler stops on, a block.
  const char* text;
  std::int32_t* stopWord;
  void* block;
  EffectBlockKind blockKind;
  // Where the actor sits on the stack of own-sheet marks; -1 none.
  std::int32_t ownSheetEntry;
  // What the parent handed beside paramA and paramB; none unless a parent set it right after
  // spawning the child.
  EffectArg argA;
  EffectArg argB;
  // Chained restarts of the action so far (counted on its root); 0 at allocation.
  std::int32_t chainLinks;
};

// What StartActor needs to set an effect actor going.
struct EffectStart {
  EffectActor* actor = nullptr;
  std::int32_t owner = -1;
  // Null: the owner alone.
  const TargetList* targets = nullptr;
  std::int32_t magic = 0;
  std::int32_t mode = 0;
  // Effect flag bits added to the actor's.
  std::uint32_t flags = 0;
  // Null: the handler the magic's record names.
  EffectHandler handler = nullptr;
  std::int32_t paramA = 0;
  std::int32_t paramB = 0;
  // A caption the effect shows (an action's name); null none.
  const char* text = nullptr;
  // The target cell (x, y, z in cells) for target words 15..17, when `hasCell`.
  bool hasCell = false;
  std::int32_t cell[3] = {};
  // Null: the whole target list from `targets`; else 18 target words copied as they stand.
  const std::int32_t* targetWords = nullptr;
  // False: the actor stays out of the spotlight (a chant indicator).
  bool spotlit = true;
};

// The action-effect engine: a pool of effect actors whose handlers animate the battle's
// actions, their children and results, and the shared sprite-sheet cache. The operations the
// battle calls are virtual so that tests can stand in for the engine.
class BattleEffects {
 public:
  // An engine that is not bound to a battle yet (test stand-ins): no sheets, no actors drawn.
  BattleEffects();
  // The battle's engine: takes the sheet cache's arena blocks and clears the pool.
  explicit BattleEffects(Battle* owner);
  BattleEffects(const BattleEffects&) = delete;
  BattleEffects& operator=(const BattleEffects&) = delete;
  virtual ~BattleEffects() = default;

  // ---- What the battle calls.

  // Returns every effect actor to the pool.
  virtual void ResetActors();
  // Takes a free general actor for an effect of `magic` with its sheet (-1: no sheet); null
  // when none is free or the sheet has no room.
  virtual EffectActor* AllocActor(std::int32_t owner, std::int32_t magic);
  // Sets an actor going.
  virtual void StartActor(const EffectStart& start);
  // Gives an actor back to the pool (hidden, free, its trail and motions stopped).
  virtual void FreeActor(EffectActor* actor);
  // Asks a running effect to end (phase 100); it ends at its handler's next call.
  virtual void EndActor(EffectActor* actor);
  // True while the actor's effect runs.
  virtual bool InUse(const EffectActor* actor) const;
  // Lets the effect run on by itself after the action has ended.
  virtual void SetDeferred(EffectActor* actor);
  virtual bool IsDeferred(const EffectActor* actor) const;
  // One frame of the top-level actors that are not deferred.
  virtual void Tick();
  // One frame of the deferred top-level actors.
  virtual void TickDeferred();
  // The first top-level actor of the owner and magic (-1 matches any); null none.
  virtual EffectActor* FindRunning(std::int32_t owner, std::int32_t magic);
  // True while a result display (damage, healing) is showing.
  virtual bool AnyResultShowing() const;
  // Ends the effects aimed at `owner` that show a status of `mask`.
  virtual void InterruptEffects(std::int32_t owner, std::uint32_t mask);
  // Ends the spotlight of an action.
  virtual void EndSpotlight();
  // The number of free general actors.
  virtual std::int32_t CountFree() const;
  // Starts the magic's handler as a deferred top-level actor with the owner as its target.
  virtual bool StartBackgroundEffect(std::int32_t owner, std::int32_t magic);
  // The actor number of effect actor `index` counted from the battle's actor base.
  static std::int32_t ActorNumber(std::int32_t index) { return index + 74; }
  // The number counted from the battle's actor base of an actor of this pool; -1 none.
  std::int32_t ActorNumber(const EffectActor& actor) const;

  // ---- The pool.

  EffectActor* AllocGeneral();
  EffectActor* AllocResultDisplay();
  // The first free actor of indexes first..end - 1, made ready; null when none is free.
  EffectActor* AllocInRange(int first, int end);
  // Frees the actor and every descendant.
  void FreeTree(EffectActor* actor);
  // Drops the actor's sheet: its own sheet's memory or its hold on a shared one.
  void ReleaseResources(EffectActor* actor);
  // Running stops and the actor (and each child that is not active) is hidden; nothing freed.
  void Finish(EffectActor& actor);
  // The action's root: the parent, else the actor.
  EffectActor& Root(EffectActor& actor);
  std::int32_t IndexOf(const EffectActor& actor) const;
  EffectActor& ActorAt(std::int32_t index) { return actors[index]; }

  // ---- The handler contract.

  // One frame of the actor and its children; 0 when its handler has just finished.
  std::int32_t TickObject(EffectActor& actor);
  // TickObject from inside another handler's call: current is kept.
  std::int32_t TickKeepCurrent(EffectActor& actor);
  // True when one of the first 14 children or any descendant runs unpaused.
  bool AnyChildBusy(const EffectActor& actor) const;
  // The same test on the actor itself, then on all its children.
  bool IsBusy(const EffectActor& actor) const;
  // The visible action is over: the root goes deferred and its owner gets its wait.
  void ReleaseAction(EffectActor& actor);

  // ---- Children.

  EffectActor* CreateChild(EffectActor& parent, const std::int32_t* targetWords,
                           EffectHandler handler, std::int32_t paramA, std::int32_t paramB);
  EffectActor* CreateChildFor(EffectActor& parent, std::int32_t target, EffectHandler handler,
                              std::int32_t paramA, std::int32_t paramB);
  // An actor whose clock its parent advances but whose handler never runs.
  EffectActor* CreateCompanion(EffectActor& actor, std::int32_t target, std::int32_t paramA,
                               std::int32_t paramB);

  // ---- Timing (the current actor where none is given).

  void Wait(EffectActor& actor, std::int32_t frames);
  void ResetClock();
  // n < 0: the next phase; else phase n. Returns the phase.
  std::int32_t SetPhase(std::int32_t n);
  void StartTimer(std::int32_t frames);
  bool TimerElapsed() const;

  // ---- Display.

  void Show(EffectActor& actor);
  void Hide(EffectActor& actor);
  // number >= 0: follows the actor of that number from the battle's actor base.
  void Follow(EffectActor& actor, std::int32_t number);
  void Unfollow(EffectActor& actor);
  void SetFollowOffset(EffectActor& actor, std::int32_t dx, std::int32_t dy, std::int32_t dz);
  void ClearFollowOffset(EffectActor& actor);
  // The battle's motion call on the actor's first thread, timed by the game frame clock.
  void PlayMotion(EffectActor& actor, std::int32_t routine, std::int32_t a1 = 0,
                  std::int32_t a2 = 0, std::int32_t a3 = 0, std::int32_t a4 = 0,
                  std::int32_t a5 = 0, std::int32_t a6 = 0, std::int32_t a7 = 0,
                  std::int32_t a8 = 0);

  // ---- Moves (effect_moves.cpp). The step operations return true when the move is over.

  void BeginMove(EffectActor& actor, std::int32_t targetSlot, std::int32_t kind, std::int32_t a,
                 std::int32_t b);
  bool StepHoming(EffectActor& actor, std::int32_t speed, std::int32_t turn);
  bool StepLunge(EffectActor& actor);
  bool StepLinear(EffectActor& actor);
  bool StepLinearGlobal(EffectActor& actor);
  // The same on any actor that carries a move (a unit's), timed by the game frame clock.
  static bool StepLinearGlobal(Actor& actor, const EffectMove& move);
  void SetMoveTime(EffectActor& actor, std::int32_t frames);
  void SetMoveTimeGlobal(EffectActor& actor, std::int32_t frames);
  static void SetMoveTimeGlobal(Actor& actor, std::int32_t frames);

  // ---- Trails (effect_trails.cpp).

  // Every trail free.
  void InitTrails();
  bool AllocTrail(EffectActor& actor);
  void FreeTrail(EffectActor& actor);
  // A trail and n image children; false on any failure (what was made stays with the actor).
  bool CreateTrail(EffectActor& actor, std::int32_t n);
  void ResetTrail(EffectActor& actor, std::int32_t n);
  void PushTrail(EffectActor& actor);
  void PlaceTrailImage(EffectActor& actor, std::int32_t i, std::int32_t delay);
  void FreeTrailImages(EffectActor& actor, std::int32_t n);

  // ---- The sheet cache (effect_sheets.cpp).

  // Takes the cache's arena blocks and makes slot 0 one free run of all six.
  void InitSheetSlots();
  // The first slot of the best free run of `slots` slots; -1 none.
  std::int32_t FindSheetRun(std::int32_t slots);
  // The slot holding the chip file, loaded into a free run when needed; null none.
  SheetSlot* AcquireSheet(std::int32_t chipFile, std::int32_t patternFile, std::int32_t slots);
  // Loads an actor's own sheet above the arena's current mark.
  bool LoadOwnSheet(EffectActor& actor, std::int32_t chipFile, std::int32_t patternFile);

  // ---- Spotlight, chant indicator and range ring (spotlight.cpp, chant_handlers.cpp).

  // The scene freezes into a still picture in which the action's owner, its targets, the `n`
  // units of `slots` and the actors following them stay lit; nothing while one is on or while
  // the battle does not focus its actions.
  void BeginSpotlight(EffectActor& actor, std::int32_t value, const std::int32_t* list,
                      std::int32_t n, const std::int32_t* slots);
  void MarkSpotlit(Actor& actor);
  // Every unit, general effect actor and marker unlit again.
  void ClearSpotlight();
  // While the unit chants a centre or area action, its ring on the field; released once the
  // chant is over.
  void UpdateRangeRing(EffectActor& actor, std::int32_t unitSlot, std::int32_t magic);
  // The actor's range ring leaves the overlays and the heap.
  void ReleaseRangeRing(EffectActor& actor);
  // Entry 0: the chant indicator of a charging unit, by the unit's chant style; each runs
  // while the unit chants.
  std::int32_t ChantIndicator(EffectActor& actor, std::int32_t a, std::int32_t b);
  std::int32_t ChantPoses(EffectActor& actor, std::int32_t a, std::int32_t b);
  std::int32_t ChantQuiet(EffectActor& actor, std::int32_t a, std::int32_t b);
  std::int32_t ChantMotion(EffectActor& actor, std::int32_t a, std::int32_t b);

  // ---- Status effects (status_handlers.cpp, aura_routine.cpp).

  // Inflicts status `bit` on the actor's first target with its animation, keeps its mark on
  // the unit while it lasts and takes it away; 0 when over. `result` keeps the roll (null:
  // the actor's spare word).
  std::int32_t AilmentRoutine(std::int32_t* result, EffectActor& actor, std::uint32_t bit,
                              std::int32_t patternBase);
  // The unit shows the status mark of `actor` unless a status that takes precedence is on it.
  void ShowAilmentOverlay(std::int32_t unitSlot, const EffectActor& actor, std::uint32_t bit,
                          std::int32_t pattern);
  // The mark goes unless another status still shows one; a mark drawn from the sheet of
  // `ending` (the effect that is ending) goes in any case.
  void ClearAilmentOverlay(std::int32_t unitSlot, const EffectActor* ending = nullptr);
  // Takes the statuses of `mask` from the actor's first target with the cure's animation.
  std::int32_t CureRoutine(EffectActor& actor, std::uint32_t mask);
  // A lasting status `bit` shown as an aura circling the actor's first target.
  std::int32_t AuraRoutine(EffectActor& actor, bool keepVisible, std::uint32_t bit,
                           std::int32_t patternBase);
  std::int32_t MagicWardHandler(EffectActor& actor, std::int32_t a, std::int32_t b);
  std::int32_t StopHandler(EffectActor& actor, std::int32_t a, std::int32_t b);
  std::int32_t StopChild(EffectActor& actor, std::int32_t a, std::int32_t b);
  std::int32_t ConfuseHandler(EffectActor& actor, std::int32_t a, std::int32_t b);
  std::int32_t ConfuseChild(EffectActor& actor, std::int32_t a, std::int32_t b);
  std::int32_t CureAllHandler(EffectActor& actor, std::int32_t a, std::int32_t b);
  std::int32_t CurePoisonHandler(EffectActor& actor, std::int32_t a, std::int32_t b);
  std::int32_t HasteHandler(EffectActor& actor, std::int32_t a, std::int32_t b);
  std::int32_t ResistHandler(EffectActor& actor, std::int32_t a, std::int32_t b);
  std::int32_t ResistChild(EffectActor& actor, std::int32_t a, std::int32_t b);
  std::int32_t PoisonHandler(EffectActor& actor, std::int32_t a, std::int32_t b);

  // ---- Handlers (effect_handler_table.cpp and the handler files).

  // Ends at once.
  std::int32_t NoneHandler(EffectActor& actor, std::int32_t a, std::int32_t b);
  // Keeps running and does nothing.
  std::int32_t StayHandler(EffectActor& actor, std::int32_t a, std::int32_t b);
  // Advances a phase a call and keeps running.
  std::int32_t IdleHandler(EffectActor& actor, std::int32_t a, std::int32_t b);
  // A unit's plain attack: the attacker's own actor swings, lunges or leaps by its attack kind
  // (attack_handlers.cpp).
  std::int32_t AttackHandler(EffectActor& actor, std::int32_t a, std::int32_t b);
  // The blow of an attack on the actor's first target: true when it hit.
  bool AttackHit(EffectActor& actor, std::int32_t knock, bool showSpark);
  // The attack's variants, by phase; 0 when done.
  std::int32_t AttackSwing(EffectActor& actor, std::int32_t windUp, std::int32_t strike, bool step);
  std::int32_t AttackHeavySwing(EffectActor& actor);
  std::int32_t AttackFlurry(EffectActor& actor);
  std::int32_t AttackSlowSwing(EffectActor& actor);
  std::int32_t AttackLunge(EffectActor& actor);
  std::int32_t AttackTwinImages(EffectActor& actor, std::int32_t variant);
  std::int32_t AttackCrossImages(EffectActor& actor);
  std::int32_t AttackSpin(EffectActor& actor);
  std::int32_t AttackPoses(EffectActor& actor);
  std::int32_t AttackMotion(EffectActor& actor);
  std::int32_t AttackTriple(EffectActor& actor);
  std::int32_t AttackJump(EffectActor& actor);
  // The target of a missed blow steps aside toward its attacker and back, and shows the miss.
  std::int32_t SidestepChild(EffectActor& actor, std::int32_t a, std::int32_t b);
  // Result displays (result_handlers.cpp): the damage, then the unit's defeat at 0 HP.
  std::int32_t FallResultHandler(EffectActor& actor, std::int32_t a, std::int32_t b);
  std::int32_t DismissResultHandler(EffectActor& actor, std::int32_t a, std::int32_t b);
  std::int32_t FadeResultHandler(EffectActor& actor, std::int32_t a, std::int32_t b);

  // ---- Effect children many actions share (effect_children.cpp).

  // A straight glide from the start point to the end point.
  std::int32_t GlideChild(EffectActor& actor, std::int32_t a, std::int32_t b);
  // The field view in one colour for a while.
  std::int32_t FlashChild(EffectActor& actor, std::int32_t a, std::int32_t b);
  std::int32_t SparkSprayChild(EffectActor& actor, std::int32_t a, std::int32_t b);
  std::int32_t SpriteBloomChild(EffectActor& actor, std::int32_t a, std::int32_t b);
  std::int32_t FlareChild(EffectActor& actor, std::int32_t a, std::int32_t b);
  // Rings drawn from a burst record (argA).
  std::int32_t BurstChild(EffectActor& actor, std::int32_t a, std::int32_t b);
  std::int32_t ImplodeChild(EffectActor& actor, std::int32_t a, std::int32_t b);
  std::int32_t TexturedBurstChild(EffectActor& actor, std::int32_t a, std::int32_t b);
  // The three burst children's common body.
  std::int32_t RunBurst(EffectActor& actor, BurstKind kind);
  // The shapes a child draws, by actor index; they go back to the heap when the child ends
  // or is freed early by its parent.
  static constexpr int kChildPrims = 3;
  FxPrim* childPrims[kEffectActors][kChildPrims] = {};
  // The actor's shape slots; null for an actor outside the pool.
  FxPrim** ChildPrims(EffectActor& actor);
  void ReleaseChildPrims(EffectActor& actor);
  // What a child still holds when it is freed before it ended: its shapes, a flash still on.
  void DropChildResources(EffectActor& actor);

  // ---- Spells (spell_handlers.cpp).

  std::int32_t HomingBoltHandler(EffectActor& actor, std::int32_t a, std::int32_t b);
  std::int32_t HomingBoltHandler2(EffectActor& actor, std::int32_t a, std::int32_t b);
  std::int32_t GridStormHandler(EffectActor& actor, std::int32_t a, std::int32_t b);
  std::int32_t GridSparkChild(EffectActor& actor, std::int32_t a, std::int32_t b);
  std::int32_t ShakeChild(EffectActor& actor, std::int32_t a, std::int32_t b);
  std::int32_t TransitionChild(EffectActor& actor, std::int32_t a, std::int32_t b);
  std::int32_t PillarHandler(EffectActor& actor, std::int32_t a, std::int32_t b);
  std::int32_t CurveShotHandler(EffectActor& actor, std::int32_t a, std::int32_t b);
  std::int32_t CurveShotChild(EffectActor& actor, std::int32_t a, std::int32_t b);
  std::int32_t WingStrikeHandler(EffectActor& actor, std::int32_t a, std::int32_t b);
  std::int32_t HealRainHandler(EffectActor& actor, std::int32_t a, std::int32_t b);
  std::int32_t HealDropChild(EffectActor& actor, std::int32_t a, std::int32_t b);
  // The curve shots' four flight paths, by the index of the spell's actor, and each shot's
  // landing burst, by the shot's index: the shots read them while the spell's tree lives.
  PathPoints curvePaths[kEffectActors][4] = {};
  BurstParams curveBursts[kEffectActors] = {};

  // ---- Shots, boomerangs and throws (projectile_handlers.cpp).

  std::int32_t ShotHandler(EffectActor& actor, std::int32_t a, std::int32_t b);
  std::int32_t QuickShotHandler(EffectActor& actor, std::int32_t a, std::int32_t b);
  std::int32_t BoomerangHandler(EffectActor& actor, std::int32_t a, std::int32_t b);
  std::int32_t ThrowHandler(EffectActor& actor, std::int32_t a, std::int32_t b);

  // ---- Stat changes, holds, seals and cures (stat_change_handlers.cpp).

  std::int32_t AttackUpHandler(EffectActor& actor, std::int32_t a, std::int32_t b);
  std::int32_t DefenceUpHandler(EffectActor& actor, std::int32_t a, std::int32_t b);
  std::int32_t IronWallHandler(EffectActor& actor, std::int32_t a, std::int32_t b);
  std::int32_t HoldHandler(EffectActor& actor, std::int32_t a, std::int32_t b);
  std::int32_t HoldChild(EffectActor& actor, std::int32_t a, std::int32_t b);
  std::int32_t ExposeHandler(EffectActor& actor, std::int32_t a, std::int32_t b);
  std::int32_t SealHandler(EffectActor& actor, std::int32_t a, std::int32_t b);
  std::int32_t VanishHandler(EffectActor& actor, std::int32_t a, std::int32_t b);
  std::int32_t MpRestoreHandler(EffectActor& actor, std::int32_t a, std::int32_t b);
  std::int32_t FullCureHandler(EffectActor& actor, std::int32_t a, std::int32_t b);
  std::int32_t ConditionCureHandler(EffectActor& actor, std::int32_t a, std::int32_t b);
  std::int32_t SelfStatusHandler(EffectActor& actor, std::int32_t a, std::int32_t b);

  // ---- Revival, healing and drain (revival_handlers.cpp).

  std::int32_t ReviveHandler(EffectActor& actor, std::int32_t a, std::int32_t b);
  std::int32_t HaloChild(EffectActor& actor, std::int32_t a, std::int32_t b);
  std::int32_t LightfallChild(EffectActor& actor, std::int32_t a, std::int32_t b);
  std::int32_t RiseGlowChild(EffectActor& actor, std::int32_t a, std::int32_t b);
  std::int32_t RecallHandler(EffectActor& actor, std::int32_t a, std::int32_t b);
  std::int32_t RaiseAlliesHandler(EffectActor& actor, std::int32_t a, std::int32_t b);
  std::int32_t RaiseChild(EffectActor& actor, std::int32_t a, std::int32_t b);
  std::int32_t TenthHealHandler(EffectActor& actor, std::int32_t a, std::int32_t b);
  std::int32_t RegenHandler(EffectActor& actor, std::int32_t a, std::int32_t b);
  std::int32_t RenewHandler(EffectActor& actor, std::int32_t a, std::int32_t b);
  std::int32_t DrainHandler(EffectActor& actor, std::int32_t a, std::int32_t b);
  // The implosion each rising unit shows, by the raise child's actor index: it lives as long
  // as the child, which the implosion belongs to.
  BurstParams raiseBursts[kEffectActors] = {};

  // ---- Barrages (barrage_handlers.cpp).

  std::int32_t MeteorHandler(EffectActor& actor, std::int32_t a, std::int32_t b);
  std::int32_t MeteorChild(EffectActor& actor, std::int32_t a, std::int32_t b);
  std::int32_t MissileVolleyHandler(EffectActor& actor, std::int32_t a, std::int32_t b);
  std::int32_t MissileChild(EffectActor& actor, std::int32_t a, std::int32_t b);
  std::int32_t RockRainHandler(EffectActor& actor, std::int32_t a, std::int32_t b);
  std::int32_t RockChild(EffectActor& actor, std::int32_t a, std::int32_t b);
  std::int32_t QuakeHandler(EffectActor& actor, std::int32_t a, std::int32_t b);
  // A barrage root that ends early takes its children's shapes back and puts the view's
  // source rectangle back.
  void EndBarrage(EffectActor& root);
  // The shard and column of each meteor child, by actor index; null none.
  FxPrim* meteorShapes[kEffectActors][2] = {};
  // The four flight paths of each missile volley, by the root's index.
  PathPoints missilePaths[kEffectActors][4] = {};
  // The shuffled rock cells of each rock rain, by the root's index.
  std::uint8_t rockOrder[kEffectActors][35] = {};

  // ---- Leaps, dashes and relocation (leap_handlers.cpp).

  std::int32_t LeapStrikeHandler(EffectActor& actor, std::int32_t a, std::int32_t b);
  std::int32_t LeapChild(EffectActor& actor, std::int32_t a, std::int32_t b);
  std::int32_t DashHandler(EffectActor& actor, std::int32_t a, std::int32_t b);
  std::int32_t BlinkHandler(EffectActor& actor, std::int32_t a, std::int32_t b);
  std::int32_t RelocateHandler(EffectActor& actor, std::int32_t a, std::int32_t b);
  std::int32_t VanishChild(EffectActor& actor, std::int32_t a, std::int32_t b);
  std::int32_t ReappearChild(EffectActor& actor, std::int32_t a, std::int32_t b);
  std::int32_t PortalHandler(EffectActor& actor, std::int32_t a, std::int32_t b);
  // The free cell beside the actor's first target a blink lands on (map x, y and height):
  // right, down, then up; false when none qualifies.
  bool FindBlinkCell(const EffectActor& actor, std::int32_t (&cell)[3]) const;

  // ---- Summon set pieces (summon_handlers.cpp).

  std::int32_t TwinPillarHandler(EffectActor& actor, std::int32_t a, std::int32_t b);
  std::int32_t SparkStreamChild(EffectActor& actor, std::int32_t a, std::int32_t b);
  std::int32_t MoteChild(EffectActor& actor, std::int32_t a, std::int32_t b);
  std::int32_t ImplodeSeriesChild(EffectActor& actor, std::int32_t a, std::int32_t b);
  std::int32_t PillarMarkerChild(EffectActor& actor, std::int32_t a, std::int32_t b);
  std::int32_t SummonHandler(EffectActor& actor, std::int32_t a, std::int32_t b);
  std::int32_t OrbitChild(EffectActor& actor, std::int32_t a, std::int32_t b);
  std::int32_t GrabChild(EffectActor& actor, std::int32_t a, std::int32_t b);
  std::int32_t RingPulseChild(EffectActor& actor, std::int32_t a, std::int32_t b);

  // ---- Effect-motion scripts (motion_handlers.cpp).

  // Starts the scripts of motion paramA of the effect-motion file; runs while any of them runs.
  std::int32_t MotionSetChild(EffectActor& actor, std::int32_t a, std::int32_t b);
  // Runs the script at offset paramB on the unit of the first target, one command a frame.
  std::int32_t MotionScriptChild(EffectActor& actor, std::int32_t a, std::int32_t b);
  std::int32_t MotionHandler(EffectActor& actor, std::int32_t a, std::int32_t b);
  std::int32_t ShieldPhaseHandler(EffectActor& actor, std::int32_t a, std::int32_t b);
  // What a motion or script actor reads, by actor index: the file's bytes in the arena and, for
  // a script, its parsed commands (null until its first call). The spawner sets the entry.
  struct MotionScriptState {
    const std::uint8_t* file = nullptr;
    std::uint32_t fileSize = 0;
    MotionCommand* commands = nullptr;
    // The shield phase: the arena mark before its first motion and the end of the room kept
    // for the motions above it.
    void* arenaMark = nullptr;
    void* reserveEnd = nullptr;
    // The shield phase: where the room still free for scripts started after a motion's first
    // run begins (up to reserveEnd); null while a motion's first run parses into the arena.
    void* reserveNext = nullptr;
  };
  MotionScriptState motionScripts[kEffectActors] = {};

  // ---- Boss attacks (boss_attack_handlers.cpp).

  std::int32_t BossStrikeHandler(EffectActor& actor, std::int32_t a, std::int32_t b);
  std::int32_t BossRainHandler(EffectActor& actor, std::int32_t a, std::int32_t b);
  std::int32_t ShowerChild(EffectActor& actor, std::int32_t a, std::int32_t b);
  std::int32_t BossCarryHandler(EffectActor& actor, std::int32_t a, std::int32_t b);
  std::int32_t GridBlastChild(EffectActor& actor, std::int32_t a, std::int32_t b);
  std::int32_t BossVolleyHandler(EffectActor& actor, std::int32_t a, std::int32_t b);
  std::int32_t VolleyChild(EffectActor& actor, std::int32_t a, std::int32_t b);
  std::int32_t ShotChild(EffectActor& actor, std::int32_t a, std::int32_t b);
  // The volley's landing points, 13 (x, y) pairs for each half, by the root's index.
  static constexpr int kVolleyShots = 13;
  std::int32_t volleyPoints[kEffectActors][2][2 * kVolleyShots] = {};
  // A volley half's muzzle glow, or a shot's impact, by the child's own index: the burst it
  // spawns reads it while the child lives.
  BurstParams volleyBursts[kEffectActors] = {};

  // ---- Boss defeats (defeat_handlers.cpp).

  // Result displays of the bosses: the damage, then at 0 HP the glow under rays and a white
  // disc, the burst of a two-part boss's half, or the last boss's collapse under flashes.
  std::int32_t RayResultHandler(EffectActor& actor, std::int32_t a, std::int32_t b);
  std::int32_t TwinResultHandler(EffectActor& actor, std::int32_t a, std::int32_t b);
  std::int32_t FinalResultHandler(EffectActor& actor, std::int32_t a, std::int32_t b);
  // The screen shakes until the word argA points to is set.
  std::int32_t QuakeChild(EffectActor& actor, std::int32_t a, std::int32_t b);

  // ---- Specials (special_handlers.cpp).

  std::int32_t CaptionHandler(EffectActor& actor, std::int32_t a, std::int32_t b);
  std::int32_t SpiritHandler(EffectActor& actor, std::int32_t a, std::int32_t b);
  std::int32_t ChargeChainHandler(EffectActor& actor, std::int32_t a, std::int32_t b);
  std::int32_t CutSceneHandler(EffectActor& actor, std::int32_t a, std::int32_t b);
  std::int32_t MemberGlowChild(EffectActor& actor, std::int32_t a, std::int32_t b);
  std::int32_t FountainHandler(EffectActor& actor, std::int32_t a, std::int32_t b);
  std::int32_t FlashTimerChild(EffectActor& actor, std::int32_t a, std::int32_t b);
  std::int32_t CollapseHandler(EffectActor& actor, std::int32_t a, std::int32_t b);
  // Counts one chained restart of the actor's action (a charge going on as another magic, a
  // duel's follow-up) on the action's root; false for the 16th, which ends the action instead,
  // so that a record chaining to itself or a cycle of records cannot hold the battle.
  bool TakeChainLink(EffectActor& actor);
  static constexpr std::int32_t kChainLinksPerAction = 16;
  // What a caption, a fountain or a flash timer still holds when it is freed before its end.
  void DropSpecialResources(EffectActor& actor);
  // By actor index: a caption's open window and its padded text, a fountain's shape.
  NoticeWindow* captionWindows[kEffectActors] = {};
  char captionTexts[kEffectActors][8] = {};
  FountainShape* fountainShapes[kEffectActors] = {};

  // ---- The duel (duel_handler.cpp).

  std::int32_t DuelHandler(EffectActor& actor, std::int32_t a, std::int32_t b);
  // The hit rolls, the duel of the first target, the results and the paused follow-up.
  void DuelStrike(EffectActor& actor);

  // ---- The record, in order.

  EffectActor* current = nullptr;
  Battle* battle = nullptr;
  std::uint32_t clockStamp = 0;
  EffectActor actors[kEffectActors];
  SheetSlot sheetSlots[kSheetSlots];
  ChipSet ownChipSet;
  EffectTrail trails[kEffectTrails];
  std::int32_t usedHead = -1;
  std::int32_t usedTail = -1;
  std::int32_t freeHead = -1;
  const std::int32_t* spotlightList = nullptr;
  std::int32_t spotlightValue = -1;
  std::uint8_t defeatSoundLatch = 0;
  // Frames the action's execution keeps running after its effect ended.
  std::int32_t lingerFrames = 0;
  // The range ring of each chant indicator, by actor index; its ring word says it has one.
  RingShape* chantRings[kEffectActors] = {};

  // Marks of the own sheets in loading order; an entry whose actor ended early is dead and
  // its memory is given back only when every later one is gone too.
  struct OwnSheetMark {
    void* mark = nullptr;
    bool live = false;
    const EffectActor* owner = nullptr;
  };
  static constexpr int kOwnSheetMarks = kEffectActors;
  OwnSheetMark ownSheetMarks[kOwnSheetMarks] = {};
  std::int32_t ownSheetCount = 0;
  // The sheet cache's two arena blocks; null until InitSheetSlots.
  SpriteChip* sheetChips = nullptr;
  ChipPattern* sheetPatterns = nullptr;

 private:
  void ClearPool();
  void ClearActor(EffectActor& actor);
  void BindToTable(EffectActor& actor);
  void ReleaseOwnSheet(EffectActor& actor);
  void DropStaleOwnSheets();
  // The step of a clock: a deferred root's game time since the last deferred tick, at most
  // a frame's step; otherwise to the next multiple of the step.
  std::uint32_t ClockStep(EffectActor& actor);
  bool BusyTree(const EffectActor& actor, int depth) const;
  void TickTopLevel(bool deferred);
};

// The handler of effect row `index` (a magic record's word 2): out-of-range and empty rows
// end at once.
EffectHandler GetEffectHandlerAt(std::int32_t index);
// The handler the magic record names.
EffectHandler GetEffectHandler(std::int32_t magic);
