/*
 * Plays a packed tile animation over the map, in one of two ways chosen by the scene kind. The
 * constructor checks the parameters, a message arms the effect, and Prepare then loads the file
 * and picks the mode. In kinds 1 and 3, given a sorted tile map, each draw replaces the view
 * tiles' lists with the current chips. In kinds 0 and 2 the chips go into a picture kept between
 * draws, which is then drawn to the back surface. Both modes step one cursor by the game clock.
 */
#include "game/effects/tiles/tile_animation.h"

#include <cstdio>

#include "drivers/contracts/screen_records.h"
#include "game/core/data/archive.h"
#include "game/core/devices/plugin_host.h"
#include "game/core/devices/screen_handles.h"
#include "game/core/world/game.h"
#include "game/core/world/running_game.h"
#include "game/effects/base/map_guards.h"
#include "game/field/maps/map.h"
#include "game/field/maps/sorted_tile_map.h"
#include "game/field/maps/tile_list.h"

namespace {

constexpr std::int32_t kFiles[] = {0x6021, 0x6025, 0x6033, 0x6034, 0x6035};
constexpr std::int32_t kTilesViewLeft = 16;
constexpr std::int32_t kTilesViewTop = 16;

}  // namespace

TileAnimationEffect::TileAnimationEffect(const SceneEffectParams& params) {
  const std::int32_t file = params.value[0];
  const std::int32_t rate = params.value[1];
  // The file number indexes the five entries of kFiles. The upper bound on the rate keeps the
  // integer division below from giving a period of 0.
  if (file < 0 || file > 4 || rate < 1 || rate > static_cast<std::int32_t>(kClockUnitsPerSecond)) {
    inert_ = true;
    std::fprintf(stderr, "tile animation: file %d or rate %d out of range, the effect stays off\n",
                 static_cast<int>(file), static_cast<int>(rate));
    return;
  }
  fileId_ = kFiles[file];
  period_ = kClockUnitsPerSecond / static_cast<std::uint32_t>(rate);
}

void TileAnimationEffect::Prepare() {
  Game* game = Game::Instance();
  if (inert_ || !armed_ || game == nullptr) return;
  if (!loaded_) {
    std::uint32_t size = 0;
    const auto* bytes =
        static_cast<const std::uint8_t*>(LoadPackedFile(static_cast<FileId>(fileId_), &size));
    file_ = TileAnimationFile(std::span<const std::uint8_t>(bytes, size));
    // Set even when the file holds no frame, so a later Prepare neither loads it again nor
    // restarts the cursor.
    loaded_ = true;
    const std::uint32_t clock = Clock(*game);
    if (game->sceneKind == 1 || game->sceneKind == 3) {
      if (SortedTiles(*game) != nullptr) SetUpTiles(clock);
    } else if (game->sceneKind == 0 || game->sceneKind == 2) {
      SetUpPicture(clock);
    }
  }
  // A file without a whole frame leaves the effect as if it were not there.
  if (file_.FrameCount() == 0) return;
  game->mapEffectFlags |= 1;
  ready_.Set();
}

void TileAnimationEffect::SetUpTiles(std::uint32_t clock) {
  tileMode_ = true;
  // The first frame's chips are put in place right here, so its period counts from now.
  cursor_.lastStep = clock;
  cursor_.current = file_.First();
  // Chips missing from the first frame are skipped below, so each slot needs a valid picture
  // beforehand for DrawTiles.
  for (const std::uint16_t*& tile : tiles_) tile = blankChip_;
  for (int t = 0; t < TileAnimationFile::kTiles; ++t) {
    if (const std::uint8_t* chip = TileAnimationFile::ChipOf(cursor_.current, t)) {
      tiles_[t] = reinterpret_cast<const std::uint16_t*>(chip);
    }
  }
}

