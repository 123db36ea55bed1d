#pragma once

#include <cstdint>

#include "drivers/contracts/screen_records.h"
#include "game/battle/grid/battle_grid.h"
#include "game/battle/grid/unit_movement.h"
#include "game/battle/rules/target_rules.h"
#include "game/battle/units/battle_actor.h"
#include "game/core/input/key_mask.h"
#include "game/core/state/character_stats.h"

class BattleAI;
class BattleEffects;
class BattleHud;
class BattleUnit;
class Bitmap;
class ChipSet;
struct CommandRing;
class DuelScene;
class ScriptCursor;
class ScriptEngine;
class SpriteEffectPool;
struct Actor;
struct BattleRecord;
struct FxPrim;
struct GameState;
struct MagicCopy;
struct ScriptThread;

// Marker actors of the battle: ring icons, cursors, name plates, chant marks and props.
inline constexpr int kBattleMarkers = 60;
// Actors the battle adds to the field's: units, markers and effect actors.
inline constexpr int kBattleActors = 170;

// The running battle: its units, grid, markers and the state it restores on the way out. It
// lives in the arena from its construction to the end of Run; the caller releases the arena.
// Bodies live in the .cpp of the room named at each group.
class Battle {
 public:
  // Sets CurrentBattle and clears the HUD, duel, latches, cursors, queue and units.
  Battle();
  Battle(const Battle&) = delete;
  Battle& operator=(const Battle&) = delete;

  // ---- The controller (control/battle_run.cpp, control/battle_frame.cpp).

  // Runs the battle: 1 victory, 2 defeat, 3 retreat, 0 when the party found no formation
  // place. `params` holds an entry value per party slot (0..3) and per enemy slot (4..9).
  std::int32_t Run(std::int32_t battle, std::int32_t battleMusic, std::int32_t victoryMusic,
                   std::int32_t defeatMusic, std::int32_t flags, const std::int32_t (&params)[10]);
  // Run's two halves. Open sets the battle up to its first turn: sheets, units, view, grid, the
  // entrances and the formation; true when the party found its formation place. Fight runs the
  // turns (when formed) and the way back to the field with the result Run hands back.
  bool Open(std::int32_t battle, std::int32_t battleMusic, const std::int32_t (&params)[10]);
  std::int32_t Fight(bool formed, std::int32_t battleMusic, std::int32_t victoryMusic,
                     std::int32_t defeatMusic, std::int32_t flags);
  // 0 running, 1 victory, 2 defeat (defeat wins a tie); a decided battle runs one more second.
  std::int32_t CheckOutcome();
  // The units of side code 2 or 4 that are neither absent nor fallen.
  std::int32_t CountStanding(std::int32_t side) const;
  // The turn loop; returns the result that ends it.
  std::int32_t RunTurns();
  // The number of field actors; unit s is actor base + s, marker k base + 14 + k.
  std::int32_t GetActorBase() const;
  // One logic step of a battle frame.
  void FrameUpdate(bool advanceClock);
  // Window tick, draw, present and yield; `step` 2 draws every other call.
  void FramePresent(std::int32_t step);
  // The next FramePresent draws: each battle starts on a drawn frame, whatever the last
  // battle's half-rate frames left.
  static void ResetFramePacing();
  // A whole battle frame outside the turn loop.
  void StepFrame(bool advanceClock);
  // A modal notice until a key, or for `ticks` frames when ticks > 0; null text: nothing.
  void ShowMessage(const char* text, std::int32_t ticks, bool closeSound);
  // Scrolls the map view to a cell and runs frames until the scroll ends.
  void ScrollTo(std::int32_t cellX, std::int32_t cellY);
  // Dims the field in over `steps` frames, or back out.
  void FadeIn(std::int32_t steps);
  void FadeOut(std::int32_t steps);
  // Slides the field out of sight (or back) and stops (or resumes) drawing it.
  void BlankField(std::int32_t a, std::int32_t b, std::int32_t c);
  void UnblankField(std::int32_t a, std::int32_t b, std::int32_t c);
  // Counts the units' colour requests down and shows their colours.
  void TickColourRequests();
  // The units' extra actors follow their own, once a frame.
  void TickUnitFrames();
  // Puts the backed-up game state back, keeping what a battle may change.
  void RestoreGameState();
  // Puts the field's actor table, draw list and count back, closes the HUD and clears
  // CurrentBattle.
  void RestoreActorTable();

