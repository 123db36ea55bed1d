/*
 * Checks how the data disc is found from a mount table, disk labels and a marker file, all built
 * in a temporary folder. The fixture points the host at its own table and label folder; a test
 * makes mounts and devices, writes the table lines and compares what FindDataDisc returns. The
 * last test calls ChooseDataDisc directly with a marker check of its own, to see which roots it
 * asks about.
 */
#include "game/core/program/data_disc.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

// A fake mount table and label folder; the mount points are folders of the test.
class DataDiscTest : public ::testing::Test {
 protected:
  DataDiscTest() {
    fs::create_directories(Dev());
    fs::create_directories(Labels());
    host::SetMountTablePath(temp_.Path() + "/mounts");
    host::SetDiskLabelFolder(Labels());
  }
  // The two overrides belong to the host and not to the fixture, so they are taken back before the
  // temporary folder goes away.
  ~DataDiscTest() override {
    host::SetMountTablePath(std::nullopt);
    host::SetDiskLabelFolder(std::nullopt);
  }

  std::string Dev() const { return temp_.Path() + "/dev"; }
  std::string Labels() const { return temp_.Path() + "/by-label"; }
  std::string Mount(const std::string& name) const {
    const std::string path = temp_.Path() + "/media/" + name;
    fs::create_directories(path);
    return path;
  }
  // A device with an optional label link to it.
  std::string Device(const std::string& name, const std::string& label = "") const {
    // An ordinary file stands for the device, and the name of the link to it is the label.
    const std::string path = Dev() + "/" + name;
    std::ofstream(path).put('x');
    if (!label.empty()) fs::create_symlink(path, Labels() + "/" + label);
    return path;
  }
  void WriteTable(const std::string& text) const {
    std::ofstream(temp_.Path() + "/mounts") << text;
  }

  // The start value shows that the call really writes its result: without a disc it must return
  // true and set an empty string.
  std::string Find() const {
    std::string drive = "unchanged";
    EXPECT_TRUE(FindDataDisc(drive));
    return drive;
  }

  qrvtest::TempFolder temp_;
};

TEST_F(DataDiscTest, NoCdRomMountGivesNoDisc) {
  const std::string root = Mount("root");
  // The label is right, so only the file system type can rule this mount out.
  WriteTable(Device("sda1", "QRV_CD1") + " " + root + " ext4 rw 0 0\n");
  EXPECT_EQ(Find(), "");
}

TEST_F(DataDiscTest, TheLabelQualifiesInAnyCase) {
  const std::string cd = Mount("cdrom0");
  WriteTable(Device("sr0", "qrv_cd1") + " " + cd + " iso9660 ro 0 0\n");
  EXPECT_EQ(Find(), cd);
}

TEST_F(DataDiscTest, TheMarkerFileQualifiesInAnyCase) {
  for (const char* marker : {"QRV_WIN.CD1", "qrv_win.cd1"}) {
    SCOPED_TRACE(marker);
    // Mount, device and label names all contain the marker, because the second round would
    // otherwise fail to create a link that already exists.
    const std::string cd = Mount(std::string("udf-") + marker);
    std::ofstream(cd + "/" + marker).put('1');
    WriteTable("/dev/none / ext4 rw 0 0\n" +
               Device(std::string("sr-") + marker, "OTHER-" + std::string(marker)) + " " + cd +
               " udf ro 0 0\n");
    EXPECT_EQ(Find(), cd);
  }
}

TEST_F(DataDiscTest, AnotherLabelWithoutMarkerDoesNotQualify) {
  const std::string cd = Mount("cd");
  WriteTable(Device("sr0", "MUSIC") + " " + cd + " iso9660 ro 0 0\n");
  EXPECT_EQ(Find(), "");
}

TEST_F(DataDiscTest, TheFirstQualifyingMountInTableOrderWins) {
  const std::string first = Mount("first");
  const std::string second = Mount("second");
  std::ofstream(first + "/QRV_WIN.CD1").put('1');
  // The folder named second is on the first line and qualifies by its label, the other by its
  // marker file. Line order decides, not the device number: sr1 wins over sr0.
  WriteTable(Device("sr1", "QRV_CD1") + " " + second + " udf ro 0 0\n" + Device("sr0") + " " +
             first + " iso9660 ro 0 0\n");
  EXPECT_EQ(Find(), second);
}

TEST_F(DataDiscTest, EscapedMountPointsAreDecoded) {
  const std::string cd = Mount("Game Disc");
  std::string escaped = cd;
  // Spaces separate the fields of the table, so one inside a path is written as a backslash and
  // its octal code, 040 for 32.
  escaped.replace(escaped.find(' '), 1, "\\040");
  WriteTable(Device("sr0", "QRV_CD1") + " " + escaped + " iso9660 ro 0 0\n");
  EXPECT_EQ(Find(), cd);
}

TEST(ChooseDataDisc, AsksForTheMarkerOnlyWithoutTheLabel) {
  std::vector<std::string> asked;
  const auto marker = [&](const std::string& root) {
    asked.push_back(root);
    return root == "/c";
  };
  EXPECT_EQ(ChooseDataDisc({{"/a", "x"}, {"/b", "Qrv_Cd1"}}, marker), "/b");
  EXPECT_EQ(ChooseDataDisc({{"/a", ""}, {"/c", ""}}, marker), "/c");
  // The first call asks about /a only, since /b already qualifies by label; the second finds no
  // label and asks about /a and then /c.
  EXPECT_EQ(asked, (std::vector<std::string>{"/a", "/a", "/c"}));
}

}  // namespace
