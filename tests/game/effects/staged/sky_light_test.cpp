// The sky light in a game on the effect bench: its steps driven by messages 276 and 277, the
// darkening and the faded chips, the groups of step 3 with their sparks, beams and glow cells,
// the white-out on both paths, its data read with their capacities, and the map kinds it
// works on.

#include "game/effects/staged/sky_light.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "game/core/state/game_state.h"
#include "game/core/world/game.h"
#include "game/field/maps/sorted_tile_map.h"
#include "host/random.h"
#include "tests/game/effects/tiles/weather_fixture.h"
#include "tests/support/effect_bench.h"
#include "tools/effect_writers/effect_grids.h"
#include "tools/map_writers/map_writer.h"
#include "tools/resource_writers/chip_writer.h"
#include "tools/resource_writers/image_writer.h"

namespace {

using qrvtest::BenchNode;
using qrvtest::EffectBench;
using qrvtest::EffectBenchOptions;

constexpr RECT kView{16, 16, 528, 336};
constexpr std::uint32_t kSecond = 15'360;

// Palette entry i has colour 0x0400 + i (a red that brightens the blue channel).
std::vector<std::uint8_t> PaletteImage() {
  qrvtools::ImageResource image;
  image.width = 256;
  image.height = 1;
  for (int i = 0; i < 256; ++i) image.pixels.push_back(static_cast<std::uint16_t>(0x0400 + i));
  return qrvtools::BuildImage(image);
}

// Glow cells: group 0's cells (0, 0) and (13, 13) name records 1 and 2, cell (5, 5) names
// record 9, which the glow file lacks; group 5's cell (13, 13) is the grid's last entry.
std::vector<std::uint16_t> BeamEntries(std::size_t size) {
  std::vector<std::uint16_t> entries(size);
  const auto put = [&entries](std::size_t at, std::uint16_t v) {
    if (at < entries.size()) entries[at] = v;
  };
  put(qrvtools::SkyBeamEntryIndex(0, 0, 0), 1);
  put(qrvtools::SkyBeamEntryIndex(0, 13, 13), 2);
  put(qrvtools::SkyBeamEntryIndex(0, 5, 5), 9);
  put(qrvtools::SkyBeamEntryIndex(5, 13, 13), 2);
  return entries;
}

std::vector<std::uint8_t> GlowChips(int count) {
  std::vector<qrvtools::MapChipFields> chips;
  for (int i = 0; i < count; ++i) {
    chips.push_back(qrvtools::MapChipFields::Solid(static_cast<std::uint16_t>(0x1000 + i)));
  }
  return qrvtools::BuildMapChipFile(chips);
}

std::vector<std::uint8_t> SparkChips() {
  qrvtools::ChipFields chip;
  for (auto& row : chip.pixels) row.fill(0x7FFF);
  for (auto& row : chip.alphas) row.fill(255);
  const qrvtools::ChipFields chips[1] = {chip};
  return qrvtools::BuildChips(chips);
}

EffectBenchOptions SkyOptions(std::int32_t sceneKind = 1, bool device = false, bool rgb565 = true) {
  EffectBenchOptions options;
  options.sceneKind = sceneKind;
  options.enable3D = device;
  options.rgb565 = rgb565;
  options.effectEntries = {{0x3F, GlowChips(3)},
                           {0x40, qrvtools::BuildWordGrid(BeamEntries(qrvtools::kSkyBeamEntries))},
                           {0x41, PaletteImage()},
                           {0x44, SparkChips()}};
  return options;
}

SkyLightEffect* Add(EffectBench& bench) {
  auto* fx = dynamic_cast<SkyLightEffect*>(bench.AddEffect(26));
  EXPECT_NE(fx, nullptr);
  return fx;
}

std::int32_t ReportedStep(EffectBench& bench) {
  std::int32_t word0 = -1;
  EXPECT_TRUE(bench.SendMessage(277, 99, 0, 0, 0, &word0));
  return word0;
}

std::vector<BenchNode> NodesWith(EffectBench& bench, std::int32_t row, std::int32_t column,
                                 std::uint8_t op, std::uint16_t depth) {
  std::vector<BenchNode> found;
  for (const BenchNode& node : bench.NodesAt(row, column)) {
    if (node.op == op && node.depth == depth) found.push_back(node);
  }
  return found;
}

int CountNodes(EffectBench& bench, std::uint8_t op, std::uint16_t depth) {
  int n = 0;
  for (std::int32_t row = 0; row < kTileRows; ++row) {
    for (std::int32_t column = 0; column < kTileColumns; ++column) {
      n += static_cast<int>(NodesWith(bench, row, column, op, depth).size());
    }
  }
  return n;
}

std::uint16_t Word(const BenchNode& node, int i) {
  return static_cast<std::uint16_t>(node.operand[2 * i] | node.operand[2 * i + 1] << 8);
}

int Count(const std::vector<std::string>& log, const std::string& line) {
  return static_cast<int>(std::count(log.begin(), log.end(), line));
}

// Moves the effect into step 3 at the current clock (276 in step 1 skips the darkening).
void EnterStep3(EffectBench& bench) {
  for (int i = 0; i < 3; ++i) bench.SendMessage(276);
}

// The clock so that the next frame runs at t units into the current step.
void ClockBefore(EffectBench& bench, const SkyLightEffect& fx, std::uint32_t t) {
  const std::uint32_t now = fx.StepStart() + t - 256;
  bench.SetClock(now, now, now);
}

TEST(SkyLight, PrepareLoadsThePaletteTheGridsAndTheSparkChips) {
  EffectBench bench(SkyOptions());
  SkyLightEffect* fx = Add(bench);
  ASSERT_NE(fx, nullptr);
  bench.StartAndPrepare();
  EXPECT_TRUE(fx->Ready());
  EXPECT_EQ(fx->Step(), 0);
  EXPECT_EQ(fx->LastShape(), -1);
  // Colour in the low half, the index (the weight) in the high half.
  EXPECT_EQ(fx->Palette()[0], 0x0400u);
  EXPECT_EQ(fx->Palette()[255], 0x04FFu | 255u << 16);
  EXPECT_EQ(fx->GlowRecords(), 3);
  EXPECT_EQ(fx->BeamEntry(qrvtools::SkyBeamEntryIndex(0, 13, 13)), 2);
  EXPECT_EQ(SkyLightEffect::kBeamGridEntries, qrvtools::kSkyBeamEntries);
  EXPECT_EQ(fx->BeamEntry(SkyLightEffect::kBeamGridEntries - 1), 2);
  EXPECT_NE(fx->SparkChips().chips, nullptr);
  EXPECT_EQ(ReportedStep(bench), 0);
}

// A short grid reads as zeros past its end; a long one is cut at the cells the groups use; a
// glow file with a part record has only its whole records.
TEST(SkyLight, RawFilesAreReadWithTheirCapacity) {
  struct Case {
    std::size_t gridEntries;
    std::vector<std::uint8_t> glow;
    std::int32_t records;
  };
  std::vector<std::uint8_t> partRecord = GlowChips(3);
  partRecord.resize(partRecord.size() + 500, 0x55);
  const Case cases[] = {
      {100, GlowChips(3), 3}, {qrvtools::kSkyBeamEntries + 5000, partRecord, 3}, {0, {}, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.gridEntries);
    EffectBenchOptions options = SkyOptions();
    std::vector<std::uint16_t> entries = BeamEntries(c.gridEntries);
    for (std::size_t i = qrvtools::kSkyBeamEntries; i < entries.size(); ++i) entries[i] = 7;
    options.effectEntries[0x40] = qrvtools::BuildWordGrid(entries);
    options.effectEntries[0x3F] = c.glow;
    EffectBench bench(options);
    SkyLightEffect* fx = Add(bench);
    ASSERT_NE(fx, nullptr);
    bench.StartAndPrepare();
    EXPECT_EQ(fx->GlowRecords(), c.records);
    const bool whole = c.gridEntries >= qrvtools::kSkyBeamEntries;
    EXPECT_EQ(fx->BeamEntry(qrvtools::SkyBeamEntryIndex(0, 0, 0)), c.gridEntries > 0 ? 1 : 0);
    EXPECT_EQ(fx->BeamEntry(SkyLightEffect::kBeamGridEntries - 1), whole ? 2 : 0);
    // Step 3 runs over whatever was read.
    EnterStep3(bench);
    bench.RunFrames(2);
    EXPECT_EQ(ReportedStep(bench), 3);
  }
}

TEST(SkyLight, Step1DarkensTheViewThenFadesTheChipsAndTellsTheWeather) {
  EffectBench bench(SkyOptions());
  SkyLightEffect* fx = Add(bench);
  ASSERT_NE(fx, nullptr);
  qrvtest::MessageSpy& spy = bench.AddMessageSpy();
  bench.StartAndPrepare();
  bench.RunFrames(1);
  const std::vector<std::uint16_t> before = bench.BackPixels(kView);
  const std::uint16_t chipBefore = bench.sorted()->ChipPixels(0)[0];

  bench.SendMessage(276);
  EXPECT_EQ(ReportedStep(bench), 1);
  spy.log.clear();
  // Frame k of the step runs k x 256 units in: level k x 192 / 60 on every tile of the window.
  for (const int k : {1, 2, 30, 59}) {
    bench.RunFrames(k - bench.frame() + 1);
    const std::uint16_t level = static_cast<std::uint16_t>(k * 192 / 60);
    for (const auto& [row, column] : {std::pair{0, 0}, std::pair{20, 32}, std::pair{7, 16}}) {
      const std::vector<BenchNode> dark = NodesWith(bench, row, column, 12, 113);
      ASSERT_EQ(dark.size(), 1u) << k << " " << row << "," << column;
      EXPECT_EQ(Word(dark[0], 0), 0);
      EXPECT_EQ(Word(dark[0], 1), level);
      EXPECT_FALSE(dark[0].second);
    }
    EXPECT_EQ(ReportedStep(bench), 1);
  }
  EXPECT_EQ(bench.sorted()->ChipPixels(0)[0], chipBefore);
  EXPECT_EQ(Count(spy.log, "11 0 192 0 0"), 0);

  // At 60 frames the chips are faded by 192, the weather is told once, and step 2 begins.
  spy.log.clear();
  bench.RunFrames(1);
  EXPECT_EQ(CountNodes(bench, 12, 113), 0);
  EXPECT_EQ(ReportedStep(bench), 2);
  EXPECT_EQ(spy.log, (std::vector<std::string>{"11 0 192 0 0", "277 2 0 0 0"}));
  const std::uint16_t chipAfter = bench.sorted()->ChipPixels(0)[0];
  for (const int shift : {0, 5, 10}) {
    const int c = (chipBefore >> shift) & 31;
    EXPECT_EQ((chipAfter >> shift) & 31, c * 64 / 256) << shift;
  }
  bench.RunFrames(30);
  EXPECT_EQ(Count(spy.log, "11 0 192 0 0"), 1);
  EXPECT_EQ(CountNodes(bench, 12, 113), 0);

  // After the darkening the view shows the faded chips.
  const std::vector<std::uint16_t> after = bench.BackPixels(kView);
  ASSERT_EQ(after.size(), before.size());
  std::int64_t sumBefore = 0;
  std::int64_t sumAfter = 0;
  for (std::size_t i = 0; i < before.size(); ++i) {
    sumBefore += (before[i] >> 11) + ((before[i] >> 5) & 63) + (before[i] & 31);
    sumAfter += (after[i] >> 11) + ((after[i] >> 5) & 63) + (after[i] & 31);
  }
  EXPECT_GT(sumBefore, 0);
  EXPECT_LT(sumAfter * 3, sumBefore);
}

// The weather before the sky light hears message 11 at the end of the darkening and fades its
// streak colours toward black by the same level.
TEST(SkyLight, TheWeatherFadesWithTheDarkening) {
  EffectBenchOptions options = SkyOptions();
  options.effectEntries[weathertest::kMaskIndex] = weathertest::MaskEntry();
  options.effectEntries[weathertest::kPaletteIndex] = weathertest::PaletteEntry();
  EffectBench bench(options);
  auto* weather = dynamic_cast<WeatherEffect*>(bench.AddEffect(23));
  ASSERT_NE(weather, nullptr);
  ASSERT_NE(Add(bench), nullptr);
  bench.StartAndPrepare();
  ASSERT_TRUE(weather->Ready());
  const std::uint16_t grey = weather->ColourTable()[10];
  const int channel = grey & 31;
  ASSERT_GT(channel, 3);
  ASSERT_EQ(grey, channel * 0x0421);
  bench.SendMessage(276);
  bench.RunFrames(59);
  EXPECT_EQ(weather->ColourTable()[10], grey);
  bench.RunFrames(1);
  EXPECT_EQ(ReportedStep(bench), 2);
  const std::uint16_t faded = weather->ColourTable()[10];
  for (const int shift : {0, 5, 10}) {
    // Each channel moved three quarters of the way to 0.
    EXPECT_LE((faded >> shift) & 31, channel / 4 + 1) << shift;
  }
  EXPECT_NE(faded, grey);
}

// The sky light overrides its own slots only: effects before and after it see every pass.
TEST(SkyLight, ItsNeighboursSeeEveryPassInOrder) {
  EffectBench bench(SkyOptions());
  EXPECT_EQ(qrvtest::NeighbourPasses(bench, 26), qrvtest::ExpectedNeighbourPasses());
}

TEST(SkyLight, MessagesMoveTheStepOnAndReportIt) {
  EffectBench bench(SkyOptions());
  SkyLightEffect* fx = Add(bench);
  ASSERT_NE(fx, nullptr);
  bench.StartAndPrepare();
  bench.SetClock(5000, 0, 0);
  for (const std::int32_t expected : {1, 2, 3, 4, 4}) {
    EXPECT_TRUE(bench.SendMessage(276));
    EXPECT_EQ(fx->Step(), expected);
    EXPECT_EQ(ReportedStep(bench), expected);
    EXPECT_EQ(fx->StepStart(), 5000u);
  }
}

TEST(SkyLight, GroupsFollowTheClockOfStep3) {
  struct Case {
    std::uint32_t t;
    std::int32_t group;
  };
  for (const Case c :
       {Case{0, 0}, Case{20'479, 0}, Case{20'480, 1}, Case{35'839, 1}, Case{35'840, 2},
        Case{43'520, 3}, Case{48'640, 4}, Case{53'760, 5}, Case{4'000'000'000u, 5}}) {
    EXPECT_EQ(SkyLightEffect::GroupAt(c.t), c.group) << c.t;
  }
  const std::int32_t points[6] = {6, 5, 18, 13, 10, 11};
  const std::int32_t beams[6] = {5, 6, 20, 49, 57, 61};
  for (int g = 0; g < 6; ++g) {
    EXPECT_EQ(SkyLightEffect::PointCountOf(g), points[g]);
    EXPECT_EQ(SkyLightEffect::BeamCountOf(g), beams[g]);
  }
}

// Each change of group spawns two sparks at each of its points; the older ones have aged out.
TEST(SkyLight, EachGroupChangeSpawnsTwoSparksAPoint) {
  EffectBench bench(SkyOptions());
  SkyLightEffect* fx = Add(bench);
  ASSERT_NE(fx, nullptr);
  bench.StartAndPrepare();
  EnterStep3(bench);
  bench.RunFrames(1);
  EXPECT_EQ(fx->LastShape(), 0);
  EXPECT_EQ(fx->Sparks().LiveCount(), 12);
  const std::uint32_t changes[5] = {20'480, 35'840, 43'520, 48'640, 53'760};
  for (int g = 1; g <= 5; ++g) {
    ClockBefore(bench, *fx, changes[g - 1] - 256);
    bench.RunFrames(1);
    EXPECT_EQ(fx->LastShape(), g - 1);
    bench.RunFrames(1);
    EXPECT_EQ(fx->LastShape(), g);
    EXPECT_EQ(fx->Sparks().LiveCount(), 2 * SkyLightEffect::PointCountOf(g)) << g;
  }
}

TEST(SkyLight, SparksStartFromTheScriptedNumbersFallAndAgeOut) {
  SkyLightEffect fx{SceneEffectParams{}};
  {
    host::ScopedRandomScript script({0, 0, 32767, 32767});
    ASSERT_TRUE(fx.SpawnSpark(282, 138, 1000));
    ASSERT_TRUE(fx.SpawnSpark(282, 138, 1000));
  }
  const SkySpark& slow = fx.Sparks().At(0);
  const SkySpark& fast = fx.Sparks().At(1);
  EXPECT_FLOAT_EQ(slow.x, 266);
  EXPECT_FLOAT_EQ(slow.y, 122);
  // Speed 1.2 at angle -pi, speed 1.2 + 32767 x 0.0000122 at angle (32767 x 0.00006103702 - 1) pi.
  EXPECT_NEAR(slow.vx, 0, 1e-6);
  EXPECT_NEAR(slow.vy, -1.2, 1e-6);
  const double speed = 1.2 + 32767 * 0.0000122;
  const double angle = (32767 * 0.00006103702 - 1) * 3.14159265358979;
  EXPECT_NEAR(fast.vx, -std::sin(angle) * speed, 1e-5);
  EXPECT_NEAR(fast.vy, std::cos(angle) * speed, 1e-5);

  fx.MoveSparks(1256);
  EXPECT_NEAR(slow.vy, -1.19, 1e-6);
  EXPECT_NEAR(slow.y, 122 - 1.19, 1e-5);
  fx.MoveSparks(1000 + 5'119);
  EXPECT_EQ(fx.Sparks().LiveCount(), 2);
  fx.MoveSparks(1000 + 5'120);
  EXPECT_EQ(fx.Sparks().LiveCount(), 0);
}

TEST(SkyLight, AFullSparkPoolDropsTheNewSparks) {
  SkyLightEffect fx{SceneEffectParams{}};
  host::SeedRandom(3);
  for (int i = 0; i < 64; ++i) fx.SpawnSparks(0, 0);
  EXPECT_EQ(fx.Sparks().LiveCount(), SkyLightEffect::kSparks);
  // A dropped spark draws no number.
  host::ScopedRandomScript none({});
  EXPECT_FALSE(fx.SpawnSpark(10, 10, 0));
  fx.SpawnSparks(5, 0);
  EXPECT_EQ(fx.Sparks().LiveCount(), SkyLightEffect::kSparks);
}

// A spark is a sprite of chip 0 at its position - 8, depth 255, faded by its age.
TEST(SkyLight, SparksAreSpritesFadedByTheirAge) {
  EffectBench bench(SkyOptions());
  SkyLightEffect* fx = Add(bench);
  ASSERT_NE(fx, nullptr);
  bench.StartAndPrepare();
  EnterStep3(bench);
  std::vector<int> numbers(24, 0);
  {
    host::ScopedRandomScript script(numbers);
    bench.RunFrames(1);
  }
  // Group 0's first point (282, 138) - 16 moved once: (266, 120.81); sprite at (258, 112).
  int atPoint = 0;
  for (const BenchNode& node : NodesWith(bench, 7, 16, 5, 255)) {
    EXPECT_EQ(Word(node, 0), 0);
    if (node.operand[2] == 2 && node.operand[3] == 0) ++atPoint;
  }
  EXPECT_EQ(atPoint, 2);
  // Ten frames on: faded by 10 x 256 x 32 / 5,120 = 16 (the sprite's own record).
  bench.RunFrames(10);
  EXPECT_EQ(CountNodes(bench, 5, 255), 0);
  EXPECT_GT(CountNodes(bench, 19, 255), 0);
  bench.RunFrames(10);
  EXPECT_EQ(fx->Sparks().LiveCount(), 0);
  EXPECT_EQ(CountNodes(bench, 19, 255), 0);
}

TEST(SkyLight, BeamPairsFollowTheGroupsPointLists) {
  struct Case {
    std::int32_t group;
    std::int32_t k;
    std::int32_t a;
    std::int32_t b;
  };
  for (const Case c : {Case{0, 0, 0, 1}, Case{0, 4, 4, 5}, Case{1, 4, 4, 0}, Case{1, 5, 0, 2},
                       Case{3, 48, 9, 0}, Case{5, 60, 5, 0}}) {
    SkyPoint a;
    SkyPoint b;
    SkyLightEffect::BeamPair(c.group, c.k, a, b);
    EXPECT_EQ(a.x, SkyLightEffect::PointOf(c.group, c.a).x) << c.group << " " << c.k;
    EXPECT_EQ(a.y, SkyLightEffect::PointOf(c.group, c.a).y) << c.group << " " << c.k;
    EXPECT_EQ(b.x, SkyLightEffect::PointOf(c.group, c.b).x) << c.group << " " << c.k;
    EXPECT_EQ(b.y, SkyLightEffect::PointOf(c.group, c.b).y) << c.group << " " << c.k;
  }
  // No beam of any group joins a point to itself.
  for (int g = 0; g < 6; ++g) {
    for (int k = 0; k < SkyLightEffect::BeamCountOf(g); ++k) {
      SkyPoint a;
      SkyPoint b;
      SkyLightEffect::BeamPair(g, k, a, b);
      EXPECT_FALSE(a.x == b.x && a.y == b.y) << g << " " << k;
    }
  }
}

// Points lifted onto the sphere about (256, 90); a point far outside it keeps a finite
// direction.
TEST(SkyLight, BeamDirectionsAreUnitAndFinite) {
  struct Case {
    double x;
    double y;
    double n[3];
  };
  const double h = std::sqrt(0.5);
  for (const Case& c :
       {Case{256, 190, {0, 1, 0}}, Case{356, 90, {1, 0, 0}}, Case{256, 90, {0, h, h}}}) {
    double n[3];
    SkyLightEffect::BeamDirection(c.x, c.y, n);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(n[i], c.n[i], 1e-6) << c.x << "," << c.y << " " << i;
  }
  for (const auto& [x, y] : {std::pair{0.0, 300.0}, std::pair{-5000.0, 9000.0},
                             std::pair{512.0, 0.0}, std::pair{600.0, 600.0}}) {
    double n[3];
    SkyLightEffect::BeamDirection(x, y, n);
    const double length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    EXPECT_TRUE(std::isfinite(length)) << x << "," << y;
    EXPECT_NEAR(length, 1, 1e-6) << x << "," << y;
  }
  // (0, 300): e = 210, f = 140 after the clamp, n = (-256, 70, -140) normalised.
  double n[3];
  SkyLightEffect::BeamDirection(0, 300, n);
  const double length = std::sqrt(256.0 * 256 + 70 * 70 + 140 * 140);
  EXPECT_NEAR(n[0], -256 / length, 1e-6);
  EXPECT_NEAR(n[1], 70 / length, 1e-6);
  EXPECT_NEAR(n[2], -140 / length, 1e-6);
}

TEST(SkyLight, BeamsGrowFrom46080UnitsAsTwoTrianglesEach) {
  EffectBench bench(SkyOptions());
  SkyLightEffect* fx = Add(bench);
  ASSERT_NE(fx, nullptr);
  bench.StartAndPrepare();
  EnterStep3(bench);
  ClockBefore(bench, *fx, SkyLightEffect::kBeamStart - 256);
  bench.RunFrames(1);
  EXPECT_EQ(fx->BeamCount(), 0);
  EXPECT_EQ(CountNodes(bench, 24, 256), 0);

  // Half way through the growth (group 5): m = 300 x 0.25.
  ClockBefore(bench, *fx, SkyLightEffect::kBeamStart + 11'520);
  bench.RunFrames(1);
  ASSERT_EQ(fx->BeamCount(), 61);
  for (int k = 0; k < fx->BeamCount(); ++k) {
    const SkyBeam& beam = fx->Beam(k);
    SkyPoint a;
    SkyPoint b;
    SkyLightEffect::BeamPair(5, k, a, b);
    EXPECT_EQ(beam.topLeft.x, a.x - 16);
    EXPECT_EQ(beam.topRight.y, b.y - 16);
    double n[3];
    SkyLightEffect::BeamDirection(a.x - 16, a.y - 16, n);
    EXPECT_NEAR(beam.bottomLeft.x, a.x - 16 + 75 * n[0], 1e-9);
    EXPECT_NEAR(beam.bottomLeft.y, a.y - 16 + 75 * (n[1] - n[2]), 1e-9);
    for (const SkyPoint& p : {beam.topLeft, beam.topRight, beam.bottomLeft, beam.bottomRight}) {
      EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y));
    }
  }
  // Software path: span-gradient nodes of the beams at depth 256, through the palette.
  EXPECT_GT(CountNodes(bench, 24, 256), 0);
  EXPECT_EQ(Count(bench.deviceLog(), "draw 4 366 732 -> 0"), 0);
}

TEST(SkyLight, TheGlowShowsTheGroupsCellsThatNameAGlowRecord) {
  EffectBench bench(SkyOptions());
  SkyLightEffect* fx = Add(bench);
  ASSERT_NE(fx, nullptr);
  bench.StartAndPrepare();
  EnterStep3(bench);
  bench.RunFrames(1);
  const std::vector<BenchNode> first = NodesWith(bench, 0, 9, 0, 114);
  ASSERT_EQ(first.size(), 1u);
  EXPECT_EQ(Word(first[0], 0), 1);
  const std::vector<BenchNode> last = NodesWith(bench, 13, 22, 0, 114);
  ASSERT_EQ(last.size(), 1u);
  EXPECT_EQ(Word(last[0], 0), 2);
  // Record 9 is past the glow file's three: nothing.
  EXPECT_TRUE(NodesWith(bench, 5, 14, 0, 114).empty());
  EXPECT_EQ(CountNodes(bench, 0, 114), 2);
  // Group 5 has only its last cell.
  ClockBefore(bench, *fx, 53'760);
  bench.RunFrames(1);
  EXPECT_EQ(CountNodes(bench, 0, 114), 1);
  EXPECT_EQ(NodesWith(bench, 13, 22, 0, 114).size(), 1u);
}

TEST(SkyLight, TheWhiteLevelRisesFrom66560AndHoldsAt31) {
  struct Case {
    std::uint32_t t;
    std::int32_t w;
  };
  for (const Case c : {Case{66'559, 0}, Case{66'560, 0}, Case{66'643, 1}, Case{67'840, 15},
                       Case{69'119, 30}, Case{69'120, 31}, Case{4'000'000'000u, 31}}) {
    EXPECT_EQ(SkyLightEffect::WhiteAt(c.t), c.w) << c.t;
  }
}

// The software path whitens with saturating grey nodes in the second list, the device path
// with a full-view quad; both end white in both layouts and stay there in step 4.
TEST(SkyLight, TheViewFadesToWhiteOnBothPaths) {
  for (const bool device : {false, true}) {
    for (const bool rgb565 : {true, false}) {
      SCOPED_TRACE(std::to_string(device) + " " + std::to_string(rgb565));
      EffectBench bench(SkyOptions(1, device, rgb565));
      SkyLightEffect* fx = Add(bench);
      ASSERT_NE(fx, nullptr);
      bench.StartAndPrepare();
      EnterStep3(bench);
      ClockBefore(bench, *fx, SkyLightEffect::kWhiteStart + 1'280);
      bench.RunFrames(1);
      EXPECT_EQ(ReportedStep(bench), 3);
      const std::int32_t w = 1'280 * 31 / 2'560;
      EXPECT_EQ(fx->WhiteLevel(), w * 255 / 31);
      if (device) {
        EXPECT_EQ(CountNodes(bench, 13, 257), 0);
        EXPECT_EQ(Count(bench.deviceLog(), "draw 4 4 6 -> 0"), 1);
        EXPECT_EQ(Count(bench.deviceLog(), "draw 4 366 732 -> 0"), 1);
      } else {
        const std::vector<BenchNode> white = NodesWith(bench, 10, 10, 13, 257);
        ASSERT_EQ(white.size(), 1u);
        EXPECT_EQ(Word(white[0], 0), w * 0x0421);
        EXPECT_TRUE(white[0].second);
        EXPECT_EQ(CountNodes(bench, 13, 257), kTileRows * kTileColumns);
        EXPECT_EQ(Count(bench.deviceLog(), "draw 4 4 6 -> 0"), 0);
      }

      ClockBefore(bench, *fx, SkyLightEffect::kWhiteStart + 2'560);
      bench.RunFrames(1);
      EXPECT_EQ(ReportedStep(bench), 4);
      bench.RunFrames(2);
      EXPECT_EQ(ReportedStep(bench), 4);
      EXPECT_EQ(fx->WhiteLevel(), 255);
      EXPECT_EQ(fx->BeamCount(), 0);
      // Every channel full (the tiles' RGB555 green 31 is 62 of 63 in the 565 layout).
      for (const std::uint16_t p : bench.BackPixels(kView)) {
        const bool white = rgb565 ? (p >> 11) == 31 && ((p >> 5) & 63) >= 62 && (p & 31) == 31
                                  : (p & 0x7FFF) == 0x7FFF;
        ASSERT_TRUE(white) << std::hex << p;
      }
    }
  }
}

TEST(SkyLight, TheDevicePathDrawsTheBeamsAsAGouraudListOverTheView) {
  EffectBench bench(SkyOptions(1, true));
  SkyLightEffect* fx = Add(bench);
  ASSERT_NE(fx, nullptr);
  bench.StartAndPrepare();
  bench.RunFrames(1);
  const std::uint64_t dark = bench.BackChecksum(kView);
  EnterStep3(bench);
  ClockBefore(bench, *fx, SkyLightEffect::kBeamStart + 11'520);
  bench.RunFrames(1);
  EXPECT_EQ(CountNodes(bench, 24, 256), 0);
  EXPECT_EQ(Count(bench.deviceLog(), "draw 4 366 732 -> 0"), 1);
  const PrimitiveList& list = fx->BeamList();
  EXPECT_EQ(list.shadeMode, 2);
  EXPECT_EQ(list.srcBlend, 5);
  EXPECT_EQ(list.destBlend, 6);
  // Top, three quarters down and bottom: palette entries 255, 63 and 0 with their weights.
  EXPECT_EQ(list.vertices[0].color >> 24, 255u);
  EXPECT_EQ(list.vertices[2].color >> 24, 63u);
  EXPECT_EQ(list.vertices[4].color >> 24, 0u);
  const SkyBeam& beam = fx->Beam(0);
  EXPECT_FLOAT_EQ(list.vertices[0].sx, static_cast<float>(16 + beam.topLeft.x));
  EXPECT_FLOAT_EQ(list.vertices[5].sy, static_cast<float>(16 + beam.bottomRight.y));
  for (int i = 0; i < list.vertexCount; ++i) {
    EXPECT_TRUE(std::isfinite(list.vertices[i].sx) && std::isfinite(list.vertices[i].sy));
  }
  // The beams light the view.
  EXPECT_NE(bench.BackChecksum(kView), dark);
}

// On a layered map (scene kind 0) the steps still move on, but the frame is the map's alone.
TEST(SkyLight, OnALayeredMapNothingIsDrawn) {
  for (const bool device : {false, true}) {
    SCOPED_TRACE(device);
    std::uint64_t mapAlone = 0;
    {
      EffectBench plain(SkyOptions(0, device));
      plain.StartAndPrepare();
      plain.RunFrames(70);
      mapAlone = plain.BackChecksum(kView);
    }

    EffectBench bench(SkyOptions(0, device));
    qrvtest::MessageSpy& spy = bench.AddMessageSpy();
    SkyLightEffect* fx = Add(bench);
    ASSERT_NE(fx, nullptr);
    bench.StartAndPrepare();
    bench.SendMessage(276);
    bench.RunFrames(70);
    EXPECT_EQ(ReportedStep(bench), 2);
    EXPECT_EQ(Count(spy.log, "11 0 192 0 0"), 1);
    EXPECT_EQ(bench.BackChecksum(kView), mapAlone);
    bench.SendMessage(276);
    ClockBefore(bench, *fx, SkyLightEffect::kWhiteStart + 1'280);
    bench.RunFrames(1);
    EXPECT_EQ(Count(bench.deviceLog(), "draw 4 4 6 -> 0"), 0);
    EXPECT_EQ(Count(bench.deviceLog(), "draw 4 366 732 -> 0"), 0);
  }
}

// Added by a script after Prepare: the messages still count steps, but nothing is drawn.
TEST(SkyLight, AnEffectAddedAfterPrepareDrawsNothing) {
  for (const bool device : {false, true}) {
    SCOPED_TRACE(device);
    EffectBench bench(SkyOptions(1, device));
    bench.StartAndPrepare();
    SkyLightEffect* fx = Add(bench);
    ASSERT_NE(fx, nullptr);
    bench.RunFrames(1);
    const std::uint32_t nodes = bench.NodesUsed();
    bench.SendMessage(276);
    EXPECT_EQ(ReportedStep(bench), 1);
    bench.RunFrames(61);
    EXPECT_EQ(CountNodes(bench, 12, 113), 0);
    EXPECT_EQ(ReportedStep(bench), 1);
    bench.SendMessage(276);
    bench.SendMessage(276);
    ClockBefore(bench, *fx, SkyLightEffect::kWhiteStart + 1'280);
    bench.RunFrames(1);
    EXPECT_EQ(fx->Sparks().LiveCount(), 0);
    EXPECT_EQ(bench.NodesUsed(), nodes);
    EXPECT_EQ(Count(bench.deviceLog(), "draw 4 4 6 -> 0"), 0);
    EXPECT_EQ(ReportedStep(bench), 3);
  }
}

}  // namespace