  // ---- Command input (input/command_input.cpp, input/command_ring.cpp,
  // input/command_lists.cpp, input/command_markers.cpp).

  // One pass of the player's command input; non-zero ends the turn loop (3 retreat).
  std::int32_t CommandInput();
  // Notes the keys released or pressed during a frame for the next command input.
  void LatchInput();
  // AskRetreat's answer that ends the battle; UnitCommand's and RingInput's answers for a
  // cancelled ring and for a command given on the field.
  static constexpr std::int32_t kRetreat = 3;
  static constexpr std::int32_t kRingCancelled = -1;
  static constexpr std::int32_t kFieldCommand = -2;

  // Asks "retreat?" when `always`, or when cancel was released this frame or latched; 3 when
  // the player retreats, else 0.
  std::int32_t AskRetreat(bool always, bool openSound);
  // The player picks a unit among `candidates`, starting on `start`; -1 cancelled.
  std::int32_t SelectUnit(std::int32_t start, const TargetList& candidates);
  // The command ring of one unit and what follows from it: -1 cancelled, -2 a command given
  // on the field, else the non-negative answer of the list or question the icon opened.
  std::int32_t UnitCommand(std::int32_t slot);
  // The ring's icons for the unit; the icon count.
  std::int32_t RingLayout(std::int32_t slot, CommandRing& ring) const;
  // Unfolds the ring around the unit over 15 frames.
  void OpenRing(std::int32_t slot, CommandRing& ring);
  // Places the ring's icons; the selected one turns, the others rest.
  void DrawRing(CommandRing& ring, std::int32_t selected);
  // The player's choice on an open ring: an icon, -1 cancelled, -2 a command given on the field.
  std::int32_t RingInput(std::int32_t slot, CommandRing& ring);
  // The candidate whose HUD row or sprite is under the pointer; the nearest one when `force`;
  // -1 none.
  std::int32_t PointerUnit(POINT pointer, const TargetList& candidates, bool force) const;
  // The candidate after (down, right) or before (up, left) `cursor`, wrapping.
  static std::int32_t KeyCycle(KeyMask pressed, std::int32_t cursor, const TargetList& candidates);
  static std::int32_t IndexOf(const TargetList& candidates, std::int32_t slot);
  // The icons' lists and questions: 1 when a command was given, 0 back to the ring.
  std::int32_t ActionList(std::int32_t slot);
  std::int32_t CraftList(std::int32_t slot, std::int32_t icon);
  std::int32_t ItemList(std::int32_t slot);
  std::int32_t CommandSkillList(std::int32_t slot);
  std::int32_t MoveCommand(std::int32_t slot);
  std::int32_t AskRecall(std::int32_t slot);
  // Aims the action by its range kind and gives the command; false when nothing was chosen.
  bool ChooseTargets(std::int32_t slot, std::int32_t kind, std::int32_t actionId,
                     std::int32_t itemKey);
  // Resets marker `marker` and plays `motion` on it (none when negative).
  void ShowMarker(std::int32_t marker, std::int32_t priority, bool follow, bool keep,
                  std::int32_t motion, std::int32_t a = 0, std::int32_t b = 0, std::int32_t c = 0,
                  std::int32_t d = 0, std::int32_t e = 0);
  void HideMarker(std::int32_t marker);
  // Marks the map cells of the grid within `radius` of the unit with cell flag bit `bit`
  // (inverted over the whole map when `invert`) and shows them in colour `value`.
  void HighlightField(std::int32_t slot, std::int32_t radius, std::int32_t value, std::int32_t bit,
                      bool invert);

  // ---- Victory results (results/battle_results.cpp).

  // The four results screens after a victory, in order.
  void ShowResults();
  // Shares the enemies' experience among the present members and shows it, then the magic
  // uses it raised.
  void ShowExperience();
  // At most one level for each present member whose experience reached the next level.
  void ShowLevelUps();
  // The enemies' second currency, up to the cap.
  void ShowTurel();
  // One drop of each enemy kind, drawn by chance, into the inventory.
  void ShowSpoils();

  // ---- Script operations (script/battle_script_ops.cpp).

