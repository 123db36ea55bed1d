/*
 * Builds the sample archives' contents in memory as a map from file id to packed, raw or empty
 * entry, and writes them out together with a settings store. The static helpers turn generated
 * chips, patterns and pictures into resource bytes, which BuildSampleEntries gathers with the
 * entries of the other sample modules. SampleEntries keeps one such map per process and hands out
 * copies, so WriteSampleGame can lay scenes, effects and art over its copy before writing. The
 * settings writers work apart from the archives: they point the current-user registry root at a
 * folder, write DWORD values through one key, and commit when it closes.
 */
#include "tools/sample_data/sample_data.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <system_error>
#include <utility>

#include "game/core/data/settings.h"
#include "game/core/input/cursor_images.h"
#include "game/core/text/font_setup.h"
#include "game/core/world/game_files.h"
#include "host/registry.h"
#include "tools/archive/entries_file.h"
#include "tools/data_tables/table_archive.h"
#include "tools/device_writers/cursor_sheet_writer.h"
#include "tools/resource_writers/chip_writer.h"
#include "tools/resource_writers/image_writer.h"
#include "tools/sample_data/sample_art.h"
#include "tools/sample_data/sample_battle.h"
#include "tools/sample_data/sample_effects.h"
#include "tools/sample_data/sample_event_scene1.h"
#include "tools/sample_data/sample_event_scene2.h"
#include "tools/sample_data/sample_layered_map.h"
#include "tools/sample_data/sample_maps.h"
#include "tools/sample_data/sample_scenes.h"
#include "tools/sample_data/sample_system_chips.h"
#include "tools/sample_data/sample_title.h"
#include "tools/window_resources/camp_pictures.h"
#include "tools/window_resources/shop_pictures.h"
#include "tools/window_resources/window_resources.h"

namespace qrvtools {
namespace {

void WriteDword(host::RegistryKey& key, const char* name, std::int32_t value) {
  const auto v = static_cast<std::uint32_t>(value);
  // A REG_DWORD is stored low byte first, whatever the host's byte order: 0x12345678 becomes 78 56
  // 34 12. The unsigned copy keeps the shifts well defined for negative values, so -1 becomes four
  // FF bytes.
  const std::uint8_t bytes[4] = {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8),
                                 static_cast<std::uint8_t>(v >> 16),
                                 static_cast<std::uint8_t>(v >> 24)};
  if (!key.Set(name, host::kRegDword, bytes)) {
    throw std::runtime_error(std::string("cannot set the settings value ") + name);
  }
}

std::vector<std::uint8_t> SampleShapeChips(int count) {
  std::vector<ChipFields> chips;
  // Chips are appended in order, so a chip's index in the resource equals its shape number n;
  // SamplePatterns relies on such indices.
  for (int n = 0; n < count; ++n) chips.push_back(ShapeChip(n));
  return BuildChips(chips);
}

// Pattern n shows chip n % chips in its bottom-left cell; pattern `shadow` (when 0 or more)
// is one row of four chips.
std::vector<std::uint8_t> SamplePatterns(int count, int chips, int shadow) {
  std::vector<PatternCells> patterns(static_cast<std::size_t>(count));
  for (int n = 0; n < count; ++n) {
    PatternCells& cells = patterns[static_cast<std::size_t>(n)];
    cells.fill(kNoChip);
    // Cell 12 is row 3, column 0 of the 4 x 4 grid. The remainder keeps the index inside the chip
    // set: with 8 chips, pattern 119 shows chip 7. `chips` must not be 0.
    cells[12] = static_cast<std::uint16_t>(n % chips);
    // n starts at 0, so a `shadow` of -1 matches no pattern. For 8 with 16 chips, cells 12..15 all
    // show chip 8.
    if (n == shadow) {
      for (int column = 1; column < 4; ++column) cells[12 + column] = cells[12];
    }
  }
  return BuildPatterns(patterns);
}

// A 640x480 picture of bands shading from `top` to `bottom` (RGB555), framed by a lighter
// line around `frame`.
struct Frame {
  // The area inside the line, with right and bottom exclusive. Frame{160, 120, 480, 360} leaves
  // 320 x 240 pixels free, and the line runs through columns 159 and 480 and rows 119 and 360.
  int left, top, right, bottom;
};

std::vector<std::uint8_t> SamplePicture(std::uint16_t top, std::uint16_t bottom, Frame frame) {
  ImageResource image;
  image.width = 640;
  image.height = 480;
  image.pixels.resize(640 * 480);
  const auto channel = [](std::uint16_t colour, int shift) { return (colour >> shift) & 31; };
  for (int y = 0; y < 480; ++y) {
    // 480 rows make 30 bands numbered 0..29, which is why the blend below divides by 29: band 0 is
    // exactly `top` and band 29 exactly `bottom`.
    const int band = y / 16;
    std::uint16_t colour = 0;
    for (int shift : {0, 5, 10}) {
      // Multiplying before dividing keeps the integer blend from collapsing to 0. From blue 4 to
      // blue 20, band 15 gives 4 + 16 * 15 / 29 = 12. The result stays between the two ends, so it
      // fits its five bits and cannot spill into the next channel.
      const int value =
          channel(top, shift) + (channel(bottom, shift) - channel(top, shift)) * band / 29;
      colour = static_cast<std::uint16_t>(colour | value << shift);
    }
    for (int x = 0; x < 640; ++x) {
      // The ranges of both tests include the outer lines on either side, so the four corners are
      // closed.
      const bool onFrame =
          ((y == frame.top - 1 || y == frame.bottom) && x >= frame.left - 1 && x <= frame.right) ||
          ((x == frame.left - 1 || x == frame.right) && y >= frame.top - 1 && y <= frame.bottom);
      image.pixels[y * 640 + x] = onFrame ? 0x5294 : colour;
    }
  }
  return BuildImage(image);
}

}  // namespace

