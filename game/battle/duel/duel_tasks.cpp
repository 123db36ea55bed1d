// The duel's tasks (the hit-point bar, the hit flash, the defender's fading out, the result
// line) and the hit that sets most of them going.
#include <algorithm>
#include <cstdint>

#include "game/battle/duel/duel_scene.h"
#include "game/battle/duel/duel_sounds.h"
#include "game/battle/pool/pool_motions.h"
#include "game/core/audio/sound_mixer.h"
#include "game/core/devices/plugin_host.h"
#include "game/core/devices/screen_handles.h"

namespace {

// In 5-5-5 form this is full red and green with no blue, a yellow; the tint colour below has all
// fifteen bits set, white. Both go through DuelTaskConvert before use.
constexpr std::uint16_t kDuelHitFlashColour = 0x7FE0;
constexpr std::uint16_t kDuelHitTintColour = 0x7FFF;
constexpr std::uint32_t kDuelHitTintLevel = 0x20;
// Percentage points the bar loses on each run of its task.
constexpr std::int32_t kDuelBarStep = 2;
constexpr std::int32_t kDuelFlashSteps = 5;
constexpr std::int32_t kDuelFlashStepFrames = 3;
constexpr std::int32_t kDuelFlashFadeStep = 5;
constexpr std::int32_t kDuelFadedOut = 32;
constexpr std::int32_t kDuelResultLetters = 6;
constexpr std::int32_t kDuelResultLetterChip = 32;
constexpr std::int32_t kDuelResultCounterDelay = 20;
constexpr std::int32_t kDuelResultCounterOffset = 112;
constexpr std::int32_t kDuelResultDigitChips = 6;
constexpr std::int32_t kDuelResultDigitSpacing = 8;
// FadingCounter's state word: 0 asks it to show its value.
constexpr int kDuelCounterStateWord = 3;

// The pixel starts as the input value, so without a converter the 5-5-5 colour comes back
// unchanged.
std::uint16_t DuelTaskConvert(std::uint16_t rgb555) {
  std::uint16_t pixel = rgb555;
  if (ScreenTable.ConvertPixel != nullptr)
    ScreenTable.ConvertPixel(ScreenHandles.screen, &pixel, 1);
  return pixel;
}

// ceil(part x 100 / whole) without overflow; 0 for a whole of 0 or less (an enemy record
// with no maximum HP).
std::int32_t DuelCeilPercent(std::int64_t part, std::int64_t whole) {
  // Guards the division below as well as giving an empty bar.
  if (whole <= 0) return 0;
  const std::int64_t scaled = part * 100;
  std::int64_t q = scaled / whole;
  // Integer division drops the fraction, so a positive remainder is rounded up: 1 HP of 300 gives
  // 100 / 300 = 0 and becomes 1, which keeps a sliver of bar for a living target. A negative
  // quotient, truncated towards zero, is already its own ceiling.
  if (scaled % whole != 0 && scaled > 0) ++q;
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(q, INT32_MIN, INT32_MAX));
}

// Frees the children first, depth first, then the task itself, so no child outlives its parent.
// Indices outside the task array, -1 among them, are skipped.
void DuelFreeTask(DuelScene& scene, DuelTask& task) {
  for (std::int32_t& child : task.children) {
    if (child >= 0 && child < DuelScene::kTasks) DuelFreeTask(scene, scene.tasks[child]);
    child = -1;
  }
  // The default record carries kFree and children of -1, which is what makes the slot available to
  // StartTask again.
  task = DuelTask{};
  // A stale pointer here would keep Hit from starting a new bar task once the slot is reused.
  if (&task == scene.hpTask) scene.hpTask = nullptr;
}

}  // namespace

// Damage beyond the remaining HP empties the bar instead of giving a negative percentage. With 120
// of 300 HP and 50 dealt, 7000 / 300 rounds up to 24.
std::int32_t DuelScene::BarTarget() const {
  if (dealt > targetHp) return 0;
  return DuelCeilPercent(std::int64_t{targetHp} - dealt, targetMaxHp);
}

// Takes the first free slot. When a routine calls this during RunTasks, a slot further on is still
// reached in the same pass, an earlier one in the next.
DuelTask* DuelScene::StartTask(DuelTaskRoutine routine, std::int32_t wait) {
  for (DuelTask& task : tasks) {
    if ((task.flags & DuelTask::kFree) == 0) continue;
    task = DuelTask{};
    task.routine = routine;
    task.wait = wait;
    task.flags = DuelTask::kActive;
    return &task;
  }
  return nullptr;
}

void DuelScene::RunTasks() {
  for (DuelTask& task : tasks) {
    if ((task.flags & (DuelTask::kFree | DuelTask::kPaused)) != 0 ||
        (task.flags & DuelTask::kActive) == 0) {
      continue;
    }
    // Waits of 0 and 1 both run the routine on this pass; a wait of 3 runs it on the third. A
    // routine that returns nonzero may set a new wait for its next run.
    if (task.wait > 0) --task.wait;
    if (task.wait > 0) continue;
    if (task.routine(*this, task) == 0) DuelFreeTask(*this, task);
  }
}

