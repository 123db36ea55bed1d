// The sprite-effect pool on its own: slots, spawning, the clock and the motions, with the
// unit a number follows placed by the test.
#include "game/battle/pool/sprite_effect_pool.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "game/battle/control/battle.h"
#include "game/battle/pool/pool_motions.h"
#include "game/battle/rules/effect_random.h"
#include "game/core/base/arena.h"
#include "game/core/base/sine_table.h"
#include "host/random.h"

namespace {

// Where the test puts the unit that numbers follow.
std::int32_t poolUnitX = 200;
std::int32_t poolUnitY = 150;

// Reports the test's point for whatever unit it is asked about, and the unit is always found. The
// two variables are read on each call, so a test moves the unit under a running motion by
// assigning them.
bool PoolTestUnitPoint(std::int32_t, std::int32_t& x, std::int32_t& y) {
  x = poolUnitX;
  y = poolUnitY;
  return true;
}

// Pools live in the arena. SetUp takes a mark with an empty allocation and TearDown releases back
// to it, so tests free no pool themselves.
class PoolTest : public ::testing::Test {
 protected:
  void SetUp() override {
    BuildSineTable();
    // A fixed seed, so that what a motion draws from the game generator doesn't depend on the
    // tests that ran before.
    host::SeedRandom(1);
    mark_ = ArenaAlloc(0);
    poolUnitX = 200;
    poolUnitY = 150;
  }
  void TearDown() override { ArenaRelease(mark_); }

  // A second call leaves the earlier pool usable until TearDown but turns BusyWith and BusyCount
  // to the new one, so count the old pool's slots before making another.
  SpriteEffectPool& MakePool(std::int32_t count, std::int32_t divisor = 1) {
    pool_ = ArenaNew<SpriteEffectPool>();
    pool_->Init(count, nullptr, divisor);
    pool_->findUnit = PoolTestUnitPoint;
    return *pool_;
  }

  // Busy slots whose motion is `motion`, in slot order.
  std::vector<SpriteSlot*> BusyWith(SpriteMotion motion) const {
    std::vector<SpriteSlot*> found;
    for (std::int32_t i = 0; i < pool_->count; ++i) {
      SpriteSlot& slot = pool_->slots[i];
      // The state is tested first, because whatever motion a free slot still holds must not count.
      if ((slot.state & SpriteSlot::kFree) == 0 && slot.motion == motion) found.push_back(&slot);
    }
    return found;
  }
  std::int32_t BusyCount() const {
    std::int32_t busy = 0;
    for (std::int32_t i = 0; i < pool_->count; ++i) {
      if ((pool_->slots[i].state & SpriteSlot::kFree) == 0) ++busy;
    }
    return busy;
  }

