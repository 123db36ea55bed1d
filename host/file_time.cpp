#include "host/file_time.h"

#include <sys/stat.h>

#include <ctime>

#include "host/replay.h"

namespace host {

FileTimeStatus FileModifiedLocalTime(const std::string& path, LocalTime* out) {
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) return FileTimeStatus::kNoFile;
  if (ReplayActive()) {
    // A replayed run must not depend on when it runs: the save list shows its files' times,
    // so on the fake clock every file reads as written at midnight on 1 January 2000.
    *out = LocalTime{0, 0, 0, 1, 0, 100, 6, 0, 0};
    return FileTimeStatus::kOk;
  }
  // localtime_r alone may keep a zone read before TZ last changed.
  ::tzset();
  std::tm local{};
  const std::time_t when = status.st_mtime;
  if (::localtime_r(&when, &local) == nullptr) return FileTimeStatus::kBadTime;
  *out = LocalTime{local.tm_sec,  local.tm_min,  local.tm_hour, local.tm_mday, local.tm_mon,
                   local.tm_year, local.tm_wday, local.tm_yday, local.tm_isdst};
  return FileTimeStatus::kOk;
}

}  // namespace host