// A paused task still counts as active here, although RunTasks passes over it.
bool DuelScene::AnyTaskActive() const {
  return std::any_of(std::begin(tasks), std::end(tasks), [](const DuelTask& task) {
    return (task.flags & DuelTask::kFree) == 0 && (task.flags & DuelTask::kActive) != 0;
  });
}

void DuelScene::Hit(std::int32_t sound) {
  flashColour = DuelTaskConvert(kDuelHitFlashColour);
  objects[kDefenderKey].tint = kDuelHitTintLevel << 16 | DuelTaskConvert(kDuelHitTintColour);
  const std::int32_t id = DuelSoundId(sound);
  if (id != kNoDuelSound) Mixer.Play(id, false);
  const bool left = partyAttacks != 0;
  const float x = left ? 80.0f : 448.0f;
  const float y = 159.0f;
  pool.Spawn(FlashEmitter, 0, x, y, left ? 112 : 144);
  pool.Spawn(BurstEmitter, 0, x, y, left ? 80 : 96, 7);
  pool.Spawn(SparkEmitter, 0, x, y, left ? 64 : 65, 8, left ? 1 : -1);
  // The first pattern of the flash: the task shows 1 to 5 when the party attacks and 6 to 10
  // otherwise.
  if (DuelTask* flash = StartTask(DuelHitFlashTask, 0)) flash->params[0] = left ? 1 : 6;
  // Only a table whose run meets more hits than its dry run counted gets here with none left:
  // that hit shows the rest.
  const std::int32_t hitsLeft = hitCount - hitsDone;
  // Dividing what is left by the hits left puts the rounding into the later hits: 100 over three
  // hits gives 33, 67 / 2 = 33, then 34.
  const std::int32_t share = hitsLeft > 0 ? (amount - dealt) / hitsLeft : amount - dealt;
  dealt += share;
  if (hitCounter != nullptr) {
    hitCounter->params[0] = share;
    hitCounter->work[kDuelCounterStateWord] = 0;
  }
  // One bar task serves overlapping hits, since it asks for the target anew on each run. If no
  // slot was free, hpTask stays null and the next hit tries again.
  if (hpTask == nullptr) hpTask = StartTask(DuelHpBarTask, 0);
  // Counted last because the share above must still include this hit among those left.
  ++hitsDone;
}

void DuelScene::StartResultTasks() {
  if (DuelTask* result = StartTask(DuelResultTask, 0)) {
    result->params[0] = partyAttacks != 0 ? 368 : 48;
    result->params[1] = 144;
  }
}

// Lowers the bar and never raises it. The last step is cut short at the target: from 50 to 47 it
// shows 48, then 47, and ends.
std::int32_t DuelHpBarTask(DuelScene& scene, DuelTask&) {
  const std::int32_t target = scene.BarTarget();
  if (scene.barPercent > target)
    scene.barPercent = std::max(target, scene.barPercent - kDuelBarStep);
  return scene.barPercent > target ? 1 : 0;
}

// Shows five patterns for three passes each with fades 0, 5, 10, 15 and 20; the sixth run hides
// the object and ends the task.
std::int32_t DuelHitFlashTask(DuelScene& scene, DuelTask& task) {
  DuelObject& flash = scene.objects[DuelScene::kHitFlashKey];
  if (task.state >= kDuelFlashSteps) {
    flash.flags &= static_cast<std::uint8_t>(~DuelObject::kVisible);
    return 0;
  }
  flash.pattern = task.params[0] + task.state;
  flash.fade = kDuelFlashFadeStep * task.state;
  flash.flags |= DuelObject::kVisible;
  ++task.state;
  task.wait = kDuelFlashStepFrames;
  return 1;
}

// Adds one fade level per run, so a defender starting at 0 takes 32 runs; one already at 32 ends
// at once.
std::int32_t DuelFinishingTask(DuelScene& scene, DuelTask&) {
  DuelObject& defender = scene.objects[DuelScene::kDefenderKey];
  if (defender.fade < kDuelFadedOut) ++defender.fade;
  return defender.fade < kDuelFadedOut ? 1 : 0;
}

// Two runs: the first spawns six letters with chips 32 to 37, the second, 20 passes later, puts
// the digits 112 to their right. The total is read from dealt only then, so hits landing in
// between are included.
std::int32_t DuelResultTask(DuelScene& scene, DuelTask& task) {
  const auto x = static_cast<float>(task.params[0]);
  const auto y = static_cast<float>(task.params[1]);
  if (task.state == 0) {
    for (std::int32_t i = 0; i < kDuelResultLetters; ++i) {
      scene.pool.Spawn(SlidingLetter, 0, x, y, i, kDuelResultLetterChip + i);
    }
    task.state = 1;
    task.wait = kDuelResultCounterDelay;
    return 1;
  }
  scene.pool.Spawn(CounterDigits, 0, x + kDuelResultCounterOffset, y, scene.dealt,
                   kDuelResultDigitChips, kDuelResultDigitChips, kDuelResultDigitSpacing);
  return 0;
}
