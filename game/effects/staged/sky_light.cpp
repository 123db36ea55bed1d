/*
 * Runs a staged light scene as a step machine: message 276 advances the step, and message 277
 * reports it. Step 1 darkens the tiles and passes by itself to 2; step 3 shows the glow, sparks,
 * beams and whitening, then passes to 4, which holds full white. Each frame DrawAfterMap runs the
 * step, moves the sparks and adds the map nodes. The step leaves its beams and white level in
 * shared members, which go out as map triangles and nodes or, with Direct3D enabled, through
 * DrawLast. Prepare must have finished first, since both draw entry points return until the ready
 * flag is set.
 */
#include "game/effects/staged/sky_light.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <numbers>

#include "game/core/base/arena.h"
#include "game/core/data/archive.h"
#include "game/core/data/settings.h"
#include "game/core/devices/plugin_host.h"
#include "game/core/devices/screen_handles.h"
#include "game/core/graphics/bitmap.h"
#include "game/core/graphics/sync_rects.h"
#include "game/core/state/game_state.h"
#include "game/core/world/game.h"
#include "game/effects/base/effect_maths.h"
#include "game/effects/base/effect_random.h"
#include "game/effects/base/map_guards.h"
#include "game/field/maps/map_file.h"
#include "game/field/maps/sorted_tile_map.h"

