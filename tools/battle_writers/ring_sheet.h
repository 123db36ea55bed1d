#pragma once

#include <cstdint>
#include <vector>

// The battle's layer sheet (chips 8970, patterns 8969): what the command input draws in the
// marker layer, project-drawn so that a player can tell the icons apart.
//
// Ring icon p (0 attack and magic, 1..3 crafts, 4 items, 5 tactic, 6 move, 7 recall) is a
// 32 x 32 picture: a disc of the icon's colour with its sign. Pattern 144 + p is the icon at
// rest; 112 + p, 120 + p, 128 + p and 136 + p are the frames of its turn (full, narrower,
// narrowest, edge on); 32 + p is its 32 x 16 label (38, the move label, is the floor's). The
// field cursor's frames are patterns 0..4 (a bracket closing in) and 24..28 (an arrow bobbing),
// the selection ring's 16..19 (choosing a unit) and 20..23 (giving it orders).
namespace qrvtools {

inline constexpr int kRingIconCount = 8;
inline constexpr int kRingLabelPattern = 32;
inline constexpr int kRingTurnPattern = 112;
inline constexpr int kRingRestPattern = 144;
inline constexpr int kSelectingRingPattern = 16;
inline constexpr int kCommandingRingPattern = 20;
inline constexpr int kLayerSheetPatterns = 160;

// The chips and the patterns of the layer sheet.
std::vector<std::uint8_t> LayerSheetChips();
std::vector<std::uint8_t> LayerSheetPatterns();

}  // namespace qrvtools
