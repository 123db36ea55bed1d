/*
 * Simulates wrapping streaks in a small texture and lays a scrolling, palette-swept mask over the
 * visible tiles. Prepare loads the pictures, hands the chip buffer to the map and seeds the
 * streaks. Before the map is drawn, the streaks are moved, redrawn into a cleared texture and
 * copied to the chips; after the actors, the palette is swept and the mask nodes are inserted.
 * Motion, brightness and sweep all derive from frame counter B, of which 256 units make one streak
 * frame. Messages re-seed the streaks or fade the colours, and are ignored until Prepare has
 * succeeded.
 */
#include "game/effects/tiles/weather.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "game/core/graphics/saturating_add.h"
#include "game/core/world/game.h"
#include "game/effects/base/effect_random.h"
#include "game/effects/base/map_guards.h"
#include "game/field/maps/tile_list.h"

namespace {

constexpr std::int32_t kWrap = WeatherEffect::kTextureSize;
// The scroll that moves the streaks farther than this since they were placed re-seeds them.
constexpr std::int32_t kMaxScrollStep = 15;

// Plain division rounds toward zero, which would make a streak pause as its position crosses zero.
// Here -1 / 256 gives -1, and CeilDiv64 gives 1 for 1 / 256.
std::int64_t FloorDiv64(std::int64_t a, std::int64_t b) {
  const std::int64_t q = a / b;
  return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}
std::int64_t CeilDiv64(std::int64_t a, std::int64_t b) { return -FloorDiv64(-a, b); }

// 0 at v = 0, 65536 at v = 128, back toward -65536 at 255: the streaks' brightness and the
// palette sweep share it.
std::int32_t Triangle(std::int32_t v) {
  // The values at 64 and 192 are both 0. Callers add 65536 to get a range that starts at 0 and
  // peaks at 131072.
  return v <= 128 ? v * 1024 - 65536 : (128 - v) * 1024 + 65536;
}

// Where a drop's head lies in the texture for this scroll and frame: the streaks fall with the
// frame count and move against the scroll by their parallax depth.
WeatherEffect::TrailPoint Head(const WeatherEffect::Drop& drop, std::int32_t scrollX,
                               std::int32_t scrollY, std::int64_t frame, std::int32_t intensity) {
  // Depth is a fraction of 256, so a drop of depth 128 moves 5 pixels for a scroll of 10 and falls
  // one pixel every two frames. The products are made in 64 bits to hold large scrolls.
  const std::int64_t x = drop.x0 - CeilDiv64(std::int64_t{drop.depth} * scrollX, 256);
  const std::int64_t y = drop.y0 + FloorDiv64((frame - scrollY) * drop.depth, 256);
  return WeatherEffect::TrailPoint{Mod(x, kWrap), Mod(y, kWrap), intensity};
}

// A difference along one axis of the texture, the shorter way across the wrap.
std::int32_t ShortWay(std::int32_t d) {
  // Exactly half the texture either way keeps its sign. A difference of 60 becomes -4, and -60
  // becomes 4.
  if (d >= -kWrap / 2 && d <= kWrap / 2) return d;
  const std::int32_t r = Mod(d, kWrap);
  return r > kWrap / 2 ? r - kWrap : r;
}

// Fades each 5-bit channel on its own: keep 256 leaves the channel, 0 gives the colour's. A
// channel of 31 fading to 0 with keep 128 ends at 15.
std::uint16_t FadeWord(std::uint16_t word, std::uint16_t colour, std::int32_t keep) {
  std::uint16_t out = 0;
  for (const int shift : {10, 5, 0}) {
    const std::int32_t c = (colour >> shift) & 31;
    const std::int32_t v = (word >> shift) & 31;
    out = static_cast<std::uint16_t>(out | (c + (((v - c) * keep) >> 8)) << shift);
  }
  return out;
}

}  // namespace

WeatherEffect::WeatherEffect(const SceneEffectParams& params) { (void)params; }

