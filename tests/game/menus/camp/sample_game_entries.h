#pragma once

#include <map>

#include "game/core/base/file_id.h"
#include "tools/archive/archive_writer.h"
#include "tools/sample_data/sample_data.h"

namespace camptest {

// The playable sample's entries, built from sample/ once for the program: the town's and the
// world's tests play the same data, and building it is most of a test's time in a checked
// build.
inline const std::map<FileId, qrvtools::ArchiveEntry>& SampleGameEntries() {
  static const std::map<FileId, qrvtools::ArchiveEntry> entries =
      qrvtools::SampleGameEntries(QRV_SAMPLE_SOURCE_DIR);
  return entries;
}

}  // namespace camptest