  // Operation `operation` of a motion script's battle opcode on actor number `actor`; the
  // operands are eight little-endian 16-bit parameters. Only units and markers answer.
  std::int32_t RunScriptOp(ScriptThread& thread, ScriptCursor& cursor, ScriptEngine& engine,
                           std::int32_t actor, std::int32_t operation,
                           const std::uint8_t (&operands)[16]);

  // ---- The member condition (results/member_condition.cpp).

  // The number of tactic rows of party position `position`: its character's skill count, 0
  // for an empty position, 3 above position 3. Needs no running battle.
  static std::int32_t GetMemberCondition(std::int32_t position);

  // ---- Motion calls (control/battle_motion.cpp).

  // Restarts thread 0 of an actor at motion routine `motion` with eight arguments; unless
  // `keep`, the thread times its waits on frame counter A instead of the game clock.
  void PlayMotion(Actor& actor, std::int32_t motion, bool keep, std::int32_t a1 = 0,
                  std::int32_t a2 = 0, std::int32_t a3 = 0, std::int32_t a4 = 0,
                  std::int32_t a5 = 0, std::int32_t a6 = 0, std::int32_t a7 = 0,
                  std::int32_t a8 = 0);
  // Restarts thread 1 of an actor at posture routine `argument`.
  void PlayMotion1(Actor& actor, std::int32_t argument);
  void StopMotion(Actor& actor, std::int32_t thread);
  void StopAllMotions(Actor& actor);
  // The engine the motion calls run on: `scripts` when set, else the game's; null: none.
  ScriptEngine* MotionEngine() const;

  // ---- Sound effects (control/battle_sound.cpp).

  // Forgets the recent sounds and preloads the battle's common ones.
  void ResetSe();
  // Plays a sound (channel 1: looped) unless the same one started less than 2 frames ago; the
  // mixer's voice, -1 when dropped.
  std::int32_t PlaySe(std::int32_t id, std::int32_t channel);

  // ---- Sprite-effect pools (control/battle_pools.cpp).

  // The battle's own pool: 128 slots over the HUD sheet, registered.
  void CreateSpritePool();
  // The pool the results and attacks spawn their numbers, letters and debris in; null before
  // the battle made it.
  SpriteEffectPool* EffectPool() const { return spritePool; }
  void ClearPools();
  // Takes the first empty entry; ignored when all four are taken.
  void RegisterPool(SpriteEffectPool* pool);
  // Each registered pool's update, once a frame.
  void TickPools();
  void DrawPools();

  // ---- Overlay primitives, the marker layer and the draw hooks' bodies
  // (control/battle_layers.cpp).

  void ClearOverlays();
  // The entry holding `prim`, else the first empty one it takes; 30 (nothing stored) when all
  // are taken.
  std::int32_t RegisterOverlay(FxPrim* prim);
  void UnregisterOverlay(const FxPrim* prim);
  // The listed markers in depth order, drawn over the view from the layer sheet.
  void DrawMarkerLayer();
  // The HP and AT gauges of every unit that is neither absent nor fallen, in slot order.
  void DrawGauges();
  // The registered primitives of one pass: registeredFlag 0 the map views', else the layer's.
  void DrawOverlays(bool layerPass);

  // ---- Set-up, formation and entry (setup/battle_setup.cpp, setup/battle_formation.cpp,
  // setup/spirit_recall.cpp).

  // Reads the enemy kinds of the record, their levels lowered for a small party.
  void ReadEnemyKinds(const BattleRecord& record);
  // Builds the fourteen units, the markers and the enlarged actor table.
  void CreateUnits(const BattleRecord& record);
  // Clears a unit's AT, colour request and command.
  void ResetUnitState(std::int32_t slot);
  // Makes the spirit of slot 4..7 present from the spirit record `file`.
  void SummonSpirit(std::int32_t slot, std::int32_t file);
  // Takes the spirit of slot 4..7 out again.
  void RecallSpirit(std::int32_t slot);
  // Reads the sprite sheet that the unit's stats name (words 35 and 36) into the sheet its
  // actor already draws from, keeping the sheet's size.
  void ReloadUnitSheet(std::int32_t slot);
  // The enemies' entrances, with the entry values of slots 8..13.
  void EnemyEntry(const std::int32_t* params);
  // Names the enemy kinds the placements use.
  void AnnounceEnemies();
  // Walks the party into its formation; -1 when no formation place exists.
  std::int32_t FormParty(const std::int32_t* params);
  // Finds each walking member's formation cell (column, row, height) around the anchor;
  // false when a member has none.
  bool PlaceMembers(const BattleCell& anchor, const std::int32_t* params, BattleCell (&cells)[4]);
  // True when party slot `slot` may take its formation place at map position (x, y, z): no
  // enemy and no field actor stands in the way.
  bool FormationPlaceFree(std::int32_t slot, std::int32_t x, std::int32_t y, std::int32_t z) const;
  void SetCommandSkill(std::int32_t slot, std::int32_t index);
  std::int32_t GetCommandSkill(std::int32_t slot) const;
  // True when the unit's AI chooses its commands.
  bool IsAuto(std::int32_t slot) const;
  // The marker number of an actor offset from the actor base.
  static std::int32_t MarkerOf(std::int32_t actorOffset) { return actorOffset - 14; }

