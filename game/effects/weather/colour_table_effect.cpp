#include "game/effects/weather/colour_table_effect.h"

#include <algorithm>
#include <cstdlib>

#include "game/core/base/arena.h"
#include "game/core/graphics/bitmap.h"
#include "game/core/state/game_state.h"
#include "game/core/world/game.h"
#include "game/core/world/running_game.h"
#include "game/effects/base/effect_maths.h"
#include "game/effects/base/effect_random.h"
#include "game/effects/base/map_guards.h"

namespace {

// Map rows sink toward the front by 16 a tile row, from 320 at the top of the map.
std::int32_t RowDepth(std::int32_t y) { return 320 - (y / 16) * 16; }

TileVertex Vertex(std::int32_t x, std::int32_t y, std::int32_t intensity) {
  TileVertex v{};
  v.x = x;
  v.y = y;
  v.depth = RowDepth(y);
  v.colourIndex = static_cast<std::uint16_t>(intensity);
  return v;
}

}  // namespace

ColourTableEffect::ColourTableEffect(const SceneEffectParams& params) { (void)params; }

std::uint16_t ColourTableEffect::GradientEntry(int i) {
  const int r = (235 * i / 48) >> 3;
  const int g = (175 * i / 48) >> 3;
  const int b = (255 * i / 48) >> 3;
  return static_cast<std::uint16_t>(r << 10 | g << 5 | b);
}

void ColourTableEffect::Prepare() {
  if (enabled_ == 0) return;
  Game* game = Game::Instance();
  if (game == nullptr || SortedTiles(*game) == nullptr) return;
  cloud_.Load(kCloudFile);
  BuildColourTable();
  cloudImage_ = IndexedImage{cloud_.width, cloud_.height, cloud_.plane, colourTable_.data()};
  for (int i = 0; i < kGradientSteps; ++i) gradient_[i] = GradientEntry(i);
  ready_.Set();
}

// The table is read from an image that is only needed here: it is loaded above a mark and the
// arena is given back afterwards. An image with fewer than 512 pixels leaves the rest black and
// clear; one without an alpha plane is opaque.
void ColourTableEffect::BuildColourTable() {
  colourTable_.fill(0);
  void* mark = ArenaAlloc(0);
  Bitmap source;
  source.Load(kColourFile, false);
  const std::int64_t pixels = std::int64_t{source.width} * source.height;
  const int count = static_cast<int>(std::clamp<std::int64_t>(pixels, 0, kColours));
  for (int i = 0; i < count && source.pixels != nullptr; ++i) {
    const std::uint32_t alpha = source.alpha != nullptr
                                    ? std::min<std::uint32_t>(source.alpha[i] * 255u / 32u, 255u)
                                    : 255u;
    colourTable_[i] = alpha << 16 | (source.pixels[i] & 0x7FFFu);
  }
  ArenaRelease(mark);
}

void ColourTableEffect::DrawAfterActors() {
  if (enabled_ == 0 || !Ready()) return;
  Game* game = Game::Instance();
  if (game == nullptr) return;
  SortedTileMap* tiles = SortedTiles(*game);
  if (tiles == nullptr) return;
  const std::uint32_t now = Clock(*game);
  StrikeAndDrawBolts(*tiles, now);
  PutCloudBand(*tiles, now);
}

std::array<TileVertex, ColourTableEffect::kBoltPoints> ColourTableEffect::BoltPoints(
    const Bolt& bolt) {
  const std::int64_t s = SineAt(bolt.angle);
  const std::int64_t c = CosineAt(bolt.angle);
  std::array<TileVertex, kBoltPoints> points{};
  for (int i = 0; i < kBoltPoints; ++i) {
    std::int64_t u = 0;
    std::int64_t v = 0;
    if (i == kBoltPoints - 1) {
      u = bolt.length;
    } else if (i > 0) {
      u = std::int64_t{i} * bolt.length / 16;
      v = EffectRandom(8) - 4;
    }
    points[i] = Vertex(static_cast<std::int32_t>(bolt.x + ((c * u - s * v) >> 16)),
                       static_cast<std::int32_t>(bolt.y + ((u * s + c * v) >> 16)), 0);
  }
  return points;
}

