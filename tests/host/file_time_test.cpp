/*
 * Checks that a file's modification time is broken down in the process's time zone, daylight
 * saving included, and that a missing file leaves the caller's record untouched. ZoneScope
 * switches TZ for one case and restores it afterwards, so the cases do not affect each other.
 */
#include "host/file_time.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <ctime>
#include <fstream>
#include <optional>
#include <string>
#include <tuple>

#include "tests/support/temp_folder.h"

namespace file_time_test {
namespace {

// The time zone for one test, the process's one put back after it.
class ZoneScope {
 public:
  explicit ZoneScope(const char* zone) {
    if (const char* old = std::getenv("TZ")) previous_ = old;
    ::setenv("TZ", zone, 1);
  }
  // The closing tzset makes the C library reread TZ, so the test's zone does not linger.
  ~ZoneScope() {
    if (previous_) {
      ::setenv("TZ", previous_->c_str(), 1);
    } else {
      ::unsetenv("TZ");
    }
    ::tzset();
  }
  ZoneScope(const ZoneScope&) = delete;
  ZoneScope& operator=(const ZoneScope&) = delete;

 private:
  std::optional<std::string> previous_;
};

TEST(FileTimeTest, TheModificationTimeInTheProcesssZone) {
  qrvtest::TempFolder folder;
  const std::string path = folder.Path() + "/a.sav";
  std::ofstream(path) << "x";
  // 2026-07-01 12:34:56 UTC, a Wednesday, day 181 of the year.
  const std::time_t when = 1782909296;
  // The first entry is the access time, the second the modification time that is under test.
  const timespec times[2] = {{when, 0}, {when, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
  struct Case {
    const char* zone;
    host::LocalTime expected;
  };
  // Months count from 0 and years from 1900, so 6 and 126 mean July 2026. POSIX zone offsets count
  // westwards: EST5EDT is four hours behind UTC in summer (12 becomes 8, daylight 1), and JST-9 is
  // nine ahead (21).
  const Case cases[] = {{"UTC", {56, 34, 12, 1, 6, 126, 3, 181, 0}},
                        {"EST5EDT,M3.2.0,M11.1.0", {56, 34, 8, 1, 6, 126, 3, 181, 1}},
                        {"JST-9", {56, 34, 21, 1, 6, 126, 3, 181, 0}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.zone);
    const ZoneScope zone(c.zone);
    host::LocalTime t;
    ASSERT_EQ(host::FileModifiedLocalTime(path, &t), host::FileTimeStatus::kOk);
    const host::LocalTime& e = c.expected;
    EXPECT_EQ((std::tie(t.second, t.minute, t.hour, t.dayOfMonth, t.month, t.year, t.weekday,
                        t.dayOfYear, t.daylight)),
              (std::tie(e.second, e.minute, e.hour, e.dayOfMonth, e.month, e.year, e.weekday,
                        e.dayOfYear, e.daylight)));
  }
}

TEST(FileTimeTest, AMissingFileHasNoTimeAndLeavesTheRecord) {
  qrvtest::TempFolder folder;
  host::LocalTime t;
  // No real hour is 77, so a write to the field would show.
  t.hour = 77;
  EXPECT_EQ(host::FileModifiedLocalTime(folder.Path() + "/none.sav", &t),
            host::FileTimeStatus::kNoFile);
  EXPECT_EQ(t.hour, 77);
}

}  // namespace
}  // namespace file_time_test
