#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "game/core/base/file_id.h"
#include "tools/archive/archive_writer.h"

namespace qrvtools {

// The water surface's data in EFFECT.dat: the texture its wave grid shows and the chips of its
// rising droplets (the rain's glints are chips 3..9 of the same file).
inline constexpr FileId kSampleWaterSurfaceTextureFile = 0x600D;
inline constexpr FileId kSampleDropletChipFile = 0x600E;
inline constexpr int kSampleWaterSurfaceSide = 256;
inline constexpr int kSampleDropletChips = 10;

// A 256 x 256 picture of deep water with lighter diagonal swell lines; it tiles seamlessly.
std::vector<std::uint8_t> WaterSurfaceTexture();
// Three droplets, then seven glint frames that flare and fade.
std::vector<std::uint8_t> DropletChips();

void AddSampleWaterSurfaceEntries(std::map<FileId, ArchiveEntry>& entries);

}  // namespace qrvtools
