#pragma once

#include <cstdint>
#include <string>

#include "host/export.h"

namespace host {

// A broken-down local time, field for field as the C library gives it: month 0-11, year since
// 1900, weekday from Sunday, day of year from 0.
struct LocalTime {
  std::int32_t second = 0;
  std::int32_t minute = 0;
  std::int32_t hour = 0;
  std::int32_t dayOfMonth = 0;
  std::int32_t month = 0;
  std::int32_t year = 0;
  std::int32_t weekday = 0;
  std::int32_t dayOfYear = 0;
  std::int32_t daylight = 0;
};

enum class FileTimeStatus {
  kOk,
  // The file's status could not be read (missing, no access).
  kNoFile,
  // The status was read but its time has no local time.
  kBadTime,
};

// The local time (the process's time zone, TZ) of the last modification of the file at `path`.
QRV_HOST_API FileTimeStatus FileModifiedLocalTime(const std::string& path, LocalTime* out);

}  // namespace host
