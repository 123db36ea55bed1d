#include "game/effects/tiles/cloud_layer.h"

#include <algorithm>
#include <cstdio>
#include <limits>

#include "game/core/base/sine_table.h"
#include "game/core/state/game_state.h"
#include "game/core/world/game.h"
#include "game/core/world/running_game.h"
#include "game/effects/base/effect_maths.h"
#include "game/effects/base/map_guards.h"
#include "game/field/maps/sorted_tile_map.h"

namespace {

constexpr std::int32_t kViewRows = 320;
// The second start message fades out this far (8.8 pixels) ahead, on a 16-pixel step.
constexpr std::int64_t kFadeOutLead = 86'015;

std::int32_t Clamp255(std::int64_t v) {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, 0, 255));
}

// A tile row's span byte for its pixels first..last, 0 for none.
std::uint8_t SpanByte(int first, int last) {
  if (first > last) return 0;
  const int length = last - first + 1;
  if (length == 16) return 16;
  return static_cast<std::uint8_t>(first << 4 | length);
}

}  // namespace

CloudLayerEffect::CloudLayerEffect(const SceneEffectParams& params)
    : fadeOutAt_(std::numeric_limits<std::int32_t>::max()) {
  (void)params;
}

void CloudLayerEffect::Prepare() {
  Game* game = Game::Instance();
  if (game == nullptr || SortedTiles(*game) == nullptr) return;
  lastTime_ = Clock(*game);
  started_ = 0;
  scroll_ = 0;
  speed_ = 256;
  fadeOutAt_ = std::numeric_limits<std::int32_t>::max();
  cloudHeight_ = 0;
  backdrop_.Load(kCloudBackdropFile, false);
  Size size;
  backdrop_.Get(&size);
  backdropColumns_ = size.width / 16;
  backdropRows_ = size.height / 16;
  if (backdropColumns_ == 0 || backdropRows_ == 0) {
    std::fprintf(stderr, "cloud layer: backdrop of %dx%d pixels is smaller than a tile\n",
                 size.width, size.height);
    return;
  }
  for (std::size_t i = 0; i < cloudShades_.size(); ++i) {
    cloudShades_[i] = static_cast<std::uint32_t>(255 - i) << 16 | 0x7FFF;
  }
  game->mapEffectFlags |= 1;
  ready_.Set();
}

void CloudLayerEffect::DrawBeforeMap() {
  Game* game = Game::Instance();
  if (!Ready() || game == nullptr) return;
  SortedTileMap* tiles = SortedTiles(*game);
  if (tiles == nullptr) return;
  const std::uint32_t clock = Clock(*game);
  if (started_ > 0) {
    const auto elapsed = static_cast<std::int32_t>(clock - lastTime_);
    const std::int64_t step = (std::int64_t{elapsed} * speed_) >> 8;
    scroll_ = static_cast<std::int32_t>(static_cast<std::uint32_t>(scroll_) +
                                        static_cast<std::uint32_t>(step));
    tiles->SetScroll(0, FloorMod(scroll_ >> 8, 16 * backdropRows_));
  }
  lastTime_ = clock;
}

std::array<std::int32_t, kCloudShadeRows> CloudLayerEffect::RowShades(std::int32_t scroll,
                                                                      std::int64_t fadeOutAt) {
  const std::int64_t in = 423 - 8 * std::int64_t{scroll >> 12};
  const std::int64_t out = 8 * ((std::int64_t{scroll} - fadeOutAt) >> 12);
  std::array<std::int32_t, kCloudShadeRows> shades{};
  for (int i = 0; i < kCloudShadeRows; ++i) {
    shades[i] = Clamp255(in - 8 * i) + Clamp255(out + 8 * i);
  }
  return shades;
}

void CloudLayerEffect::DrawAfterMap() {
  Game* game = Game::Instance();
  if (!Ready() || game == nullptr) return;
  SortedTileMap* tiles = SortedTiles(*game);
  if (tiles == nullptr) return;
  PutBackdrop(*tiles);
}