std::vector<std::uint8_t> SampleWorldPicture() {
  ImageResource image;
  image.width = 768;
  image.height = 768;
  image.pixels.resize(768 * 768);
  // A round island in a sea darkening to the edges; the towns are light dots on it.
  const struct { int x, y; } towns[] = {{300, 320}, {420, 260}, {380, 470}};
  for (int y = 0; y < 768; ++y) {
    for (int x = 0; x < 768; ++x) {
      const int dx = x - 384;
      const int dy = y - 384;
      const int d2 = dx * dx + dy * dy;
      // Outside the island the blue runs from 8 + 15 = 23 at the coast (d2 = 40000) to 8 + 4 = 12
      // in the corners (d2 = 294912), within the low five bits.
      std::uint16_t colour = static_cast<std::uint16_t>(0x0008 + std::max(0, 16 - d2 / 24000));
      // Later tests overwrite earlier ones: land first, then the coast ring between radius 190 and
      // 200, then the towns as discs of radius 4. Distances are compared squared, which avoids a
      // root per pixel.
      if (d2 < 200 * 200) colour = 0x0A85;
      if (d2 >= 190 * 190 && d2 < 200 * 200) colour = 0x5EF5;
      for (const auto& town : towns) {
        if ((x - town.x) * (x - town.x) + (y - town.y) * (y - town.y) <= 16) colour = 0x7FE0;
      }
      image.pixels[y * 768 + x] = colour;
    }
  }
  return BuildImage(image);
}

