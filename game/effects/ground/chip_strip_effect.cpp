/*
 * Renders blocks of map chips into one tall memory image, once, when the effect is prepared.
 * CountImages fixes how many blocks there are, and that number sizes the arena buffer which
 * Prepare then fills through the screen table's chip routine.
 */
#include "game/effects/ground/chip_strip_effect.h"

#include <cstring>

#include "game/core/base/arena.h"
#include "game/core/devices/plugin_host.h"
#include "game/core/graphics/bitmap.h"
#include "game/core/world/game.h"
#include "game/field/maps/map.h"

namespace {

// Cells times chip pixels must equal kImageSize: 4 * 16 = 64.
constexpr std::int32_t kBlockCells = 4;
constexpr std::int32_t kChipPixels = 16;

// What a chip number the map does not hold shows.

}  // namespace

ChipStripEffect::ChipStripEffect(const SceneEffectParams& params) : parameter_(params.value[0]) {}

// Counting stops at the first block whose corner chip is 0, so with blocks 0, 1 and 3 in use the
// answer is 2.
std::int32_t ChipStripEffect::CountImages(const Map& map) {
  std::int32_t count = 0;
  while (count < kMaxImages && map.Cell(kBlockCells * count, kFirstRow).lower != 0) ++count;
  return count;
}

void ChipStripEffect::Prepare() {
  if (ready_) return;
  const Game* game = Game::Instance();
  // Returning without setting ready_ lets a later call try again once a map exists.
  if (game == nullptr || game->scene == nullptr) return;
  const Map& map = *game->scene;
  count_ = CountImages(map);
  if (count_ > 0) {
    const std::size_t bytes = kImageBytes * static_cast<std::size_t>(count_);
    picture_ = static_cast<std::uint16_t*>(ArenaAlloc(bytes));
    // Without a chip routine the loop below is skipped, and the images stay zero rather than
    // undefined.
    std::memset(picture_, 0, bytes);
    LockInfo target{nullptr, static_cast<std::uint32_t>(kImageSize),
                    static_cast<std::uint32_t>(kImageSize * count_),
                    static_cast<std::uint32_t>(kImageSize), picture_};
    const auto drawChip = ScreenTable.DrawMapChip;
    for (std::int32_t i = 0; i < count_ && drawChip != nullptr; ++i) {
      for (std::int32_t j = 0; j < kBlockCells; ++j) {
        for (std::int32_t k = 0; k < kBlockCells; ++k) {
          // For i = 2, j = 1, k = 3 this reads cell (11, 81) and draws it at x = 48, y = 2 * 64 +
          // 16 = 144.
          const MapCell& cell = map.Cell(kBlockCells * i + k, kFirstRow + j);
          const std::uint16_t* pixels = map.ChipPixels(cell.lower);
          drawChip(
              &target, kChipPixels * k, kImageSize * i + kChipPixels * j,
              pixels != nullptr ? reinterpret_cast<const MapChipPixels*>(pixels) : &kBlackChip);
        }
      }
    }
  }
  // Also reached with no used blocks; the picture then stays null and the count 0.
  ready_.Set();
}
