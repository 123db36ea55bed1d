// The HP and AT gauges that float under every unit.
#include "game/battle/hud/battle_gauge.h"

#include <algorithm>

#include "game/battle/control/battle.h"
#include "game/battle/turns/battle_turns.h"
#include "game/battle/units/battle_unit.h"
#include "game/core/base/arena.h"
#include "game/core/base/constants.h"
#include "game/core/devices/plugin_host.h"
#include "game/core/devices/screen_handles.h"
#include "game/core/graphics/bitmap.h"
#include "game/core/graphics/sync_rects.h"
#include "game/core/state/game_state.h"
#include "game/core/world/game.h"
#include "game/field/maps/map.h"

namespace {

// The gauges stay inside the view, whatever the unit's place.
constexpr std::int32_t kGaugeLeftmost = 16;
constexpr std::int32_t kGaugeRightmost = 496;
constexpr std::int32_t kGaugeTopmost = 16;
constexpr std::int32_t kGaugeHpLowest = 325;
// Under a unit the AT gauge lies 5 pixels below the HP gauge; at the lower limits the two are 4
// apart.
constexpr std::int32_t kGaugeAtLowest = 329;
constexpr std::int32_t kGaugeHpBelowUnit = 16;
constexpr std::int32_t kGaugeAtBelowUnit = 21;

constexpr std::int32_t kGaugeBarPixels = 28;
constexpr std::int32_t kGaugeDamageRow = 16;
constexpr std::int32_t kGaugeEmptyRow = 32;
// Each AT state has four animation rows 16 pixels apart, so the normal ones lie at 48 to 96 and
// the next state starts at 112. A further phase would need wider spacing.
constexpr std::int32_t kGaugeNormalAtRow = 48;
constexpr std::int32_t kGaugeStoppedAtRow = 112;
constexpr std::int32_t kGaugeChantingAtRow = 176;
constexpr std::int32_t kGaugeAnimationStep = 16;

// Damage timeline, in whole frames since the hit.
constexpr std::uint32_t kGaugeShrinkStart = 20;
constexpr std::uint32_t kGaugeShrinkEnd = 40;
constexpr std::uint32_t kGaugeShownFor = 80;

const Bitmap* CurrentGaugePicture() {
  return CurrentBattle != nullptr ? CurrentBattle->gaugeImage : nullptr;
}

// The screen point under the unit's display position.
POINT GaugeUnitPoint(const BattleUnit& unit) {
  const Actor& actor = unit.actor.actor;
  const Game* game = Game::Instance();
  if (game != nullptr && game->scene != nullptr) {
    // With a map the display position is reduced by its scroll; without one it is taken relative
    // to the view's corner.
    return MapToScreen(actor.DispPosX, actor.DispPosY, game->scene->scrollX, game->scene->scrollY);
  }
  return POINT{ViewRect.left + actor.DispPosX, ViewRect.top + actor.DispPosY};
}

// Percent rounded up; 0 for a maximum of 0.
std::int32_t GaugeCeilPercent(std::int32_t value, std::int32_t maximum) {
  if (maximum <= 0) return 0;
  // The product is 64 bits wide so that large values do not overflow, and a negative value counts
  // as 0. Rounding up keeps a last point visible: 1 of 300 gives 399 / 300 = 1 percent.
  const std::int64_t scaled = std::int64_t{std::max(value, 0)} * 100;
  return static_cast<std::int32_t>((scaled + maximum - 1) / maximum);
}

// Whole pixels of the 28-pixel bar for a percent, rounded up unless a hair above a pixel.
std::int32_t GaugeBarPixels(std::int32_t percent) {
  // 50 percent is exactly 14 pixels and stays 14, while 51 percent is 14.28 and becomes 15. One
  // percent already fills a pixel.
  return static_cast<std::int32_t>(percent * kGaugeBarPixels * 0.01 + 0.999);
}

template <typename Body>
void WithGaugeBackBuffer(Body body) {
  LockInfo back;
  // Without a lock nothing is drawn and nothing is unlocked.
  if (ScreenHandles.back == nullptr || !ScreenTable.Lock(ScreenHandles.back, &back)) return;
  body(&back);
  ScreenTable.Unlock(&back);
}

}  // namespace

