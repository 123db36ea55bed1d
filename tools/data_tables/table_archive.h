#pragma once

#include <map>

#include "game/core/base/file_id.h"
#include "tools/archive/archive_writer.h"
#include "tools/archive/packer.h"
#include "tools/data_tables/table_writers.h"

namespace qrvtools {

// Adds the seven tables, packed, at the entries the game reads them from.
void AddTableEntries(std::map<FileId, ArchiveEntry>& entries, const TableSet& tables,
                     const PackOptions& options = {});

}  // namespace qrvtools
