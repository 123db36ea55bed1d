#include "tools/sample_data/sample_data.h"

#include <stdexcept>
#include <string>

#include "game/core/data/settings.h"
#include "game/core/input/cursor_images.h"
#include "game/core/text/font_setup.h"
#include "host/registry.h"
#include "tools/data_tables/table_archive.h"
#include "tools/device_writers/cursor_sheet_writer.h"

namespace qrvtools {
namespace {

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
  AddTableEntries(entries, SampleTables());
  return entries;
}

void WriteSampleData(const std::filesystem::path& folder) {
  WriteDataFolder(folder, SampleEntries());
}

void WriteSampleSettings(const std::filesystem::path& configFolder) {
  std::filesystem::create_directories(configFolder);
  host::SetRegistryFolder(host::RegistryRoot::kCurrentUser, configFolder.string());
  host::RegistryKey key;
  if (!key.Open(host::RegistryRoot::kCurrentUser, kSettingsKey, host::RegistryAccess::kFull)) {
    throw std::runtime_error("cannot open the settings store in " + configFolder.string());
  }
  WriteDword(key, "ScreenMode", 0);
  WriteDword(key, "BGM", 2);
  const bool committed = key.Close();
  host::SetRegistryFolder(host::RegistryRoot::kCurrentUser, std::nullopt);
  if (!committed) throw std::runtime_error("cannot write the settings store");
}

}  // namespace qrvtools
