// Mask images: the header checks and where the second plane starts.

#include "game/core/graphics/mask_image.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "game/core/base/arena.h"
#include "game/core/base/data_error.h"
#include "tests/game/core/graphics/graphics_fixture.h"
#include "tests/support/stderr_capture.h"
#include "tools/resource_writers/image_writer.h"

namespace graphicstest {
namespace {

// The tests check how a mask image finds its planes behind an 8-byte header, and that bad entries
// are refused. This helper builds an entry of exactly the wanted size, filling with 0x22 or
// cutting into the header when the total is below 8. Attach is tried on blocks in memory, then
// Load on archive entries, where the arena position shows what was kept.
Bytes WithHeader(std::int32_t width, std::int32_t height, std::size_t total) {
  Bytes bytes = qrvtools::BuildImageHeader(width, height);
  bytes.resize(total, 0x22);
  return bytes;
}

TEST(MaskImageTest, TheSecondPlaneStartsAfterTheFirstAndBadHeadersAreRefused) {
  // A 5 by 4 plane needs 8 + 20 = 28 bytes, so 27 is refused. The huge case guards the size sum:
  // 0x7FFFFFFF squared wraps to 1 in 32 bits and would seem to fit in 64 bytes.
  const struct {
    const char* name;
    Bytes entry;
    bool accepted;
  } cases[] = {
      {"nothing after the plane", WithHeader(5, 4, 28), true},
      {"a second plane", WithHeader(5, 4, 48), true},
      {"a table", WithHeader(5, 4, 28 + 1024), true},
      {"one byte short", WithHeader(5, 4, 27), false},
      {"no header", WithHeader(5, 4, 7), false},
      {"width 0", WithHeader(0, 4, 64), false},
      {"height -1", WithHeader(5, -1, 64), false},
      {"huge", WithHeader(0x7FFFFFFF, 0x7FFFFFFF, 64), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes block = c.entry;
    MaskImage image;
    if (!c.accepted) {
      qrvtest::StderrCapture quiet;
      EXPECT_THROW(image.Attach(block.data(), block.size()), DataError);
      continue;
    }
    image.Attach(block.data(), block.size());
    EXPECT_EQ(image.width, 5);
    EXPECT_EQ(image.height, 4);
    EXPECT_EQ(image.plane, block.data() + 8);
    // The pointer is set even when nothing follows the first plane. For the 28-byte entry it is
    // one past the end, so it must not be read there.
    EXPECT_EQ(image.secondPlane, block.data() + 28);
  }
}

TEST(MaskImageTest, LoadKeepsTheEntryInTheArena) {
  ScreenGlobals globals;
  TestArchives archives;
  const Bytes plane = {1, 2, 3, 4, 5, 6};
  const Bytes second = {9, 9, 9, 9, 9, 9};
  archives.Write({{MakeFileId(6, 5), qrvtools::BuildMaskImage(3, 2, plane, second)},
                  {MakeFileId(6, 6), WithHeader(3, 2, 13)}});
  // A zero-size allocation reads the current arena position without moving it.
  auto* const mark = static_cast<std::uint8_t*>(ArenaAlloc(0));
  MaskImage image;
  image.Load(static_cast<std::int32_t>(MakeFileId(6, 5)));
  EXPECT_EQ(image.plane, mark + 8);
  EXPECT_EQ(Bytes(image.plane, image.plane + 6), plane);
  EXPECT_EQ(Bytes(image.secondPlane, image.secondPlane + 6), second);
  // The entry is 8 + 6 + 6 = 20 bytes and takes 24 of the arena.
  EXPECT_EQ(ArenaAlloc(0), mark + 24);
  qrvtest::StderrCapture quiet;
  EXPECT_THROW(image.Load(static_cast<std::int32_t>(MakeFileId(6, 6))), DataError);
  // The second entry has 13 bytes where 14 are needed, and its refusal leaves the arena position
  // unchanged.
  EXPECT_EQ(ArenaAlloc(0), mark + 24);
}

}  // namespace
}  // namespace graphicstest
