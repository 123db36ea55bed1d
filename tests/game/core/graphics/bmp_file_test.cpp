// Bitmap::SaveBmp: the file it writes, and that a file it cannot write completely is reported
// and removed. The independent read-back of the format is check_bmp.py.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "game/core/graphics/bitmap.h"
#include "tests/game/core/graphics/graphics_fixture.h"

namespace graphicstest {
namespace {

Bytes ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

class SaveBmpTest : public ::testing::Test {
 protected:
  // A bitmap of RGB555 pixels over buffers of the test's own.
  Bitmap Image(std::int32_t width, std::int32_t height) {
    pixels_.assign(static_cast<std::size_t>(width) * height, 0);
    for (std::size_t i = 0; i < pixels_.size(); ++i) {
      pixels_[i] = static_cast<std::uint16_t>((i * 0x0843) & 0x7FFF);
    }
    Bitmap bitmap;
    bitmap.Create(width, height, false, pixels_.data());
    return bitmap;
  }

  ScreenGlobals globals_;
  qrvtest::TempFolder temp_;
  std::vector<std::uint16_t> pixels_;
};

TEST_F(SaveBmpTest, RowsArePaddedWithZerosAndWrittenBottomUp) {
  const Bitmap bitmap = Image(3, 2);
  pixels_[0] = 31 << 10 | 16 << 5 | 0;  // top left
  pixels_[3] = 0 << 10 | 31 << 5 | 16;  // bottom left
  const std::string path = temp_.Path() + "/three.bmp";
  ASSERT_TRUE(bitmap.SaveBmp(path));
  const Bytes file = ReadFile(path);
  ASSERT_EQ(file.size(), 54u + 2 * 12);
  // Bottom row first: blue, green, red.
  EXPECT_EQ(file[54], 132);
  EXPECT_EQ(file[55], 255);
  EXPECT_EQ(file[56], 0);
  EXPECT_EQ(file[54 + 12], 0);
  EXPECT_EQ(file[54 + 13], 132);
  EXPECT_EQ(file[54 + 14], 255);
  for (const std::size_t pad : {54 + 9, 54 + 10, 54 + 11, 54 + 21, 54 + 22, 54 + 23}) {
    EXPECT_EQ(file[pad], 0) << pad;
  }
  // The same picture always gives the same file.
  ASSERT_TRUE(bitmap.SaveBmp(path + "2"));
  EXPECT_EQ(ReadFile(path + "2"), file);
}

TEST_F(SaveBmpTest, APathThatCannotBeCreatedGivesFalseAndCreatesNothing) {
  const Bitmap bitmap = Image(4, 4);
  std::ofstream(temp_.Path() + "/Bmp") << "a file where the folder should be";
  EXPECT_FALSE(bitmap.SaveBmp(temp_.Path() + "\\Bmp\\Capture000.bmp"));
  EXPECT_FALSE(bitmap.SaveBmp(temp_.Path() + "/missing/Capture000.bmp"));
  EXPECT_FALSE(std::filesystem::exists(temp_.Path() + "/missing"));
  EXPECT_TRUE(std::filesystem::is_regular_file(temp_.Path() + "/Bmp"));
}

TEST_F(SaveBmpTest, AWriteThatFailsPartWayGivesFalseAndLeavesNoFile) {
  const Bitmap bitmap = Image(640, 3);  // 54 + 3 x 1920 bytes
  const std::string path = temp_.Path() + "/partial.bmp";
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Past the limit a write fails with EFBIG instead of ending the process.
    signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{2000, 2000};
    setrlimit(RLIMIT_FSIZE, &limit);
    const bool saved = bitmap.SaveBmp(path);
    _exit(saved ? 1 : std::filesystem::exists(path) ? 2 : 0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "1: reported as saved, 2: the partial file was left";
  EXPECT_FALSE(std::filesystem::exists(path));
  // Without the limit the same bitmap is saved whole.
  EXPECT_TRUE(bitmap.SaveBmp(path));
  EXPECT_EQ(std::filesystem::file_size(path), 54u + 3 * 1920);
}

TEST_F(SaveBmpTest, AnEmptyBitmapIsNotSaved) {
  Bitmap bitmap;
  EXPECT_FALSE(bitmap.SaveBmp(temp_.Path() + "/empty.bmp"));
  EXPECT_FALSE(std::filesystem::exists(temp_.Path() + "/empty.bmp"));
}

}  // namespace
}  // namespace graphicstest