void CloudLayerEffect::PutBackdrop(SortedTileMap& tiles) {
  const std::array<std::int32_t, kCloudShadeRows> shade = RowShades(scroll_, fadeOutAt_);
  // The lists are addressed from the map's own cell origin, so rows and columns stay where the
  // compositor reads them whatever the scroll; the backdrop wraps by its own size.
  const POINT origin = tiles.ScrollCellOrigin();
  const std::int32_t firstRow = FloorMod(FloorDiv(tiles.scrollY, 16), backdropRows_);
  const std::int32_t wrapX = std::min(512, 16 * backdropColumns_);
  for (std::int32_t i = 0; i < kTileRows; ++i) {
    // Fade-in and fade-out together can pass 255: black all the same.
    const auto top = static_cast<std::uint8_t>(255 - std::min(shade[i], 255));
    const auto bottom = static_cast<std::uint8_t>(255 - std::min(shade[i + 1], 255));
    const auto pictureY = static_cast<std::int16_t>(16 * ((firstRow + i) % backdropRows_));
    for (std::int32_t j = 0; j < kTileColumns; ++j) {
      TileListHead& head =
          tiles.lists->heads[(origin.y + i) % kTileRows][(origin.x + j) % kTileColumns];
      head.Reset();
      if ((top | bottom) == 0) {
        const std::uint16_t black = tiles.AddNode(TileNode::Colour(18, 0, 0, 0));
        if (black == kNoNode) return;
        head.first = black;
        continue;
      }
      const auto pictureX = static_cast<std::int16_t>((16 * j) % 512 % wrapX);
      const std::uint16_t picture =
          tiles.AddNode(TileNode::Image(8, 0, pictureX, pictureY, &backdrop_));
      if (picture == kNoNode) return;
      // The list holds the backdrop first; the light over it only where the row is not fully lit.
      if ((top & bottom) != 255) {
        const std::uint16_t light = tiles.AddNode(TileNode::Levels(1, top, top, bottom, bottom));
        if (light == kNoNode) return;
        tiles.Node(picture).next = light;
      }
      head.first = picture;
    }
  }
}

std::array<std::int32_t, kCloudEdgePoints> CloudLayerEffect::CloudEdge(std::uint32_t clock) {
  std::array<std::int32_t, kCloudEdgePoints> edge{};
  for (std::uint32_t k = 0; k < kCloudEdgePoints; ++k) {
    const std::int64_t s1 = SineTable[(clock / 96 + 32 * k) & 255];
    const std::int64_t s2 = SineTable[(80 * k - clock / 64) & 255];
    const std::int64_t s3 = SineTable[(clock / 80 + 192 * k) & 255];
    const std::int64_t sum =
        (s1 + 65536) * 96 / 6 + (s2 + 65536) * 96 / 10 + (s3 + 65536) * 96 / 14;
    edge[k] = static_cast<std::int32_t>(96 + (sum >> 16));
  }
  return edge;
}

void CloudLayerEffect::DrawAfterActors() {
  Game* game = Game::Instance();
  if (!Ready() || game == nullptr || cloudHeight_ <= kCloudLowestHeight) return;
  SortedTileMap* tiles = SortedTiles(*game);
  if (tiles == nullptr) return;
  const std::array<std::int32_t, kCloudEdgePoints> edge = CloudEdge(Clock(*game));
  for (std::int32_t k = 0; k < kCloudColumns; ++k) PutCloudColumn(*tiles, k, edge[k], edge[k + 1]);
}

