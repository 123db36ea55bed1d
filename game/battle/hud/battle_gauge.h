#pragma once

#include <cstdint>

#include "drivers/contracts/screen_records.h"

class BattleUnit;
class Bitmap;

// The picture both floating gauges draw from, loaded into the arena and converted to the
// screen format. Rows: the full HP bar at 0, the damage bar at 16, the empty bar at 32 (each
// 32 x 4); the AT fills (32 x 5) at 48 (normal), 112 (AT stopped) and 176 (chanting), each
// with four animation frames 16 rows apart.
Bitmap* LoadGaugeImage(std::int32_t fileId);

// The HP gauge floating under a unit: recent damage shows as a stretch that stays whole for
// 20 frames, shrinks away by frame 40, and an enemy's gauge hides again after 80 frames.
class BattleGauge {
 public:
  static constexpr std::int32_t kWidth = 32;
  static constexpr std::int32_t kHeight = 4;

  // Party members and spirits keep their gauge shown; enemies show theirs only after a hit.
  void Init(BattleUnit* owner, bool shownAlways);
  // `n` points of damage dealt (cut to the unit's HP); the stretch starts now.
  void OnDamage(std::int32_t n);
  // Once a battle frame.
  void Update();
  // Draws into the locked back buffer; nothing while hidden. The battle's gauge picture and
  // the game's map scroll place it.
  void Draw(LockInfo* surface);
  // Locks the back buffer for the one gauge.
  void Draw();

  std::uint8_t visible = 0;
  BattleUnit* unit = nullptr;
  std::int32_t damageStart = 0;
  std::int32_t damageShown = 0;
  // Frame counter A at the last damage.
  std::uint32_t since = 0;
  std::uint8_t alwaysShown = 0;
  std::uint8_t animating = 0;
  // Handed to AddSyncRect, which keeps the pointer until the present.
  RECT syncRect{};
};

// The AT gauge under the HP gauge: the shown wait follows the unit's AT wait 15 frames a step,
// with a fill animated by the clock whose picture tells chanting and AT stopped apart.
class AtGauge {
 public:
  static constexpr std::int32_t kWidth = 32;
  static constexpr std::int32_t kHeight = 5;
  static constexpr std::int32_t kStep = 15;
  // An AT wait of this many frames or more fills the gauge.
  static constexpr std::int32_t kFullWait = 350;

  void Init(BattleUnit* owner);
  void Update();
  void Draw(LockInfo* surface);
  void Draw();

  std::uint8_t visible = 0;
  BattleUnit* unit = nullptr;
  std::int32_t phase = 0;
  std::int32_t shownWait = 0;
  RECT syncRect{};
};

// The filled width of an AT gauge showing `wait`: 0..28.
std::int32_t AtGaugeFill(std::int32_t wait);
// The picture row of a unit's AT fill for its flags: chanting 176, AT stopped 112, else 48.
std::int32_t AtGaugeRow(std::uint32_t unitFlags);
