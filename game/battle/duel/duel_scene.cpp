// The duel's run: loading the figures, the dry run, the frame loop, its present and panels.
#include "game/battle/duel/duel_scene.h"

#include <array>
#include <cstring>

#include "game/battle/pool/pool_motions.h"
#include "game/core/audio/sound_mixer.h"
#include "game/core/base/arena.h"
#include "game/core/data/data_records.h"
#include "game/core/data/data_tables.h"
#include "game/core/devices/plugin_host.h"
#include "game/core/devices/screen_handles.h"
#include "game/core/graphics/sync_rects.h"
#include "game/core/input/input_state.h"
#include "game/core/input/key_mask.h"
#include "game/core/program/game_thread.h"
#include "game/core/state/character_stats.h"
#include "game/core/world/game.h"
#include "game/menus/window_manager.h"

namespace {

constexpr std::int32_t kDuelCommonChipFile = 8447;
constexpr std::int32_t kDuelCommonFrameFile = 8448;
constexpr std::int32_t kDuelPanelImageFile = 8557;
constexpr std::int32_t kDuelPoolChipFile = 8572;
constexpr std::uint16_t kDuelNoFile = 0xFFFF;
// The action record's figure files: the first pair replaces a combatant's own, the second
// holds the effect objects.
constexpr int kDuelActionChipWord = 15;
constexpr int kDuelActionEffectChipWord = 16;
constexpr int kDuelActionFramesWord = 17;
constexpr int kDuelActionEffectFramesWord = 18;
// Decide, cancel and the right button end the duel.
constexpr KeyMask kDuelSkipKeys = KeyBits({38, 39, 40});
constexpr std::uint32_t kDuelPresentBudget = 256;
constexpr int kDuelTailFrames = 60;
constexpr std::int32_t kDuelCounterY = 192;
constexpr std::int32_t kDuelCounterLeadChip = 38;
constexpr std::int32_t kDuelCounterChip = 54;
constexpr std::int32_t kDuelCounterSpacing = 16;
// The bar's length at 100 percent.
constexpr std::int32_t kDuelBarPixels = 230;

// A figure's chips and frame table; null when the record names none.
ChipSet* LoadDuelFigure(std::uint16_t chipFile, std::uint16_t frameFile) {
  // Chips and frame table are of use only together, so one missing number means no figure at all.
  if (chipFile == kDuelNoFile || frameFile == kDuelNoFile) return nullptr;
  auto* chips = ArenaNew<ChipSet>();
  chips->LoadWithFrameTable(chipFile, frameFile);
  return chips;
}

// An empty piece is normal: at 0 or 100 percent one part of the bar has no width.
void DuelPanelPiece(const Bitmap& image, LockInfo* back, std::int32_t x, std::int32_t y,
                    const RECT& inside) {
  if (inside.right <= inside.left || inside.bottom <= inside.top) return;
  image.DrawRect(back, x, y, &inside);
}

}  // namespace

// Resets the slot before filling it, so nothing of an earlier object is left. With null chips only
// the key is set, which still marks the layer that the slot stands for.
void DuelScene::MakeObject(std::int32_t key, ChipSet* chips, std::int32_t script, bool visible,
                           const CharacterStats* stats) {
  DuelObject& object = objects[key];
  object = DuelObject{};
  object.key = key;
  if (chips == nullptr) return;
  object.chipSet = chips;
  object.table = DuelFrameTable(*chips);
  object.scriptNumber = script;
  object.script = object.table.Script(script);
  object.flags = visible ? DuelObject::kVisible : 0;
  object.partnerStats = stats;
}

