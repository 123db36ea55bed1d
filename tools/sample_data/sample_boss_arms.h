#pragma once

#include <cstdint>
#include <vector>

#include "tools/resource_writers/image_writer.h"

// The playable sample's drawing of the boss's jointed arms: the arm effect's 256 x 256 picture,
// each piece's rectangle holding its part of the arm (links of the core's dark steel, round
// joints that glow like the core, claws of paler steel), and the chips of the arms' bases.
// The boss tests' set keeps its plain plates (tools/battle_writers/boss_battle_set.h).
namespace qrvtools {

// The pieces as the arm effect cuts and places them: the rectangle of the picture and where its
// top-left corner lies in the arms' plane in the rest pose (map pixels, x relative to 512).
struct SampleArmPiece {
  int left;
  int top;
  int right;
  int bottom;
  int cornerX;
  int cornerY;
};
inline constexpr int kSampleArmPieces = 12;
extern const SampleArmPiece kSampleArmPieceTable[kSampleArmPieces];

// The rest pose's joints of each arm: root, elbow and tip (the plane's points).
struct SampleArmPoint {
  int x;
  int y;
};
inline constexpr SampleArmPoint kSampleArmJoints[2][3] = {{{195, 99}, {132, 159}, {156, 254}},
                                                          {{332, 103}, {360, 133}, {341, 222}}};

// The picture: RGB555 with an alpha plane of 0 (clear) or 32 (shown).
ImageResource SampleArmPictureImage();
std::vector<std::uint8_t> SampleArmPicture();
// The bases' kArmEffectBaseChips chips (shown only while the arms' flash lasts): plates of the
// same steel.
std::vector<std::uint8_t> SampleArmBaseChips();

}  // namespace qrvtools
