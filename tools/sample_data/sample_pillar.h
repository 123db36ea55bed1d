#pragma once

#include <map>

#include "game/core/base/file_id.h"
#include "tools/archive/archive_writer.h"

namespace qrvtools {

// The light pillar's sprite in EFFECT.dat: a pale glow on the ground at the pillar's foot, in
// two patterns (dim and bright) that the pillar alternates.
inline constexpr FileId kSamplePillarChipFile = 0x6002;
inline constexpr FileId kSamplePillarPatternFile = 0x6003;
inline constexpr int kSamplePillarPatterns = 2;

void AddSamplePillarEntries(std::map<FileId, ArchiveEntry>& entries);

}  // namespace qrvtools