void DuelScene::LoadObjects(std::int32_t partyKind, std::int32_t enemyKind,
                            const CharacterStats* partyStats, const CharacterStats* enemyStats) {
  MagicCopy record;
  // All words start as "no file", so a duel without an action, or without data tables, finds no
  // figure files below.
  for (std::uint16_t& word : record.words) word = kDuelNoFile;
  if (actionId != kNoAction) {
    if (const DataTables* tables = DataTables::Current()) tables->GetMagic(record, actionId);
  }
  const std::int32_t kinds[2] = {partyKind, enemyKind};
  const CharacterStats* stats[2] = {partyStats, enemyStats};
  ChipSet* effects = nullptr;
  bool effectsLoaded = false;
  for (int side = 0; side < 2; ++side) {
    const std::int32_t kind = kinds[side];
    // A side that takes no part leaves its slot empty.
    if (kind == kNoPartKind) continue;
    std::uint16_t chipFile = kDuelNoFile;
    std::uint16_t frameFile = kDuelNoFile;
    if (stats[side] != nullptr) {
      chipFile = stats[side]->Word(CharacterStats::kDuelChipFileWord);
      frameFile = stats[side]->Word(CharacterStats::kDuelFrameFileWord);
    }
    // The action's own figure replaces the combatant's only when both its files are named, since
    // chips from one and frames from the other would not match. A defender keeps its own figure.
    if (actionId != kNoAction && kind != kDefenderKind &&
        record.words[kDuelActionChipWord] != kDuelNoFile &&
        record.words[kDuelActionFramesWord] != kDuelNoFile) {
      chipFile = record.words[kDuelActionChipWord];
      frameFile = record.words[kDuelActionFramesWord];
    }
    ChipSet* figure = LoadDuelFigure(chipFile, frameFile);
    // Both sides pass here, but the effect files are loaded once. The separate flag also remembers
    // a load that gave nothing, which the null pointer alone could not tell.
    if (noHits == 0 && actionId != kNoAction) {
      if (!effectsLoaded) {
        effects = LoadDuelFigure(record.words[kDuelActionEffectChipWord],
                                 record.words[kDuelActionEffectFramesWord]);
        effectsLoaded = true;
      }
      if (effects != nullptr) {
        MakeObject(kEffectLeadKey, effects, 1, false, nullptr);
        MakeObject(kEffectKey, effects, 0, false, nullptr);
      }
    }
    // The kind serves twice: it picks the slot, and it is the number of the script that the figure
    // plays.
    MakeObject(kind == kDefenderKind ? kDefenderKey : kAttackerKey, figure, kind, true,
               stats[side]);
  }
}

// Plays the attacker's script without drawing or presenting, to learn the number of hits and load
// the samples beforehand. The objects are copied first and put back afterwards, so the real run
// starts from the state that LoadObjects left.
std::uint16_t DuelScene::CountHits() {
  DuelObject saved[kObjects];
  std::copy(std::begin(objects), std::end(objects), std::begin(saved));
  counting = 1;
  hitCount = 0;
  StartObject(kAttackerKey);
  // Scripts run forward, but a list may start its own object again after it has waited, or two
  // objects each other: such a play repeats for ever. What the next step does depends only on
  // each object's running flag, wait and place in its list, so a state seen before means the
  // play goes round; the dry run watches for one (Brent's search: the state kept at each power
  // of two steps) and stops there, with the hits counted so far.
  const auto state = [this] {
    // Three numbers for each object: running flag, wait and script position.
    std::array<std::size_t, 3 * kObjects> now{};
    for (int key = 0; key < kObjects; ++key) {
      const DuelObject& object = objects[key];
      now[3 * key] = object.flags & DuelObject::kRunning;
      now[3 * key + 1] = static_cast<std::size_t>(object.wait);
      now[3 * key + 2] = object.script.Position();
    }
    return now;
  };
  std::array<std::size_t, 3 * kObjects> kept = state();
  // States are kept after steps 1, 3, 7, 15 and so on. A round of three steps already entered at
  // step 3 is found at step 6, when the state equals the one kept at 3.
  std::uint64_t power = 1;
  std::uint64_t steps = 0;
  while (AnyObjectRunning() || AnyTaskActive()) {
    StepObjects();
    RunTasks();
    const std::array<std::size_t, 3 * kObjects> now = state();
    // With tasks alone still active the objects stand still and their state would match at once,
    // so equality counts only while one is running.
    if (AnyObjectRunning() && now == kept) break;
    if (++steps == power) {
      kept = now;
      power *= 2;
      steps = 0;
    }
  }
  // Counting must be off before the real run, or the steps would go on using the dry run's table.
  // The hit count is no part of the saved objects and stays.
  counting = 0;
  std::copy(std::begin(saved), std::end(saved), std::begin(objects));
  return hitCount;
}

