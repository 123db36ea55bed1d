/*
 * Checks how opening a shared library fails: a relative path is refused, a missing file is named
 * in the error text, and neither attempt leaves a library open.
 */
#include "host/library.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/temp_folder.h"

namespace {

TEST(HostLibrary, RefusesARelativePath) {
  host::Library library;
  EXPECT_FALSE(library.Open("DLL/OculoPA.so"));
  EXPECT_FALSE(library.IsOpen());
  EXPECT_NE(library.Error().find("not an absolute path"), std::string::npos);
  // Looking up a symbol without an open library gives nullptr.
  EXPECT_EQ(library.Symbol("InitScreen"), nullptr);
}

TEST(HostLibrary, KeepsTheLoadersTextForAMissingFile) {
  qrvtest::TempFolder folder;
  const std::string path = folder.Path() + "/Missing.so";
  host::Library library;
  EXPECT_FALSE(library.Open(path));
  EXPECT_NE(library.Error().find("Missing.so"), std::string::npos) << library.Error();
  EXPECT_FALSE(host::IsLibraryLoaded(path));
}

}  // namespace