  // ---- AT scheduling and action execution (turns/battle_turns.cpp).

  // Stores a command and applies what its kind and target mode imply.
  void SetCommand(std::int32_t slot, std::int32_t kind, std::int32_t actionId, std::int32_t itemKey,
                  std::int32_t targetSlot, std::int32_t targetMode, std::int32_t x, std::int32_t y,
                  std::int32_t z);
  // Lets the unit decide again.
  void ResetCommand(std::int32_t slot);
  // Sets the AT wait; refused for a unit that cannot act unless `force`.
  bool SetATWait(std::int32_t slot, std::int32_t frames, bool force);
  // The wait after an action ended.
  void SetWaitAfterAction(std::int32_t slot, std::int32_t actionId);
  // Counts every unit's AT down on whole frames and recomputes readiness.
  void CountDownAT();
  void UpdateReadiness(std::int32_t slot);
  // Lets ready automatic units decide, at most every 30 frames.
  void AITiming();
  // The unit's AI draws an action by weight and chooses its target.
  void AIDecide(std::int32_t slot);
  // A decision of a confused unit.
  void ConfusedDecide(std::int32_t slot);
  // Starts the actions of ready units whose target is in reach.
  void ExecuteReady();
  // Starts the unit's action, or its chant.
  void StartAction(std::int32_t slot);
  // Pays for and runs an action to its end.
  void ExecuteAction(std::int32_t slot, std::int32_t actionId, std::int32_t kind, bool announce,
                     bool payCost);
  void MarkFallen(std::int32_t slot);
  // Drops or re-decides the commands whose target can no longer be hit.
  void RevalidateTargets();
  // True when a single-target command's target is no longer valid.
  bool TargetLost(std::int32_t slot);
  // The actions of equipped items, once at the start.
  void RunStartActions();

  // ---- Target rules (rules/target_rules.cpp).

  // The unit flag mask of the status an action causes; 0 none.
  static std::uint32_t ActionStatus(const MagicCopy& action);
  // The flags a target must have and must not have for the target flags `flags`.
  TargetSideMasks TargetSides(std::int32_t slot, std::uint16_t flags) const;
  void CollectUnits(TargetList& list, std::uint32_t required, std::uint32_t forbidden) const;
  // Drops hidden units except `keep`.
  void DropHidden(TargetList& list, std::int32_t keep) const;
  // Keeps the units an action of its effect kind can work on.
  void FilterByKind(TargetList& list, const MagicCopy& action) const;
  bool CanUse(std::int32_t slot, std::int32_t actionId, bool checkCost, bool checkStatus) const;
  // The targets of the unit's action by range kind (-1: the action's own); false none.
  bool CollectTargets(TargetList& list, std::int32_t slot, std::int32_t actionId,
                      std::int32_t rangeKind);
  // How far the unit's action reaches and spreads, in cells.
  std::int32_t Reach(std::int32_t slot, const MagicCopy& action) const;
  std::int32_t AreaSize(std::int32_t slot, const MagicCopy& action) const;
  std::int32_t OwnSide(std::int32_t slot) const;
  std::int32_t OppositeSide(std::int32_t slot) const;
  static std::int32_t FirstSlot(std::int32_t side) { return side == kPlayerSide ? 0 : 8; }
  static std::int32_t SideCount(std::int32_t side) { return side == kPlayerSide ? 8 : 6; }

