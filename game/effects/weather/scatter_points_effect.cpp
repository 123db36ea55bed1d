/*
 * Draws slanted rain streaks and short glints on flagged map cells, both for mode 0 only. Start
 * scatters the streaks, collects the cells, loads the chips and sets the ready mark last, so the
 * drawing methods can rely on that data. Both passes work out the current state from the game
 * clock, so skipped frames need no catching up. Colour messages store three factors: the streaks
 * read them at each draw, but they reach the chips only through RebuildChips.
 */
#include "game/effects/weather/scatter_points_effect.h"

#include <algorithm>

#include "game/core/base/arena.h"
#include "game/core/data/settings.h"
#include "game/core/devices/plugin_host.h"
#include "game/core/devices/screen_handles.h"
#include "game/core/graphics/chip_set.h"
#include "game/core/graphics/sync_rects.h"
#include "game/core/state/game_state.h"
#include "game/core/world/game.h"
#include "game/effects/base/effect_maths.h"
#include "game/effects/base/effect_random.h"
#include "game/effects/base/kept_chips.h"
#include "game/field/maps/map.h"

namespace {

constexpr std::int32_t kLineVertices = 2 * ScatterPointsEffect::kStreaks;
constexpr float kRainDepth = 1024.0f;
// The streaks fall 640 rows in this many clock units, then wrap.
constexpr std::uint32_t kFallTime = 7680;
constexpr std::int64_t kFallRows = 640;
constexpr std::int64_t kStreakLength = 20;
// sin 202.5 and sin 112.5 degrees: the streaks slant by -22.5 degrees.
constexpr std::int32_t kSlantSine = 144;
constexpr std::int32_t kSlantCosine = 80;

}  // namespace

ScatterPointsEffect::ScatterPointsEffect(const SceneEffectParams& params)
    : mode_(params.value[0]) {}

void ScatterPointsEffect::Start() {
  // A second run of the map's effect list starts every effect again; the data is there.
  if (ready_) return;
  red_ = green_ = blue_ = 32;
  if (mode_ != 0) return;
  Game* game = Game::Instance();
  if (game == nullptr) return;

  streaks_ = static_cast<RainStreak*>(ArenaAlloc(sizeof(RainStreak) * kStreaks));
  for (std::int32_t i = 0; i < kStreaks; ++i) {
    streaks_[i].x = EffectRandom(1792) - 512;
    streaks_[i].y = EffectRandom(640);
  }

  if (game->scene != nullptr) {
    const Map& map = *game->scene;
    std::int32_t count = 0;
    for (std::int32_t y = 0; y < kMapRows; ++y) {
      for (std::int32_t x = 0; x < kMapColumns; ++x) {
        if ((map.CellAt(x, y).cellFlags & kGlintCell) != 0) ++count;
      }
    }
    // The first pass counts so that the array gets its exact size. Both passes must use the same
    // flag test, or the second would write past the end. With no flagged cell glintCount_ stays 0
    // and DrawAfterMap returns early.
    if (count > 0) {
      glints_ = static_cast<RainGlint*>(ArenaAlloc(sizeof(RainGlint) * count));
      for (std::int32_t y = 0; y < kMapRows; ++y) {
        for (std::int32_t x = 0; x < kMapColumns; ++x) {
          if ((map.CellAt(x, y).cellFlags & kGlintCell) == 0) continue;
          glints_[glintCount_++] = RainGlint{x * 16, y * 16, EffectRandom(kGlintCycle) * 256};
        }
      }
    }
  }

  chips_ = ArenaNew<ChipSet>();
  chips_->Load(kChipFile, -1, false);
  kept_.Keep(*chips_);
  ready_.Set();
}

// Applies the factors that messages have stored so far; from here on prepared_ lets Message
// rebuild the chips at once.
void ScatterPointsEffect::Prepare() {
  if (!ready_ || chips_ == nullptr) return;
  RebuildChips();
  prepared_ = true;
}

// Starts from the kept chips because MultiplyChannels alters the drawn ones: factor 16 applied
// twice in place would leave a quarter of the brightness instead of half.
void ScatterPointsEffect::RebuildChips() {
  if (!kept_.Restore(chips_)) return;
  // Factors of 32 leave the channels as they are; skipping them keeps the chips bit for bit.
  if (red_ != 32 || green_ != 32 || blue_ != 32) {
    chips_->MultiplyChannels(0, kept_.Count(), red_, green_, blue_);
  }
  kept_.Finish(*chips_);
}