void TileAnimationEffect::SetUpPicture(std::uint32_t clock) {
  pictureMode_ = true;
  // The first draw shows frame 0 at once.
  cursor_.lastStep = clock - period_;
  cursor_.current = file_.First();
  picture_.Create(TileAnimationFile::kColumns * 16, TileAnimationFile::kRows * 16, false);
  // Frames draw just the chips they hold, so the rest of the picture shows through from here.
  picture_.Clear();
}

void TileAnimationEffect::DrawAfterMap() {
  Game* game = Game::Instance();
  if (!ready_ || game == nullptr) return;
  if (tileMode_) {
    if (SortedTileMap* map = SortedTiles(*game)) DrawTiles(*map);
  } else if (pictureMode_) {
    DrawPicture();
  }
}

void TileAnimationEffect::DrawTiles(SortedTileMap& map) {
  const Game& game = *Game::Instance();
  CatchUpTileAnimation(file_, cursor_, Clock(game), period_, false,
                       [this](const TileAnimationFrame& frame) {
                         // A tile without a chip in this frame keeps the pointer set by an earlier
                         // one. The slots point at the chip data itself, which must outlive them.
                         for (int t = 0; t < TileAnimationFile::kTiles; ++t) {
                           if (const std::uint8_t* chip = TileAnimationFile::ChipOf(frame, t)) {
                             tiles_[t] = reinterpret_cast<const std::uint16_t*>(chip);
                           }
                         }
                       });
  // Each view tile's list becomes the one raw-chip node; the 33rd column and 21st row of the
  // window keep the map's own tiles.
  const std::int32_t left = FloorDiv16(map.scrollX);
  // Rounds down, so a scroll of -1 gives row -1 and not row 0.
  const std::int32_t top = FloorDiv16(map.scrollY);
  for (int row = 0; row < TileAnimationFile::kRows; ++row) {
    for (int column = 0; column < TileAnimationFile::kColumns; ++column) {
      TileListHead* head = map.CellListAt(left + column, top + row);
      if (head == nullptr) continue;
      const std::uint16_t node = map.AddNode(
          TileNode::Pixels(3, 0, tiles_[row * TileAnimationFile::kColumns + column], 255));
      // The head is still untouched here, so when the nodes run out this cell and those after it
      // keep their lists.
      if (node == kNoNode) return;
      head->checksum = 0;
      head->first = node;
      head->second = kNoNode;
      head->floor = 0;
      head->signature = kMixedSignature;
    }
  }
}

void TileAnimationEffect::DrawPicture() {
  const Game& game = *Game::Instance();
  LockInfo target{};
  picture_.GetDesc(&target);
  const auto drawChip = ScreenTable.DrawMapChipCv;
  CatchUpTileAnimation(file_, cursor_, Clock(game), period_, true,
                       [&](const TileAnimationFrame& frame) {
                         if (drawChip == nullptr) return;
                         for (int t = 0; t < TileAnimationFile::kTiles; ++t) {
                           const std::uint8_t* chip = TileAnimationFile::ChipOf(frame, t);
                           if (chip == nullptr) continue;
                           // Tiles run row by row: with 32 columns, tile 33 lands at x 16, y 16.
                           drawChip(&target, 16 * (t % TileAnimationFile::kColumns),
                                    16 * (t / TileAnimationFile::kColumns),
                                    reinterpret_cast<const MapChipPixels*>(chip));
                         }
                       });
  LockInfo back{};
  // The picture is already up to date by now, so a failed lock costs this draw but no animation
  // step.
  if (ScreenHandles.back == nullptr || ScreenTable.Lock == nullptr ||
      !ScreenTable.Lock(ScreenHandles.back, &back)) {
    return;
  }
  picture_.Draw(&back, kTilesViewLeft, kTilesViewTop);
  ScreenTable.Unlock(&back);
}

bool TileAnimationEffect::Message(std::int32_t id, EffectMessageData& data) {
  (void)data;
  if (id != kArmMessage) return true;
  // Arming just sets the flag; loading waits for the next Prepare. An effect with bad parameters
  // stays off but still consumes the message.
  if (!inert_) armed_ = true;
  return false;
}