  // ---- The battle grid (grid/battle_grid.cpp).

  // Floods the battlefield from the leader's cell into `grid`.
  void BuildGrid(std::int32_t x, std::int32_t y, std::int32_t z);
  bool InView(std::int32_t x, std::int32_t y) const;
  static void ComputeStepMasks(BattleGrid& grid);
  // Copies the battle grid into `copy` (its cells: storage for 64 x grid.rows cells), then
  // removes the cells other units and field actors block; the mover, `targetSlot` and
  // `otherSlot` are left out.
  void PrepareGrid(BattleGrid& copy, std::int32_t slot, std::int32_t targetSlot,
                   std::int32_t otherSlot);
  static void RemoveCell(BattleGrid& grid, std::int32_t column, std::int32_t row);
  // Removes the cells a unit wider than 2 cannot stand on.
  void RemoveForWidth(BattleGrid& grid, std::int32_t slot);
  // Removes the edges of the unit's movement bounds.
  void RemoveBounds(BattleGrid& grid, std::int32_t slot);
  static void ClearSearch(SearchCell* buffer, const BattleGrid& grid);
  // Breadth-first search; on success the start cell holds the first step's direction.
  bool FindPath(SearchCell* buffer, const BattleGrid& grid, GridPos goal, GridPos start,
                std::int32_t startDirection);

  // ---- Movement and distances (grid/unit_movement.cpp).

  // The gap between two footprints at grid positions (column, row, height); 0 or less when
  // they touch or overlap.
  static std::int32_t Distance(const BattleCell& a, const BattleCell& b, std::int32_t widthA,
                               std::int32_t widthB, std::int32_t heightA, std::int32_t heightB,
                               std::int32_t extra);
  std::int32_t UnitDistance(std::int32_t slot, std::int32_t target, std::int32_t extra) const;
  // `cell` a map position.
  std::int32_t CellDistance(const BattleCell& cell, std::int32_t slot) const;
  // The unit slot or field actor number whose footprint touches the unit placed at (x, y, z);
  // -1 free.
  std::int32_t Occupant(std::int32_t slot, std::int32_t x, std::int32_t y, std::int32_t z) const;
  static std::int32_t DirectionToward(const Actor& from, const Actor& to);
  std::int32_t HomeDepth(std::int32_t slot) const;
  bool InHomeArea(std::int32_t slot) const;
  bool HomeCell(BattleCell& out, std::int32_t slot);
  // Where the unit's command takes it, as a map position; false when it stays.
  bool MoveGoal(BattleCell& out, std::int32_t slot);
  bool ApproachCell(BattleCell& out, std::int32_t slot);
  // One step of every unit that may move.
  void MoveUnits();
  void StepUnit(std::int32_t slot, std::int32_t frames);
  // Frames a cell of movement takes the unit.
  std::int32_t StepFrames(std::int32_t slot) const;
  // Pushes a unit up to `cells` cells in a direction.
  void PushUnit(std::int32_t slot, std::int32_t direction, std::int32_t cells);
  // Display interpolation of moving units while the clock is frozen.
  void UpdateMovingUnits();
  void Interpolate(Actor& actor);

  // ---- Target selectors' markers and cell queries (select/selector_markers.cpp).

  // Puts marker `object` over unit `unit` at map pixel (x, y), centred for units four or
  // more chips wide; `animate` runs the cursor's frames (large or small by the unit's size).
  void PlaceMarker(std::int32_t object, std::int32_t unit, std::int32_t x, std::int32_t y,
                   bool animate);
  // Moves marker `object` to map pixel (x, y); `animate` runs the preview's routine.
  void PlacePreview(std::int32_t object, std::int32_t x, std::int32_t y, bool animate);
  // The grid height of cell (column, row) searched downward from `top` - 1; -1 when the
  // column is outside the grid or no height matches.
  std::int32_t FindCellHeight(std::int32_t column, std::int32_t row, std::int32_t top) const;
  // True when a grid cell lies under map pixel (x, y).
  bool CellExists(std::int32_t x, std::int32_t y) const;

  // ---- The duel (duel/battle_duel.cpp).

  // Plays the close-up duel of `attacker`'s action on `target`: `amount` below 0 takes the
  // action's own amount. Returns the shown amount over `amount` (1.0 when there is none to
  // divide by).
  float RunDuel(std::int32_t attacker, std::int32_t target, std::int32_t actionId,
                std::int32_t userKind, bool showHits, std::int32_t amount);