Bitmap* LoadGaugeImage(std::int32_t fileId) {
  auto* picture = ArenaNew<Bitmap>();
  picture->Load(fileId, true);
  return picture;
}

// Any wait above 0 shows at least one pixel, and a wait beyond the full one stays at 28.
std::int32_t AtGaugeFill(std::int32_t wait) {
  if (wait <= 0) return 0;
  return std::min(kGaugeBarPixels, GaugeBarPixels(GaugeCeilPercent(wait, AtGauge::kFullWait)));
}

std::int32_t AtGaugeRow(std::uint32_t unitFlags) {
  // Chanting is tested first, so it decides the row when the unit is stopped as well.
  if ((unitFlags & kUnitChanting) != 0) return kGaugeChantingAtRow;
  if ((unitFlags & kUnitAtStopped) != 0) return kGaugeStoppedAtRow;
  return kGaugeNormalAtRow;
}

// ---- BattleGauge ------------------------------------------------------------------------------

void BattleGauge::Init(BattleUnit* owner, bool shownAlways) {
  unit = owner;
  alwaysShown = shownAlways ? 1 : 0;
  visible = alwaysShown;
  damageStart = damageShown = 0;
  animating = 0;
  since = 0;
}

// Starts the damage display, or starts it over when an earlier hit is still showing; the earlier
// amount is replaced, not added to.
void BattleGauge::OnDamage(std::int32_t n) {
  animating = 1;
  visible = 1;
  // Draw places the stretch on top of the current HP, so points beyond the unit's HP must not
  // count: a hit of 500 with 120 HP records 120.
  if (unit != nullptr) n = std::min(n, unit->Hp());
  damageStart = damageShown = n;
  const Game* game = Game::Instance();
  since = game != nullptr ? game->frameCounterA : 0;
}

// Holds the damage stretch for 20 frames, shrinks it until frame 40 and ends the display after
// frame 80, when a gauge not shown permanently disappears.
void BattleGauge::Update() {
  if (animating == 0) return;
  const Game* game = Game::Instance();
  if (game == nullptr) return;
  // Unsigned difference: the counter may wrap between the hit and now.
  const std::uint32_t e = (game->frameCounterA - since) / kClockUnitsPerFrame;
  if (e > kGaugeShownFor) {
    animating = 0;
    damageStart = 0;
    if (alwaysShown == 0) visible = 0;
  }
  if (e >= kGaugeShrinkStart && e <= kGaugeShrinkEnd) {
    const auto step = static_cast<std::int32_t>(e - kGaugeShrinkStart);
    // A hit of 50 still shows 38 at frame 25 and 25 at frame 30. The divisor is also the length of
    // the shrinking, 40 - 20, so changing either limit needs a new divisor for the stretch to
    // reach 0 in time.
    damageShown = damageStart - step * damageStart / static_cast<std::int32_t>(kGaugeShrinkStart);
  } else if (e > kGaugeShrinkEnd) {
    // Gone by frame 40 even when the frames around it were not updated.
    damageShown = 0;
  }
  damageShown = std::max(damageShown, 0);
}

