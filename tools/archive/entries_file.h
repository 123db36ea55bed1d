#pragma once

#include <filesystem>
#include <map>
#include <optional>

#include "game/core/base/file_id.h"
#include "tools/archive/archive_writer.h"

namespace qrvtools {

// A set of archive entries as one file, so a set that is slow to draw is drawn once per build
// and read by every test program: each entry's id, kind, pack options and bytes. Throws
// std::runtime_error when the file cannot be written (written under another name and renamed,
// so a reader never sees half of it).
void WriteEntriesFile(const std::filesystem::path& path,
                      const std::map<FileId, ArchiveEntry>& entries);

// The entries of a file WriteEntriesFile wrote; nothing for a missing, short or foreign file.
std::optional<std::map<FileId, ArchiveEntry>> ReadEntriesFile(const std::filesystem::path& path);

}  // namespace qrvtools
