#pragma once

#include <map>

#include "game/core/base/file_id.h"
#include "tools/archive/archive_writer.h"

namespace qrvtools {

// The storm sky's data in EFFECT.dat: a cloud plane whose bytes, two windows summed, index a
// 512-entry colour strip.
inline constexpr FileId kSampleStormCloudFile = 0x602B;
inline constexpr FileId kSampleStormColourFile = 0x602D;
inline constexpr int kSampleStormCloudWidth = 256;
inline constexpr int kSampleStormCloudHeight = 64;

void AddSampleStormEntries(std::map<FileId, ArchiveEntry>& entries);

}  // namespace qrvtools
