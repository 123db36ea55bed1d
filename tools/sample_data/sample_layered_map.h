#pragma once

#include <map>
#include <vector>

#include "tools/archive/archive_writer.h"
#include "tools/map_writers/map_writer.h"

namespace qrvtools {

// The sample's layered chip map set in MAP.dat (archive 3), for kind-0 scenes: the map, its chips
// and composites.
inline constexpr FileId kSampleLayeredMapFile = MakeFileId(3, 0x10);
inline constexpr FileId kSampleLayeredChipFile = MakeFileId(3, 0x11);
inline constexpr FileId kSampleLayeredCompositeFile = MakeFileId(3, 0x12);

// Chips: 0 unused, 1 grass, 2 a wall that hides sprites, 3 pool water over the light layers,
// 4 leaves (an upper chip), 5 a flagstone path.
std::vector<MapChipFields> SampleLayeredChips();
// Ground of height 1 with a path, a wall of height 3, a pool and a tree whose leaves are on an
// upper layer of level 3, all in the top left 12 x 9 cells.
MapFileSpec SampleLayeredMapSpec();

// Adds the three files to the sample entries.
void AddSampleLayeredMapEntries(std::map<FileId, ArchiveEntry>& entries);

}  // namespace qrvtools
