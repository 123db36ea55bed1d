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

// Three frames whose ripples move outward by a third of their spacing, so the loop is smooth.
std::vector<TileAnimationPicture> SamplePondFrames();

void AddSampleEffectEntries(std::map<FileId, ArchiveEntry>& entries);

}  // namespace qrvtools
