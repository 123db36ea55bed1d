/*
 * Checks the translation of the game's backslash names into native paths, and the creation of
 * folders. GamePathToNative just rewrites separators, while ResolveInside also decides whether a
 * name may be joined to a folder at all. Both run through tables whose rows are traced, so a
 * failure names its input.
 */
#include "host/paths.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>

#include "tests/support/temp_folder.h"

namespace {

using namespace std::string_view_literals;

struct NativeCase {
  std::string_view game;
  std::string_view native;
};

// A run of separators, mixed or not, becomes one slash: in the fifth row the three between a and b
// give "a/b/", with the trailing one kept.
const NativeCase kNativeCases[] = {
    {"Lib\\COMMON.dat", "Lib/COMMON.dat"}, {"a\\\\b", "a/b"},    {"\\COMMON.dat", "/COMMON.dat"},
    {"\\\\server\\x", "/server/x"},        {"a/\\/b\\", "a/b/"}, {"", ""},
};

TEST(GamePathToNative, TurnsBackslashesIntoSingleSlashes) {
  for (const NativeCase& c : kNativeCases) {
    SCOPED_TRACE(c.game);
    EXPECT_EQ(host::GamePathToNative(c.game), c.native);
  }
}

TEST(GamePathToNative, AppendedNameJoinsFolder) {
  EXPECT_EQ(host::GamePathToNative(std::string("/data") + "\\COMMON.dat"), "/data/COMMON.dat");
}

struct ResolveCase {
  std::string_view name;
  std::optional<std::string> expected;
};

// An empty optional means the name is refused. Three dots are an ordinary name. The last row needs
// the sv suffix: a view made from the plain literal would end at the NUL and hold just "a".
const ResolveCase kResolveCases[] = {
    {"x\\y.dat", "/d/x/y.dat"},
    {"a\\.\\b", "/d/a/b"},
    {"Wave\\QRS01.WAV", "/d/Wave/QRS01.WAV"},
    {"a\\...\\b", "/d/a/.../b"},
    {"..\\x", std::nullopt},
    {"a\\..\\..\\x", std::nullopt},
    {"a\\..\\b", std::nullopt},  // any ".." is refused, even one that stays inside
    {"..", std::nullopt},
    {"/etc/passwd", std::nullopt},
    {"\\x", std::nullopt},
    {"\\\\server\\x", std::nullopt},
    {"", std::nullopt},
    {".\\.", std::nullopt},
    {"a\0b"sv, std::nullopt},
};

TEST(ResolveInside, JoinsOnlyNamesThatStayInside) {
  for (const ResolveCase& c : kResolveCases) {
    SCOPED_TRACE(std::string(c.name));
    EXPECT_EQ(host::ResolveInside("/d", c.name), c.expected);
  }
}

TEST(ResolveInside, FolderWithTrailingSlash) {
  EXPECT_EQ(host::ResolveInside("/d/", "x"), "/d/x");
  EXPECT_EQ(host::ResolveInside("/", "x"), "/x");
}

TEST(CreateFolder, ExistingFolderIsSuccess) {
  qrvtest::TempFolder temp;
  const std::string folder = temp.Path() + "/Save";
  EXPECT_TRUE(host::CreateFolder(folder));
  EXPECT_TRUE(host::CreateFolder(folder));
  EXPECT_TRUE(std::filesystem::is_directory(folder));
}

TEST(CreateFolder, FailsWhereAFileStandsOrParentIsMissing) {
  qrvtest::TempFolder temp;
  const std::string file = temp.Path() + "/file";
  // The temporary stream closes at the end of this statement, so the file exists before
  // CreateFolder meets it.
  std::ofstream(file) << "x";
  EXPECT_FALSE(host::CreateFolder(file));
  EXPECT_FALSE(host::CreateFolder(temp.Path() + "/missing/child"));
}

}  // namespace
