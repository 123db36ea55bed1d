/*
 * Logs the broken entry before throwing, because the throw moves the reason away.
 */
#include "game/core/base/data_error.h"

#include <cstdio>
#include <utility>

void ThrowDataError(FileId id, std::string reason) {
  std::fprintf(stderr, "archive %u entry %u: %s\n", ArchiveOf(id), IndexOf(id), reason.c_str());
  throw DataError(id, std::move(reason));
}
