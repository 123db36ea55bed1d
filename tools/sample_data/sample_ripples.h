#pragma once

#include <map>

#include "game/core/base/file_id.h"
#include "tools/archive/archive_writer.h"

namespace qrvtools {

// The refraction ripples' own chips in COMMON.dat (the common chips and patterns before them
// are the scene's): a row of water drops and a row of glints, sixteen chips each.
inline constexpr FileId kSampleRippleDropChipFile = 0x003E;
inline constexpr FileId kSampleRippleGlintChipFile = 0x003F;
inline constexpr int kSampleRippleChips = 16;

void AddSampleRippleEntries(std::map<FileId, ArchiveEntry>& entries);

}  // namespace qrvtools
