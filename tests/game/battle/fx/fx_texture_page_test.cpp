// The effect texture page on the battle fixture's archives: read per battle, kept while
// selected, refused at another size.
#include "game/battle/fx/fx_texture_page.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "game/battle/control/battle.h"
#include "game/battle/control/battle_test_hooks.h"
#include "game/battle/fx/fx_heap.h"
#include "game/battle/fx/ring_shape.h"
#include "game/core/base/arena.h"
#include "game/core/graphics/bitmap.h"
#include "tests/support/battle_fixture.h"
#include "tests/support/stderr_capture.h"
#include "tools/archive/archive_writer.h"
#include "tools/battle_writers/battle_sheets.h"
#include "tools/battle_writers/fx_texture_pages.h"

namespace {

constexpr std::int32_t kCommonPageFile = 8653;
constexpr std::int32_t kSecondPageFile = 8654;
// A free number of the battle archive.
constexpr FileId kSmallPictureFile = 0x2340;
constexpr std::size_t kPageTexels = 256 * 256;

// The page as a battle should see it: the picture read and converted the way Select does.
std::vector<std::uint16_t> ConvertedPage(std::int32_t fileId) {
  // The texels are copied into the vector before the release, which takes back whatever Load took
  // from the arena.
  void* const mark = ArenaAlloc(0);
  Bitmap picture;
  picture.Load(fileId, true);
  std::vector<std::uint16_t> texels(picture.pixels, picture.pixels + kPageTexels);
  ArenaRelease(mark);
  return texels;
}

// Returns a copy, so it can still be compared after the page is read again or its memory is
// released.
std::vector<std::uint16_t> PageTexels() {
  const std::uint16_t* pixels = EffectTexturePage.page.pixels;
  return std::vector<std::uint16_t>(pixels, pixels + kPageTexels);
}

// Overwrites the arena's free space, as whatever ran between two battles would.
void ScribbleFreeArena() {
  void* const mark = ArenaAlloc(0);
  // Rounds the free space down to a multiple of 8 and stays 64 bytes below it: 1003 free bytes
  // give 1000 - 64 = 936. At least 64 bytes must be free, or the unsigned size wraps round.
  const std::size_t size = ArenaFreeBytes() / 8 * 8 - 64;
  std::memset(ArenaAlloc(size), 0x5A, size);
  ArenaRelease(mark);
}

class FxTexturePageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A readable picture of the wrong size, 64 by 64 where the page needs 256 by 256.
    fixture_.SetEntry(kSmallPictureFile,
                      qrvtools::ArchiveEntry::Packed(qrvtools::FixturePicture(64, 64)));
    fixture_.Load();
    // Marked after the fixture has loaded, so TearDown releases only what the test itself took,
    // and the address checks can tell memory taken by Init from memory taken earlier.
    mark_ = ArenaAlloc(0);
  }
  void TearDown() override { ArenaRelease(mark_); }

  qrvtest::BattleFixture fixture_;
  void* mark_ = nullptr;
};

TEST_F(FxTexturePageTest, InitReadsTheCommonPageAndRenewsTheHeap) {
  EffectTexturePage.Init();
  EXPECT_EQ(EffectTexturePage.current, kCommonPageFile);
  EXPECT_EQ(EffectTexturePage.page.width, 256);
  EXPECT_EQ(EffectTexturePage.page.height, 256);
  EXPECT_EQ(EffectTexturePage.page.alpha, nullptr);
  EXPECT_EQ(PageTexels(), ConvertedPage(kCommonPageFile));
  EXPECT_NE(EffectHeap.base, nullptr);
  EXPECT_EQ(EffectHeap.nodes[1].size, FxHeap::kBlockBytes);
  EXPECT_EQ(EffectHeap.nodes[1].allocated, 0);
  // The first request landing on the base shows that the renewed heap starts out empty.
  EXPECT_EQ(EffectHeap.Alloc(16), EffectHeap.base);
  // Both blocks come from the arena, so the battle's release takes them back.
  EXPECT_GE(static_cast<void*>(EffectHeap.base), mark_);
  EXPECT_GE(static_cast<void*>(EffectTexturePage.page.pixels), mark_);
}

TEST_F(FxTexturePageTest, SelectingTheCurrentPageReadsNothing) {
  EffectTexturePage.Init();
  // The filler stands in no archive page, so finding it intact after Select shows that nothing was
  // read over it. A different file number then must replace it.
  std::fill_n(EffectTexturePage.page.pixels, kPageTexels, std::uint16_t{0x1234});
  EffectTexturePage.Select(kCommonPageFile);
  EXPECT_EQ(PageTexels(), std::vector<std::uint16_t>(kPageTexels, 0x1234));
  EffectTexturePage.Select(kSecondPageFile);
  EXPECT_EQ(EffectTexturePage.current, kSecondPageFile);
  EXPECT_EQ(PageTexels(), ConvertedPage(kSecondPageFile));
}

TEST_F(FxTexturePageTest, ANewBattleReadsTheCommonPageAgain) {
  EffectTexturePage.Init();
  // The release leaves the global page object as it was, still naming the common page as current.
  // If Init went by that number alone, it would skip the read and the page would show the
  // scribbled bytes.
  ArenaRelease(mark_);
  ScribbleFreeArena();
  EffectTexturePage.Init();
  EXPECT_EQ(PageTexels(), ConvertedPage(kCommonPageFile));
}

