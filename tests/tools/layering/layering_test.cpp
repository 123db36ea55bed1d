/*
 * Checks the tool that keeps includes between source folders going one way. A text table names the
 * rooms as service or logic, ParseRoomTable reads it, and CheckLayering walks a source tree and
 * returns one violation for each wrong include. The tests run it on the real tree, which must have
 * none, and on small trees written to temporary folders, where each violation's file, line and
 * reason are known.
 */
#include "tools/layering/layering.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <stdexcept>

#include "tests/support/temp_folder.h"

namespace {

std::string ReadText(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// One line per violation, so a failed test shows what to change and not just that the list was not
// empty.
std::string Joined(const std::vector<qrvtools::LayeringViolation>& violations) {
  std::string text;
  for (const auto& violation : violations) text += qrvtools::Describe(violation) + "\n";
  return text;
}

TEST(Layering, TheRealTreeKeepsItsRoomsOneWay) {
  const std::filesystem::path root = QRV_SOURCE_DIR;
  const auto rooms = qrvtools::ParseRoomTable(ReadText(root / "game/rooms.txt"));
  // A minimum, so that a table read as empty or nearly so can't let the check below pass with
  // little to compare.
  ASSERT_GE(rooms.size(), 9u);
  for (const auto& room : rooms) EXPECT_FALSE(room.purpose.empty()) << room.folder;
  const auto violations = qrvtools::CheckLayering(root, rooms);
  EXPECT_TRUE(violations.empty()) << Joined(violations);
}

TEST(Layering, TheGameCoreHasNoSourceFilesAtItsTop) {
  // Looks at the folder's direct entries only; sources in the rooms below it are fine.
  for (const auto& entry : std::filesystem::directory_iterator(QRV_SOURCE_DIR "/game/core")) {
    const std::string extension = entry.path().extension().string();
    EXPECT_FALSE(extension == ".h" || extension == ".cpp") << entry.path();
  }
}

// A small fake tree: two service rooms and a logic room.
class FakeTree : public ::testing::Test {
 protected:
  void Write(const std::string& file, const std::string& text) {
    const std::filesystem::path path = std::filesystem::path(temp_.Path()) / file;
    std::filesystem::create_directories(path.parent_path());
    // The temporary stream closes at the end of the statement, so the text is on disk before Check
    // reads the tree.
    std::ofstream(path) << text;
  }
  std::vector<qrvtools::LayeringViolation> Check() {
    // The order of the service lines counts: a room may include those listed before it, so data
    // may use base but not the reverse. The text starts with a line break, which the parser skips
    // as a blank line.
    return qrvtools::CheckLayering(temp_.Path(), qrvtools::ParseRoomTable(R"(
service game/core/base   bottom
service game/core/data   above base
logic   game/core/world  the game object
logic   game/field       scripts
)"));
  }
  qrvtest::TempFolder temp_;
};

TEST_F(FakeTree, AllowedIncludesPass) {
  Write("game/core/base/a.h", "#include <vector>\n#include \"host/clock.h\"\n");
  // Includes are judged by their path alone: game/core/data/b.h is never written here, yet naming
  // it is allowed.
  Write("game/core/data/b.cpp",
        "#include \"game/core/base/a.h\"\n#include \"game/core/data/b.h\"\n");
  // Together with the next file this makes a circle between world and field, which is allowed
  // because both are logic rooms.
  Write("game/core/world/c.cpp", "#include \"game/field/d.h\"\n#include \"game/core/data/b.h\"\n");
  Write("game/field/d.h", "#include \"game/core/world/c.h\"\n");
  Write("drivers/screen/e.cpp", "#include \"host/clock.h\"\n#include \"drivers/contracts/f.h\"\n");
  EXPECT_TRUE(Check().empty()) << Joined(Check());
}

TEST_F(FakeTree, EachWrongIncludeIsNamedWithItsFileAndLine) {
  struct Case {
    const char* file;
    const char* text;
    const char* reasonPart;
  };
  const Case cases[] = {
      {"game/core/base/a.cpp", "// one\n#include \"game/core/data/b.h\"\n", "stands above it"},
      {"game/core/data/b.cpp", "\n#  include \"game/core/world/c.h\"\n", "logic room"},
      {"game/core/data/g.cpp", "\n#include \"game/field/d.h\"\n", "logic room"},
      {"host/h.cpp", "\n#include \"game/core/base/a.h\"\n", "host/"},
      {"host/i.h", "\n#include \"drivers/contracts/f.h\"\n", "host/"},
      {"drivers/screen/j.cpp", "\n#include \"game/core/base/a.h\"\n", "drivers/"},
      {"game/core/k.cpp", "\n#include \"game/core/base/a.h\"\n", "no room"},
      {"game/core/data/l.cpp", "\n#include \"game/core/m.h\"\n", "no room"},
      {"settings/n.cpp", "\n#include \"game/core/world/c.h\"\n", "logic room"},
  };
  for (const Case& c : cases) {
    // A new tree for each case, so that the single violation must come from this case's file.
    qrvtest::TempFolder fresh;
    const std::filesystem::path path = std::filesystem::path(fresh.Path()) / c.file;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path) << c.text;
    // This table also lists settings as a service room, which the last case needs to be stopped at
    // a logic room.
    const auto violations = qrvtools::CheckLayering(
        fresh.Path(), qrvtools::ParseRoomTable("service game/core/base x\nservice game/core/data "
                                               "y\nservice settings s\nlogic game/core/world "
                                               "z\nlogic game/field w\n"));
    // Also guards the reads of violations[0] below, which would be out of range on an empty list.
    ASSERT_EQ(violations.size(), 1u) << c.file;
    EXPECT_EQ(violations[0].file, c.file);
    EXPECT_EQ(violations[0].line, 2);
    EXPECT_NE(violations[0].reason.find(c.reasonPart), std::string::npos)
        << c.file << ": " << violations[0].reason;
  }
}

// A service room inside a logic room's subsystem folder: the longest listed folder holds a file,
// whichever order the table lists them in.
TEST(Layering, TheLongestListedFolderHoldsAFile) {
  // The same three rooms in two orders. A search that took the first match would put game/fx/base
  // in game/fx with the second table and miss the violations.
  for (const char* table : {"service game/fx/base b\nlogic game/fx/factory f\nlogic game/fx l\n",
                            "logic game/fx l\nservice game/fx/base b\nlogic game/fx/factory f\n"}) {
    qrvtest::TempFolder tree;
    const auto write = [&tree](const std::string& file, const std::string& text) {
      const std::filesystem::path path = std::filesystem::path(tree.Path()) / file;
      std::filesystem::create_directories(path.parent_path());
      std::ofstream(path) << text;
    };
    write("game/fx/base/pool.h", "#include \"game/fx/base/ready.h\"\n");
    // Wrong: base is a service room and factory a logic room, although both lie under game/fx.
    write("game/fx/base/ready.h", "\n#include \"game/fx/factory/make.h\"\n");
    // light.h is in neither subfolder, so it belongs to the outer logic room game/fx.
    write("game/fx/base/bad.h", "\n#include \"game/fx/light.h\"\n");
    // Right: a logic room may include a service room and another logic room.
    write("game/fx/factory/make.cpp",
          "#include \"game/fx/base/pool.h\"\n#include \"game/fx/light.h\"\n");
    const auto violations = qrvtools::CheckLayering(tree.Path(), qrvtools::ParseRoomTable(table));
    ASSERT_EQ(violations.size(), 2u) << Joined(violations);
    // bad.h comes first although it was written after ready.h: the list is expected in path order.
    EXPECT_EQ(violations[0].file, "game/fx/base/bad.h");
    EXPECT_NE(violations[0].reason.find("logic room game/fx"), std::string::npos);
    EXPECT_EQ(violations[1].file, "game/fx/base/ready.h");
    EXPECT_NE(violations[1].reason.find("logic room game/fx/factory"), std::string::npos);
  }
}

TEST(RoomTable, RefusesAMalformedLine) {
  // A kind without a folder is refused, and so is a misspelt kind, so a typing error can't quietly
  // drop a room from the check.
  EXPECT_THROW(qrvtools::ParseRoomTable("service\n"), std::runtime_error);
  EXPECT_THROW(qrvtools::ParseRoomTable("servce game/x y\n"), std::runtime_error);
  // Comment lines and blank lines give no room. In the last line the text from # on is cut off,
  // and the spaces around the purpose go with it, while the one inside "two words" stays.
  const auto rooms = qrvtools::ParseRoomTable("# comment\n\nlogic game/x  two words  # note\n");
  ASSERT_EQ(rooms.size(), 1u);
  EXPECT_FALSE(rooms[0].service);
  EXPECT_EQ(rooms[0].folder, "game/x");
  EXPECT_EQ(rooms[0].purpose, "two words");
}

}  // namespace
