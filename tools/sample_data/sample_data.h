#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <vector>

#include "game/core/base/file_id.h"
#include "tools/archive/archive_writer.h"

namespace qrvtools {

// A glyph table resource for codes first..last: 32 bytes a code, 16 rows of two bytes, the
// glyph in the left byte of each row. Our own shapes: a blank for the space, otherwise a frame
// of the given height around a pattern of the code's bits.
std::vector<std::uint8_t> MakeGlyphTable(int height, int firstCode, int lastCode);

// The entries start-up reads: SYSTEM.dat with the cursor images (file 4101) and the three
// glyph tables (files 4141, 4142, 4146), every other archive with one empty entry.
std::map<FileId, ArchiveEntry> SampleEntries();

// Writes the eight archives of the sample data into `folder`.
void WriteSampleData(const std::filesystem::path& folder);

// Writes the settings file of a windowed run (ScreenMode 0) on the music library `bgm` (0 the
// WAV library) as the settings store of the config folder `configFolder` ($XDG_CONFIG_HOME).
void WriteSampleSettings(const std::filesystem::path& configFolder, std::int32_t bgm = 0);

}  // namespace qrvtools
