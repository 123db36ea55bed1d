#pragma once

#include <map>
#include <vector>

#include "game/core/base/file_id.h"
#include "tools/archive/archive_writer.h"
#include "tools/effect_writers/tile_animation_writer.h"

namespace qrvtools {

// The sample's scene-effect data in EFFECT.dat: the tile animation of a rippling pond, the
// cloud layer's backdrop and the weather's mask and palette picture.
inline constexpr FileId kSamplePondAnimationFile = 0x6021;
inline constexpr FileId kSampleCloudBackdropFile = 0x6030;
inline constexpr FileId kSampleWeatherMaskFile = 0x6038;
inline constexpr FileId kSampleWeatherPaletteFile = 0x6039;

// The sprite effects' chips and pictures: a flame of four frames for the animated actor, the
// steam puff of the sprite lists, the water ring and footprints of the ground contact, the
// fountain's texture, the glow of the wandering lights, the chain links and their splash.
inline constexpr FileId kSampleFlameChipFile = 0x6000;
inline constexpr FileId kSampleFlamePatternFile = 0x6001;
inline constexpr FileId kSampleSteamChipFile = 0x6004;
inline constexpr FileId kSampleWaterChipFile = 0x6011;
inline constexpr FileId kSampleWaterPatternFile = 0x6012;
inline constexpr FileId kSampleFountainTextureFile = 0x6022;
inline constexpr FileId kSampleGlowChipFile = 0x6036;
inline constexpr FileId kSampleGlowPatternFile = 0x6037;
inline constexpr FileId kSampleLinkChipFile = 0x603C;
inline constexpr FileId kSampleSplashChipFile = 0x603D;
inline constexpr FileId kSampleSplashPatternFile = 0x603E;

inline constexpr int kSampleFlameFrames = 4;
inline constexpr int kSampleSteamChips = 8;
// Two rings of eight frames each: patterns 0..7 (pattern base 0) and 8..15 (base 1).
inline constexpr int kSampleWaterPatterns = 16;
// The eight footprints, one per walking direction, follow the ring chips.
inline constexpr int kSampleWaterPrintChipBase = 64;
inline constexpr int kSampleWaterChips = kSampleWaterPrintChipBase + 8;
// The link sheet and the splash are the chain writers' (a rope from chip 16, an iron chain
// from chip 192, five splash frames).
inline constexpr int kSampleFountainTextureSide = 256;

// Three frames whose ripples move outward by a third of their spacing, so the loop is smooth.
std::vector<TileAnimationPicture> SamplePondFrames();

void AddSampleEffectEntries(std::map<FileId, ArchiveEntry>& entries);

}  // namespace qrvtools
