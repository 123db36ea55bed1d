#pragma once

#include <map>

#include "game/core/base/file_id.h"
#include "tools/archive/archive_writer.h"

namespace qrvtools {

// The falling flakes' four chips (largest first, for the fastest flakes) and the wandering
// wisps' glow with its five fading trail patterns, in EFFECT.dat.
inline constexpr FileId kSampleFlakeChipFile = 0x603A;
inline constexpr FileId kSampleWispChipFile = 0x6031;
inline constexpr FileId kSampleWispPatternFile = 0x6032;

inline constexpr int kSampleFlakeChips = 4;
// Pattern 0 is the wisp, patterns 1..5 its trail.
inline constexpr int kSampleWispPatterns = 6;

void AddSampleFlakesWispsEntries(std::map<FileId, ArchiveEntry>& entries);

}  // namespace qrvtools
