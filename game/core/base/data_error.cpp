#include "game/core/base/data_error.h"

#include <cstdio>

void ThrowDataError(FileId id, const std::string& reason) {
  std::fprintf(stderr, "archive %u entry %u: %s\n", ArchiveOf(id), IndexOf(id), reason.c_str());
  throw DataError(id, reason);
}