// Draws and presents one frame, then polls the input; false means that a key which ends the duel
// was pressed.
bool DuelScene::PresentFrame() {
  Game& game = *Game::Instance();
  game.IdleScene();
  pool.Update();
  // Present decides whether the next frame is drawn. A frame left out sets the flag again, so two
  // in a row are never dropped here.
  if (drawNext) {
    if (flashColour >= 0) {
      const RECT band{kBandLeft, kBandTop, kBandRight, kBandBottom};
      if (ScreenHandles.back != nullptr) {
        ScreenTable.FillScreen(ScreenHandles.back, static_cast<std::uint32_t>(flashColour), &band);
      }
      // The flash stands in for the grid in one drawn frame; when drawing is left out it waits for
      // the next.
      flashColour = -1;
    } else {
      ChipSet* layers[kChipGridLayers];
      // Layer k takes its chips from object k, matching RenderGrid, which writes each object's
      // cells at its key.
      for (int k = 0; k < kChipGridLayers; ++k) layers[k] = objects[k].chipSet;
      DrawChipGrid(kBandLeft, kBandTop, layers, grid);
    }
    // The pool and the panels come after the grid or flash, so they lie on top of it.
    pool.Draw();
    DrawPanels();
    drawNext = game.Present(kDuelPresentBudget, false);
  } else {
    drawNext = true;
  }
  YieldToWindowThread();
  game.RestoreSurfaces();
  game.UpdatePointer();
  Input.Poll();
  return (Input.pressed & kDuelSkipKeys) == 0;
}

// Sets the scene up, counts the hits in a dry run, plays the scripts to their end or to a skip
// key, and lets a tail of frames run out. The amount it answers is the scene's own field, which
// the caller sets against the amount it passed in.
std::int32_t DuelScene::Run(std::int32_t partyKind, std::int32_t enemyKind, bool showHitsFlag,
                            std::int32_t amountShown, std::int32_t action, bool partyAttacksFlag,
                            const CharacterStats* partyStats, const CharacterStats* enemyStats) {
  Game& game = *Game::Instance();
  // Chips and figures loaded from here on come from the arena and go together at the release
  // below; no pointer to them may be used after it.
  arenaMark = ArenaAlloc(0);
  for (ChipGridCell& cell : grid) {
    std::memset(&cell, 0, sizeof cell);
    // Zero is a chip number like others, so clearing the memory does not empty a cell; the empty
    // mark has to be written.
    for (std::uint16_t& chip : cell.chip) chip = kEmptyCell;
  }
  poolChips = ArenaNew<ChipSet>();
  poolChips->Load(kDuelPoolChipFile, -1, true);
  pool.Init(kPoolSlots, poolChips, 1);
  pool.SetClip(kBandLeft, kBandTop, kBandRight, kBandBottom);
  panelImage.Load(kDuelPanelImageFile, true);

  // One missing side is enough to make this a duel without hits, which also loads no effect
  // objects and starts no result tasks.
  noHits = partyKind == kNoPartKind || enemyKind == kNoPartKind ? 1 : 0;
  showHits = showHitsFlag ? 1 : 0;
  partyAttacks = partyAttacksFlag ? 1 : 0;
  amount = amountShown;
  actionId = action < 0 ? kNoAction : static_cast<std::uint16_t>(action);
  // The side that does not attack is the one whose hit points the bar shows; without its stats
  // both values are 0.
  const CharacterStats* defender = partyAttacks != 0 ? enemyStats : partyStats;
  targetHp = defender != nullptr ? defender->Word(CharacterStats::kHpWord) : 0;
  targetMaxHp = defender != nullptr ? defender->Word(CharacterStats::kMaxHpWord) : 0;
  flashColour = -1;

  for (DuelTask& task : tasks) task = DuelTask{};
  hpTask = nullptr;
  // Every slot is emptied first, so those that get no figure below still hold their key and are
  // passed over by the steps and the drawing.
  for (int key = 0; key < kObjects; ++key) MakeObject(key, nullptr, 0, false, nullptr);
  // Backdrop and hit flash share one chip set and differ only in visibility; neither is started
  // here.
  ChipSet* common = LoadDuelFigure(kDuelCommonChipFile, kDuelCommonFrameFile);
  MakeObject(kBackdropKey, common, 0, true, nullptr);
  MakeObject(kHitFlashKey, common, 0, false, nullptr);
  LoadObjects(partyKind, enemyKind, partyStats, enemyStats);

  // Must follow LoadObjects, whose scripts it plays, and precede the start of the attacker and the
  // bar task, which belong to the real run.
  hitCount = CountHits();

  dealt = 0;
  hitsDone = 0;
  // The attacker alone is started; other objects join in when an instruction or a task starts
  // them.
  StartObject(kAttackerKey);
  barPercent = BarTarget();
  hpTask = StartTask(DuelHpBarTask, 0);
  hitCounter = pool.Spawn(FadingCounter, 0, partyAttacks != 0 ? 80.0f : 448.0f, kDuelCounterY, 0,
                          kDuelCounterLeadChip, kDuelCounterChip, kDuelCounterSpacing);

  DrawPanels();
  Input.Poll();
  Input.SetCursor(-1);
  if (game.windowManager != nullptr) {
    game.windowManager->Tick();
    game.windowManager->DrawWindows();
  }

  bool skipped = false;
  // Scripts move first, then tasks, then the grid is built from the result, so a frame shows the
  // changes of its own step. The loop ends by a key or when neither an object nor a task is
  // active.
  for (;;) {
    StepObjects();
    RunTasks();
    RenderGrid();
    game.AdvanceFrameA();
    if (!PresentFrame()) {
      skipped = true;
      break;
    }
    if (!AnyObjectRunning() && !AnyTaskActive()) break;
  }

  // The finishing task needs an amount that reaches the target's hit points: 50 against 50 is
  // enough, 49 is not.
  if (amount >= targetHp && showHits != 0) StartTask(DuelFinishingTask, 0);
  if (noHits == 0) StartResultTasks();
  if (!skipped) {
    // The objects are no longer stepped, so the figures hold their last pictures while tasks and
    // pool play on. A key cuts the tail short; a duel skipped earlier has none.
    for (int frame = 0; frame < kDuelTailFrames; ++frame) {
      RunTasks();
      RenderGrid();
      game.AdvanceFrameA();
      if (!PresentFrame()) break;
    }
  }

  // A skip can come in the middle of a sound, so the voices are stopped here in any case.
  for (std::int32_t voice = 0; voice < SoundMixer::kGeneralVoices; ++voice) Mixer.StopVoice(voice);
  ArenaRelease(arenaMark);
  return amount;
}