void WeatherEffect::Prepare() {
  Game* game = Game::Instance();
  if (game == nullptr) return;
  SortedTileMap* map = SortedTiles(*game);
  if (map == nullptr) return;
  // The mask must be loaded before maskTable_ takes its size and plane.
  mask_.Load(kMaskFile);
  std::fill(std::begin(palette_), std::end(palette_), 0u);
  // The mask's own table after its plane is not used: the palette is swept from the picture.
  maskTable_ = IndexedImage{mask_.width, mask_.height, mask_.plane, palette_};
  paletteSource_.Load(kPaletteFile, false);
  lastFrame_ = game->frameCounterB / 256;
  texture_.Create(kTextureSize, kTextureSize, false, texturePixels_);
  std::fill(std::begin(texturePixels_), std::end(texturePixels_), std::uint16_t{0});
  std::fill(std::begin(chips_), std::end(chips_), std::uint16_t{0});
  // The buffer is handed over once; later frames only rewrite chips_ in place.
  map->SetLayerSource(0, chips_);
  ResetStreaks(map->scrollX, map->scrollY, game->frameCounterB);
  // Multiplying by 0x0421 puts i in all three 5-bit channels, which makes a grey ramp from 0 to
  // 0x7FFF at i = 31.
  for (int i = 0; i < kColours; ++i) {
    colourTable_[2 * i] = static_cast<std::uint16_t>(i * 0x0421);
    colourTable_[2 * i + 1] = 0;
  }
  ready_.Set();
}

void WeatherEffect::ResetStreaks(std::int32_t scrollX, std::int32_t scrollY, std::uint32_t frameB) {
  lastScrollX_ = scrollX;
  lastScrollY_ = scrollY;
  for (Drop& drop : drops_) {
    // One random number sets both depth and brightness, so the faster streaks are also the
    // brighter ones: k = 128 gives depth 132 and intensities 8 to 16.
    const std::int32_t k = EffectRandom(257);
    drop.x0 = EffectRandom(64);
    drop.y0 = EffectRandom(64);
    drop.depth = k * 136 / 256 + 64;
    drop.intensityLow = k * 16 / 256;
    drop.intensityHigh = drop.intensityLow + 8;
    drop.period = (EffectRandom(40) + 40) * 256;
    const TrailPoint start = Head(drop, scrollX, scrollY, frameB / 256, 0);
    // All trail points start at the head, so a new streak shows as a single dot and lengthens as
    // frames pass.
    std::fill(std::begin(drop.trail), std::end(drop.trail), start);
  }
}

void WeatherEffect::DrawBeforeMap() {
  Game* game = Game::Instance();
  if (!ready_ || game == nullptr) return;
  const SortedTileMap* map = SortedTiles(*game);
  if (map == nullptr) return;
  MoveStreaks(map->scrollX, map->scrollY, game->frameCounterB);
  CopyTextureToChips();
}

