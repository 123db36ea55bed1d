// The metaball scene: its tables, the phase machine from the first orbit to the fading glow,
// the sounds, the lights, the pool, passive mode, and the ball records handed to the screen
// driver (compared with the driver's model).

#include "game/effects/staged/metaball.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <tuple>
#include <vector>

#include "drivers/screen/screen_core.h"
#include "game/core/audio/sound_mixer.h"
#include "game/core/base/arena.h"
#include "game/core/base/sine_table.h"
#include "game/core/data/archive.h"
#include "game/core/devices/plugin_host.h"
#include "game/core/devices/screen_handles.h"
#include "game/effects/factory/effect_factory.h"
#include "tests/support/canary_image.h"
#include "tests/support/metaball_model.h"
#include "tests/support/pixel_random.h"
#include "tests/support/temp_folder.h"
#include "tools/archive/archive_writer.h"

namespace {

using Behaviour = MetaballBehaviour;

// A function-local static list, because the mixer's play observer is set as a plain function
// pointer and RecordSound therefore has no object to write to. SetUp empties it, so counts belong
// to one test.
std::vector<std::int32_t>& PlayedSounds() {
  static std::vector<std::int32_t> played;
  return played;
}

void RecordSound(std::int32_t soundId, bool) { PlayedSounds().push_back(soundId); }

// Adds the bool result of the comparison as 0 or 1. Repeated plays of one id count separately,
// which is how the tests tell "once" from "again every frame".
int CountSound(std::int32_t soundId) {
  int n = 0;
  for (std::int32_t id : PlayedSounds()) n += id == soundId;
  return n;
}

// A data folder whose sound archive has empty entries for the scene's sounds: playing one is
// seen by the observer and loads nothing.
class SoundArchives {
 public:
  // previous_ is taken in the initialiser list, before the body overwrites DataFolder. The folder
  // must be written before the tables are loaded from it.
  SoundArchives() : previous_(DataFolder) {
    qrvtools::WriteDataFolder(folder_.Path(),
                              {{static_cast<FileId>(0x7070), qrvtools::ArchiveEntry::Empty()}});
    DataFolder = folder_.Path();
    EXPECT_TRUE(LoadArchiveTables());
  }
  // The path goes back first, so that the reload reads the tables of the earlier folder. folder_
  // is still there while this body runs, since members are destroyed after it.
  ~SoundArchives() {
    DataFolder = previous_;
    LoadArchiveTables();
  }
  // A copy would restore the global folder a second time when it was destroyed.
  SoundArchives(const SoundArchives&) = delete;
  SoundArchives& operator=(const SoundArchives&) = delete;

 private:
  qrvtest::TempFolder folder_;
  std::string previous_;
};

// Fixture that drives the effect directly, without a game: tests call StepStage, Advance or Frame
// with times of their own. It replaces global state (sound observer, driver table, screen handles,
// data folder) and puts it back after each test.
class MetaballTest : public ::testing::Test {
 protected:
  void SetUp() override {
    BuildSineTable();
    PlayedSounds().clear();
    // SetPlayObserver hands back the observer it replaces, which TearDown needs.
    previousObserver_ = Mixer.SetPlayObserver(&RecordSound);
    // Saved here although this class changes neither: MetaballFrameTest overwrites both after
    // calling this SetUp, and relies on the inherited TearDown to restore them.
    savedTable_ = ScreenTable;
    savedHandles_ = ScreenHandles;
  }
  void TearDown() override {
    Mixer.SetPlayObserver(previousObserver_);
    ScreenTable = savedTable_;
    ScreenHandles = savedHandles_;
  }

  // The remaining values are zero. A non-zero p0 makes the effect passive.
  static SceneEffectParams Params(std::int32_t p0 = 0) {
    SceneEffectParams params{};
    params.value[0] = p0;
    return params;
  }