std::map<FileId, ArchiveEntry> BuildSampleEntries() {
  std::map<FileId, ArchiveEntry> entries;
  // An empty entry 0 gives each of the eight archives something to hold. These go in first because
  // a later assignment to the same id replaces them.
  for (std::uint32_t archive = 0; archive < 8; ++archive) {
    entries[MakeFileId(archive, 0)] = ArchiveEntry::Empty();
  }
  const struct {
    FileId id;
    int height;
  } tables[] = {{kGlyphFile12, 12}, {kGlyphFile14, 14}, {kGlyphFile16, 16}};
  for (const auto& table : tables) {
    entries[table.id] = ArchiveEntry::Packed(
        MakeGlyphTable(table.height, kGlyphTableFirstCode, kGlyphTableLastCode));
  }
  entries[kCursorImageFile] = ArchiveEntry::Packed(BuildCursorSheet(SampleCursorImages()));
  entries[kSystemChipFile] = ArchiveEntry::Packed(SampleSystemChips());
  entries[kWindowFrameChipFile] = ArchiveEntry::Packed(WindowFrameChips());
  for (FileId id : PanelPictureFiles()) entries[id] = ArchiveEntry::Packed(PanelPicture(id));
  for (FileId id : CampPictureFiles()) entries[id] = ArchiveEntry::Packed(CampPicture(id));
  entries[kCampMenuChipFile] = ArchiveEntry::Packed(CampMenuChips());
  entries[kCampMenuPatternFile] = ArchiveEntry::Packed(CampMenuPatterns());
  for (FileId id : ShopPictureFiles()) entries[id] = ArchiveEntry::Packed(ShopPicture(id));
  // Character 0's portrait is the shared chip file below.
  for (int c = 1; c < static_cast<int>(std::size(kSamplePortraitFiles)); ++c) {
    entries[kSamplePortraitFiles[c]] = ArchiveEntry::Packed(SamplePortraitChips(c));
  }
  for (FileId id = kFirstSystemSound; id <= kLastSystemSound; ++id) {
    entries[id] = ArchiveEntry::Raw(SilentSystemSound());
  }
  entries[kHealSound] = ArchiveEntry::Raw(SilentSystemSound());
  // Every scene reset reads the common chips and the marks.
  entries[kCommonChipFile] = ArchiveEntry::Packed(SampleShapeChips(16));
  entries[kCommonPatternFile] = ArchiveEntry::Packed(SamplePatterns(16, 16, 8));
  entries[kMarkChipFile] = ArchiveEntry::Packed(SampleShapeChips(8));
  // 120 patterns share the 8 mark chips in rotation, and none of them is a shadow row.
  entries[kMarkPatternFile] = ArchiveEntry::Packed(SamplePatterns(120, 8, -1));
  entries[kTitlePictureFile] =
      ArchiveEntry::Packed(SamplePicture(0x0004, 0x0C74, Frame{160, 120, 480, 360}));
  entries[kFieldBackgroundFile] =
      ArchiveEntry::Packed(SamplePicture(0x0842, 0x14A5, Frame{16, 16, 528, 336}));
  AddTableEntries(entries, SampleTables());
  AddSampleMapEntries(entries);
  AddSampleTitleEntries(entries);
  entries[kSampleWorldPictureFile] = ArchiveEntry::Packed(SampleWorldPicture());
  entries[kSampleWorldMarkerFile] = ArchiveEntry::Packed(SampleShapeChips(8));
  AddSampleLayeredMapEntries(entries);
  AddSampleEventScene2SystemEntries(entries);
  AddSampleBattleEntries(entries);
  return entries;
}

std::map<FileId, ArchiveEntry> SampleEntries() {
  // Drawing the pictures costs more than copying them, and most tests write the sample data:
  // a process draws them once, and a test program reads the file the build wrote them to.
  static const std::map<FileId, ArchiveEntry> entries = [] {
    // The variable is looked at once, on the first call; changing it later has no effect. Unset
    // and empty are treated alike, and a file that cannot be read falls through to drawing.
    const char* file = std::getenv("QRV_SAMPLE_ENTRIES");
    if (file != nullptr && *file != '\0') {
      if (auto read = ReadEntriesFile(file)) return std::move(*read);
    }
    return BuildSampleEntries();
  }();
  // Returned by value: callers may add to or replace entries without touching the shared map.
  return entries;
}

void WriteSampleData(const std::filesystem::path& folder) {
  WriteDataFolder(folder, SampleEntries());
}

void WriteSampleGame(const std::filesystem::path& folder,
                     const std::filesystem::path& sourceFolder) {
  std::map<FileId, ArchiveEntry> entries = SampleEntries();
  AddSampleSceneEntries(entries, sourceFolder);
  // Effect entries are assigned by id, so they replace whatever the sample or scene entries
  // already hold under the same ids.
  AddSampleEffectEntries(entries);
  AddSampleArtEntries(entries, sourceFolder);
  WriteDataFolder(folder, entries);
}

void WriteSampleSettings(const std::filesystem::path& configFolder, std::int32_t bgm) {
  std::filesystem::create_directories(configFolder);
  host::SetRegistryFolder(host::RegistryRoot::kCurrentUser, configFolder.string());
  host::RegistryKey key;
  if (!key.Open(host::RegistryRoot::kCurrentUser, kSettingsKey, host::RegistryAccess::kFull)) {
    throw std::runtime_error("cannot open the settings store in " + configFolder.string());
  }
  WriteDword(key, "ScreenMode", 0);
  WriteDword(key, "BGM", bgm);
  // The outcome is kept rather than thrown at once, so the registry folder is reset before a
  // failed commit is reported.
  const bool committed = key.Close();
  host::SetRegistryFolder(host::RegistryRoot::kCurrentUser, std::nullopt);
  if (!committed) throw std::runtime_error("cannot write the settings store");
}