void WeatherEffect::MoveStreaks(std::int32_t scrollX, std::int32_t scrollY, std::uint32_t frameB) {
  const std::uint32_t frame = frameB / 256;
  const std::uint32_t elapsed = frame - lastFrame_;
  lastFrame_ = frame;
  if (std::llabs(std::int64_t{scrollX} - lastScrollX_) > kMaxScrollStep ||
      std::llabs(std::int64_t{scrollY} - lastScrollY_) > kMaxScrollStep) {
    ResetStreaks(scrollX, scrollY, frameB);
  }
  // The lines add to what the texture holds, so last frame's streaks have to go first.
  std::fill(std::begin(texturePixels_), std::end(texturePixels_), std::uint16_t{0});
  for (Drop& drop : drops_) {
    // The product in 64 bits: the brightness cycle runs on smoothly however long the counter.
    const auto v = static_cast<std::int32_t>(
        (std::uint64_t{frameB} * 256 / static_cast<std::uint32_t>(std::max(drop.period, 1))) % 256);
    // Swings from the low intensity at v = 0 to the high one at v = 128 and back, once a period.
    // With 8 and 16, v = 64 gives 12.
    const std::int32_t intensity =
        drop.intensityLow +
        static_cast<std::int32_t>(std::int64_t{drop.intensityHigh - drop.intensityLow} *
                                  (Triangle(v) + 65536) / 131072);
    const TrailPoint head = Head(drop, scrollX, scrollY, frame, intensity);
    // A head that wrapped to the other side takes the trail with it, so the streak stays whole.
    std::int32_t shiftX = 0;
    std::int32_t shiftY = 0;
    const TrailPoint& previous = drop.trail[0];
    // Heads are kept in 0..63, so a jump of more than 32 is taken for a wrap. If y goes from 62 to
    // 1, the whole trail moves by -64 and the old head stands at -2, just behind the new one.
    // Trail points may therefore lie outside the texture; DrawStreak wraps them.
    if (previous.x < head.x - kWrap / 2) shiftX = kWrap;
    if (previous.x > head.x + kWrap / 2) shiftX = -kWrap;
    if (previous.y < head.y - kWrap / 2) shiftY = kWrap;
    if (previous.y > head.y + kWrap / 2) shiftY = -kWrap;
    for (TrailPoint& point : drop.trail) {
      point.x += shiftX;
      point.y += shiftY;
    }
    // One point a frame; after a whole trail's worth more frames change nothing.
    const std::uint32_t shifts = std::min<std::uint32_t>(elapsed, kTrailPoints);
    // Each shift leaves the old head in slot 0 as well, so after three frames slots 1 to 3 all
    // hold it. With no frame elapsed only the head is replaced.
    for (std::uint32_t s = 0; s < shifts; ++s) {
      std::copy_backward(drop.trail, drop.trail + kTrailPoints - 1, drop.trail + kTrailPoints);
    }
    drop.trail[0] = head;
    DrawStreak(drop, scrollX, scrollY);
  }
}

// The trail is kept without the scroll, which is added here to place the points in the texture
// that the map's chips show.
void WeatherEffect::DrawStreak(const Drop& drop, std::int32_t scrollX, std::int32_t scrollY) {
  // A quadratic Bezier through the head, the middle and the tail point, in four pieces; the
  // brightness fades along it from half the head's to nothing.
  const std::int64_t px[3] = {std::int64_t{drop.trail[0].x} + scrollX,
                              std::int64_t{drop.trail[4].x} + scrollX,
                              std::int64_t{drop.trail[8].x} + scrollX};
  const std::int64_t py[3] = {std::int64_t{drop.trail[0].y} + scrollY,
                              std::int64_t{drop.trail[4].y} + scrollY,
                              std::int64_t{drop.trail[8].y} + scrollY};
  const std::int64_t pz[3] = {drop.trail[0].intensity / 2, drop.trail[4].intensity / 4, 0};
  // The weights n * n, 2 * s * n and s * s sum to 16, hence the divisor. For points 20, 12 and 4,
  // s = 2 gives (80 + 96 + 16) / 16 = 12.
  const auto bezier = [](const std::int64_t* p, std::int64_t s) {
    const std::int64_t n = 4 - s;
    return FloorDiv64(n * n * p[0] + 2 * s * n * p[1] + s * s * p[2], 16);
  };
  std::int32_t x[5];
  std::int32_t y[5];
  std::int32_t z[5];
  for (int s = 0; s <= 4; ++s) {
    // Wrapping waits until the curve is computed; wrapped control points would bend a streak that
    // crosses the edge right across the texture.
    x[s] = Mod(bezier(px, s), kWrap);
    y[s] = Mod(bezier(py, s), kWrap);
    z[s] = static_cast<std::int32_t>(bezier(pz, s));
  }
  // Each piece leaves out its last point, which the next one draws, so the joints are not
  // brightened twice.
  for (int s = 0; s < 4; ++s) {
    DrawWrappedLine(texturePixels_, x[s], y[s], z[s], x[s + 1], y[s + 1], z[s + 1], colourTable_);
  }
  const std::int32_t index = std::clamp(drop.trail[0].intensity, 0, kColours - 1);
  // The head is set, not added, at its full intensity, and comes last so that it stands over the
  // streak's own line.
  texturePixels_[y[0] * kWrap + x[0]] = colourTable_[2 * index];
}

