#include "tools/sample_data/sample_data.h"

#include <stdexcept>
#include <string>

#include "game/core/data/settings.h"
#include "game/core/input/cursor_images.h"
#include "game/core/text/font_setup.h"
#include "host/registry.h"
#include "tools/device_writers/cursor_sheet_writer.h"

namespace qrvtools {
namespace {

constexpr int kRows = 16;

// The left byte of row `row` of the code's glyph.
std::uint8_t GlyphRow(int code, int height, int row) {
  if (code == ' ' || row >= height) return 0;
  const int top = 1;
  const int bottom = height - 2;
  if (row < top || row > bottom) return 0;
  if (row == top || row == bottom) return 0x7E;
  // Inside the frame: one bit of the code per row, so neighbouring codes look different.
  const bool bit = ((code >> ((row - top - 1) % 7)) & 1) != 0;
  return static_cast<std::uint8_t>(0x42 | (bit ? 0x18 : 0x00));
}

void WriteDword(host::RegistryKey& key, const char* name, std::int32_t value) {
  const auto v = static_cast<std::uint32_t>(value);
  const std::uint8_t bytes[4] = {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8),
                                 static_cast<std::uint8_t>(v >> 16),
                                 static_cast<std::uint8_t>(v >> 24)};
  if (!key.Set(name, host::kRegDword, bytes)) {
    throw std::runtime_error(std::string("cannot set the settings value ") + name);
  }
}

}  // namespace

std::vector<std::uint8_t> MakeGlyphTable(int height, int firstCode, int lastCode) {
  std::vector<std::uint8_t> table;
  for (int code = firstCode; code <= lastCode; ++code) {
    for (int row = 0; row < kRows; ++row) {
      table.push_back(GlyphRow(code, height, row));
      table.push_back(0);
    }
  }
  return table;
}

std::map<FileId, ArchiveEntry> SampleEntries() {
  std::map<FileId, ArchiveEntry> entries;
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
  return entries;
}

void WriteSampleData(const std::filesystem::path& folder) {
  WriteDataFolder(folder, SampleEntries());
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
  const bool committed = key.Close();
  host::SetRegistryFolder(host::RegistryRoot::kCurrentUser, std::nullopt);
  if (!committed) throw std::runtime_error("cannot write the settings store");
}

}  // namespace qrvtools
