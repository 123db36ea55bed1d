#pragma once

#include <cstdint>

#include "drivers/contracts/script_extension.h"

// The script extension: handlers that place an actor at a fixed screen position, either one of
// 21 presets or a point on a turning ellipse shared by several actors, and a table of tints.
namespace plugra {

extern const ExtHandler ExtHandlerTable[kExtHandlerCount];
extern const std::uint32_t ExtColourTable[kExtColourCount];

const ExtHandler* Initialize(const std::uint32_t** colourTableOut);

// a0 is the preset position 0..20; any other position changes nothing.
std::int32_t PlaceActor(ExtGameView* game, std::int32_t actor, std::int32_t a0, std::int32_t a1,
                        std::int32_t a2, std::int32_t a3, std::int32_t a4, std::int32_t a5,
                        std::int32_t a6, std::int32_t a7);
// Places actor number `slot` of `count` on the ellipse; a count of 0 changes nothing.
std::int32_t OrbitActor(ExtGameView* game, std::int32_t actor, std::int32_t slot,
                        std::int32_t dRadius, std::int32_t dAngle, std::int32_t reset,
                        std::int32_t radius0, std::int32_t angle0, std::int32_t yOffset,
                        std::int32_t count);
std::int32_t ExtNop(ExtGameView* game, std::int32_t actor, std::int32_t a0, std::int32_t a1,
                    std::int32_t a2, std::int32_t a3, std::int32_t a4, std::int32_t a5,
                    std::int32_t a6, std::int32_t a7);

// The ellipse's radius (0..64 pixels) and angle (1/256 degree), kept for the library's life.
struct Orbit {
  std::int32_t radius;
  std::int64_t angle;
};
Orbit CurrentOrbit();
// Test hook: replaces the orbit values.
void RestoreOrbit(const Orbit& orbit);

}  // namespace plugra