// One 16-pixel column of the bank: the boundary runs linearly from edgeLeft to edgeRight (view
// rows, raised by the height), so each tile row's covered pixels are one run, and the level below
// it grows by 255 / edgeLeft a row and is linear along the row too: one span-gradient node per
// tile, drawn through the white shades (alpha 255 - level). Pixels past level 255 are clear.
void CloudLayerEffect::PutCloudColumn(SortedTileMap& tiles, std::int32_t k, std::int32_t edgeLeft,
                                      std::int32_t edgeRight) {
  if (edgeLeft <= 0) return;
  const std::int64_t stepY = 255 * 256 / edgeLeft;  // 8.8 level a row
  const std::int64_t slope = std::int64_t{edgeRight} - edgeLeft;
  // Level along the row, rounded half away from zero.
  const std::int64_t exactX = -slope * stepY;
  const std::int64_t stepX = exactX >= 0 ? (exactX + 8) / 16 : -((-exactX + 8) / 16);
  const std::int32_t column = FloorDiv(tiles.scrollX, 16) + k;
  const std::int32_t firstTileRow = FloorDiv(tiles.scrollY, 16);
  const std::int64_t height = cloudHeight_;
  for (std::int32_t r = 0; r < kTileRows; ++r) {
    const std::int32_t tileRow = firstTileRow + r;
    const std::int64_t top = std::int64_t{16} * tileRow - tiles.scrollY;  // view row of pixel row 0
    if (top >= kViewRows) break;
    const std::int64_t start = (top - edgeLeft + height) * stepY;
    std::uint8_t spans[16];
    bool any = false;
    for (int y = 0; y < 16; ++y) {
      // Covered: at or below the boundary (in 1/16 rows), and a level the table holds. Both
      // tests are linear along the row, so its ends settle most rows.
      const std::int64_t below = 16 * (top + y + height - edgeLeft);
      const std::int64_t rowValue = start + y * stepY;
      const auto covered = [&](int c) {
        const std::int64_t value = rowValue + c * stepX;
        return below >= slope * c && value >= 0 && value <= 0xFFFF;
      };
      int first = 16;
      int last = -1;
      if (covered(0) && covered(15)) {
        first = 0;
        last = 15;
      } else if ((below < 0 && below < slope * 15) || (rowValue < 0 && rowValue + 15 * stepX < 0) ||
                 (rowValue > 0xFFFF && rowValue + 15 * stepX > 0xFFFF)) {
        // Above the boundary, or past the table, at both ends.
      } else {
        for (int c = 0; c < 16; ++c) {
          if (!covered(c)) continue;
          first = std::min(first, c);
          last = c;
        }
      }
      spans[y] = SpanByte(first, last);
      any = any || spans[y] != 0;
    }
    if (!any) continue;
    TileListHead* head = tiles.CellListAt(column, tileRow);
    if (head == nullptr) continue;
    auto* record = static_cast<std::uint8_t*>(tiles.TakeScratch(16 + sizeof(GradientRecord)));
    if (record == nullptr) return;
    std::copy(spans, spans + 16, record);
    auto* gradient = reinterpret_cast<GradientRecord*>(record + 16);
    *gradient = GradientRecord{static_cast<std::uint16_t>(start), static_cast<std::uint16_t>(stepX),
                               static_cast<std::uint16_t>(stepY), cloudShades_.data()};
    const std::uint16_t n =
        tiles.AddNode(TileNode::Gradient(24, kCloudNodeDepth, record, gradient));
    if (n == kNoNode) return;
    tiles.InsertNode(*head, n, n, false);
  }
}

bool CloudLayerEffect::Message(std::int32_t id, EffectMessageData& data) {
  switch (id) {
    case kCloudSpeedMessage:
      speed_ = data.word[0];
      return false;
    case kCloudStartMessage:
      if (started_ < std::numeric_limits<std::int32_t>::max()) ++started_;
      if (started_ == 2) {
        // Rounded down to a multiple of 4,096 (16 pixels), toward minus infinity.
        fadeOutAt_ = ((std::int64_t{scroll_} + kFadeOutLead) >> 12) << 12;
      }
      return false;
    case kCloudHeightMessage:
      cloudHeight_ = data.word[0];
      return false;
    default:
      return true;
  }
}
