// The game object's pixels on the in-process routines of both layouts: the screen clear's
// picture, and tint and channel multiply on chips already in the screen format (F7).
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "drivers/screen/in_process_binder.h"
#include "drivers/screen/pixel_layout.h"
#include "game/core/base/arena.h"
#include "game/core/graphics/chip_set.h"
#include "game/core/world/game_files.h"
#include "tests/game/core/graphics/graphics_fixture.h"
#include "tests/game/core/world/world_fixture.h"

namespace worldtest {
namespace {

// Checks the pixels that the screen clear and the colour operations leave, with the real
// in-process drawing routines, once for each screen layout. SetUp binds the routines of the
// layout, opens a screen with its back surface and only then builds the game; TearDown takes these
// down in the opposite order. Expected values go through the same bound conversion, so one test
// body serves both layouts. The colour test runs an operation on three copies of the same chips
// and compares the results.
template <class Layout>
class ColourTest : public ::testing::Test {
 protected:
  void SetUp() override {
    screen::BindInProcess<Layout>(ScreenTable);
    ScreenHandles = ScreenHandleSet{};
    ScreenHandles.screen = ScreenTable.InitScreen(0, 0, &IgnoreMessage, true, false);
    ASSERT_NE(ScreenHandles.screen, nullptr);
    ScreenHandles.back = ScreenTable.GetBack(ScreenHandles.screen);
    graphicstest::DiscardMessages();
    // The game is held in an optional so that it is built here, after the screen exists, and not
    // together with the fixture.
    game_.emplace();
    game_->SetMode(kModeField);
    game_->statusPanel = &panel_;
    game_->scene = &map_;
  }
  void TearDown() override {
    // The game goes first, while the screen and the surfaces it may use are still there.
    game_.reset();
    FreeViewSurfaces();
    // TearDown also runs when the assertion in SetUp failed, and then there is no screen to free.
    if (ScreenHandles.screen == nullptr) return;
    ScreenTable.FreeScreen(ScreenHandles.back);
    ScreenTable.ExitScreen(ScreenHandles.screen);
    ScreenHandles = ScreenHandleSet{};
    graphicstest::DiscardMessages();
  }

  static std::intptr_t IgnoreMessage(WindowHandle, std::uint32_t, std::uintptr_t, std::intptr_t) {
    return 0;
  }

  // The pixel is passed by value, so the conversion changes this copy and not the caller's data.
  static std::uint16_t Converted(std::uint16_t pixel) {
    ScreenTable.ConvertPixel(ScreenHandles.screen, &pixel, 1);
    return pixel;
  }

  // Chips of RGB555 pixels without the top bit, which the colour rules drop.
  static std::vector<SpriteChip> RandomChips(int count, std::uint32_t seed) {
    std::vector<SpriteChip> chips(count);
    for (SpriteChip& chip : chips) {
      for (SpriteChipRow& row : chip.rows) {
        for (std::uint16_t& pixel : row.pixels) {
          // A small generator with a fixed seed: the same chips come out on each run, so a failure
          // can be repeated. Bits 16 to 30 are taken because the low bits of such a generator
          // repeat quickly.
          seed = seed * 1103515245u + 12345u;
          pixel = static_cast<std::uint16_t>((seed >> 16) & 0x7FFF);
        }
      }
    }
    return chips;
  }

  // Expects b to hold at least as many chips as a. It stops at the first difference, as 2048 chips
  // of 256 pixels could otherwise report over half a million failures.
  static bool SamePixels(const std::vector<SpriteChip>& a, const std::vector<SpriteChip>& b) {
    for (std::size_t k = 0; k < a.size(); ++k) {
      for (int r = 0; r < 16; ++r) {
        for (int i = 0; i < 16; ++i) {
          if (a[k].rows[r].pixels[i] != b[k].rows[r].pixels[i]) {
            ADD_FAILURE() << "chip " << k << " row " << r << " pixel " << i;
            return false;
          }
        }
      }
    }
    return true;
  }

