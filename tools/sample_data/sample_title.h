#pragma once

#include <map>

#include "game/core/base/file_id.h"
#include "tools/archive/archive_writer.h"

namespace qrvtools {

// The title list's pictures: the five choices lettered with the sample glyphs on 128x176
// pictures placed at (256, 208), plain (4148) and highlighted (4149). The list also loads
// entry 4122 without drawing it; the sample holds the camp tab strip there.
inline constexpr FileId kTitleNormalFile = 4148;
inline constexpr FileId kTitleHighlightFile = 4149;
inline constexpr int kTitleListWidth = 128;
inline constexpr int kTitleListHeight = 176;

void AddSampleTitleEntries(std::map<FileId, ArchiveEntry>& entries);

}  // namespace qrvtools