// Draws the two panels and the bar into the back buffer and registers their areas for syncing;
// without a buffer or a lock it does nothing.
void DuelScene::DrawPanels() {
  LockInfo back;
  if (ScreenHandles.back == nullptr || !ScreenTable.Lock(ScreenHandles.back, &back)) return;
  const bool left = partyAttacks != 0;
  const RECT top{16, 111, 528, 128};
  const RECT bottom{16, 224, 528, 240};
  DuelPanelPiece(panelImage, &back, 16, 111, top);
  DuelPanelPiece(panelImage, &back, 16, left ? 207 : 191, bottom);
  // Whole pixels, rounded down: 50 percent gives 115, 25 percent gives 57. A negative percentage
  // counts as 0.
  std::int32_t c = barPercent * kDuelBarPixels / 100;
  if (c < 0) c = 0;
  if (left) {
    // The bar is split at 77 + c: at 50 percent the first piece covers 77 to 192 and the second
    // 192 to 307.
    DuelPanelPiece(panelImage, &back, 64, 175, RECT{77, 224, 77 + c, 240});
    DuelPanelPiece(panelImage, &back, 16, 207, RECT{77 + c, 224, 307, 240});
    syncRects[2] = RECT{77, 224, 307, 240};
  } else {
    // On this side the remainder is measured from the left, so the bar shrinks the other way: at
    // 25 percent 57 becomes 173 and the split falls at 410.
    c = kDuelBarPixels - c;
    DuelPanelPiece(panelImage, &back, 16, 191, RECT{237, 224, 237 + c, 240});
    DuelPanelPiece(panelImage, &back, -32, 175, RECT{237 + c, 224, 493, 240});
    syncRects[2] = RECT{237, 224, 493, 240};
  }
  // The buffer is unlocked before the areas are registered, and each way out after a successful
  // lock passes here.
  ScreenTable.Unlock(&back);
  syncRects[0] = top;
  syncRects[1] = bottom;
  for (const RECT& rect : syncRects) AddSyncRect(&rect);
}
