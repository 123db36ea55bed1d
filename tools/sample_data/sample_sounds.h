#pragma once

#include <map>

#include "game/core/base/file_id.h"
#include "tools/archive/archive_writer.h"

namespace qrvtools {

// The sound archive's entries up to the last one the battle plays (SE.dat index 0x18C).
inline constexpr FileId kFirstSampleSound = 0x7000;
inline constexpr FileId kLastSampleSound = 0x718C;

// Gives every sound entry of that range that has none a short tone of its own (a falling
// blip, its pitch chosen by the index), so that every sound a battle or an effect plays
// exists and sounds. Entries already there are kept.
void AddSampleSoundEntries(std::map<FileId, ArchiveEntry>& entries);

}  // namespace qrvtools