void ColourTableEffect::StrikeAndDrawBolts(SortedTileMap& tiles, std::uint32_t now) {
  const std::int32_t x0 = EffectRandom(512) + 512;
  if (EffectRandomMod(64) == 0) {
    for (int i = 0; i < kBoltsPerStrike; ++i) {
      Bolt* bolt = bolts_.Take();
      if (bolt == nullptr) break;
      *bolt = Bolt{now, x0, 0, kBoltAngle, kBoltLength};
    }
  }
  for (auto it = bolts_.begin(); it != bolts_.end(); ++it) {
    const std::uint32_t age = now - it->birth;
    if (age >= kBoltLife) {
      bolts_.Free(&*it);
      continue;
    }
    // Every other 256 units the bolt is dark: it flickers frame by frame.
    if (((age >> 8) & 1) != 0) continue;
    DrawBolt(tiles, *it, age);
  }
}

// Each segment is a bright centre line and two half-bright lines a pixel to either side,
// shifted across the segment.
void ColourTableEffect::DrawBolt(SortedTileMap& tiles, const Bolt& bolt, std::uint32_t age) {
  const std::array<TileVertex, kBoltPoints> points = BoltPoints(bolt);
  const auto e = static_cast<std::int32_t>((31 - age * 31 / kBoltLife) * 256);
  for (int k = 0; k + 1 < kBoltPoints; ++k) {
    const TileVertex& a = points[k];
    const TileVertex& b = points[k + 1];
    tiles.DrawLine(Vertex(a.x, a.y, e), Vertex(b.x, b.y, e), 22, gradient_.data());
    const bool steep = std::abs(std::int64_t{b.y} - a.y) > std::abs(std::int64_t{b.x} - a.x);
    const std::int32_t sx = steep ? 1 : 0;
    const std::int32_t sy = steep ? 0 : 1;
    for (const std::int32_t side : {-1, 1}) {
      tiles.DrawLine(Vertex(a.x + side * sx, a.y + side * sy, e / 2),
                     Vertex(b.x + side * sx, b.y + side * sy, e / 2), 22, gradient_.data());
    }
  }
}

// The band's two windows of the cloud image scroll at different speeds: one pixel a frame and
// about 0.45 pixel a frame.
void ColourTableEffect::PutCloudBand(SortedTileMap& tiles, std::uint32_t now) {
  const auto t0Shift = static_cast<std::uint32_t>(now >> 8);
  const auto t1Shift = static_cast<std::uint32_t>(now / 563);
  for (std::int32_t r = 0; r < kCloudRows; ++r) {
    for (std::int32_t c = kCloudFirstColumn; c <= kCloudLastColumn; ++c) {
      TileListHead* head = tiles.CellListAt(c, r);
      if (head == nullptr) continue;
      const auto s0 = static_cast<std::uint8_t>(16 * (c - kCloudFirstColumn));
      const auto t0 = static_cast<std::uint8_t>(16u * static_cast<std::uint32_t>(r) + t0Shift);
      const auto s1 = static_cast<std::uint8_t>(16 * (c - kCloudFirstColumn) + 16);
      const auto t1 = static_cast<std::uint8_t>(16u * static_cast<std::uint32_t>(r) + t1Shift);
      const std::uint16_t n = tiles.AddNode(TileNode::Windows(
          11, static_cast<std::uint16_t>(320 - 16 * r), s0, t0, s1, t1, &cloudImage_));
      if (n == kNoNode) return;
      tiles.InsertNode(*head, n, n, true);
    }
  }
}

bool ColourTableEffect::Message(std::int32_t id, EffectMessageData& data) {
  if (id == kSwitchMessage) enabled_ = data.word[0] != 0 ? 1 : 0;
  return true;
}
