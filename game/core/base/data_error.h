#pragma once

#include <string>
#include <utility>

#include "game/core/base/exceptions.h"
#include "game/core/base/file_id.h"

// "数据库文件初始化失败。" (the game's only archive message), in GBK.
inline constexpr char kDataErrorText[] =
    "\xCA\xFD\xBE\xDD\xBF\xE2\xCE\xC4\xBC\xFE\xB3\xF5\xCA\xBC\xBB\xAF\xCA\xA7\xB0\xDC\xA1\xA3";

// Malformed archive data: an entry index or archive number out of range, a malformed packed
// stream, output past the room, or an archive that ends inside an entry. Shown with the
// game's archive message; never retried.
struct DataError : Exception {
  DataError(FileId fileId, std::string reason)
      : Exception(0, kDataErrorText), fileId(fileId), reason(std::move(reason)) {}

  FileId fileId;
  std::string reason;
};

// Writes "archive A entry I: reason" to stderr and throws.
[[noreturn]] void ThrowDataError(FileId id, std::string reason);
