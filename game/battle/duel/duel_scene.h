#pragma once

#include <cstdint>

#include "drivers/contracts/screen_records.h"
#include "game/battle/duel/duel_frame_table.h"
#include "game/battle/pool/sprite_effect_pool.h"
#include "game/core/graphics/bitmap.h"
#include "game/core/graphics/chip_set.h"

class CharacterStats;
class DuelScene;
struct SpriteSlot;

// One figure or effect of the band. Its key is also its layer of the cell grid and its depth.
struct DuelObject {
  static constexpr std::uint8_t kRunning = 0x1;
  static constexpr std::uint8_t kVisible = 0x2;
  // mode: the wipes write only chips, the alpha of the layer being theirs.
  static constexpr std::uint8_t kNormal = 0;
  static constexpr std::uint8_t kWipe = 1;

  std::int32_t key = 0;
  ChipSet* chipSet = nullptr;
  DuelFrameTable table;
  std::int32_t scriptNumber = -1;
  DuelScript script;
  // Frames left before the next instructions (up to 256).
  std::int32_t wait = 0;
  std::uint8_t mode = kNormal;
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t pattern = 0;
  std::int32_t fade = 0;
  // Intensity in the high half, screen colour in the low half.
  std::uint32_t tint = 0;
  const CharacterStats* partnerStats = nullptr;
  std::uint8_t flags = 0;

  // Made by Run: an object without a table does not exist.
  bool Exists() const { return chipSet != nullptr; }
};

// A small routine the scene runs once its wait has counted down; 0 ends it.
using DuelTaskRoutine = std::int32_t (*)(DuelScene& scene, struct DuelTask& task);

struct DuelTask {
  static constexpr std::uint8_t kFree = 0x1;
  static constexpr std::uint8_t kActive = 0x2;
  static constexpr std::uint8_t kPaused = 0x4;
  static constexpr int kChildren = 4;

  DuelTaskRoutine routine = nullptr;
  std::int32_t wait = 0;
  std::int32_t state = 0;
  std::int32_t params[4] = {};
  std::uint8_t flags = kFree;
  // Task indices, -1 none.
  std::int32_t children[kChildren] = {-1, -1, -1, -1};
};

// The close-up duel: a 512 x 96 band over the battle view where the two figures play their
// scripts, every hit flashes and counts, and the defender's hit-point bar drains. It only
// shows an action; the caller deals the damage. It lives in the arena from the caller's mark
// to the end of Run.
class DuelScene {
 public:
  static constexpr int kObjects = 9;
  static constexpr int kTasks = 12;
  static constexpr int kPoolSlots = 128;
  static constexpr std::int32_t kBandLeft = 16;
  static constexpr std::int32_t kBandTop = 128;
  static constexpr std::int32_t kBandRight = 528;
  static constexpr std::int32_t kBandBottom = 224;
  // Kind 2 is the defender's script; a side of kind 4 takes no part and deals no hits.
  static constexpr std::int32_t kDefenderKind = 2;
  static constexpr std::int32_t kNoPartKind = 4;
  static constexpr std::uint16_t kNoAction = 0xFFFF;
  // Object keys with a meaning of their own.
  static constexpr std::int32_t kBackdropKey = 0;
  static constexpr std::int32_t kHitFlashKey = 1;
  static constexpr std::int32_t kEffectKey = 2;
  static constexpr std::int32_t kDefenderKey = 5;
  static constexpr std::int32_t kAttackerKey = 6;
  static constexpr std::int32_t kEffectLeadKey = 8;

  // Plays the duel and returns `amount`. Stats are the party-side and enemy-side combatants'.
  std::int32_t Run(std::int32_t partyKind, std::int32_t enemyKind, bool showHitsFlag,
                   std::int32_t amountShown, std::int32_t action, bool partyAttacksFlag,
                   const CharacterStats* partyStats, const CharacterStats* enemyStats);
  // The two frame pieces and the hit-point bar, drawn over the battle's panels.
  void DrawPanels();

  // ---- Objects and tasks (duel_objects.cpp, duel_tasks.cpp).

  // Sets the object going from its script's start; nothing for an object that does not exist.
  void StartObject(std::int32_t key);
  // One step of every running object, those started during the step included.
  void StepObjects();
  // The grid from the visible objects.
  void RenderGrid();
  // Runs the active tasks once.
  void RunTasks();
  bool AnyObjectRunning() const;
  bool AnyTaskActive() const;
  // A free task running `routine` after `wait` frames; null when all 12 are busy.
  DuelTask* StartTask(DuelTaskRoutine routine, std::int32_t wait);
  // The hit (opcode 4 of the run table).
  void Hit(std::int32_t sound);
  // The bar's target: the defender's HP after what has been shown, in percent.
  std::int32_t BarTarget() const;

  // ---- The record.

  void* arenaMark = nullptr;
  Bitmap panelImage;
  std::uint8_t noHits = 0;
  std::uint8_t partyAttacks = 0;
  std::uint8_t showHits = 0;
  // Set by the dry run.
  std::uint8_t counting = 0;
  std::uint16_t hitsDone = 0;
  std::uint16_t hitCount = 0;
  std::uint16_t actionId = kNoAction;
  std::int32_t targetHp = 0;
  std::int32_t targetMaxHp = 0;
  std::int32_t flashColour = -1;
  std::int32_t amount = 0;
  std::int32_t dealt = 0;
  DuelTask tasks[kTasks];
  DuelObject objects[kObjects];
  ChipGridCell grid[kChipGridColumns * kChipGridRows];
  ChipSet* poolChips = nullptr;
  SpriteEffectPool pool;
  DuelTask* hpTask = nullptr;
  SpriteSlot* hitCounter = nullptr;
  // The shown bar percentage, which the hit-point task lowers.
  std::int32_t barPercent = 0;
  // Whether the last present kept time; a late one skips the next frame's drawing.
  bool drawNext = true;
  // The rectangles handed to AddSyncRect, which keeps their addresses.
  RECT syncRects[3] = {};

 private:
  void LoadObjects(std::int32_t partyKind, std::int32_t enemyKind, const CharacterStats* partyStats,
                   const CharacterStats* enemyStats);
  void MakeObject(std::int32_t key, ChipSet* chips, std::int32_t script, bool visible,
                  const CharacterStats* stats);
  // The dry run: how many hits the scripts deal.
  std::uint16_t CountHits();
  // Present, yield and poll; false once decide, cancel or the right button was pressed.
  bool PresentFrame();
  void StartResultTasks();
};

// The routines of the scene's tasks.
std::int32_t DuelHpBarTask(DuelScene& scene, DuelTask& task);
std::int32_t DuelHitFlashTask(DuelScene& scene, DuelTask& task);
std::int32_t DuelFinishingTask(DuelScene& scene, DuelTask& task);
std::int32_t DuelResultTask(DuelScene& scene, DuelTask& task);