  SpriteEffectPool* pool_ = nullptr;
  void* mark_ = nullptr;
};

// ---- Slots and clock.

TEST_F(PoolTest, InitLeavesEverySlotFreeAndEverySpriteHidden) {
  SpriteEffectPool& pool = MakePool(10);
  EXPECT_EQ(pool.clock, 0u);
  // Elements 2 and 3 are the right and bottom edges, so a new pool clips to a 640 by 480 screen
  // until SetClip changes it.
  EXPECT_EQ(pool.clip[2], 640);
  EXPECT_EQ(pool.clip[3], 480);
  for (std::int32_t i = 0; i < 10; ++i) {
    EXPECT_EQ(pool.slots[i].state, SpriteSlot::kFree);
    EXPECT_EQ(pool.slots[i].sprite, &pool.sprites[i]);
    EXPECT_EQ(pool.sprites[i].flags, OverlaySprite::kHidden);
  }
}

TEST_F(PoolTest, SpawnSearchesFromTheHintsShareAndWrapsOnceThenReturnsNull) {
  SpriteEffectPool& pool = MakePool(10);
  // Hint 4 starts at slot 8 of 10.
  std::vector<std::int32_t> taken;
  for (int i = 0; i < 10; ++i) {
    SpriteSlot* slot = pool.Spawn(nullptr, 4, 1.5f, 2.5f, 1, 2, 3, 4);
    ASSERT_NE(slot, nullptr);
    taken.push_back(pool.IndexOf(*slot));
  }
  EXPECT_EQ(taken, (std::vector<std::int32_t>{8, 9, 0, 1, 2, 3, 4, 5, 6, 7}));
  // All ten slots are busy now, so the search comes round to its start without finding a free one.
  EXPECT_EQ(pool.Spawn(nullptr, 0, 0, 0), nullptr);

  SpriteSlot& slot = pool.slots[8];
  EXPECT_EQ(slot.hint, 4);
  EXPECT_EQ(slot.params[3], 4);
  EXPECT_EQ(slot.sprite->flags, 0u);
  pool.Release(slot);
  EXPECT_EQ(pool.sprites[8].flags & OverlaySprite::kHidden, OverlaySprite::kHidden);
  // Slot 8 is the only free one, so the search has to pass the busy slots to reach it from another
  // hint.
  EXPECT_EQ(pool.Spawn(nullptr, 1, 0, 0), &slot);
}

TEST_F(PoolTest, AHintOutsideItsRangeStartsAtAnEnd) {
  SpriteEffectPool& pool = MakePool(10);
  EXPECT_EQ(pool.IndexOf(*pool.Spawn(nullptr, -2, 0, 0)), 0);
  // Neither hint is refused: -2 is held to the first slot and 7 to the last, which stays inside
  // the array.
  EXPECT_EQ(pool.IndexOf(*pool.Spawn(nullptr, 7, 0, 0)), 9);
}

TEST_F(PoolTest, TheClockStepsToTheNextMultipleOfTheDivisorsFrame) {
  struct Case {
    std::int32_t divisor;
    std::uint32_t from;
    std::vector<std::uint32_t> expect;
  };
  // A frame is 256 clock units divided by the divisor. A clock between multiples takes a short
  // first step: with divisor 2 it goes from 100 to 128, 28 units, and then on by whole steps of
  // 128.
  for (const Case& c : {Case{1, 0, {256, 512}}, Case{2, 0, {128, 256, 384}},
                        Case{2, 100, {128, 256}}, Case{4, 70, {128, 192}}}) {
    SpriteEffectPool& pool = MakePool(2, c.divisor);
    pool.clock = c.from;
    for (const std::uint32_t want : c.expect) {
      pool.Update();
      EXPECT_EQ(pool.clock, want) << "divisor " << c.divisor << " from " << c.from;
    }
  }
}

TEST_F(PoolTest, WaitHoldsTheMotionAndUpdateCopiesThePosition) {
  SpriteEffectPool& pool = MakePool(4);
  // Static because only a lambda without captures converts to the plain function pointer a motion
  // is. It outlives the test body, hence the clear.
  static std::vector<std::uint32_t> calls;
  calls.clear();
  SpriteMotion counting = [](SpriteEffectPool& p, SpriteSlot& s, std::int32_t, std::int32_t,
                             std::int32_t, std::int32_t) -> std::int32_t {
    calls.push_back(s.elapsed);
    s.x += 1.75f;
    // Two frames are 512 clock units, so of the seven updates only the first, third and fifth call
    // the motion.
    p.Wait(s, 2);
    // A nonzero result keeps the slot and 0 frees it. The third call returns 0, and the two
    // updates left over show that a freed slot is not called again.
    return calls.size() < 3 ? 1 : 0;
  };
  SpriteSlot* slot = pool.Spawn(counting, 0, 10.5f, -3.5f);
  for (int i = 0; i < 7; ++i) {
    pool.Update();
    if (i == 0) {
      // The motion runs before the copy: 10.5 + 1.75 = 12.25 gives 12. The conversion cuts toward
      // zero, so -3.5 becomes -3 and not -4.
      EXPECT_EQ(slot->sprite->x, 12);
      EXPECT_EQ(slot->sprite->y, -3);
    }
  }
  EXPECT_EQ(calls, (std::vector<std::uint32_t>{0, 512, 1024}));
  EXPECT_EQ(slot->state, SpriteSlot::kFree);
}

TEST_F(PoolTest, RestartMarksTheSlotFinishingAndStartsItsTimerAgain) {
  SpriteEffectPool& pool = MakePool(2);
  SpriteSlot* slot = pool.Spawn(nullptr, 0, 0, 0);
  pool.clock = 1000;
  slot->elapsed = 700;
  slot->waitMark = 300;
  slot->waitLength = 512;
  pool.Restart(*slot);
  EXPECT_EQ(slot->state & SpriteSlot::kFinishing, SpriteSlot::kFinishing);
  // The start moves to the present clock, not to zero, since elapsed time is counted from it.
  EXPECT_EQ(slot->start, 1000u);
  EXPECT_EQ(slot->elapsed + slot->waitMark + slot->waitLength, 0u);
}

// ---- Result numbers and letters.

TEST_F(PoolTest, DamageDigitsPopOneDigitEveryFourFramesLeastSignificantFirst) {
  struct Case {
    std::int32_t value;
    std::vector<std::int32_t> chips;
    std::vector<std::int32_t> offsets;
  };
  // The chip is 160 plus the digit, and each further digit sits 7 pixels to the left, starting
  // from 8. Zero still shows one digit, and the inner zero of 70 is kept: 160 first, then 167.
  for (const Case& c : {Case{0, {160}, {8}}, Case{1234, {164, 163, 162, 161}, {8, 1, -6, -13}},
                        Case{70, {160, 167}, {8, 1}}}) {
    SpriteEffectPool& pool = MakePool(16);
    ASSERT_NE(pool.Spawn(DamageDigits, 0, 0, 0, 9, 160, c.value), nullptr);
    std::vector<std::int32_t> chips;
    std::vector<std::int32_t> offsets;
    for (int frame = 0; frame < 20; ++frame) {
      pool.Update();
      for (SpriteSlot* digit : BusyWith(PopupDigit)) {
        // A digit stays busy for many frames, but this holds only in the update that first runs
        // it, so each digit is listed once.
        if (digit->step == 1 && digit->elapsed == 0) {
          chips.push_back(digit->sprite->chip);
          offsets.push_back(digit->work[0]);
          EXPECT_EQ(frame % 4, 0) << c.value;
        }
      }
    }
    EXPECT_EQ(chips, c.chips) << c.value;
    EXPECT_EQ(offsets, c.offsets) << c.value;
    EXPECT_TRUE(BusyWith(DamageDigits).empty());
  }
}

TEST_F(PoolTest, PopupDigitRisesAndFadesOverItsSteps) {
  SpriteEffectPool& pool = MakePool(4);
  SpriteSlot* digit = pool.Spawn(PopupDigit, 0, 8, 0, 3, 165);
  struct Sample {
    std::uint32_t at;
    std::int32_t rise;
    std::int32_t fade;
  };
  // Halfway through the second step both are interpolated.
  const std::vector<Sample> samples = {{0, -18, 20},  {512, -21, 19}, {1024, -24, 18},
                                       {9216, -4, 2}, {11264, -4, 0}, {12544, 0, 0}};
  // A motion sees the time from before the update's own clock step. The loop therefore brings the
  // clock to the sample time, and the one further update draws the digit at exactly that time.
  for (const Sample& s : samples) {
    while (pool.clock < s.at) pool.Update();
    pool.Update();
    EXPECT_EQ(digit->sprite->x, poolUnitX + 8) << s.at;
    EXPECT_EQ(digit->sprite->y, poolUnitY + s.rise) << s.at;
    EXPECT_EQ(digit->sprite->alpha, s.fade) << s.at;
    EXPECT_EQ(digit->sprite->chip, 165);
    EXPECT_EQ(digit->sprite->flags & OverlaySprite::kHidden, 0u) << s.at;
  }
  while (pool.clock < 18432) pool.Update();
  // The last run saw 18432 - 256 = 18176, so the digit is still busy. The next update sees 18432,
  // the end of its life, and frees it.
  EXPECT_EQ(digit->state, 0);
  pool.Update();
  EXPECT_EQ(digit->state, SpriteSlot::kFree);
}

TEST_F(PoolTest, APopupDigitOutOfViewHidesAndKeepsItsTime) {
  SpriteEffectPool& pool = MakePool(4);
  SpriteSlot* digit = pool.Spawn(PopupDigit, 0, 8, 0, 3, 165);
  pool.Update();
  // Left of the screen, so the digit has no visible place; its time must go on all the same.
  poolUnitX = -100;
  for (int frame = 0; frame < 10; ++frame) pool.Update();
  EXPECT_NE(digit->sprite->flags & OverlaySprite::kHidden, 0u);
  poolUnitX = 200;
  pool.Update();
  EXPECT_EQ(digit->sprite->flags & OverlaySprite::kHidden, 0u);
  // Twelve updates have run, the first at time 0, so the twelfth sees 11 frames: the ten hidden
  // ones are counted.
  EXPECT_EQ(digit->elapsed, 11u * 256);
  // 2816 is 768 units into the step from 2048 to 3072, which goes from -27 to -30. The share -3 *
  // 768 / 1024 is cut to -2, so the digit stands 29 above the unit.
  EXPECT_EQ(digit->sprite->y, poolUnitY - 27 + (-30 + 27) * 768 / 1024);
}

TEST_F(PoolTest, MissLettersComeRightToLeftTwoFramesApart) {
  SpriteEffectPool& pool = MakePool(8);
  pool.Spawn(MissLetters, 0, 0, 0, 2, 208);
  std::vector<std::pair<std::int32_t, std::int32_t>> letters;
  for (int frame = 0; frame < 10; ++frame) {
    pool.Update();
    for (SpriteSlot* letter : BusyWith(PopupDigit)) {
      // Elapsed time is 0 only when a letter first appears, so the list gives the order of
      // arrival: the last chip, 211, comes first and furthest right.
      if (letter->elapsed == 0) letters.emplace_back(letter->sprite->chip, letter->work[0]);
    }
  }
  EXPECT_EQ(letters, (std::vector<std::pair<std::int32_t, std::int32_t>>{
                         {211, 19}, {210, 14}, {209, 9}, {208, 5}}));
}

TEST_F(PoolTest, DrainAndHealNumbersPlaceTheirDigitsAtOnce) {
  struct Case {
    SpriteMotion motion;
    SpriteMotion child;
    std::int32_t value;
    std::vector<std::pair<std::int32_t, std::int32_t>> digits;  // chip, offset
  };
  // Chips are the base plus the digit, units first. The drain number ends with three more chips
  // from 16 below its base, 226 down to 224. A heal number starts 3 pixels further right for its
  // third digit, 11 instead of 8, which keeps it about centred.
  const std::vector<Case> cases = {
      {DrainDigits, PopupDigit, 35, {{245, 16}, {243, 9}, {226, 1}, {225, -7}, {224, -14}}},
      {HealDigits, HealDigit, 42, {{178, 8}, {180, 1}}},
      {HealDigits, HealDigit, 105, {{181, 11}, {176, 4}, {177, -3}}},
  };
  for (const Case& c : cases) {
    SpriteEffectPool& pool = MakePool(16);
    pool.Spawn(c.motion, 0, 0, 0, 1, c.motion == DrainDigits ? 240 : 176, c.value);
    pool.Update();
    std::vector<std::pair<std::int32_t, std::int32_t>> digits;
    for (SpriteSlot* digit : BusyWith(c.child)) {
      digits.emplace_back(digit->sprite->chip, digit->work[0]);
    }
    EXPECT_EQ(digits, c.digits) << c.value;
    // The slot that placed the digits has freed itself in the same update, so nothing but digits
    // is busy.
    EXPECT_EQ(BusyCount(), static_cast<std::int32_t>(c.digits.size()));
  }
}

TEST_F(PoolTest, AHealDigitRisesThenFadesOutOverThreeSegments) {
  SpriteEffectPool& pool = MakePool(4);
  SpriteSlot* digit = pool.Spawn(HealDigit, 0, 8, 0, 1, 177);
  // Time, rise and alpha, at the ends and middles of the first two segments of 10752 units, 42
  // frames each. Alpha 0 is fully shown and 32 is gone: the digit rises from -6 to -20 unfaded,
  // then on to -28 while it fades.
  const std::vector<std::array<std::int32_t, 3>> samples = {
      {0, -6, 0}, {5376, -13, 0}, {10752, -20, 0}, {16128, -24, 16}, {21504, -28, 32}};
  for (const auto& s : samples) {
    while (pool.clock < static_cast<std::uint32_t>(s[0])) pool.Update();
    pool.Update();
    EXPECT_EQ(digit->sprite->y, poolUnitY + s[1]) << s[0];
    EXPECT_EQ(digit->sprite->alpha, s[2]) << s[0];
  }
  while (pool.clock <= 3 * 10752) pool.Update();
  // The loop also runs an update with the clock at exactly 32256, the end of the third segment,
  // and that update frees the digit.
  EXPECT_EQ(digit->state, SpriteSlot::kFree);
}

// ---- Sparks, flashes, debris and fountains.

TEST_F(PoolTest, AFlashThatCannotHaveAllFourQuartersReleasesTheOnesItMade) {
  // The emitter holds one of the four slots, which leaves three for four quarters. No partial
  // flash stays, and the emitter goes too.
  SpriteEffectPool& pool = MakePool(4);
  pool.Spawn(FlashEmitter, 0, 100, 100, 40);
  pool.Update();
  EXPECT_EQ(BusyCount(), 0);

  SpriteEffectPool& roomy = MakePool(8);
  roomy.Spawn(FlashEmitter, 0, 100, 100, 40);
  roomy.Update();
  std::vector<std::int32_t> chips;
  for (SpriteSlot* quarter : BusyWith(FlashQuarter)) chips.push_back(quarter->sprite->chip);
  // The quarters are a two by two block of the sheet: 40 and 41, and the pair 16 chips further on.
  EXPECT_EQ(chips, (std::vector<std::int32_t>{40, 41, 56, 57}));
  // Eight steps three frames apart.
  for (int frame = 0; frame < 24; ++frame) roomy.Update();
  EXPECT_EQ(BusyCount(), 0);
}

TEST_F(PoolTest, FlightsWithoutDistanceEndInTheirFirstUpdate) {
  for (const SpriteMotion motion : {Debris, Shard}) {
    SpriteEffectPool& pool = MakePool(2);
    SpriteSlot* slot = pool.Spawn(motion, 0, 100, 100, 0, 0, 2);
    pool.Update();
    EXPECT_EQ(slot->state, SpriteSlot::kFree);
  }
  SpriteEffectPool& pool = MakePool(2);
  // Here the zero is the fourth parameter; the first two are not zero and the third is the chip.
  SpriteSlot* particle = pool.Spawn(FountainParticle, 0, 100, 100, 10, 30, 5, 0);
  pool.Update();
  EXPECT_EQ(particle->state, SpriteSlot::kFree);
}

TEST_F(PoolTest, DebrisFliesToItsTargetAndFadesOut) {
  SpriteEffectPool& pool = MakePool(2);
  // Octagonal distance 20 + 10 - 5 = 25 frames of flight.
  SpriteSlot* debris = pool.Spawn(Debris, 0, 100, 100, 20, -10, 2);
  pool.Update();
  EXPECT_EQ(debris->sprite->x, 100);
  EXPECT_EQ(debris->sprite->chip, 2);
  // Starts at 1 for the update already made above. The limit of 100 keeps a flight that doesn't
  // end from hanging the test.
  std::int32_t frames = 1;
  while (debris->state == 0 && frames < 100) {
    // After four frames, 4 * 256 units, the debris has moved on from chip 2 to the next.
    if (debris->elapsed == 0x400) {
      EXPECT_EQ(debris->sprite->chip, 3);
    }
    pool.Update();
    ++frames;
  }
  // Updates 1 to 25 see times of 0 to 24 frames. The 26th sees 25, the whole flight, and frees the
  // slot.
  EXPECT_EQ(frames, 26);
  EXPECT_EQ(debris->state, SpriteSlot::kFree);
}

TEST_F(PoolTest, DebrisEmittersDrawFromTheGameGenerator) {
  // Four debris of four draws each and eight shards of two.
  host::SeedRandom(9);
  for (int i = 0; i < 4 * 4 + 8 * 2; ++i) host::NextRandom();
  // The value that follows the 32 draws. If the emitters draw once more or less from the same
  // seed, the next value at the end of the test no longer matches.
  const int after = host::NextRandom();

  SpriteEffectPool& pool = MakePool(32);
  host::SeedRandom(9);
  // Debris must leave the effect generator alone; its seed is compared again at the end.
  const std::uint32_t effectSeed = EffectRandomSeed;
  pool.Spawn(DebrisEmitter, 0, 300, 200, 0, 4, 1);
  pool.Spawn(DebrisBurst, 0, 300, 200, 32, 8, 1);
  pool.Update();
  EXPECT_EQ(BusyWith(Shard).size(), 8u);
  // The burst makes its eight shards at once, but the emitter makes one debris a frame, so the
  // fourth comes in the fourth update.
  EXPECT_EQ(BusyWith(Debris).size(), 1u);
  for (int frame = 0; frame < 3; ++frame) pool.Update();
  EXPECT_EQ(BusyWith(Debris).size(), 4u);
  EXPECT_TRUE(BusyWith(DebrisEmitter).empty());
  for (SpriteSlot* shard : BusyWith(Shard)) {
    // Side 1 aims between 144 and 239: the chip is 16 below its eighth.
    EXPECT_GE(shard->params[2], 32 + 18 - 16);
    // 239 / 8 is 29, so the highest chip is 45, as 144 / 8 = 18 makes the lowest 34.
    EXPECT_LE(shard->params[2], 32 + 29 - 16);
  }
  EXPECT_EQ(host::NextRandom(), after);
  EXPECT_EQ(EffectRandomSeed, effectSeed);
}

TEST_F(PoolTest, AFountainRepeatsItsPatternWhateverTheSeedBefore) {
  std::vector<std::vector<std::int32_t>> runs;
  for (const std::uint32_t seed : {7u, 4242u}) {
    // Two different seeds before the spawn. Equal runs mean the pattern doesn't start from the
    // seed it finds.
    EffectRandomSeed = seed;
    SpriteEffectPool& pool = MakePool(64);
    pool.Spawn(FountainEmitter, 0, 320, 240, 50, 20);
    std::vector<std::int32_t> params;
    // Three updates make 8, 8 and 4 particles, which reaches twenty, and the emitter is gone after
    // the third.
    for (int frame = 0; frame < 3; ++frame) pool.Update();
    for (SpriteSlot* particle : BusyWith(FountainParticle)) {
      params.insert(params.end(), particle->params, particle->params + 4);
    }
    EXPECT_TRUE(BusyWith(FountainEmitter).empty());
    // Eight a frame until twenty; every third one from the first takes the second chip.
    EXPECT_EQ(params.size(), 20u * 4);
    // Each particle adds four values and the third is its chip, so indices 2, 6 and 14 are the
    // chips of particles 0, 1 and 3.
    EXPECT_EQ(params[2], 51);
    EXPECT_EQ(params[6], 50);
    EXPECT_EQ(params[14], 51);
    runs.push_back(params);
  }
  EXPECT_EQ(runs[0], runs[1]);
}

TEST_F(PoolTest, SparksAndBurstsLeaveTheClipOrFadeOut) {
  SpriteEffectPool& pool = MakePool(64);
  pool.Spawn(SparkEmitter, 0, 320, 240, 10, 5, -1);
  pool.Spawn(BurstEmitter, 0, 320, 240, 20, 6);
  for (int frame = 0; frame < 6; ++frame) pool.Update();
  EXPECT_EQ(BusyWith(Spark).size(), 5u);
  EXPECT_EQ(BusyWith(BurstParticle).size(), 12u);
  // Nothing releases these slots from outside, so an empty pool means that every particle ended by
  // itself.
  for (int frame = 0; frame < 600; ++frame) pool.Update();
  EXPECT_EQ(BusyCount(), 0);
}

TEST_F(PoolTest, AFallingSparkShowsSevenChipsFourFramesEach) {
  SpriteEffectPool& pool = MakePool(4);
  // A clip far larger than the fall, so that the spark ends after its last chip and not by leaving
  // the view.
  pool.SetClip(-10000, -10000, 10000, 10000);
  SpriteSlot* spark = pool.Spawn(FallingSpark, 0, 320, 240, 70, 64);
  std::vector<std::int32_t> chips;
  while (spark->state == 0) {
    pool.Update();
    // The state is tested again because the update may just have freed the spark. A chip is added
    // only when it changes, so its repeated frames give one entry.
    if (spark->state == 0 && (chips.empty() || chips.back() != spark->sprite->chip)) {
      chips.push_back(spark->sprite->chip);
    }
  }
  EXPECT_EQ(chips, (std::vector<std::int32_t>{70, 71, 72, 73, 74, 75, 76}));
}

// ---- Counters.

TEST_F(PoolTest, ACounterShowsItsValueAndReleasesItsDigitsWhenFinishing) {
  SpriteEffectPool& pool = MakePool(8);
  SpriteSlot* counter = pool.Spawn(CounterDigits, 2, 300, 100, 42, 100, 110, 12);
  pool.Update();
  std::vector<std::int32_t> chips;
  std::vector<bool> hidden;
  for (int i = 0; i < 3; ++i) {
    // The counter keeps the slot numbers of its digits in its work values, units first, each digit
    // 12 pixels left of the one before.
    SpriteSlot* digit = pool.SlotAt(counter->work[i]);
    ASSERT_NE(digit, nullptr);
    EXPECT_EQ(digit->sprite->x, 300 - 12 * i);
    chips.push_back(digit->sprite->chip);
    hidden.push_back((digit->sprite->flags & OverlaySprite::kHidden) != 0);
  }
  // For 42 the units digit comes from the second chip set, 110 + 2, and the tens digit from the
  // first, 100 + 4. The hundreds digit has its slot but is hidden.
  EXPECT_EQ(chips[0], 112);
  EXPECT_EQ(chips[1], 104);
  EXPECT_EQ(hidden, (std::vector<bool>{false, false, true}));
  counter->params[0] = 7;
  pool.Update();
  // Alone, the units digit comes from the first set: 100 + 7, not 110 + 7. The counter reads its
  // value anew each update, so writing the parameter is enough to change it.
  EXPECT_EQ(pool.SlotAt(counter->work[0])->sprite->chip, 107);
  EXPECT_NE(pool.SlotAt(counter->work[1])->sprite->flags & OverlaySprite::kHidden, 0u);
  // The restart only marks the counter as finishing. The next update releases the digits along
  // with the counter, so they are not left behind.
  pool.Restart(*counter);
  pool.Update();
  EXPECT_EQ(BusyCount(), 0);
}

TEST_F(PoolTest, ACounterWithoutRoomForItsDigitsEndsNextFrame) {
  SpriteEffectPool& pool = MakePool(3);
  pool.Spawn(CounterDigits, 0, 300, 100, 42, 100, 110, 12);
  pool.Update();
  // The counter and two digits fill the pool and the third digit finds no slot. Unlike the flash,
  // it keeps what it made until the next update.
  EXPECT_EQ(BusyCount(), 3);
  pool.Update();
  EXPECT_EQ(BusyCount(), 0);
}

TEST_F(PoolTest, AFadingCounterWaitsForItsOwnerThenFadesAfterFortyFiveFrames) {
  SpriteEffectPool& pool = MakePool(8);
  SpriteSlot* counter = pool.Spawn(FadingCounter, 0, 300, 100, 5, 100, 110, 12);
  pool.Update();
  pool.Update();
  SpriteSlot* first = pool.SlotAt(counter->work[0]);
  ASSERT_NE(first, nullptr);
  EXPECT_NE(first->sprite->flags & OverlaySprite::kHidden, 0u);
  // The owner starts the display by setting this work value to 0; until then the digits exist but
  // stay hidden.
  counter->work[3] = 0;
  counter->params[0] = 9;
  pool.Update();
  EXPECT_EQ(first->sprite->chip, 109);
  EXPECT_EQ(first->sprite->flags & OverlaySprite::kHidden, 0u);
  for (int frame = 0; frame < 45 + 10; ++frame) pool.Update();
  // The fade takes 5120 units, 20 frames, after the 45 frames at full strength. Ten frames into it
  // alpha is 2560 * 32 / 5120 = 16, half gone.
  EXPECT_EQ(first->sprite->alpha, 10 * 256 * 32 / 5120);
  for (int frame = 0; frame < 11; ++frame) pool.Update();
  EXPECT_NE(first->sprite->flags & OverlaySprite::kHidden, 0u);
  // Back at -1 the counter waits again. It keeps its slot, so the owner can show another value.
  EXPECT_EQ(counter->work[3], -1);
}

TEST_F(PoolTest, ASlidingLetterFadesInThenSlidesToItsPlace) {
  SpriteEffectPool& pool = MakePool(2);
  SpriteSlot* letter = pool.Spawn(SlidingLetter, 0, 100, 50, 3, 77);
  pool.Update();
  EXPECT_EQ(letter->sprite->chip, 77);
  for (int frame = 0; frame < 5; ++frame) pool.Update();
  // Six updates put the letter at 5 frames: 1280 / 80 = 16 of the 32 levels are gone. The fade in
  // ends at 10 frames, 2560 / 80 = 32.
  EXPECT_EQ(letter->sprite->alpha, 32 - 5 * 256 / 80);
  for (int frame = 0; frame < 5 + 5; ++frame) pool.Update();
  EXPECT_EQ(letter->sprite->alpha, 0);
  for (int frame = 0; frame < 20; ++frame) pool.Update();
  EXPECT_EQ(letter->sprite->x, 148);
}

// ---- The battle's registry.

TEST_F(PoolTest, TheBattleRegistersFourPoolsAndTicksEach) {
  auto battle = std::make_unique<Battle>();
  SpriteEffectPool* made[5];
  // Five pools for four places, all alive together in the arena; the fifth shows what happens when
  // the registry is full.
  for (SpriteEffectPool*& pool : made) pool = &MakePool(1);
  battle->ClearPools();
  for (SpriteEffectPool* pool : made) battle->RegisterPool(pool);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(battle->pools[i], made[i]);
  battle->TickPools();
  for (int i = 0; i < 4; ++i) EXPECT_EQ(made[i]->clock, 256u);
  // The fifth registration found no place and was dropped, so the battle doesn't tick that pool.
  EXPECT_EQ(made[4]->clock, 0u);
  battle->pools[1] = nullptr;
  battle->RegisterPool(made[4]);
  // A registration takes the first empty place, here the one just cleared, and leaves the other
  // pools where they are.
  EXPECT_EQ(battle->pools[1], made[4]);
  // The battle is destroyed when the test returns, and the global must not go on pointing at it.
  CurrentBattle = nullptr;
}

}  // namespace
