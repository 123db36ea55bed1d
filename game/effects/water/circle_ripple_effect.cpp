#include "game/effects/water/circle_ripple_effect.h"

#include <algorithm>
#include <cmath>

#include "game/core/devices/plugin_host.h"
#include "game/core/devices/screen_handles.h"
#include "game/core/world/effect_messages.h"
#include "game/core/world/game.h"
#include "game/effects/base/effect_random.h"

namespace {

// Where the three patterns stand: pattern, chip base, anchor.
struct PatternPlace {
  std::int32_t pattern;
  std::uint16_t chipBase;
  std::int32_t x;
  std::int32_t y;
};
constexpr PatternPlace kPatternPlaces[3] = {
    {2, 0, 256, 288}, {4, 64, 176, 224}, {0, 128, 336, 224}};

// Births land this far inside the view's top-left corner, over this range.
constexpr std::int32_t kBirthMargin = 48;
constexpr std::int32_t kBirthWidth = 448;
constexpr std::int32_t kBirthHeight = 256;

// The ring is narrower than the whole ripple by this radius.
constexpr std::int32_t kRingWidth = 8;

void ClearRun(std::uint16_t* row, std::int32_t from, std::int32_t to) {
  if (to > from) std::fill(row + from, row + to, std::uint16_t{0});
}

}  // namespace

CircleRippleEffect::CircleRippleEffect(const SceneEffectParams& params) { (void)params; }

void CircleRippleEffect::BuildTable(double f, Span table[256]) {
  for (int i = 0; i < 256; ++i) {
    const double b = (i - 128 + 0.5) * f;
    if (b < -128.0 || b >= 128.0) {
      table[i] = Span{0, 0};
      continue;
    }
    const double w = std::sqrt(16384.0 - b * b);
    table[i] = Span{static_cast<std::int32_t>(std::lround(128.0 - w)),
                    static_cast<std::int32_t>(std::lround(128.0 + w))};
  }
}

void CircleRippleEffect::Prepare() {
  show_ = 0;
  chipSet_.Attach(chips_, patterns_, kChips, kPatterns);
  // Patterns the file does not hold show nothing.
  for (ChipPattern& pattern : patterns_)
    std::fill(std::begin(pattern.cells), std::end(pattern.cells), kEmptyCell);
  // A file longer than the room left in the arrays gives only what fits; later files overwrite
  // what an earlier long one spilled into their range, as the ranges are laid out.
  for (int k = 0; k < 3; ++k) chipSet_.LoadAtMost(k * kChipRange, kChipFiles[k], true);
  chipSet_.LoadPatternsAtMost(0, kPatternFile);
  BuildTable(1.5, outer_);
  BuildTable(1.3, inner_);
  ripples_.Clear();
  ready_.Set();
}

void CircleRippleEffect::DrawLast() {
  Game* game = Game::Instance();
  if (!ready_ || game == nullptr) return;
  const std::uint32_t counterB = game->frameCounterB;
  if (counterB % kBirthPeriod == 0) BirthRipple(counterB);
  SurfaceHandle* const scratch = ScreenHandles.effectScratch;
  for (auto it = NodePool16::Begin(ripples_); it != NodePool16::End(ripples_); ++it) {
    const std::uint32_t age = counterB - static_cast<std::uint32_t>(it->word[kBirth]);
    if (age > kLifetime) {
      ripples_.Free(&*it);
      continue;
    }
    const auto c = static_cast<std::int32_t>(age * kMaxRadius / kLifetime);
    if (scratch != nullptr) DrawRipple(scratch, it->word[kX], it->word[kY], c);
  }
  if (show_ != 0) DrawPatterns();
}

void CircleRippleEffect::BirthRipple(std::uint32_t counterB) {
  NodeRecord16* node = ripples_.Take();
  if (node == nullptr) return;
  node->word[kX] = kBirthMargin + EffectRandom(kBirthWidth);
  node->word[kY] = kBirthMargin + EffectRandom(kBirthHeight);
  node->word[kBirth] = static_cast<std::int32_t>(counterB);
}

void CircleRippleEffect::DrawRipple(SurfaceHandle* scratch, std::int32_t x, std::int32_t y,
                                    std::int32_t c) {
  const std::int32_t n = 2 * c;
  // A ripple of radius 0 has no pixels to move.
  if (n == 0 || ScreenHandles.back == nullptr) return;
  const RECT square{x - c, y - c, x + c, y + c};
  ScreenTable.Blt(scratch, 0, 0, ScreenHandles.back, &square);
  LockInfo lock{};
  if (!ScreenTable.Lock(scratch, &lock)) return;
  // Everything outside the outer ellipse goes.
  for (std::int32_t r = 0; r < n; ++r) {
    const Span& span = outer_[r * 256 / n];
    std::uint16_t* row = lock.bits + static_cast<std::size_t>(r) * lock.pitch;
    ClearRun(row, 0, n * span.left / 256);
    ClearRun(row, n * span.right / 256, n);
  }
  // Then the inside of the inner one, once the ring is wider than its own width.
  if (c > kRingWidth) {
    const std::int32_t h = (c - kRingWidth) * kMaxRadius / (kMaxRadius - kRingWidth);
    const std::int32_t m = 2 * h;
    const std::int32_t offset = c - h;
    for (std::int32_t k = 0; k < m; ++k) {
      const Span& span = inner_[k * 256 / m];
      std::uint16_t* row = lock.bits + static_cast<std::size_t>(offset + k) * lock.pitch + offset;
      ClearRun(row, m * span.left / 256, m * span.right / 256);
    }
  }
  ScreenTable.Unlock(&lock);
  // Black is the key, so the cleared pixels (and black ones of the ring) leave the back as it was.
  const RECT ring{0, 0, n, n};
  ScreenTable.BltThru(ScreenHandles.back, x - c + kShift, y - c + kShift, scratch, &ring, 0);
}

void CircleRippleEffect::DrawPatterns() {
  LockInfo back{};
  if (ScreenHandles.back == nullptr || !ScreenTable.Lock(ScreenHandles.back, &back)) return;
  for (const PatternPlace& place : kPatternPlaces) {
    chipSet_.DrawPatternClipped(&back, place.x, place.y, place.pattern, place.chipBase, nullptr, 0,
                                0, 0, nullptr, nullptr, nullptr, 0, 0);
  }
  ScreenTable.Unlock(&back);
}

bool CircleRippleEffect::Message(std::int32_t id, EffectMessageData& data) {
  (void)data;
  switch (id) {
    case kRippleFrameMessage:
      if (ready_) DrawPatterns();
      break;
    case kRippleEndMessage:
    case kShowMessage:
      show_ = 1;
      break;
    case kLeaveSceneMessage:
      show_ = 0;
      break;
    default:
      break;
  }
  return true;
}
