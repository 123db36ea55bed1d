#pragma once

// Magic records of the special effects: the caption that names an action, a member's spirit,
// a charge that goes on as another magic, the special battle's cut scene, the last boss's
// fountain and collapse, and the rows that stay or end at once.

#include <cstdint>

#include "tools/data_tables/table_writers.h"

namespace qrvtools {

inline constexpr std::uint16_t kCutSceneHandler = 16;
inline constexpr std::uint16_t kFountainHandler = 62;
inline constexpr std::uint16_t kCollapseHandler = 64;
inline constexpr std::uint16_t kSpiritHandler = 72;
inline constexpr std::uint16_t kCaptionHandler = 74;
inline constexpr std::uint16_t kChargeChainHandler = 78;
// The words the specials read besides the handler row.
inline constexpr int kSpecialPercentWord = 5;
inline constexpr int kSpecialChainWord = 7;

// The caption effect the battle starts with an action's name.
MagicSpec CaptionMagic();
// Calls the spirit of record file `spiritFile` onto the chosen cell; its owner pays `cost` MP
// every 300 frames.
MagicSpec SpiritMagic(std::uint16_t spiritFile, std::uint16_t cost);
// Three charge poses, then the action goes on as magic `next`.
MagicSpec ChargeChainMagic(std::uint16_t next);
// The special battle's cut scene, captioned with `name`.
MagicSpec CutSceneMagic(const char* name);
// The last boss's fountain on every target; its collapse on the boss itself.
MagicSpec FountainMagic(std::uint16_t power);
MagicSpec CollapseMagic();
// An action of row `row` (33, 34 and 77 stay, 36 and 37 end at once) with no visual.
MagicSpec PlainRowMagic(std::uint16_t row);

}  // namespace qrvtools
