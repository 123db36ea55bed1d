#include "drivers/scriptext/extension.h"

#include <algorithm>
#include <cmath>

namespace plugra {
namespace {

struct Cell {
  std::int32_t x;
  std::int32_t y;
};

// PlaceActor's positions in cells of 16 pixels.
constexpr Cell kPresets[] = {
    {15, 17}, {10, 13}, {20, 13}, {1, 3},   {5, 3},   {25, 3}, {29, 3},
    {1, 19},  {5, 19},  {25, 19}, {29, 19}, {15, 4},  {15, 4}, {11, 10},
    {19, 10}, {11, 6},  {19, 6},  {15, 12}, {13, 16}, {4, 4},  {24, 10},
};
constexpr std::int32_t kPresetCount = static_cast<std::int32_t>(std::size(kPresets));

constexpr std::int32_t kMaxRadius = 64;
constexpr std::int64_t kFullTurn = 360 * 256;
// The angle is folded back by whole turns once it grows this large, which leaves every later
// degree value as it would be without the fold (it keeps its sign and stays far larger than
// any slot offset), so it can never overflow.
constexpr std::int64_t kFoldAbove = std::int64_t{1} << 62;
constexpr std::int64_t kFold = (std::int64_t{1} << 61) / kFullTurn * kFullTurn;

std::int32_t gOrbitRadius = 0;
std::int64_t gOrbitAngle = 0;

bool IsUsable(const ExtGameView* game) {
  return game != nullptr && game->size >= sizeof(ExtGameView) && game->GetActorField != nullptr &&
         game->SetActorField != nullptr;
}

void Set(ExtGameView* game, std::int32_t actor, ExtActorField field, std::int64_t value) {
  // Values beyond 32 bits only come from extreme operands; they wrap as the field's type does.
  game->SetActorField(game->game, actor, field, static_cast<std::int32_t>(value));
}

// Screen-fixed, in front of the map, no shadow and no interpolation of the display position.
void PinToScreen(ExtGameView* game, std::int32_t actor, std::int32_t z) {
  auto status = static_cast<std::uint32_t>(game->GetActorField(game->game, actor, kExtStatus));
  status = (status & ~1u) | (1u << 6) | (1u << 13) | (1u << 17);
  Set(game, actor, kExtStatus, static_cast<std::int32_t>(status));
  Set(game, actor, kExtX, 1);
  Set(game, actor, kExtY, 80);
  Set(game, actor, kExtZ, z);
  Set(game, actor, kExtPriority, 100000);
}

std::int32_t FrameDivisor(const ExtGameView* game) {
  const std::int32_t divisor = game->FrameDivisor == nullptr ? 1 : game->FrameDivisor(game->game);
  return std::max(divisor, 1);
}

}  // namespace

const ExtHandler ExtHandlerTable[kExtHandlerCount] = {
    nullptr, PlaceActor, OrbitActor, ExtNop, ExtNop, ExtNop, ExtNop, ExtNop,
};

// Blue in byte 0, green in byte 1, red in byte 2.
const std::uint32_t ExtColourTable[kExtColourCount] = {
    0x1F180F, 0x17141F, 0x0A081F, 0x1B1B1B, 0x101010, 0x080808, 0x040404,
};

const ExtHandler* Initialize(const std::uint32_t** colourTableOut) {
  if (colourTableOut != nullptr) *colourTableOut = ExtColourTable;
  return ExtHandlerTable;
}

std::int32_t PlaceActor(ExtGameView* game, std::int32_t actor, std::int32_t a0, std::int32_t,
                        std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t,
                        std::int32_t) {
  if (!IsUsable(game) || a0 < 0 || a0 >= kPresetCount) return 1;
  const Cell& cell = kPresets[a0];
  PinToScreen(game, actor, 32);
  Set(game, actor, kExtDispPosX, cell.x * 16);
  Set(game, actor, kExtDispPosY, cell.y * 16);
  Set(game, actor, kExtDispPosZ, 256);
  return 1;
}

std::int32_t OrbitActor(ExtGameView* game, std::int32_t actor, std::int32_t slot,
                        std::int32_t dRadius, std::int32_t dAngle, std::int32_t reset,
                        std::int32_t radius0, std::int32_t angle0, std::int32_t yOffset,
                        std::int32_t count) {
  if (!IsUsable(game) || count == 0) return 1;
  // 64-bit throughout: script operands and the ever-growing angle overflow 32 bits.
  std::int64_t angle = gOrbitAngle;
  std::int64_t base = gOrbitRadius;
  if (reset != 0) {
    angle = std::int64_t{angle0} * 256;
    base = radius0;
  }
  const std::int64_t spacing = 360 / std::int64_t{count};
  gOrbitRadius = static_cast<std::int32_t>(std::clamp<std::int64_t>(base + dRadius, 0, kMaxRadius));
  angle += std::int64_t{dAngle} * 256 / FrameDivisor(game);
  if (angle > kFoldAbove) angle -= kFold;
  if (angle < -kFoldAbove) angle += kFold;
  gOrbitAngle = angle;

  const std::int64_t degrees = (spacing * slot + angle / 256) % 360;
  const double rad = static_cast<double>(degrees) * 0.017453292519944444;
  const double radius = gOrbitRadius;
  const auto x = static_cast<std::int64_t>(std::sin(rad) * radius);
  const auto y = static_cast<std::int64_t>(std::cos(rad) * radius);
  Set(game, actor, kExtDispPosX, x + 240);
  Set(game, actor, kExtDispPosY, 2 * y / 3 + yOffset + 64);
  Set(game, actor, kExtDispPosZ, 1024);
  PinToScreen(game, actor, 64);
  return 1;
}

std::int32_t ExtNop(ExtGameView*, std::int32_t, std::int32_t, std::int32_t, std::int32_t,
                    std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t) {
  return 1;
}

Orbit CurrentOrbit() { return {gOrbitRadius, gOrbitAngle}; }

void RestoreOrbit(const Orbit& orbit) {
  gOrbitRadius = orbit.radius;
  gOrbitAngle = orbit.angle;
}

}  // namespace plugra
