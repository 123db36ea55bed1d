#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "game/core/base/file_id.h"
#include "tools/archive/archive_writer.h"
#include "tools/resource_writers/chip_writer.h"

namespace qrvtools {

// A glyph table resource for codes first..last: 32 bytes a code, 16 rows of two bytes, the
// glyph in the left byte of each row. Our own digits, letters and punctuation, each inside the
// half-width cell of the height (columns below height / 2); codes outside 32..127 are blank.
std::vector<std::uint8_t> MakeGlyphTable(int height, int firstCode, int lastCode);

// The glyph colour patterns of the system chip set's chips 64 + c, colours 0..8: vertical
// gradients, colour 8 the grey of refused rows.
inline constexpr int kSampleGlyphColours = 9;
std::vector<ChipFields> SampleGlyphColourChips();

// The entries start-up and the game object read: SYSTEM.dat with the cursor images (file
// 4101), the three glyph tables (files 4141, 4142, 4146), the system chips (4103: 96 chips of
// our own shapes, plain colours at 64..79, the menus' symbols) and the title and field pictures
// (4100, 4096: 640x480); the window and camp pictures, the menu chips and the portraits of
// characters 1..13; the seven data tables of the sample set; every other archive with at least
// one empty entry.
// A test program reads them from the file QRV_SAMPLE_ENTRIES names (the build writes it with
// sample-entries) when that file reads whole; otherwise they are drawn once per process.
std::map<FileId, ArchiveEntry> SampleEntries();
// The same entries, drawn.
std::map<FileId, ArchiveEntry> BuildSampleEntries();

// The world map's picture (768 x 768: sea, a coast and three town dots) and its 8 marker chips.
inline constexpr FileId kSampleWorldPictureFile = 0x1006;
inline constexpr FileId kSampleWorldMarkerFile = 0x1008;
std::vector<std::uint8_t> SampleWorldPicture();

// Writes the eight archives of the sample data into `folder`.
void WriteSampleData(const std::filesystem::path& folder);
// The entries of the playable sample: the sample entries with its scenes, built from the
// sources in `sourceFolder` (the project's sample/), their effects, the cave's and the town's
// tables and every sound the battle may play, over the drawn art.
std::map<FileId, ArchiveEntry> SampleGameEntries(const std::filesystem::path& sourceFolder);
// Writes them into `folder`.
void WriteSampleGame(const std::filesystem::path& folder,
                     const std::filesystem::path& sourceFolder);

// Writes the settings file of a windowed run (ScreenMode 0) on the music library `bgm` (0 the
// WAV library) as the settings store of the config folder `configFolder` ($XDG_CONFIG_HOME).
void WriteSampleSettings(const std::filesystem::path& configFolder, std::int32_t bgm = 0);

// Writes each "<Name>=<value>" (a settings value's name, a decimal or 0x number of 32 bits) as
// a DWORD into the settings store of `configFolder`. Nothing is written unless every assignment
// is valid and the store can be written; false with the reason in `error` then.
bool WriteSettingsValues(const std::filesystem::path& configFolder,
                         const std::vector<std::string>& assignments, std::string& error);

}  // namespace qrvtools
