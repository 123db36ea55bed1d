#pragma once

#include <filesystem>
#include <map>

#include "game/core/base/file_id.h"
#include "tools/archive/archive_writer.h"

namespace qrvtools {

// The playable sample: the town (scene file 0x403B, kind 0, the layered chip map set 0x3030..
// 0x3032 from sample/maps/town.txt) and the cave behind its door (0x403C, kind 1, map 0x3004
// from sample/maps/cave.txt on the sorted set's chips), the port on the world map (0x403D, kind
// 1, map 0x3006 and composites 0x3043 from sample/maps/port.txt on its own chips), the three
// companion script files every scene load reads (0x1025 and 0x1026 the battle motion library,
// sample/battle/motions.qs),
// the fountain's sound (0x7010) and the chest's (0x7011), and the item-use script (4136, from
// sample/scripts/item_use.qs, assembled at offset 0). The sources are read from `sourceFolder`
// (the project's sample/).
inline constexpr FileId kTownScene = 0x403B;
inline constexpr FileId kCaveScene = 0x403C;
inline constexpr FileId kPortScene = 0x403D;
inline constexpr FileId kCaveMapFile = 0x3004;
inline constexpr FileId kPortMapFile = 0x3006;
inline constexpr FileId kPortCompositeFile = MakeFileId(3, 0x43);
inline constexpr FileId kTownMapFile = MakeFileId(3, 0x30);
inline constexpr FileId kTownChipFile = MakeFileId(3, 0x31);
inline constexpr FileId kTownCompositeFile = MakeFileId(3, 0x32);
inline constexpr FileId kFountainSound = 0x7010;
inline constexpr FileId kChestSound = 0x7011;
inline constexpr FileId kItemUseScript = 4136;

// Throws std::runtime_error naming the source that does not build.
void AddSampleSceneEntries(std::map<FileId, ArchiveEntry>& entries,
                           const std::filesystem::path& sourceFolder);

}  // namespace qrvtools
