#pragma once

#include <map>

#include "game/core/base/file_id.h"
#include "tools/archive/archive_writer.h"
#include "tools/map_writers/map_writer.h"

namespace qrvtools {

// The sample's sorted-tile map set in MAP.dat (archive 3): the map, its chips and composites.
inline constexpr FileId kSampleMapFile = MakeFileId(3, 1);
inline constexpr FileId kSampleMapChipFile = MakeFileId(3, 2);
inline constexpr FileId kSampleCompositeFile = MakeFileId(3, 3);

// Chips: 0 unused, 1 ground (opaque), 2 wall (opaque), 3 trunk, 4 leaves, 5 water, 6 a hidden
// chip that shows its extra, 7..9 animated flowers. Composites: 0 the tree, 16..18 the frames
// of the animated block.
std::vector<MapChipFields> SampleMapChips();
std::vector<CompositeFields> SampleComposites();
// Ground of height 1, a walled yard of height 3, trees, a pond, a roof on an upper layer and one
// kind-0 animated block.
MapFileSpec SampleMapSpec();

// Adds the three files to the sample entries.
void AddSampleMapEntries(std::map<FileId, ArchiveEntry>& entries);

}  // namespace qrvtools