  WorldGlobals globals_;
  RecordingPanel panel_;
  RecordingMap map_;
  std::optional<TestGame> game_;
};

TYPED_TEST_SUITE(ColourTest, graphicstest::Layouts, graphicstest::LayoutNames);

TYPED_TEST(ColourTest, ThePictureIsCopiedToTheBackPageInTheScreenFormat) {
  // Members need this-> in the typed tests, because the base class depends on the template
  // parameter.
  Game& game = *this->game_;
  // An allocation of 0 bytes gives the arena's present position without moving it. It serves as
  // the mark for the release and for the check after the clear.
  void* const bottom = ArenaAlloc(0);
  Bitmap picture;
  picture.Load(static_cast<std::int32_t>(kFieldBackgroundFile), false);
  // A copy, because the arena is released to the mark before the comparison.
  const std::vector<std::uint16_t> source(picture.pixels, picture.pixels + 640 * 480);
  ArenaRelease(bottom);

  game.backgroundPicture = static_cast<std::int32_t>(kFieldBackgroundFile);
  game.ClearScreen(true);
  // ClearScreen loads the picture for itself and must leave the arena where it found it.
  EXPECT_EQ(ArenaAlloc(0), bottom);
  LockInfo lock{};
  ASSERT_TRUE(ScreenTable.Lock(ScreenHandles.back, &lock));
  for (const POINT p : {POINT{0, 0}, POINT{15, 15}, POINT{320, 240}, POINT{639, 479}}) {
    SCOPED_TRACE(testing::Message() << p.x << "," << p.y);
    // Rows of the locked surface are lock.pitch pixels apart, those of the picture 640. Only the
    // source side is converted, since the screen already holds converted pixels.
    EXPECT_EQ(lock.bits[p.y * lock.pitch + p.x], this->Converted(source[p.y * 640 + p.x]));
  }
  ScreenTable.Unlock(&lock);
}

// The same operation on chips converted before it and on chips converted after it gives the
// same screen pixels; on chips not converted yet it is the RGB555 rule alone.
TYPED_TEST(ColourTest, TintAndMultiplyGiveTheSamePixelsBeforeAndAfterConversion) {
  Game& game = *this->game_;
  const struct {
    const char* name;
    void (*operation)(Game&, ChipSet&, ChipSet&);
  } cases[] = {
      {"tint", [](Game& g, ChipSet&, ChipSet&) { g.SetTint(0x001F0000); }},
      {"multiply", [](Game& g, ChipSet&, ChipSet&) { g.SetChannelMultiply(16, 32, 8); }},
      {"tone",
       [](Game& g, ChipSet& actors, ChipSet&) {
         // Sets the colour state directly and applies it to chips 4 and 5 only, so the comparison
         // also covers chips that must stay as they were.
         g.tintOn = g.multiplyOn = true;
         g.tint = 0x000A1F05;
         g.multiplyRed = 16;
         g.multiplyGreen = 32;
         g.multiplyBlue = 8;
         g.ApplyTone(&actors, 4, 2);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<SpriteChip> actorSource = this->RandomChips(2048, 1);
    const std::vector<SpriteChip> markSource = this->RandomChips(5, 2);

    // Reference: the operation on RGB555 chips, then the conversion.
    std::vector<SpriteChip> actorsBefore = actorSource;
    std::vector<SpriteChip> marksBefore = markSource;
    ChipSet actorSet;
    ChipSet markSet;
    actorSet.Attach(actorsBefore.data(), nullptr, 2048, 0);
    markSet.Attach(marksBefore.data(), nullptr, 5, 0);
    game.actorChips = &actorSet;
    game.markChips = &markSet;
    c.operation(game, actorSet, markSet);
    // Taken between the operation and the conversion: this is the plain RGB555 result that the
    // last part compares with.
    const std::vector<SpriteChip> unconverted = actorsBefore;
    actorSet.ConvertPixels(0, 2048);
    markSet.ConvertPixels(0, 5);

    // During play: the chips are in the screen format already.
    std::vector<SpriteChip> actorsAfter = actorSource;
    std::vector<SpriteChip> marksAfter = markSource;
    ChipSet liveActors;
    ChipSet liveMarks;
    liveActors.Attach(actorsAfter.data(), nullptr, 2048, 0);
    liveMarks.Attach(marksAfter.data(), nullptr, 5, 0);
    liveActors.ConvertPixels(0, 2048);
    liveMarks.ConvertPixels(0, 5);
    game.actorChips = &liveActors;
    game.markChips = &liveMarks;
    // The order is reversed here: conversion first, then the operation. The pixels must equal the
    // reference, so the operation has to allow for chips already in the screen format.
    c.operation(game, liveActors, liveMarks);
    EXPECT_TRUE(this->SamePixels(actorsAfter, actorsBefore));
    EXPECT_TRUE(this->SamePixels(marksAfter, marksBefore));

    // Chips not converted yet get the rule directly.
    std::vector<SpriteChip> plain = actorSource;
    ChipSet plainSet;
    plainSet.Attach(plain.data(), nullptr, 2048, 0);
    game.actorChips = &plainSet;
    // The marks are left out in this part, so tint and multiply also run with one chip set
    // missing.
    game.markChips = nullptr;
    c.operation(game, plainSet, plainSet);
    EXPECT_TRUE(this->SamePixels(plain, unconverted));
    // The chip sets are locals of this loop pass, so the game must not keep pointing at them.
    game.actorChips = game.markChips = nullptr;
  }
}

}  // namespace
}  // namespace worldtest