  // ---- The record, in order.

  BattleEffects* effects = nullptr;
  std::int32_t battleId = 0;
  // The leader's facing at the start: 0, 2, 4 or 6.
  std::int32_t facing = 0;
  std::int32_t viewX = 0;
  std::int32_t viewY = 0;
  // The hero's speed at the start; step times are scaled against it.
  std::int32_t refSpeed = 0;
  DuelScene* duel = nullptr;
  // Battle 126.
  std::uint8_t special = 0;
  std::uint8_t dimDuringAction = 0;
  std::uint8_t focusDuringAction = 0;
  std::uint8_t retreatLatch = 0;
  std::uint8_t keyLatch = 0;
  std::int32_t actionClockBase = 0;
  BattleHud* hud = nullptr;
  // The floating gauges' picture (hud/battle_gauge.cpp); loaded by Run.
  Bitmap* gaugeImage = nullptr;
  CharacterStats enemyKinds[4];
  ChipSet* enemySheets[4] = {};
  ChipSet* hudSheet = nullptr;
  ChipSet* markerSheet = nullptr;
  ChipSet* layerSheet = nullptr;
  // viewX, viewY, viewX + 31, viewY + 19.
  std::int32_t view[4] = {};
  BattleGrid grid;
  SearchQueue searchQueue;
  // Per slot: x0, y0, x1, y1 of the cells a unit may not leave.
  std::int32_t unitBounds[kBattleSlots][4] = {};
  BattleUnit* units[kBattleSlots] = {};
  BattleActor markers[kBattleMarkers];
  std::int32_t lastPointerX = 0;
  std::int32_t lastPointerY = 0;
  std::int32_t highlighted = 0;
  std::int32_t ringCursor[8] = {};
  std::int32_t listCursor[8] = {};
  std::int32_t itemCursor = 0;
  std::int32_t targetCursorOwn = 0;
  std::int32_t targetCursorOther = 0;
  GameState* backupState = nullptr;
  Actor** savedActorTable = nullptr;
  Actor** savedDrawList = nullptr;
  std::int32_t actorBase = 0;
  SpriteEffectPool* spritePool = nullptr;
  SpriteEffectPool* pools[4] = {};
  FxPrim* overlays[30] = {};
  std::int32_t recentSe[4] = {-1, -1, -1, -1};
  std::uint32_t recentSeTime[4] = {};
  // The script engine of the battle's motions; Run takes the game's.
  ScriptEngine* scripts = nullptr;
};

// The running battle; null at all other times.
extern Battle* CurrentBattle;

// The battle's effect-actor layers, at the end of every view draw.
void DrawBattleLayers();
// The battle's panels and overlay layers, in a full redraw.
void DrawBattlePanels();
// The battle's overlay primitives, once in every map frame draw.
void DrawBattleOverlays();

// What starts a battle from the field and runs the battle's script operations. The battles
// install both entries; until then they are null and every battle is refused.
struct BattleEntries {
  // Builds the battle in storage taken from the arena and runs it to its end: 1 victory,
  // 2 defeat, 3 retreat, 0 when the party found no formation place.
  std::int32_t (*run)(std::int32_t battle, std::int32_t music, std::int32_t victoryMusic,
                      std::int32_t defeatMusic, std::int32_t flags,
                      const std::int32_t (&params)[10]) = nullptr;
  // One battle operation of a script; `cursor` stands after the 16 operand bytes and is left
  // after any further operands the operation reads.
  std::int32_t (*runScriptOp)(ScriptThread& thread, ScriptCursor& cursor, ScriptEngine& engine,
                              std::int32_t actor, std::int32_t operation,
                              const std::uint8_t (&operands)[16]) = nullptr;
};
extern BattleEntries BattleSystem;

// Installs the battle's run entry and script operations in BattleSystem (control/battle_entry.cpp).
void InstallBattleSystem();

// Runs battle `battle` through the installed entry; false when none is installed, after one
// stderr line per battle number.
bool RunBattle(std::int32_t battle, std::int32_t music, std::int32_t victoryMusic,
               std::int32_t defeatMusic, std::int32_t flags, const std::int32_t (&params)[10],
               std::int32_t& outcome);