  // One frame of the two slots that move the scene, at now += 256.
  void Step(MetaballEffect& fx) {
    // 256 time units are one frame, so durations in the tests read as frames * 256. Both calls get
    // the same time.
    now_ += 256;
    fx.StepStage(now_);
    fx.Advance(now_, 0, 0);
  }
  // Frames until `done` holds (at most `limit`); false when it never did.
  template <class Pred>
  bool StepUntil(MetaballEffect& fx, Pred done, int limit = 2000) {
    // The condition is tested before each step, so now_ stays at the very frame where it first
    // held. Tests depend on that when they compare a start time with now_. After the last step it
    // is tested once more below.
    for (int i = 0; i < limit; ++i) {
      if (done()) return true;
      Step(fx);
    }
    return done();
  }
  void Send(MetaballEffect& fx, std::int32_t id) {
    std::int32_t word = 0;
    // A failed ASSERT here leaves this helper, not the calling test. The reply word is dropped;
    // tests that need it call PhaseMessage themselves.
    ASSERT_TRUE(fx.PhaseMessage(id, word, now_));
  }
  static int Count(const MetaballEffect& fx, Behaviour behaviour) {
    int n = 0;
    for (int i = 0; i < MetaballEffect::kBalls; ++i) n += fx.Record(i).behaviour == behaviour;
    return n;
  }
  // The scene staged at `now_` and run through the phases to the start of `phase`.
  void RunToPhase(MetaballEffect& fx, std::int32_t phase) {
    // Staging resets the scene to phase 0 and message 258 starts phase 1; from there time alone
    // moves it. The wait uses >=, so a skipped phase ends the loop at once and is reported by the
    // exact check after it.
    fx.Stage(now_);
    Send(fx, 258);
    ASSERT_TRUE(StepUntil(
        fx, [&] { return fx.Phase() >= phase; }, 5000))
        << phase;
    ASSERT_EQ(fx.Phase(), phase);
  }