void WeatherEffect::DrawWrappedLine(std::uint16_t* texture, std::int32_t x0, std::int32_t y0,
                                    std::int32_t z0, std::int32_t x1, std::int32_t y1,
                                    std::int32_t z1, const std::uint16_t* table) {
  const std::int32_t dx = ShortWay(x1 - x0);
  const std::int32_t dy = ShortWay(y1 - y0);
  const std::int32_t length = std::max(std::abs(dx), std::abs(dy));
  // Coinciding ends draw nothing, and the divisions by the length below rely on this return.
  if (length == 0) return;
  // Stepping one pixel along the longer axis leaves no gaps. From (0, 10) to (4, 12), the minor
  // step is half a pixel and the rows drawn are 10, 11, 11 and 12.
  const bool alongX = std::abs(dx) >= std::abs(dy);
  const std::int32_t majorStep = (alongX ? dx : dy) < 0 ? -1 : 1;
  const std::int32_t minorDelta = alongX ? dy : dx;
  // The minor coordinate and the intensity in 16.16, half a step up so that they round.
  std::int64_t minor = (std::int64_t{alongX ? y0 : x0} << 16) + 0x8000;
  const std::int64_t minorStep = (std::int64_t{minorDelta} << 16) / length;
  std::int64_t intensity = (std::int64_t{z0} << 16) + 0x8000;
  const std::int64_t intensityStep = ((std::int64_t{z1} - z0) << 16) / length;
  std::int64_t major = alongX ? x0 : y0;
  for (std::int32_t i = 0; i < length; ++i) {
    const std::int64_t other = minor >> 16;
    const std::int32_t x = Mod(alongX ? major : other, kWrap);
    const std::int32_t y = Mod(alongX ? other : major, kWrap);
    // The clamp keeps the index within the table's 32 entries whatever intensities are passed in.
    const auto index = static_cast<std::int32_t>(std::clamp<std::int64_t>(intensity >> 16, 0, 31));
    std::uint16_t& pixel = texture[y * kWrap + x];
    pixel = SaturatingAdd(pixel, table[2 * index]);
    major += majorStep;
    minor += minorStep;
    intensity += intensityStep;
  }
}

// Each chip's 256 words lie together, while the texture's rows are 64 words long, so blocks are
// copied row by row. Chip 6 (n = 1, i = 2) starts at word 1,536 and takes its first row from
// texture word 1,056.
void WeatherEffect::CopyTextureToChips() {
  for (int n = 0; n < 4; ++n) {
    for (int i = 0; i < 4; ++i) {
      std::uint16_t* chip = chips_ + (n * 4 + i) * 256;
      for (int row = 0; row < 16; ++row) {
        std::memcpy(chip + row * 16, texturePixels_ + (16 * n + row) * kWrap + 16 * i,
                    16 * sizeof *chip);
      }
    }
  }
}

void WeatherEffect::FadeBuffers(std::uint16_t colour, std::int32_t level) {
  // Level 255 is a case of its own because 256 - 255 would still keep a trace of the old value.
  const std::int32_t keep = level >= 255 ? 0 : 256 - std::max(level, 0);
  // The faded table stays until Prepare refills it, so later streaks are drawn in the faded
  // colours and repeated fades add up. The texture's fade lasts only until the next MoveStreaks
  // clears it.
  for (std::uint16_t& word : colourTable_) word = FadeWord(word, colour, keep);
  for (std::uint16_t& pixel : texturePixels_) pixel = FadeWord(pixel, colour, keep);
}