namespace {

// The values of the settings store, as the game reads and writes them.
constexpr std::array<const char*, 15> kSettingsNames = {
    "FrameRate",      "ScreenMode",     "SaveNumber",           "MessageWait", "BGM",
    "BGMVolume",      "SEVolume",       "HardwareAcceleration", "PixelFormat", "OnVideo",
    "IgnoreDirect3D", "EnableDirect3D", "EnableMovie",          "EnablePad",   "EnableDirectInput"};

// The match is exact and case-sensitive: "BGM" is known, "bgm" is not.
bool IsSettingsName(const std::string& name) {
  for (const char* known : kSettingsNames) {
    if (name == known) return true;
  }
  return false;
}

// A decimal or 0x number of at most 32 bits.
bool ParseNumber(const std::string& text, std::uint32_t& out) {
  // A bare "0x" is too short to count as hex and is then refused as decimal because of its x.
  const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
  const std::string digits = hex ? text.substr(2) : text;
  if (digits.empty()) return false;
  // strtoull itself would accept leading blanks, signs and a second 0x prefix, so anything but
  // plain digits is turned away first; "-1" would otherwise wrap to a huge value.
  for (const char c : digits) {
    const bool ok =
        hex ? std::isxdigit(static_cast<unsigned char>(c)) != 0 : (c >= '0' && c <= '9');
    if (!ok) return false;
  }
  // strtoull sets errno on overflow but does not clear it on success, so an old error would make a
  // good number fail. The errno test catches values past 64 bits, the comparison those past 32:
  // 4294967295 passes, 4294967296 does not.
  errno = 0;
  const unsigned long long value = std::strtoull(digits.c_str(), nullptr, hex ? 16 : 10);
  if (errno != 0 || value > 0xFFFFFFFFull) return false;
  out = static_cast<std::uint32_t>(value);
  return true;
}

}  // namespace

bool WriteSettingsValues(const std::filesystem::path& configFolder,
                         const std::vector<std::string>& assignments, std::string& error) {
  // All assignments are parsed into this list before the folder or store is touched, so one bad
  // assignment leaves both as they were.
  std::vector<std::pair<std::string, std::uint32_t>> values;
  for (const std::string& assignment : assignments) {
    const std::size_t equals = assignment.find('=');
    // Without an equals sign this takes the whole text, which is harmless because the test below
    // refuses it. Only the first sign splits, so "BGM=1=2" fails on the number "1=2".
    const std::string name = assignment.substr(0, equals);
    std::uint32_t value = 0;
    if (equals == std::string::npos || !IsSettingsName(name)) {
      error = "not a settings value: " + assignment;
      return false;
    }
    if (!ParseNumber(assignment.substr(equals + 1), value)) {
      error = "not a decimal or 0x number of 32 bits: " + assignment;
      return false;
    }
    values.emplace_back(name, value);
  }
  std::error_code failure;
  // The error_code form reports failure through `error` instead of throwing; a folder that already
  // exists is no failure.
  std::filesystem::create_directories(configFolder, failure);
  if (failure) {
    error = "cannot make " + configFolder.string() + ": " + failure.message();
    return false;
  }
  host::SetRegistryFolder(host::RegistryRoot::kCurrentUser, configFolder.string());
  host::RegistryKey key;
  bool written =
      key.Open(host::RegistryRoot::kCurrentUser, kSettingsKey, host::RegistryAccess::kFull);
  if (written) {
    // Every name was checked, so none of these can fail: the values go in one commit.
    for (const auto& [name, value] : values) {
      // Low byte first, as in WriteDword: 300 is stored as 2C 01 00 00.
      const std::uint8_t bytes[4] = {
          static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
          static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 24)};
      key.Set(name, host::kRegDword, bytes);
    }
    written = key.Close();
  }
  // Reached whether or not the key opened or the commit succeeded, so the redirection does not
  // outlast a failed write.
  host::SetRegistryFolder(host::RegistryRoot::kCurrentUser, std::nullopt);
  if (!written) error = "cannot write the settings store in " + configFolder.string();
  return written;
}

}  // namespace qrvtools
