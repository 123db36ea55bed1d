/*
 * Checks how mount table text and disk label links turn into the list of mounted CD-ROMs and into
 * the mount that holds a path. The first tests hand text and entries straight to the decoding,
 * parsing and lookup functions. The MountFilesTest ones go through files in a temporary folder,
 * which take the place of the system's table and label folder until TearDown.
 */
#include "host/mount_table.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

TEST(DecodeMountField, DecodesThreeDigitOctalEscapesOnly) {
  // In octal, 040, 011, 012 and 134 are space, tab, newline and backslash. An escape with too few
  // digits, or with an 8 in it, stays as written.
  const struct {
    const char* field;
    const char* decoded;
  } cases[] = {
      {"/media/My\\040Disc", "/media/My Disc"},
      {"a\\011b\\012c", "a\tb\nc"},
      {"back\\134slash", "back\\slash"},
      {"short\\04", "short\\04"},
      {"not\\089octal", "not\\089octal"},
      {"end\\", "end\\"},
      {"", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.field);
    EXPECT_EQ(host::DecodeMountField(c.field), c.decoded);
  }
}

TEST(DecodeLabelName, DecodesHexEscapesOnly) {
  EXPECT_EQ(host::DecodeLabelName("QRV\\x20CD1"), "QRV CD1");
  EXPECT_EQ(host::DecodeLabelName("a\\x2fb"), "a/b");
  EXPECT_EQ(host::DecodeLabelName("a\\xZ1"), "a\\xZ1");
  EXPECT_EQ(host::DecodeLabelName("tail\\x2"), "tail\\x2");
}

TEST(ParseMountTable, KeepsLinesWithThreeFieldsInOrder) {
  // Spaces and tabs both separate fields, fields after the third are ignored, and the last line
  // needs no newline. The escaped space must not split its field, so decoding comes after
  // splitting.
  const std::vector<host::MountEntry> mounts = host::ParseMountTable(
      "/dev/sda1 / ext4 rw,relatime 0 0\n"
      "garbage\n"
      "\n"
      "/dev/sr0 /media/CD\\040Drive iso9660 ro 0 0\n"
      "tmpfs\t/tmp\ttmpfs rw");
  const std::vector<host::MountEntry> expected = {
      {"/dev/sda1", "/", "ext4"},
      {"/dev/sr0", "/media/CD Drive", "iso9660"},
      {"tmpfs", "/tmp", "tmpfs"},
  };
  EXPECT_EQ(mounts, expected);
}

TEST(FindMountOf, TakesTheLongestMountPointOnAFolderBoundary) {
  // The trailing slash of /srv/ does not make it the longer match; the later /srv wins the tie,
  // giving e. /media/cdx falls to / because /media/cd ends in the middle of a name.
  const std::vector<host::MountEntry> mounts = {
      {"a", "/", "ext4"},    {"b", "/media/cd", "iso9660"}, {"c", "/media/cdrom", "udf"},
      {"d", "/srv/", "xfs"}, {"e", "/srv", "nfs"},
  };
  const struct {
    const char* path;
    const char* device;
  } cases[] = {
      {"/media/cd/game", "b"}, {"/media/cd", "b"},       {"/media/cdrom/x", "c"},
      {"/media/cdx", "a"},     {"/home/user/game", "a"}, {"/srv/game", "e"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    const auto mount = host::FindMountOf(c.path, mounts);
    ASSERT_TRUE(mount.has_value());
    EXPECT_EQ(mount->device, c.device);
  }
  EXPECT_FALSE(host::FindMountOf("/x", {{"n", "relative", "ext4"}}).has_value());
}

TEST(FindCdRomMounts, ListsIso9660AndUdfWithTheirLabels) {
  const std::vector<host::MountEntry> mounts = {
      {"/dev/sda1", "/", "ext4"},
      {"/dev/sr1", "/media/b", "udf"},
      {"/dev/sr0", "/media/a", "iso9660"},
      {"/dev/sdb1", "/media/usb", "vfat"},
  };
  const std::vector<host::DiskLabel> labels = {{"ROOT", "/dev/sda1"}, {"QRV_CD1", "/dev/sr0"}};
  // Results keep the order of the table, and a disc without a label gets an empty one.
  const std::vector<host::CdRomMount> expected = {{"/media/b", ""}, {"/media/a", "QRV_CD1"}};
  EXPECT_EQ(host::FindCdRomMounts(mounts, labels), expected);
}

class MountFilesTest : public ::testing::Test {
 protected:
  void TearDown() override {
    // The overrides live outside the fixture; left set, they would point later tests at this
    // test's temporary folder.
    host::SetMountTablePath(std::nullopt);
    host::SetDiskLabelFolder(std::nullopt);
  }

  void WriteTable(const std::string& text) {
    const std::string path = temp_.Path() + "/mounts";
    std::ofstream(path) << text;
    host::SetMountTablePath(path);
  }

  qrvtest::TempFolder temp_;
};

TEST_F(MountFilesTest, LabelsResolveTheirLinksToTheMountedDevice) {
  const std::string dev = temp_.Path() + "/dev";
  const std::string labels = temp_.Path() + "/by-label";
  fs::create_directories(dev);
  fs::create_directories(labels);
  std::ofstream(dev + "/sr0").put('x');
  std::ofstream(dev + "/sr1").put('x');
  // A link to the device, and a device path that is itself a link.
  fs::create_symlink("../dev/sr0", labels + "/QRV\\x20CD1");
  // The table names sr1 through this link while the label points at sr1 itself, so the two match
  // only once both are resolved.
  fs::create_symlink(dev + "/sr1", dev + "/cdrom");
  fs::create_symlink("../dev/sr1", labels + "/OTHER");
  WriteTable(dev + "/sr0 /media/a iso9660 ro 0 0\n" + dev + "/cdrom /media/b udf ro 0 0\n");
  host::SetDiskLabelFolder(labels);

  const std::vector<host::CdRomMount> expected = {{"/media/a", "QRV CD1"}, {"/media/b", "OTHER"}};
  EXPECT_EQ(host::CdRomMounts(), expected);
}

TEST_F(MountFilesTest, MissingFilesGiveNothing) {
  host::SetMountTablePath(temp_.Path() + "/none");
  host::SetDiskLabelFolder(temp_.Path() + "/none");
  // A table or label folder that does not exist reads as empty, and MountOf then has no answer.
  EXPECT_TRUE(host::ReadMountTable().empty());
  EXPECT_TRUE(host::ReadDiskLabels().empty());
  EXPECT_FALSE(host::MountOf("/anything").has_value());
}

TEST_F(MountFilesTest, MountOfResolvesThePathFirst) {
  const std::string real = temp_.Path() + "/real";
  fs::create_directories(real + "/game");
  fs::create_symlink(real, temp_.Path() + "/link");
  WriteTable("/dev/sda1 / ext4 rw 0 0\n/dev/sr0 " + real + " iso9660 ro 0 0\n");
  // As written, the path lies under /link and would match only the ext4 root; resolved, it lies
  // inside the iso9660 mount.
  const auto mount = host::MountOf(temp_.Path() + "/link/game/../game");
  ASSERT_TRUE(mount.has_value());
  EXPECT_EQ(mount->type, "iso9660");
}

}  // namespace