void ScatterPointsEffect::DrawAfterMap() {
  if (!ready_ || mode_ != 0 || enabled_ == 0 || glintCount_ == 0 || chips_ == nullptr) return;
  const Game* game = Game::Instance();
  if (game == nullptr || game->state == nullptr || game->scene == nullptr) return;
  if (ScreenHandles.back == nullptr || ScreenTable.Lock == nullptr) return;
  LockInfo back{};
  if (!ScreenTable.Lock(ScreenHandles.back, &back)) return;
  const std::uint32_t frames = game->state->Time >> 8;
  const Map& map = *game->scene;
  for (std::int32_t i = 0; i < glintCount_; ++i) {
    const RainGlint& glint = glints_[i];
    const POINT at = MapToScreen(glint.x, glint.y, map.scrollX, map.scrollY);
    if (at.x <= ViewRect.left - 16 || at.x >= ViewRect.right || at.y <= ViewRect.top - 16 ||
        at.y >= ViewRect.bottom) {
      continue;
    }
    // A frame is 256 clock units. A phase of 768 at frame 0 gives h = 48, so the cell rests; at
    // frame 72 h is 0 and chip 3 shows, and h = 13 ends the glint on chip 9.
    const std::uint32_t h = (static_cast<std::uint32_t>(glint.phase) + frames) % kGlintCycle;
    if (h < static_cast<std::uint32_t>(kGlintFrames)) {
      chips_->DrawClipped(&back, at.x, at.y, static_cast<std::int32_t>(h / 2 + 3), nullptr, 0, 0,
                          0);
    }
  }
  ScreenTable.Unlock(&back);
}

std::uint32_t ScatterPointsEffect::LineColour() const {
  // Factors beyond 0..32 would carry into the next channel; they are cut to it.
  const auto channel = [](std::int32_t f) {
    // Scales 0..32 to 0..255, rounding down: 16 * 255 / 32 gives 127, so factors 32, 16 and 0 make
    // 0xFF7F00.
    return static_cast<std::uint32_t>(std::clamp(f, 0, 32) * 255 / 32);
  };
  return channel(red_) << 16 | channel(green_) << 8 | channel(blue_);
}

void ScatterPointsEffect::BuildStreaks(D3DTLVERTEX* out, std::uint32_t clock) const {
  const std::int64_t sa = SineAt(kSlantSine);
  const std::int64_t sb = SineAt(kSlantCosine);
  const std::int64_t k = sa * 65536 / sb;
  const std::uint32_t c = LineColour();
  // The clock gives a distance along the slant, and sb takes its vertical part: at clock 3840 the
  // distance is 320 and the fall about 296 rows. Adding 0x8000 before the shift rounds to the
  // nearest row.
  const std::int64_t fall =
      (sb * ((std::int64_t{clock % kFallTime} * kFallRows) / kFallTime) + 0x8000) >> 16;
  // The sine is negative, so dx comes out as -8 and dy as 18: the second vertex lies 8 pixels
  // right of the first and 18 rows above it. Its alpha is 0 against 0x80, so the streak fades out
  // upwards.
  const std::int64_t dx = (kStreakLength * sa + 0x8000) >> 16;
  const std::int64_t dy = (kStreakLength * sb + 0x8000) >> 16;
  for (std::int32_t i = 0; i < kStreaks; ++i) {
    const std::int64_t x = streaks_[i].x;
    const std::int64_t y = streaks_[i].y;
    // A streak that wraps has m below y, so its sideways shift changes sign: y = 600 with fall =
    // 100 gives m = 60 and puts it about 224 pixels right of x.
    const std::int64_t m = (fall + y) % kFallRows;
    const std::int64_t sx = x + (((m - y) * k + 0x8000) >> 16);
    *out++ = D3DTLVERTEX{
        static_cast<float>(sx), static_cast<float>(m), kRainDepth, 1.0f, 0x80000000u | c, 0, 0, 0};
    *out++ = D3DTLVERTEX{
        static_cast<float>(sx - dx), static_cast<float>(m - dy), kRainDepth, 1.0f, c, 0, 0, 0};
  }
}

void ScatterPointsEffect::DrawLast() {
  if (!ready_ || mode_ != 0 || enabled_ == 0 || streaks_ == nullptr) return;
  const Game* game = Game::Instance();
  if (game == nullptr || game->state == nullptr || ScreenTable.DrawLines == nullptr) return;
  TempBlock block(sizeof(D3DTLVERTEX) * kLineVertices);
  auto* vertices = static_cast<D3DTLVERTEX*>(block.Get());
  BuildStreaks(vertices, game->state->Time);
  // Flat, untextured lines blended by their alpha; the screen driver clips them to the view.
  const PrimitiveList list{0, 1, 1, -1, kLineVertices, 0, 5, 6, vertices, nullptr};
  ScreenTable.DrawLines(ScreenHandles.screen, &list, Settings.EnableDirect3D);
}

bool ScatterPointsEffect::Message(std::int32_t id, EffectMessageData& data) {
  if (id == kSwitchMessage) {
    enabled_ = data.word[0] != 0 ? 1 : 0;
  } else if (id == kMultiplyMessage) {
    // Factors are absolute: each message starts again from the loaded chips.
    red_ = data.word[0];
    green_ = data.word[1];
    blue_ = data.word[2];
    if (prepared_) RebuildChips();
  }
  return true;
}