  // As a member it is built before SetUp and destroyed after TearDown, so the data folder changes
  // back after the observer has been restored.
  SoundArchives archives_;
  // Not zero, so a start time that was never set cannot pass for now_.
  std::uint32_t now_ = 1000;
  SoundMixer::PlayObserver previousObserver_ = nullptr;
  ScreenDriver savedTable_{};
  ScreenHandleSet savedHandles_{};
};

// The -7 shows that passive means "not zero" rather than "positive".
TEST_F(MetaballTest, TheFactoryMakesTypeTenFromItsParameters) {
  ArenaInit();
  for (const std::int32_t p0 : {0, 1, -7}) {
    SceneEffect* made = CreateSceneEffect(10, Params(p0));
    auto* fx = dynamic_cast<MetaballEffect*>(made);
    ASSERT_NE(fx, nullptr) << p0;
    EXPECT_EQ(fx->Passive(), p0 != 0);
    // Nothing is loaded before Start.
    EXPECT_FALSE(fx->Ready());
    EXPECT_EQ(fx->LiveBalls(), 0);
  }
}

// The span table holds a left and a right edge for each of 256 rows. Row 128 (entries 256 and 257)
// lies half a unit from the middle and is full width, 0 to 256. Row 0 lies 127.5 away, giving 128
// - 11.3 = 117 and 128 + 11.3 = 139 after rounding; row 255 mirrors it.
TEST_F(MetaballTest, TablesAndTheDriversRecord) {
  MetaballEffect fx(Params());
  fx.Stage(now_);
  const std::uint16_t* spans = fx.SpanTable();
  EXPECT_EQ(spans[256], 0);
  EXPECT_EQ(spans[257], 256);
  // w = sqrt (16384 - 127.5^2) = 11.3
  EXPECT_EQ(spans[0], 117);
  EXPECT_EQ(spans[1], 139);
  EXPECT_EQ(spans[510], 117);
  EXPECT_EQ(spans[511], 139);
  EXPECT_EQ(fx.FalloffTable()[0], 0);
  EXPECT_EQ(fx.FalloffTable()[255], 0);
  EXPECT_EQ(fx.FalloffTable()[128], 128);
  // s = 64.5 / 128: 128 (1 - s^2)^2 = 71.25
  EXPECT_EQ(fx.FalloffTable()[192], 71);
  for (int k = 0; k < 32; ++k) {
    // A hard step: entries below 12 are 0 and the rest have the full 32, with nothing between.
    EXPECT_EQ(fx.LevelTable()[k], k < 12 ? 0 : 32) << k;
    EXPECT_EQ(fx.ColourTable()[k], k) << k;
  }
  const MetaballParams& p = fx.Params();
  // The count is the whole pool, not the live balls, so free records reach the driver too and have
  // to be harmless there.
  EXPECT_EQ(p.count, MetaballEffect::kBalls);
  EXPECT_EQ(p.balls[0], &fx.Record(0).ball);
  // The driver's working list needs storage apart from the ball list.
  EXPECT_NE(p.active, p.balls);
  EXPECT_EQ(p.palette, fx.ColourTable());
  EXPECT_EQ(p.paletteMask, fx.LevelTable());
  EXPECT_EQ(p.spans, fx.SpanTable());
  EXPECT_EQ(p.profile, fx.FalloffTable());
  EXPECT_EQ(p.area->left, 16);
  EXPECT_EQ(p.area->bottom, 336);
}

// Free records must have intensity 0 and size 1, because they stay in the list handed to the
// driver.
TEST_F(MetaballTest, StagingMakesTheCoreAndFourOrbitsAndFreesTheRest) {
  MetaballEffect fx(Params());
  fx.Stage(now_);
  EXPECT_EQ(fx.LiveBalls(), 5);
  EXPECT_EQ(Count(fx, Behaviour::kCore), 1);
  EXPECT_EQ(Count(fx, Behaviour::kOrbit), 4);
  EXPECT_EQ(fx.Phase(), 0);
  EXPECT_EQ(fx.TargetSize(), 240);
  EXPECT_EQ(fx.TargetPeriod(), 180);
  for (int i = 0; i < MetaballEffect::kBalls; ++i) {
    const MetaballRecord& r = fx.Record(i);
    if (r.behaviour == Behaviour::kOrbit) {
      EXPECT_EQ(r.duration, 240u * 256);
      EXPECT_EQ(r.startTime, now_);
    }
    if (r.behaviour == Behaviour::kFree) {
      EXPECT_EQ(r.ball.intensity, 0) << i;
      EXPECT_EQ(r.ball.size, 1) << i;
    }
  }
  // Boxes are screen pixels around the map point.
  fx.Advance(now_, 700, 300);
  const MetaballRecord& core = fx.Record(0);
  ASSERT_EQ(core.behaviour, Behaviour::kCore);
  EXPECT_EQ(core.ball.x, 16 + 769 - 700 - 5);
  EXPECT_EQ(core.ball.y, 16 + 336 - 300 - 5);
  EXPECT_EQ(core.ball.size, 10);
  EXPECT_EQ(core.ball.intensity, 0);
}

// Both targets fall linearly for 300 frames and then hold: at frame 150 the size is 240 - 210 / 2
// = 135 and the period 180 - 80 / 2 = 140. Phase 1 itself lasts until frame 421.
TEST_F(MetaballTest, PhaseOneRampsTheTargetsThenMovesOn) {
  const struct {
    std::uint32_t frames;
    std::int32_t size, period;
  } cases[] = {
      {0, 240, 180}, {150, 135, 140}, {300, 30, 100}, {301, 30, 100}, {420, 30, 100},
  };
  MetaballEffect fx(Params());
  // Staged at time 0, so frames * 256 is the absolute time. The cases run on one effect and must
  // stay in rising order.
  fx.Stage(0);
  std::int32_t word = 0;
  fx.PhaseMessage(258, word, 0);
  for (const auto& c : cases) {
    fx.Advance(c.frames * 256, 0, 0);
    EXPECT_EQ(fx.Phase(), 1) << c.frames;
    EXPECT_EQ(fx.TargetSize(), c.size) << c.frames;
    EXPECT_EQ(fx.TargetPeriod(), c.period) << c.frames;
  }
  // 107,776 units = 421 frames.
  fx.Advance(421 * 256, 0, 0);
  // A lower bound, since phase 3 needs just another emission, which may fall in this same frame.
  // PhaseStart is the frame's time in either case.
  EXPECT_GE(fx.Phase(), 2);
  EXPECT_EQ(fx.PhaseStart(), 421u * 256);
}

TEST_F(MetaballTest, OrbitsEmitFeedersThatReachTheCentreAndTheNextEmissionStartsTheCore) {
  MetaballEffect fx(Params());
  fx.Stage(now_);
  Send(fx, 258);
  // The first emissions come when an orbit's level reaches 150: 240 frames at the start.
  ASSERT_TRUE(StepUntil(fx, [&] { return Count(fx, Behaviour::kFeed) > 0; }));
  // The four orbits share a start time and duration, so they emit together.
  EXPECT_EQ(Count(fx, Behaviour::kFeed), 4);
  EXPECT_EQ(fx.Phase(), 1);
  for (int i = 0; i < MetaballEffect::kBalls; ++i) {
    const MetaballRecord& r = fx.Record(i);
    if (r.behaviour == Behaviour::kOrbit) {
      // An emission splits the orbit's level: of the 150 reached, 64 stays with the orbit and 86
      // goes to the feeder.
      EXPECT_EQ(r.level, 64);
    }
    if (r.behaviour == Behaviour::kFeed) {
      EXPECT_EQ(r.level, 86);
      EXPECT_EQ(r.size, 48);
    }
  }
  // The wait is for exactly phase 2; passing from 1 to 3 within one frame would run into the limit
  // and fail.
  ASSERT_TRUE(StepUntil(fx, [&] { return fx.Phase() == 2; }));
  // Phase 3 comes with the frame of the next emission: an orbit ball restarted now, going to
  // state 1, and its new feeder at the orbit's start point.
  ASSERT_TRUE(StepUntil(fx, [&] { return fx.Phase() != 2; }));
  EXPECT_EQ(fx.Phase(), 3);
  EXPECT_EQ(fx.PhaseStart(), now_);
  int inStateOne = 0;
  int newFeeders = 0;
  for (int i = 0; i < MetaballEffect::kBalls; ++i) {
    const MetaballRecord& r = fx.Record(i);
    inStateOne += r.behaviour == Behaviour::kOrbit && r.state == 1 && r.startTime == now_;
    newFeeders += r.behaviour == Behaviour::kFeed && r.startTime == now_;
  }
  // Several orbits may emit in that frame, so the number is left open, but each must have made one
  // feeder.
  EXPECT_GE(inStateOne, 1);
  EXPECT_EQ(newFeeders, inStateOne);
}

TEST_F(MetaballTest, AFeederFollowsItsParabolaThenSwingsAndFades) {
  MetaballEffect fx(Params());
  fx.Stage(now_);
  MetaballRecord* feeder = fx.TakeBall(Behaviour::kFeed);
  ASSERT_NE(feeder, nullptr);
  // This feeder is taken by hand instead of emitted by an orbit, so the test fills in its path.
  // Index 1 is the orbit that starts at (849, 524).
  feeder->mapCoordinates = true;
  feeder->index = 1;
  feeder->startTime = now_;
  feeder->duration = 180 * 256;
  // Start point, start point + tangent, centre at g = 0, 1/2, 1.
  const struct {
    // Time since the start. The flight takes 180 frames and the swing another 60 (15,360 units),
    // during which the level falls evenly: 86 at its start, 43 half way.
    std::uint32_t d;
    std::int32_t x, y, level;
  } cases[] = {
      {0, 849, 524, 86},
      {90 * 256, 859, 444, 86},
      // The swing's sine is 0 at its start.
      {180 * 256, 769, 336, 86},
      // Half way through the swing: amplitude 9, sine entry 44, along angle 104 (floored).
      {180 * 256 + 7'680, 763, 339, 43},
  };
  for (const auto& c : cases) {
    fx.Advance(now_ + c.d, 0, 0);
    EXPECT_EQ(feeder->x, c.x) << c.d;
    EXPECT_EQ(feeder->y, c.y) << c.d;
    EXPECT_EQ(feeder->level, c.level) << c.d;
  }
  // The swing is over, so the ball goes back to the pool with the harmless intensity and size of a
  // free record.
  fx.Advance(now_ + 180 * 256 + 15'360, 0, 0);
  EXPECT_EQ(feeder->behaviour, Behaviour::kFree);
  EXPECT_EQ(feeder->ball.intensity, 0);
  EXPECT_EQ(feeder->ball.size, 1);
}

TEST_F(MetaballTest, TheCoreSwellsContractsAndBurstsWithEachSoundOnce) {
  MetaballEffect fx(Params());
  RunToPhase(fx, 3);
  // From here the test passes times relative to each PhaseStart, so it can hit the exact middle
  // and end of a phase.
  const std::uint32_t swell = fx.PhaseStart();
  // Points into the effect's own records. It is not read after phase 5 begins, when the core has
  // gone.
  const MetaballRecord* core = nullptr;
  for (int i = 0; i < MetaballEffect::kBalls; ++i) {
    if (fx.Record(i).behaviour == Behaviour::kCore) core = &fx.Record(i);
  }
  ASSERT_NE(core, nullptr);
  fx.Advance(swell + 15'360, 0, 0);
  // Half way through the 120-frame swell the size is midway between 10 and 150, but the level is
  // 50 rather than 75: it does not rise evenly.
  EXPECT_EQ(core->size, 80);
  EXPECT_EQ(core->level, 50);
  EXPECT_EQ(fx.Phase(), 3);
  // The core's sound belongs to the end of the swell, so half way there is none yet.
  EXPECT_EQ(CountSound(MetaballEffect::kCoreSound), 0);
  fx.Advance(swell + 30'720, 0, 0);
  EXPECT_EQ(core->size, 150);
  EXPECT_EQ(core->level, 150);
  EXPECT_EQ(fx.Phase(), 4);
  EXPECT_EQ(CountSound(MetaballEffect::kCoreSound), 1);

  const std::uint32_t shrink = fx.PhaseStart();
  fx.Advance(shrink + 1'280, 0, 0);
  EXPECT_EQ(core->size, 150 - 59);
  fx.Advance(shrink + 2'560, 0, 0);
  EXPECT_EQ(fx.Phase(), 5);
  EXPECT_EQ(Count(fx, Behaviour::kCore), 0);
  EXPECT_EQ(Count(fx, Behaviour::kBurst), 6);

  const std::uint32_t burst = fx.PhaseStart();
  fx.Advance(burst + 15'360, 0, 0);
  std::vector<std::tuple<int, int, int>> halfway;
  for (int i = 0; i < MetaballEffect::kBalls; ++i) {
    const MetaballRecord& r = fx.Record(i);
    if (r.behaviour == Behaviour::kBurst) halfway.emplace_back(r.index, r.x, r.y);
  }
  // Pool order need not be target order, so the balls are sorted by their index before comparing.
  std::sort(halfway.begin(), halfway.end());
  // At c = 1/2 every ball is at the centre plus its target's tangent.
  const std::vector<std::tuple<int, int, int>> expected = {
      {0, 753, 320}, {1, 785, 320}, {2, 737, 344}, {3, 801, 344}, {4, 721, 376}, {5, 817, 376}};
  // The targets lie in pairs around the centre (769, 336): 16, 32 and 48 to either side, at
  // heights -16, +8 and +40.
  EXPECT_EQ(halfway, expected);
  EXPECT_EQ(CountSound(MetaballEffect::kBurstSound), 0);
  fx.Advance(burst + 30'720, 0, 0);
  EXPECT_EQ(fx.Phase(), 6);
  EXPECT_EQ(Count(fx, Behaviour::kBurst), 0);
  EXPECT_EQ(CountSound(MetaballEffect::kBurstSound), 1);
  for (int i = 0; i < 100; ++i) Step(fx);
  EXPECT_EQ(CountSound(MetaballEffect::kCoreSound), 1);
  EXPECT_EQ(CountSound(MetaballEffect::kBurstSound), 1);
}

// Ring takes phase and frame and is static, so no scene is staged. In phase 6 the radius is 8 plus
// one for every ten full frames (25 gives 10, 39 gives 11) and stays 12 afterwards. The lift
// climbs to 50 by frame 10 and settles at 16. In phase 9 the intensity alone fades; it is still 3
// at frame 119 and reaches 0 at 120.
TEST_F(MetaballTest, RingShapesByPhaseAndFrame) {
  const struct {
    std::int32_t phase;
    std::uint32_t frames;
    MetaballEffect::RingShape shape;
  } cases[] = {
      {6, 0, {8, 0, 255}},    {6, 5, {8, 38, 255}},    {6, 10, {9, 50, 255}},
      {6, 25, {10, 33, 255}}, {6, 39, {11, 16, 255}},  {6, 40, {12, 16, 255}},
      {7, 0, {12, 16, 255}},  {8, 500, {12, 16, 255}}, {9, 0, {12, 16, 255}},
      {9, 60, {12, 16, 128}}, {9, 119, {12, 16, 3}},   {9, 120, {12, 16, 0}},
  };
  for (const auto& c : cases) {
    const MetaballEffect::RingShape s = MetaballEffect::Ring(c.phase, c.frames);
    EXPECT_EQ(s.radius, c.shape.radius) << c.phase << " " << c.frames;
    EXPECT_EQ(s.lift, c.shape.lift) << c.phase << " " << c.frames;
    EXPECT_EQ(s.intensity, c.shape.intensity) << c.phase << " " << c.frames;
  }
}

TEST_F(MetaballTest, MessagesMoveTheLastPhasesAndReportDone) {
  MetaballEffect fx(Params());
  fx.Stage(now_);
  EffectMessageData data{{7, 8, 9, 10}, nullptr};
  EXPECT_TRUE(fx.Message(261, data));
  EXPECT_EQ(data.word[0], 0);
  // The reply goes into the first word and leaves its neighbour alone.
  EXPECT_EQ(data.word[1], 8);
  std::int32_t word = 0;
  EXPECT_FALSE(fx.PhaseMessage(262, word, now_));

  RunToPhase(fx, 6);
  // RunToPhase stopped on the frame that began phase 6, so these steps count from its start: 39
  // frames are too few and the 40th completes the rings.
  for (int i = 0; i < 39; ++i) Step(fx);
  EXPECT_FALSE(fx.Done());
  Step(fx);
  EXPECT_TRUE(fx.Done());

  Send(fx, 260);
  EXPECT_EQ(fx.Phase(), 7);
  EXPECT_FALSE(fx.Done());
  const std::uint32_t rise = now_;
  // The glow follows StepStage alone. Half of its 30,720 units gives half of 256.
  fx.StepStage(rise + 15'360);
  EXPECT_EQ(fx.Glow(), 128);
  fx.StepStage(rise + 30'720);
  EXPECT_EQ(fx.Phase(), 8);
  EXPECT_TRUE(fx.Done());
  EXPECT_EQ(fx.Glow(), 256);
  // Cleared first, so that the 1 must come from the message.
  word = 0;
  fx.PhaseMessage(261, word, now_);
  EXPECT_EQ(word, 1);

  // The calls above did not move now_. It has to pass the end of the rise, or the fade would start
  // before the last frame seen.
  now_ = rise + 40'000;
  Send(fx, 259);
  EXPECT_EQ(fx.Phase(), 9);
  EXPECT_FALSE(fx.Done());
  fx.StepStage(now_ + 7'680);
  // A quarter of the fade has passed: 256 - 64 = 192.
  EXPECT_EQ(fx.Glow(), 192);
  fx.StepStage(now_ + 30'720);
  EXPECT_EQ(fx.Phase(), 0);
  // Phase 0 alone does not tell whether the scene is done: after staging it answered 0 to message
  // 261, after the fade it answers yes.
  EXPECT_TRUE(fx.Done());
  EXPECT_EQ(fx.Glow(), 0);
}

// The pause is about 19,500 frames, far longer than any timed phase. The core phases still move
// one at a time, so neither the sound nor the burst is skipped.
TEST_F(MetaballTest, APauseLongerThanAPhaseMovesItOnAtTheNextFrame) {
  MetaballEffect fx(Params());
  fx.Stage(now_);
  Send(fx, 258);
  fx.Advance(now_ + 5'000'000, 0, 0);
  EXPECT_GE(fx.Phase(), 2);
  // The core: phase 3 to 4 and 4 to 5, one phase a frame.
  fx.Stage(now_);
  Send(fx, 258);
  Send(fx, 260);
  Send(fx, 260);
  ASSERT_EQ(fx.Phase(), 3);
  fx.Advance(now_ + 5'000'000, 0, 0);
  EXPECT_EQ(fx.Phase(), 4);
  EXPECT_EQ(CountSound(MetaballEffect::kCoreSound), 1);
  fx.Advance(now_ + 10'000'000, 0, 0);
  EXPECT_EQ(fx.Phase(), 5);
  // The glow: 7 to 8.
  now_ += 10'000'000;
  Send(fx, 260);
  Send(fx, 260);
  ASSERT_EQ(fx.Phase(), 7);
  fx.StepStage(now_ + 5'000'000);
  EXPECT_EQ(fx.Phase(), 8);
  EXPECT_TRUE(fx.Done());
}

TEST_F(MetaballTest, LightsAreTheLiveBallsAndTheFixedLight) {
  struct Light {
    std::int32_t x, y, strength, radius;
    bool operator==(const Light&) const = default;
  };
  std::vector<Light> lights;
  const auto record = [&](std::int32_t x, std::int32_t y, std::int32_t s, std::int32_t r) {
    lights.push_back({x, y, s, r});
  };

  MetaballEffect staged(Params());
  staged.Stage(now_);
  staged.Advance(now_, 0, 0);
  staged.ForEachLight(100, 50, record);
  ASSERT_EQ(lights.size(), 6u);
  // The core at (769, 336) less the view position (100, 50). Its strength is 0 because its level
  // is still 0, and the radius is its size.
  EXPECT_EQ(lights[0], (Light{669, 286, 0, 10}));
  EXPECT_EQ(lights[1], (Light{589, 474, -256, 48}));
  EXPECT_EQ(lights[5], (Light{668, 462, -256, 150}));

  // The callback appends to this one list, so the staged scene's lights have to go first.
  lights.clear();
  MetaballEffect passive(Params(1));
  passive.Stage(now_);
  passive.Advance(now_, 0, 0);
  EXPECT_EQ(passive.LiveBalls(), 0);
  passive.ForEachLight(100, 50, record);
  EXPECT_EQ(lights, (std::vector<Light>{{668, 462, -256, 150}}));
}

TEST_F(MetaballTest, AFullPoolDropsTheNewBall) {
  MetaballEffect fx(Params());
  fx.Stage(now_);
  for (int i = fx.LiveBalls(); i < MetaballEffect::kBalls; ++i) {
    MetaballRecord* held = fx.TakeBall(Behaviour::kOrbit);
    ASSERT_NE(held, nullptr) << i;
    held->state = 2;
  }
  EXPECT_EQ(fx.TakeBall(Behaviour::kFeed), nullptr);
  // An orbit that reaches its level with no room restarts all the same.
  MetaballRecord& orbit = fx.Record(1);
  ASSERT_EQ(orbit.behaviour, Behaviour::kOrbit);
  // 240 frames bring the orbit to its emission level. It drops to 64 as usual although no feeder
  // could be made.
  fx.Advance(now_ + 240 * 256, 0, 0);
  EXPECT_EQ(orbit.level, 64);
  EXPECT_EQ(fx.LiveBalls(), MetaballEffect::kBalls);
  fx.FreeBall(fx.Record(47));
  // The freed record is the one free slot in the pool, so it must be the one handed out.
  EXPECT_EQ(fx.TakeBall(Behaviour::kFeed), &fx.Record(47));
}

// ---- The frame through the screen driver ----

struct DriverCalls {
  // Static, because the driver table takes plain functions that carry no state. The frame
  // fixture's SetUp resets the counters, or they would run on from test to test.
  static inline int locks = 0;
  static inline int draws = 0;
  static inline bool lockSucceeds = true;
  static inline LockInfo* target = nullptr;
  static inline MetaballParams last{};
  static inline std::uint16_t* lastBits = nullptr;
};

bool FakeLock(SurfaceHandle*, LockInfo* out) {
  // Counted before the failure branch, so a failed attempt shows as a lock without a draw.
  ++DriverCalls::locks;
  if (!DriverCalls::lockSucceeds) return false;
  *out = *DriverCalls::target;
  return true;
}
bool FakeUnlock(LockInfo*) { return true; }
void RecordingDraw(MetaballParams params) {
  ++DriverCalls::draws;
  DriverCalls::last = params;
  // The pixel pointer is copied during the call, because dst points to the caller's lock record,
  // which may not outlive the frame.
  DriverCalls::lastBits = params.dst->bits;
  // The driver's real drawing code runs, in the same RGB565 layout as image_.
  screen::DrawMetaballs<screen::Rgb565>(params);
}

class MetaballFrameTest : public MetaballTest {
 protected:
  void SetUp() override {
    // Must come first: it saves the table and handles that are replaced below.
    MetaballTest::SetUp();
    DriverCalls::locks = 0;
    DriverCalls::draws = 0;
    DriverCalls::lockSucceeds = true;
    DriverCalls::target = image_.info();
    // Emptied before three entries are filled in, so no call can reach the driver table that was
    // there before.
    ScreenTable = ScreenDriver{};
    ScreenTable.Lock = &FakeLock;
    ScreenTable.Unlock = &FakeUnlock;
    ScreenTable.DrawMetaballs = &RecordingDraw;
    ScreenHandles.back = &surface_;
  }

  // Declared ahead of image_, whose initialiser draws from it.
  pixel_model::PixelRandom random_{54};
  pixel_model::CanaryImage image_{672, 480, pixel_model::Layout::kRgb565, random_};
  SurfaceHandle surface_{};
};

TEST_F(MetaballFrameTest, AFailedLockSkipsTheBallsOnly) {
  MetaballEffect fx(Params());
  fx.Stage(now_);
  Send(fx, 258);
  DriverCalls::lockSucceeds = false;
  const pixel_model::CanaryImage before = image_;
  ASSERT_EQ(fx.Record(1).behaviour, Behaviour::kOrbit);
  // 107,776 units are 421 frames, the end of phase 1, so the phase change shows that the frame did
  // its work in spite of the failed lock.
  fx.Frame(now_ + 107'776, 0, 0);
  EXPECT_EQ(DriverCalls::locks, 1);
  EXPECT_EQ(DriverCalls::draws, 0);
  EXPECT_GE(fx.Phase(), 2);
  EXPECT_EQ(fx.Record(1).ball.size, 48);
  // Half of size 48 is 24: the box was still placed, at x 681, though nothing was drawn.
  EXPECT_EQ(fx.Record(1).ball.x, 16 + 689 - 24);
  EXPECT_TRUE(pixel_model::SamePixels(image_, before));

  DriverCalls::lockSucceeds = true;
  fx.Frame(now_ + 108'032, 0, 0);
  EXPECT_EQ(DriverCalls::draws, 1);
  EXPECT_EQ(DriverCalls::last.count, MetaballEffect::kBalls);
  EXPECT_EQ(DriverCalls::lastBits, image_.info()->bits);
}

TEST_F(MetaballFrameTest, PassiveModeDrawsNoBall) {
  MetaballEffect fx(Params(3));
  fx.Stage(now_);
  fx.Frame(now_ + 256, 0, 0);
  EXPECT_EQ(DriverCalls::draws, 0);
  // A passive effect does not even try to lock the back buffer.
  EXPECT_EQ(DriverCalls::locks, 0);
}

// A seeded phase-6 scene of 48 balls: the pixels are the model's, the driver wrote nothing
// past each record's 20-byte prefix, and freed balls draw nothing.
TEST_F(MetaballFrameTest, TheRecordsAreLaidOutForTheDriver) {
  MetaballEffect fx(Params());
  RunToPhase(fx, 6);
  pixel_model::PixelRandom random(6);
  // Fills the pool until TakeBall returns null, so the driver gets 48 live records at seeded
  // places.
  while (MetaballRecord* r = fx.TakeBall(Behaviour::kOrbit)) {
    r->mapCoordinates = true;
    r->state = 2;
    r->x = random.Between(600, 940);
    r->y = random.Between(250, 600);
    r->index = random.Between(0, 3);
  }
  ASSERT_EQ(fx.LiveBalls(), MetaballEffect::kBalls);
  // Two freed balls in the middle of the view, where nothing else lies.
  MetaballRecord& freedA = fx.Record(10);
  MetaballRecord& freedB = fx.Record(20);
  // Places the boxes for the view at (500, 200). Freeing and moving the two balls comes after it,
  // so that no later step changes them before the drawing.
  fx.Advance(now_ + 256, 500, 200);
  fx.FreeBall(freedA);
  fx.FreeBall(freedB);
  freedA.ball.x = freedB.ball.x = 100;
  freedA.ball.y = freedB.ball.y = 100;

  // Room for what follows the 20-byte prefix in each record, the part that belongs to the effect
  // and that the driver must leave alone.
  std::vector<std::uint8_t> owned(MetaballEffect::kBalls * (sizeof(MetaballRecord) - 20));
  const auto ownBytes = [&](std::vector<std::uint8_t>& out) {
    for (int i = 0; i < MetaballEffect::kBalls; ++i) {
      std::memcpy(&out[i * (sizeof(MetaballRecord) - 20)],
                  reinterpret_cast<const std::uint8_t*>(&fx.Record(i)) + 20,
                  sizeof(MetaballRecord) - 20);
    }
  };
  ownBytes(owned);

  const pixel_model::CanaryImage original = image_;
  pixel_model::CanaryImage expected = image_;
  MetaballParams params = fx.Params();
  params.dst = expected.info();
  // The model runs before the driver, on the same balls, because the driver may write to their
  // prefixes while drawing.
  const pixel_model::MetaballOutcome outcome = pixel_model::DrawMetaballs(params);
  fx.DrawBalls(image_.info());
  EXPECT_EQ(DriverCalls::draws, 1);
  EXPECT_TRUE(pixel_model::SamePixels(image_, expected));
  // Guards against an empty match, where model and driver agree because neither drew anything.
  EXPECT_FALSE(pixel_model::SamePixels(image_, original));
  for (std::size_t i = 0; i < outcome.before.size(); ++i) {
    // Each ball's memory after the real drawing must hold the bytes that the model predicted for
    // it.
    EXPECT_EQ(std::memcmp(outcome.before[i], &outcome.records[i], sizeof(MetaballBall)), 0) << i;
  }
  std::vector<std::uint8_t> after(owned.size());
  ownBytes(after);
  EXPECT_EQ(after, owned);

  // Without the freed balls the model draws the same pixels.
  std::vector<MetaballBall*> kept;
  for (int i = 0; i < MetaballEffect::kBalls; ++i) {
    if (i != 10 && i != 20) kept.push_back(&fx.Record(i).ball);
  }
  // The model needs a working list as long as the shortened ball list, 46 entries.
  std::vector<MetaballBall*> work(kept.size());
  pixel_model::CanaryImage withoutFreed = original;
  MetaballParams fewer = params;
  fewer.dst = withoutFreed.info();
  fewer.balls = kept.data();
  fewer.count = static_cast<std::int32_t>(kept.size());
  fewer.active = work.data();
  pixel_model::DrawMetaballs(fewer);
  EXPECT_TRUE(pixel_model::SamePixels(image_, withoutFreed));
}

}  // namespace