void WeatherEffect::DrawAfterActors() {
  Game* game = Game::Instance();
  if (!ready_ || game == nullptr || game->pictureView != nullptr) return;
  SortedTileMap* map = SortedTiles(*game);
  if (map == nullptr) return;
  SweepPalette(paletteSource_, game->frameCounterB, palette_);
  InsertNodes(*map, game->frameCounterB);
}

void WeatherEffect::SweepPalette(const Bitmap& source, std::uint32_t frameB,
                                 std::uint32_t palette[kPaletteEntries]) {
  // The weights are the first alpha row's whichever row the colours come from.
  const auto c = static_cast<std::int32_t>((frameB >> 9) % 256);
  // Maps the triangle to rows 0..63: c = 0 gives row 0, c = 64 row 31 and c = 128 row 63.
  const std::int32_t row = ((Triangle(c) + 65536) * 63 / 2) >> 16;
  const std::int64_t area = std::int64_t{source.width} * source.height;
  for (int i = 0; i < kPaletteEntries; ++i) {
    std::uint32_t colour = 0;
    if (source.pixels != nullptr && i < source.width && row < source.height) {
      colour = source.pixels[std::int64_t{row} * source.width + i];
    }
    std::uint32_t weight = 0;
    if (source.alpha != nullptr && i < area) {
      // Scales an alpha of 0..32 to 0..255: 16 gives 127 and 32 gives 255. Larger values are
      // capped so that the weight stays within its 8 bits.
      weight = std::min<std::uint32_t>(255, std::uint32_t{source.alpha[i]} * 255 >> 5);
    }
    palette[i] = colour | weight << 16;
  }
}

// Adding 16 per tile makes neighbouring tiles continue the same picture. The two copies drift in
// opposite directions across and at different speeds vertically. At counter 2,048, with the scroll
// at 0, the first tile gets offsets (2, 240) and (255, 249).
void WeatherEffect::InsertNodes(SortedTileMap& map, std::uint32_t frameB) {
  const std::int32_t cellX = FloorDiv16(map.scrollX);
  const std::int32_t cellY = FloorDiv16(map.scrollY);
  // The offsets wrap in 8 bits, as the node holds them; the mask image wraps them again.
  const auto sx = static_cast<std::uint32_t>(cellX) * 16;
  const auto sy = static_cast<std::uint32_t>(cellY) * 16;
  for (int i = 0; i < kTileRows; ++i) {
    for (int j = 0; j < kTileColumns; ++j) {
      const auto x1 = static_cast<std::uint8_t>(sx + (frameB >> 10) + 16 * j);
      const auto y1 = static_cast<std::uint8_t>(sy - frameB / 128 + 16 * i);
      const auto x2 = static_cast<std::uint8_t>(sx - (frameB >> 11) + 16 * j);
      const auto y2 = static_cast<std::uint8_t>(sy - frameB / 281 + 16 * i);
      TileListHead* head = map.CellListAt(cellX + j, cellY + i);
      if (head == nullptr) continue;
      const std::uint16_t node =
          map.AddNode(TileNode::Windows(11, kNodeDepth, x1, y1, x2, y2, &maskTable_));
      // With no node left to add, the rest of the view goes without the mask this frame.
      if (node == kNoNode) return;
      map.InsertNode(*head, node, node, true);
    }
  }
}

// Returns true for its own messages as well as for all others.
bool WeatherEffect::Message(std::int32_t id, EffectMessageData& data) {
  Game* game = Game::Instance();
  if (!ready_ || game == nullptr) return true;
  if (id == kResetMessage) {
    if (const SortedTileMap* map = SortedTiles(*game)) {
      ResetStreaks(map->scrollX, map->scrollY, game->frameCounterB);
    }
  } else if (id == kFadeMessage) {
    FadeBuffers(static_cast<std::uint16_t>(data.word[0] & 0xFFFF), data.word[1]);
  }
  return true;
}