TEST_F(FxTexturePageTest, APictureOfAnotherSizeLeavesThePageBlack) {
  EffectTexturePage.Init();
  qrvtest::StderrCapture capture;
  EffectTexturePage.Select(static_cast<std::int32_t>(kSmallPictureFile));
  // The refused number still becomes the current one, so the second call finds it selected and
  // prints nothing. That is why one line of error output is expected for two calls.
  EffectTexturePage.Select(static_cast<std::int32_t>(kSmallPictureFile));
  const std::string text = capture.Text();
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
  EXPECT_NE(text.find(std::to_string(kSmallPictureFile)), std::string::npos) << text;
  EXPECT_EQ(EffectTexturePage.current, static_cast<std::int32_t>(kSmallPictureFile));
  EXPECT_EQ(EffectTexturePage.page.width, 256);
  EXPECT_EQ(EffectTexturePage.page.height, 256);
  EXPECT_EQ(EffectTexturePage.page.alpha, nullptr);
  // The page keeps its 256 by 256 size and is filled with 0, so no texels of the common page
  // remain.
  EXPECT_EQ(PageTexels(), std::vector<std::uint16_t>(kPageTexels, 0));
}

TEST_F(FxTexturePageTest, ATexturedRingSelectsItsPageAndMapsItsCell) {
  EffectTexturePage.Init();
  RingShape ring;
  ring.Setup(16, 1, kSecondPageFile, 64, 0, 64, 64);
  EXPECT_EQ(EffectTexturePage.current, kSecondPageFile);
  EXPECT_EQ(ring.textureHandle, 1);
  EXPECT_EQ(ring.texturePixels, EffectTexturePage.page.pixels);
  EXPECT_EQ(ring.softwareVisible, 1);
  EXPECT_EQ(ring.uLeft, 64.0f / 256);
  EXPECT_EQ(ring.vTop, 0.0f);
  // The right and bottom edges name the last texel inside the cell, not the first one beyond it:
  // 64 + 64 - 1 = 127 and 0 + 64 - 1 = 63. The neighbouring cell is left out this way.
  EXPECT_EQ(ring.uRight, 127.0f / 256);
  EXPECT_EQ(ring.vBottom, 63.0f / 256);
  // A plain ring samples nothing.
  RingShape plain;
  plain.SetupPlain(8, 1);
  EXPECT_EQ(plain.textureHandle, -1);
  EXPECT_EQ(plain.texturePixels, nullptr);
  EXPECT_EQ(plain.uRight, 0.0f);
}

// What the turn loop's first frame saw of the page.
std::vector<std::uint16_t> pageAtFirstTurnFrame;
void NotePageAtTurnFrame(void*) {
  // The hook runs on later frames too, and an empty vector means that nothing has been noted yet,
  // so only the first frame is kept.
  if (pageAtFirstTurnFrame.empty()) pageAtFirstTurnFrame = PageTexels();
}

TEST(FxTexturePageBattleTest, EveryBattleStartsOnTheCommonPage) {
  qrvtest::BattleFixture fixture;
  fixture.Load();
  const std::vector<std::uint16_t> expected = ConvertedPage(kCommonPageFile);
  // The second pass starts with the page object as the first battle left it, which a single battle
  // would not test.
  for (int battle = 0; battle < 2; ++battle) {
    SCOPED_TRACE(battle);
    BattleTesting.onTurnFrame = NotePageAtTurnFrame;
    // Cleared for each battle, or the second would be judged by the texels of the first. A battle
    // that never reaches a turn frame leaves it empty and fails the comparison.
    pageAtFirstTurnFrame.clear();
    ScribbleFreeArena();
    EXPECT_EQ(fixture.Run().result, 1);
    EXPECT_TRUE(pageAtFirstTurnFrame == expected);
  }
  // The hooks are global, so they are reset to keep later tests from calling this one.
  BattleTesting = BattleTestHooks{};
}

TEST(FxTexturePagePictureTest, SpotCellsFadeToBlackAtTheirCornersAndPagesDiffer) {
  for (int page = 0; page < 2; ++page) {
    const std::vector<std::uint16_t> texels = qrvtools::EffectTexturePagePixels(page);
    ASSERT_EQ(texels.size(), kPageTexels);
    // The band row is bright along its top edge by design.
    for (int cell = 0; cell < 12; ++cell) {
      // Cells are numbered along rows of four: cell 6 starts at x = 128, y = 64, and its last
      // texel is at (191, 127). Twelve cells fill the upper three rows.
      const int left = 64 * (cell % 4);
      const int top = 64 * (cell / 4);
      EXPECT_EQ(texels[static_cast<std::size_t>(top * 256 + left)], 0) << cell;
      EXPECT_EQ(texels[static_cast<std::size_t>((top + 63) * 256 + left + 63)], 0) << cell;
    }
  }
  // If the two pages were alike, comparing texels could not show which of them had been read.
  EXPECT_NE(qrvtools::EffectTexturePagePixels(0), qrvtools::EffectTexturePagePixels(1));
}

}  // namespace