void BattleGauge::Draw(LockInfo* surface) {
  const Bitmap* picture = CurrentGaugePicture();
  if (visible == 0 || unit == nullptr || picture == nullptr) return;
  const POINT at = GaugeUnitPoint(*unit);
  const std::int32_t x = std::clamp<std::int32_t>(at.x, kGaugeLeftmost, kGaugeRightmost);
  const std::int32_t y =
      std::clamp<std::int32_t>(at.y + kGaugeHpBelowUnit, kGaugeTopmost, kGaugeHpLowest);
  const std::int32_t maximum = unit->MaxHp();
  const std::int32_t hp = unit->Hp();
  const std::int32_t w = GaugeBarPixels(GaugeCeilPercent(hp, maximum));
  // The damage stretch ends within the gauge even when HP and damage exceed the maximum.
  const std::int32_t e = std::clamp(
      GaugeCeilPercent(hp + damageShown, maximum) * kGaugeBarPixels / 100, w, kGaugeBarPixels);
  // The first 2 pixels are the gauge's left edge. With 50 of 100 HP and 25 damage, w is 14 and e
  // is 21: full runs to x + 16, damage to x + 23, and empty takes the rest.
  const RECT full{x, y, x + w + 2, y + kHeight};
  const RECT damage{x + w + 2, y, x + 2 + e, y + kHeight};
  const RECT empty{x + 2 + e, y, x + kWidth, y + kHeight};
  picture->DrawRect(surface, x, y, &full);
  // The rectangles are in surface coordinates, so raising the picture by 16 or 32 pixels brings
  // its damage or empty row into the same place.
  picture->DrawRect(surface, x, y - kGaugeDamageRow, &damage);
  picture->DrawRect(surface, x, y - kGaugeEmptyRow, &empty);
  syncRect = RECT{x, y, x + kWidth, y + kHeight};
  AddSyncRect(&syncRect);
}

void BattleGauge::Draw() {
  // The checks of the inner Draw are made here too, so that a hidden gauge does not cost a lock of
  // the back buffer.
  if (visible == 0 || CurrentGaugePicture() == nullptr) return;
  WithGaugeBackBuffer([this](LockInfo* back) { Draw(back); });
}

// ---- AtGauge ----------------------------------------------------------------------------------

void AtGauge::Init(BattleUnit* owner) {
  unit = owner;
  visible = 1;
  // The bar starts empty and is not drawn until Update has moved it towards the unit's wait.
  shownWait = 0;
  phase = 0;
}

void AtGauge::Update() {
  const Game* game = Game::Instance();
  if (unit == nullptr || game == nullptr) return;
  const std::int32_t wait = unit->atWait;
  // The bar moves only on a call where the counter stands at a whole frame, and rests once it
  // matches the wait.
  if (shownWait == wait || game->frameCounterA % kClockUnitsPerFrame != 0) return;
  // The bar follows in both directions by kStep, and the limit stops it exactly on the wait
  // instead of swinging around it.
  shownWait =
      shownWait < wait ? std::min(shownWait + kStep, wait) : std::max(shownWait - kStep, wait);
}

void AtGauge::Draw(LockInfo* surface) {
  const Bitmap* picture = CurrentGaugePicture();
  const Game* game = Game::Instance();
  if (visible == 0 || shownWait <= 0 || unit == nullptr || picture == nullptr || game == nullptr) {
    return;
  }
  const POINT at = GaugeUnitPoint(*unit);
  const std::int32_t x = std::clamp<std::int32_t>(at.x, kGaugeLeftmost, kGaugeRightmost);
  const std::int32_t y =
      std::clamp<std::int32_t>(at.y + kGaugeAtBelowUnit, kGaugeTopmost, kGaugeAtLowest);
  const std::int32_t w = AtGaugeFill(shownWait);
  // The phase changes every 1024 units of game time, and its remainder by 4 picks the animation
  // row, so the units under one clock animate in step.
  phase = static_cast<std::int32_t>(game->state->Time >> 10);
  const std::int32_t top = y - AtGaugeRow(unit->flags) - kGaugeAnimationStep * (phase % 4);
  const RECT fill{x, y, x + w + 2, y + kHeight};
  const RECT cap{x + w + 2, y, x + w + 4, y + kHeight};
  picture->DrawRect(surface, x, top, &fill);
  // Shifting the picture by w - 28 puts its columns 30 and 31, the end piece of a full bar, right
  // behind the filled part.
  picture->DrawRect(surface, x - kGaugeBarPixels + w, top, &cap);
  syncRect = RECT{x, y, x + kWidth, y + kHeight};
  AddSyncRect(&syncRect);
}

void AtGauge::Draw() {
  if (visible == 0 || shownWait <= 0 || CurrentGaugePicture() == nullptr) return;
  WithGaugeBackBuffer([this](LockInfo* back) { Draw(back); });
}
