// The staff roll on a tall credits picture with the fake clock: how long it scrolls and holds,
// which picture rows each frame reads, and a late frame that would scroll past the picture.
#include "game/core/program/staff_roll.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "game/core/state/pass_state.h"
#include "tests/game/core/world/world_fixture.h"
#include "tools/resource_writers/image_writer.h"

namespace {

using worldtest::Logged;

constexpr int kRows = 2304;

// One roll's frames as the fake screen saw them.
struct RollRecord {
  static inline StaffRoll* roll = nullptr;
  static inline host::FakeClock* clock = nullptr;
  // Milliseconds the clock moves at the frame's flip, by the clock's time since the start.
  static inline std::uint32_t (*step)(std::uint32_t sinceStart) = nullptr;
  static inline std::uint32_t start = 0;
  static inline std::vector<std::int32_t> ys;
  // Picture rows read by the current frame.
  static inline std::int32_t lowRow = 0;
  static inline std::int32_t highRow = 0;
  static inline std::vector<std::pair<std::int32_t, std::int32_t>> frameRows;
  static inline bool outside = false;

  static void Read(std::int32_t first, std::int32_t last) {
    lowRow = std::min(lowRow, first);
    highRow = std::max(highRow, last);
    if (first < 0 || last >= kRows) outside = true;
  }
};

std::map<FileId, qrvtools::ArchiveEntry> CreditsEntries() {
  auto entries = worldtest::GameEntries();
  qrvtools::ImageResource image;
  image.width = 640;
  image.height = kRows;
  image.pixels.resize(static_cast<std::size_t>(640 * kRows));
  for (int y = 0; y < kRows; ++y) {
    std::fill_n(image.pixels.begin() + y * 640, 640, static_cast<std::uint16_t>(y & 0x7FFF));
  }
  entries[StaffRoll::kCreditsFile] = qrvtools::ArchiveEntry::Packed(qrvtools::BuildImage(image));
  return entries;
}

class StaffRollTest : public ::testing::Test {
 protected:
  StaffRollTest() {
    RollRecord::clock = &globals_.Clock();
    // Only the flips move the clock.
    globals_.Clock().SetYieldStep(0);
    RollRecord::ys.clear();
    RollRecord::frameRows.clear();
    RollRecord::outside = false;
    RollRecord::lowRow = kRows;
    RollRecord::highRow = -1;
    ScreenTable.Flip = [](ScreenRecord*, std::uint32_t*, std::uint32_t budget,
                          std::uint32_t divisor, bool sync) -> std::uint32_t {
      EXPECT_EQ(budget, 256u);
      EXPECT_EQ(divisor, 1u);
      EXPECT_TRUE(sync);
      RollRecord::ys.push_back(RollRecord::roll->y);
      RollRecord::frameRows.emplace_back(RollRecord::lowRow, RollRecord::highRow);
      RollRecord::lowRow = kRows;
      RollRecord::highRow = -1;
      RollRecord::clock->Advance(RollRecord::step(RollRecord::clock->NowMs() - RollRecord::start));
      return 1;
    };
    ScreenTable.HorizontalFocus = [](std::uint16_t*, std::int32_t count, const std::uint16_t* src,
                                     std::int32_t) {
      EXPECT_EQ(count, 640);
      const std::int32_t row = src[0];
      RollRecord::Read(row, row);
    };
    ScreenTable.DrawBitmap = [](LockInfo*, std::int32_t, std::int32_t, const LockInfo* src,
                                const std::uint8_t*, const RECT* rect) {
      EXPECT_EQ(src->height, static_cast<std::uint32_t>(kRows));
      RollRecord::Read(rect->top, rect->bottom - 1);
    };
    SharedLock.Lock();
  }
  ~StaffRollTest() override {
    if (SharedLock.IsHeldByCurrentThread()) SharedLock.Unlock();
  }

  void Run(std::uint32_t (*step)(std::uint32_t)) {
    RollRecord::step = step;
    StaffRoll roll;
    ASSERT_EQ(roll.picture.height, kRows);
    EXPECT_EQ(roll.y, -384);
    RollRecord::roll = &roll;
    RollRecord::start = globals_.Clock().NowMs();
    worldtest::Log().Clear();
    roll.Run(game_);
    elapsed_ = globals_.Clock().NowMs() - RollRecord::start;
    RollRecord::roll = nullptr;
  }

  worldtest::WorldGlobals globals_{CreditsEntries()};
  worldtest::TestGame game_;
  std::uint32_t elapsed_ = 0;
};

TEST_F(StaffRollTest, ScrollsThePictureIn330SecondsThenHoldsItsLastRowsForTen) {
  Run([](std::uint32_t) -> std::uint32_t { return 1000; });
  // Frames at 0, 1, ..., 330 s scroll; ten more hold.
  ASSERT_EQ(RollRecord::ys.size(), 341u);
  EXPECT_EQ(RollRecord::ys[0], -384);
  EXPECT_EQ(RollRecord::ys[165], 768);
  EXPECT_EQ(RollRecord::ys[329], 1913);
  for (std::size_t i = 330; i < 341; ++i) EXPECT_EQ(RollRecord::ys[i], 1920) << i;
  EXPECT_EQ(elapsed_, 341000u);
  // The first frame shows nothing of the picture but its top soft edge's empty rows.
  EXPECT_EQ(RollRecord::frameRows[0].second, -1);
  EXPECT_EQ(RollRecord::frameRows.back(), (std::pair<std::int32_t, std::int32_t>{1920, 2303}));
  EXPECT_FALSE(RollRecord::outside);
  EXPECT_EQ(Logged({"FadeScreen"}), (worldtest::Calls{"FadeScreen null 0 0"}));
  EXPECT_NE(game_.state->SystemFlag & 4u, 0u);
}

TEST_F(StaffRollTest, ALateFrameEndsOnTheLastRowsWithoutReadingBelowThePicture) {
  // One frame takes 1.5 s, across the end of the scroll.
  Run([](std::uint32_t since) -> std::uint32_t { return since == 329000 ? 1500 : 1000; });
  ASSERT_EQ(RollRecord::ys.size(), 341u);
  EXPECT_EQ(RollRecord::ys[329], 1913);
  for (std::size_t i = 330; i < 341; ++i) EXPECT_EQ(RollRecord::ys[i], 1920) << i;
  EXPECT_FALSE(RollRecord::outside);
  EXPECT_EQ(RollRecord::frameRows.back(), (std::pair<std::int32_t, std::int32_t>{1920, 2303}));
  EXPECT_EQ(Logged({"FadeScreen"}), (worldtest::Calls{"FadeScreen null 0 0"}));
}

}  // namespace