namespace {

struct ViewPoint {
  std::int16_t x;
  std::int16_t y;
};

// The lit points of each group, view pixels before the move by -16.
constexpr ViewPoint kGroup0[] = {{282, 138}, {263, 138}, {262, 124},
                                 {265, 120}, {272, 124}, {275, 127}};
constexpr ViewPoint kGroup1[] = {{282, 138}, {273, 138}, {265, 119}, {272, 122}, {277, 124}};
constexpr ViewPoint kGroup2[] = {{288, 144}, {278, 143}, {270, 140}, {262, 139}, {260, 122},
                                 {261, 113}, {268, 118}, {275, 114}, {279, 107}, {294, 121},
                                 {286, 123}, {268, 86},  {274, 83},  {281, 60},  {213, 100},
                                 {306, 78},  {302, 90},  {305, 102}};
constexpr ViewPoint kGroup3[] = {{256, 108}, {260, 147}, {276, 148}, {291, 147}, {276, 163},
                                 {304, 154}, {317, 132}, {349, 119}, {313, 70},  {275, 74},
                                 {272, 101}, {230, 118}, {229, 132}};
constexpr ViewPoint kGroup4[] = {{265, 70},  {325, 57},  {319, 99}, {306, 95}, {340, 121},
                                 {274, 159}, {235, 128}, {211, 88}, {229, 79}, {245, 99}};
constexpr ViewPoint kGroup5[] = {{262, 63},  {259, 80},  {229, 69},  {226, 89},
                                 {249, 100}, {238, 114}, {260, 154}, {335, 168},
                                 {306, 119}, {331, 92},  {332, 52}};

// The number of beams is independent of the number of points: beyond one beam per point, BeamPair
// goes round the points again with a wider gap.
struct Group {
  const ViewPoint* points;
  std::int32_t count;
  std::int32_t beams;
};
// Each count must equal the length of its array, because PointOf indexes without a check. The beam
// numbers size the device lists too: the largest, 61, needs 366 vertices and 732 indices.
constexpr Group kGroupTable[SkyLightEffect::kGroups] = {{kGroup0, 6, 5},   {kGroup1, 5, 6},
                                                        {kGroup2, 18, 20}, {kGroup3, 13, 49},
                                                        {kGroup4, 10, 57}, {kGroup5, 11, 61}};

// Clock units into step 3 at which groups 1..5 begin.
constexpr std::uint32_t kGroupStart[SkyLightEffect::kGroups - 1] = {20'480, 35'840, 43'520, 48'640,
                                                                    53'760};

constexpr std::uint16_t kDarkDepth = 113;
constexpr std::uint16_t kGlowDepth = 114;
constexpr std::int32_t kSparkDepth = 255;
constexpr std::uint16_t kWhiteDepth = 257;
// Beams lie over the sparks and under the white.
constexpr std::int32_t kBeamDepth = 256;
// Final level of the darkening, reached when the elapsed clock shifted right by 8 is 60, that is
// after 15,360 units.
constexpr std::int32_t kDarkLevel = 192;
// The glow picture's block of the tile window: columns 9..22, rows 0..13.
constexpr std::int32_t kGlowColumn = 9;
constexpr float kDeviceDepth = 0.0f;

// A coordinate in 1/256 pixel, held far inside the 32-bit range.
std::int32_t Fixed8(double v) {
  // The clamp comes before the cast because converting a double outside the 32-bit range is
  // undefined. For example, 1.5 becomes 384.
  return static_cast<std::int32_t>(std::clamp(std::round(v * 256), -1.0e9, 1.0e9));
}

}  // namespace

SkyLightEffect::SkyLightEffect(const SceneEffectParams& params) { (void)params; }

// Counts the start times already passed: 20,479 gives group 0, 20,480 gives group 1, and
// everything from 53,760 on stays in group 5.
std::int32_t SkyLightEffect::GroupAt(std::uint32_t t) {
  std::int32_t g = 0;
  while (g < kGroups - 1 && t >= kGroupStart[g]) ++g;
  return g;
}

std::int32_t SkyLightEffect::BeamCountOf(std::int32_t group) { return kGroupTable[group].beams; }
std::int32_t SkyLightEffect::PointCountOf(std::int32_t group) { return kGroupTable[group].count; }

SkyPoint SkyLightEffect::PointOf(std::int32_t group, std::int32_t i) {
  const ViewPoint& p = kGroupTable[group].points[i];
  return SkyPoint{static_cast<double>(p.x), static_cast<double>(p.y)};
}

// Beam k starts at point k % n and ends 1 + k / n points further on. With the 10 points of group
// 4, beam 0 joins 0 and 1, beam 9 joins 9 and 0, and beam 10 starts a second lap joining 0 and 2.
// The gap stays below n for every group in the table, so the two ends are always different points.
void SkyLightEffect::BeamPair(std::int32_t group, std::int32_t k, SkyPoint& a, SkyPoint& b) {
  const std::int32_t n = kGroupTable[group].count;
  a = PointOf(group, k % n);
  b = PointOf(group, (k + 1 + k / n) % n);
}

// Takes f as the smaller root of 1.5f² - 2ef + cx² + e² - 10,000 = 0 and normalises (cx, e - f,
// -f). At (256, 90) both cx and e are 0, f is about -81.65, and the result is about (0, 0.707,
// 0.707).
void SkyLightEffect::BeamDirection(double x, double y, double out[3]) {
  const double cx = x - 256;
  const double e = y - 90;
  // Far from the sphere the root's argument is negative: such a point is lifted as if it lay
  // on the sphere's rim.
  const double f = 2.0 / 3.0 * (e - ClampedSqrt(e * e - 1.5 * (cx * cx + e * e - 10'000)));
  const Vector3 n =
      SafeUnit(Vector3{static_cast<float>(cx), static_cast<float>(e - f), static_cast<float>(-f)},
               Vector3{0, 0, 1});
  out[0] = n.x;
  out[1] = n.y;
  out[2] = n.z;
}

std::int32_t SkyLightEffect::WhiteAt(std::uint32_t t) {
  // Without this return the unsigned subtraction below would wrap and give full white before the
  // whitening begins.
  if (t < kWhiteStart) return 0;
  // Held at 31 after a long frame: a larger level would carry into the next channel.
  const std::uint64_t w = std::uint64_t{t - kWhiteStart} * 31 / 2'560;
  return w > 31 ? 31 : static_cast<std::int32_t>(w);
}

// Joins byte pairs low byte first, so 0x34, 0x12 gives 0x1234. An odd last byte is dropped by the
// halving of the size.
void SkyLightEffect::ReadBeamGrid(std::span<const std::uint8_t> entry, std::uint16_t* grid) {
  const std::size_t entries = std::min(entry.size() / 2, kBeamGridEntries);
  for (std::size_t i = 0; i < entries; ++i) {
    grid[i] = static_cast<std::uint16_t>(entry[2 * i] | entry[2 * i + 1] << 8);
  }
  std::fill(grid + entries, grid + kBeamGridEntries, std::uint16_t{0});
}

// Puts the scene back to step 0 and loads its pictures and tables. The ready flag is set last, so
// no draw call works with half-loaded data.
void SkyLightEffect::Prepare() {
  const Game* game = Game::Instance();
  step_ = 0;
  // No group has the number -1, so the first frame of step 3 always counts as a change of group
  // and throws sparks.
  lastShape_ = -1;
  whiteLevel_ = 0;
  stepStart_ = game != nullptr && game->state != nullptr ? game->state->Time : 0;
  beamCount_ = 0;
  sparks_.Clear();

  Bitmap palette;
  palette.Load(kPaletteImage, false);
  const std::int64_t pixels = std::int64_t{palette.width} * palette.height;
  for (std::uint32_t i = 0; i < 256; ++i) {
    const std::uint32_t colour = i < pixels && palette.pixels != nullptr ? palette.pixels[i] : 0;
    // Low half is the RGB555 colour, high half the entry's own index as its weight: entry 255 with
    // colour 0x7FFF becomes 0x00FF7FFF.
    palette_[i] = (colour & 0x7FFFu) | i << 16;
  }

  // Read with their capacity: what an entry lacks reads as 0, what it has beyond is ignored.
  std::uint32_t size = 0;
  void* const grid = LoadPackedFile(static_cast<FileId>(kBeamGrid), &size);
  ReadBeamGrid({static_cast<const std::uint8_t*>(grid), size}, beamData_);
  // The grid can be released at once because ReadBeamGrid has copied it into beamData_. The glow
  // chips loaded next are kept, as Glow passes their address to its nodes.
  ArenaRelease(grid);
  glowData_ = static_cast<const MapChip*>(LoadPackedFile(static_cast<FileId>(kGlowChips), &size));
  glowCount_ = static_cast<std::int32_t>(size / sizeof(MapChip));

  sparkChips_.LoadAuto(kSparkChips, -1, true);
  ready_.Set();
}

// Draws two random numbers, speed first and then angle. A draw from 0 to 32,767 gives a speed of
// 1.2 to about 1.6 pixels per frame and an angle from -pi to pi. The position is moved by -16
// here, so callers pass the table's unshifted points.
bool SkyLightEffect::SpawnSpark(double x, double y, std::uint32_t now) {
  // A full pool drops the spark before any number is drawn.
  SkySpark* spark = sparks_.Take();
  if (spark == nullptr) return false;
  const double speed = 1.2 + host::NextRandom() * 0.0000122;
  const double angle = (host::NextRandom() * 0.00006103702 - 1) * std::numbers::pi;
  spark->x = static_cast<float>(x - 16);
  spark->y = static_cast<float>(y - 16);
  spark->vx = static_cast<float>(-std::sin(angle) * speed);
  spark->vy = static_cast<float>(std::cos(angle) * speed);
  spark->birth = now;
  return true;
}

// Throws two sparks per point, so the 18 points of group 2 ask for 36. The results are ignored:
// sparks that find the pool full are simply missing.
void SkyLightEffect::SpawnSparks(std::int32_t group, std::uint32_t now) {
  for (std::int32_t i = 0; i < kGroupTable[group].count; ++i) {
    const SkyPoint p = PointOf(group, i);
    SpawnSpark(p.x, p.y, now);
    SpawnSpark(p.x, p.y, now);
  }
}

// Motion is per call, not per clock unit, so a spark's path depends on the frame rate while its
// life depends on the clock. The unsigned age stays right when the clock wraps.
void SkyLightEffect::MoveSparks(std::uint32_t now) {
  for (SkySpark& spark : sparks_) {
    if (now - spark.birth > kSparkLife) {
      sparks_.Free(&spark);
      continue;
    }
    // Speed changes before position, a steady downward pull: after 100 frames vy has grown by
    // about 1 pixel per frame.
    spark.vy += 0.01f;
    spark.x += spark.vx;
    spark.y += spark.vy;
  }
}

void SkyLightEffect::Darken(SortedTileMap* map, std::uint32_t now) {
  // The level rises in jumps every 256 units: 2,560 units give 10 * 192 / 60 = 32.
  const std::int64_t a = std::int64_t{(now - stepStart_) >> 8} * kDarkLevel / 60;
  if (a < kDarkLevel) {
    // Only the drawing is skipped without a map. The level still comes from the clock, so the step
    // ends on time.
    if (map == nullptr) return;
    const POINT origin{FloorDiv(map->scrollX, 16), FloorDiv(map->scrollY, 16)};
    for (std::int32_t row = 0; row < kTileRows; ++row) {
      for (std::int32_t column = 0; column < kTileColumns; ++column) {
        TileListHead* head = map->CellListAt(origin.x + column, origin.y + row);
        if (head == nullptr) continue;
        const std::uint16_t n =
            map->AddNode(TileNode::Colour(12, kDarkDepth, 0, static_cast<std::uint16_t>(a)));
        // No node is left, so further cells would fail too; the rest stay undarkened for this
        // frame.
        if (n == kNoNode) return;
        map->InsertNode(*head, n, n, false);
      }
    }
    return;
  }
  // The per-cell nodes end here, since step 2 has no case in RunStep. The chip pixels are filled
  // once instead, with the same colour 0 and level.
  if (map != nullptr) map->FillChipPixels(0, kDarkLevel);
  step_ = 2;
  stepStart_ = now;
  if (Game* game = Game::Instance()) {
    EffectMessageData data;
    data.word[0] = 0;
    data.word[1] = kDarkLevel;
    game->SendEffectMessage(kFadeStreaksMessage, data);
  }
}

// Needs t >= kBeamStart, or the unsigned difference wraps. The length m grows with the square of
// time: 75 pixels at half of kBeamGrowth and 300 at the whole, with no upper limit.
void SkyLightEffect::BuildBeams(std::int32_t group, std::uint32_t t) {
  const double g = static_cast<double>(t - kBeamStart) / kBeamGrowth;
  const double m = 300 * g * g;
  const auto push = [m](const SkyPoint& p) {
    double n[3];
    BeamDirection(p.x, p.y, n);
    // The z part is subtracted from y, so a direction toward the viewer also lifts the far end.
    // Where y and z are equal the two cancel and the end does not move vertically.
    return SkyPoint{p.x + m * n[0], p.y + m * (n[1] - n[2])};
  };
  beamCount_ = kGroupTable[group].beams;
  for (std::int32_t k = 0; k < beamCount_; ++k) {
    SkyPoint a;
    SkyPoint b;
    BeamPair(group, k, a, b);
    // The shift comes before push, so BeamDirection sees moved points and its centre (256, 90) is
    // in moved coordinates.
    a = SkyPoint{a.x - 16, a.y - 16};
    b = SkyPoint{b.x - 16, b.y - 16};
    beams_[k] = SkyBeam{a, b, push(a), push(b)};
  }
}

// Sets the level of the device's white quad, scaling 0..31 to 0..255 (15 gives 123). Nodes are
// added only without Direct3D; otherwise DrawDevice draws that quad.
void SkyLightEffect::Whiten(SortedTileMap* map, std::int32_t w) {
  whiteLevel_ = w * 255 / 31;
  if (Settings.EnableDirect3D || map == nullptr) return;
  const POINT origin{FloorDiv(map->scrollX, 16), FloorDiv(map->scrollY, 16)};
  // The factor copies w into all three 5-bit channels: 31 gives 0x7FFF. A w above 31 would spill
  // into the neighbouring channel.
  const auto grey = static_cast<std::uint16_t>(w * 0x0421);
  for (std::int32_t row = 0; row < kTileRows; ++row) {
    for (std::int32_t column = 0; column < kTileColumns; ++column) {
      TileListHead* head = map->CellListAt(origin.x + column, origin.y + row);
      if (head == nullptr) continue;
      const std::uint16_t n = map->AddNode(TileNode::Colour(13, kWhiteDepth, grey, 0));
      if (n == kNoNode) return;
      map->InsertNode(*head, n, n, true);
    }
  }
}

void SkyLightEffect::Glow(SortedTileMap& map, std::int32_t group) {
  const POINT origin{FloorDiv(map.scrollX, 16), FloorDiv(map.scrollY, 16)};
  // The callback cannot stop ForEachGlowCell, so once the nodes run out this flag turns the
  // remaining calls into no-ops.
  bool full = false;
  ForEachGlowCell(beamData_, glowCount_, group, [&](int row, int column, std::uint16_t entry) {
    TileListHead* head =
        full ? nullptr : map.CellListAt(origin.x + kGlowColumn + column, origin.y + row);
    if (head == nullptr) return;
    const std::uint16_t n = map.AddNode(TileNode::Chip(0, kGlowDepth, entry, 0, glowData_));
    if (n == kNoNode) {
      full = true;
      return;
    }
    map.InsertNode(*head, n, n, false);
  });
}

void SkyLightEffect::Beams(SortedTileMap* map, std::uint32_t now) {
  const std::uint32_t t = now - stepStart_;
  const std::int32_t group = GroupAt(t);
  // Sparks are thrown once per group, on its first frame. If a long frame jumps over a group, that
  // group's sparks are never thrown.
  if (group != lastShape_) {
    lastShape_ = group;
    SpawnSparks(group, now);
  }
  if (t >= kBeamStart) BuildBeams(group, t);
  if (t >= kWhiteStart) {
    const std::int32_t w = WhiteAt(t);
    Whiten(map, w);
    // Level 31 ends the step, but the beams built above and the glow below still appear in this
    // frame. From the next frame step 4 keeps the white and the beams are gone.
    if (w > 30) {
      step_ = 4;
      stepStart_ = now;
    }
  }
  if (map != nullptr) Glow(*map, group);
}

void SkyLightEffect::RunStep(SortedTileMap* map, std::uint32_t now) {
  // Beams live for one frame: only step 3 builds them again, so leaving it removes them. Steps 0
  // and 2 do nothing and wait for message 276.
  beamCount_ = 0;
  switch (step_) {
    case 1:
      Darken(map, now);
      break;
    case 3:
      Beams(map, now);
      break;
    case 4:
      Whiten(map, 31);
      break;
    default:
      break;
  }
}

void SkyLightEffect::FillBeams(SortedTileMap& map) const {
  // Beam points are relative to the tile window, so the scroll is rounded down to a whole tile: a
  // scroll of 37 gives 32. FloorDiv keeps this right for negative scrolls.
  const std::int64_t originX = std::int64_t{FloorDiv(map.scrollX, 16)} * 16;
  const std::int64_t originY = std::int64_t{FloorDiv(map.scrollY, 16)} * 16;
  const auto vertex = [originX, originY](const SkyPoint& p, std::uint16_t intensity) {
    TileVertex v{};
    v.x = Fixed8(static_cast<double>(originX) + p.x);
    v.y = Fixed8(static_cast<double>(originY) + p.y);
    v.depth = kBeamDepth;
    v.colourIndex = intensity;
    return v;
  };
  for (std::int32_t k = 0; k < beamCount_; ++k) {
    const SkyBeam& beam = beams_[k];
    const TileVertex top0 = vertex(beam.topLeft, 0xFF00);
    const TileVertex top1 = vertex(beam.topRight, 0xFF00);
    const TileVertex bottom0 = vertex(beam.bottomLeft, 0);
    const TileVertex bottom1 = vertex(beam.bottomRight, 0);
    // The two triangles share the edge from top1 to bottom0 and so cover the whole beam. The
    // palette position falls from 0xFF00 at the points to 0 at the far ends.
    map.FillTriangle(top0, top1, bottom0, palette_, true);
    map.FillTriangle(top1, bottom1, bottom0, palette_, true);
  }
}

void SkyLightEffect::DrawSparks(SortedTileMap& map, std::uint32_t now) {
  const std::int32_t originX = FloorDiv(map.scrollX, 16) * 16;
  const std::int32_t originY = FloorDiv(map.scrollY, 16) * 16;
  for (const SkySpark& spark : sparks_) {
    // Fade rises by 32 over 5,120 units of age, so 2,560 gives 16. The 64-bit product cannot
    // overflow.
    const auto fade = static_cast<std::int32_t>(std::uint64_t{now - spark.birth} * 32 / 5'120);
    // Flooring before the cast keeps motion even across zero: -0.5 becomes -1, where a plain cast
    // would give 0.
    map.PutSprite(originX + static_cast<std::int32_t>(std::floor(spark.x)) - 8,
                  originY + static_cast<std::int32_t>(std::floor(spark.y)) - 8, kSparkDepth, fade,
                  0, 0, &sparkChips_, 0);
  }
}

void SkyLightEffect::DrawAfterMap() {
  Game* game = Game::Instance();
  if (!ready_ || game == nullptr) return;
  const std::uint32_t now = game->state != nullptr ? game->state->Time : 0;
  // The steps run on any map, so a script polling 277 never waits for ever; only a sorted tile
  // map gets nodes.
  DrawOnMap(SortedTiles(*game), now);
}

// The step runs first, so new sparks already move in the frame that throws them. Without a map the
// steps and sparks still advance, but nothing is drawn.
void SkyLightEffect::DrawOnMap(SortedTileMap* map, std::uint32_t now) {
  RunStep(map, now);
  MoveSparks(now);
  if (map == nullptr) return;
  // Kept for ScreenX and ScreenY, which DrawLast's work uses later. A scroll of 37 gives 5, and -5
  // gives 11.
  subTileX_ = FloorMod(map->scrollX, 16);
  subTileY_ = FloorMod(map->scrollY, 16);
  if (!Settings.EnableDirect3D) FillBeams(*map);
  DrawSparks(*map, now);
}

float SkyLightEffect::ScreenX(double x) const {
  return static_cast<float>(ViewRect.left + x - subTileX_);
}

float SkyLightEffect::ScreenY(double y) const {
  return static_cast<float>(ViewRect.top + y - subTileY_);
}

// The palette index becomes the alpha, so low entries are nearly transparent.
std::uint32_t SkyLightEffect::DeviceColour(std::int32_t index) const {
  const std::uint32_t c = palette_[index] & 0x7FFF;
  const auto eight = [c](int shift) {
    const std::uint32_t v = (c >> shift) & 31;
    // Repeating the top bits in the low ones stretches 0..31 over the full 0..255: 31 gives 255
    // and 16 gives 132.
    return (v << 3) | (v >> 2);
  };
  return static_cast<std::uint32_t>(index) << 24 | eight(10) << 16 | eight(5) << 8 | eight(0);
}

void SkyLightEffect::BuildDeviceLists() {
  beamList_.vertexCount = 0;
  beamList_.indexCount = 0;
  const std::uint32_t topColour = DeviceColour(255);
  const std::uint32_t middleColour = DeviceColour(63);
  const std::uint32_t bottomColour = DeviceColour(0);
  const auto vertex = [this](const SkyPoint& p, std::uint32_t colour) {
    return D3DTLVERTEX{ScreenX(p.x), ScreenY(p.y), kDeviceDepth, 1.0f, colour, 0, 0.0f, 0.0f};
  };
  const auto along = [](const SkyPoint& a, const SkyPoint& b) {
    // Three quarters along, a straight fall from 255 to 0 has reached 63, the entry used for the
    // middle vertices. The device blends colours between vertices, so this extra pair keeps the
    // beam closer to the palette's own ramp.
    return SkyPoint{a.x + (b.x - a.x) * 0.75, a.y + (b.y - a.y) * 0.75};
  };
  for (std::int32_t k = 0; k < beamCount_; ++k) {
    const SkyBeam& beam = beams_[k];
    D3DTLVERTEX* v = beamVertices_ + 6 * k;
    v[0] = vertex(beam.topLeft, topColour);
    v[1] = vertex(beam.topRight, topColour);
    v[2] = vertex(along(beam.topLeft, beam.bottomLeft), middleColour);
    v[3] = vertex(along(beam.topRight, beam.bottomRight), middleColour);
    v[4] = vertex(beam.bottomLeft, bottomColour);
    v[5] = vertex(beam.bottomRight, bottomColour);
    const auto base = static_cast<std::uint16_t>(6 * k);
    // Four triangles: two between the top and middle pairs, two between the middle and bottom
    // pairs. The numbers are relative to the beam's first vertex.
    const std::uint16_t quads[12] = {0, 1, 2, 1, 3, 2, 2, 3, 4, 3, 5, 4};
    for (int i = 0; i < 12; ++i) {
      beamIndices_[12 * k + i] = static_cast<std::uint16_t>(base + quads[i]);
    }
  }
  beamList_.vertexCount = 6 * beamCount_;
  beamList_.indexCount = 12 * beamCount_;

  // The white quad covers the view.
  const std::uint32_t colour = static_cast<std::uint32_t>(whiteLevel_) << 24 | 0xFFFFFF;
  const auto left = static_cast<float>(ViewRect.left);
  const auto top = static_cast<float>(ViewRect.top);
  const auto right = static_cast<float>(ViewRect.right);
  const auto bottom = static_cast<float>(ViewRect.bottom);
  whiteVertices_[0] = D3DTLVERTEX{left, top, kDeviceDepth, 1.0f, colour, 0, 0.0f, 0.0f};
  whiteVertices_[1] = D3DTLVERTEX{right, top, kDeviceDepth, 1.0f, colour, 0, 0.0f, 0.0f};
  whiteVertices_[2] = D3DTLVERTEX{left, bottom, kDeviceDepth, 1.0f, colour, 0, 0.0f, 0.0f};
  whiteVertices_[3] = D3DTLVERTEX{right, bottom, kDeviceDepth, 1.0f, colour, 0, 0.0f, 0.0f};
}

// Runs only with Direct3D enabled, when FillBeams and the white nodes are left out, so beams and
// white are not drawn twice.
void SkyLightEffect::DrawLast() {
  if (!ready_ || !Settings.EnableDirect3D || ScreenTable.DrawPrimitives == nullptr) return;
  Game* game = Game::Instance();
  if (game == nullptr || SortedTiles(*game) == nullptr) return;
  DrawDevice();
}

void SkyLightEffect::DrawDevice() {
  if (ScreenTable.DrawPrimitives == nullptr) return;
  BuildDeviceLists();
  // Beams go first so that the white quad covers them.
  if (beamList_.vertexCount > 0) ScreenTable.DrawPrimitives(ScreenHandles.screen, &beamList_);
  // An invisible quad is not drawn.
  if (whiteLevel_ > 0) ScreenTable.DrawPrimitives(ScreenHandles.screen, &whiteList_);
}

// 276 moves on from whatever step is current, so sent during step 1 or 3 it cuts that step short.
// Through 277 a script can wait for 2, the end of the darkening, or 4, full white. Every id
// returns true, including those that do nothing here.
bool SkyLightEffect::Message(std::int32_t id, EffectMessageData& data) {
  if (id == 276) {
    const Game* game = Game::Instance();
    // The step machine ends at 4.
    if (step_ < 4) ++step_;
    stepStart_ = game != nullptr && game->state != nullptr ? game->state->Time : 0;
  } else if (id == 277) {
    data.word[0] = step_;
  }
  return true;
}
