#include "game/effects/ground/ground_contact_effect.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "game/core/base/arena.h"
#include "game/core/base/rounding.h"
#include "game/core/devices/plugin_host.h"
#include "game/core/devices/screen_handles.h"
#include "game/core/graphics/sync_rects.h"
#include "game/core/state/actor.h"
#include "game/core/state/game_state.h"
#include "game/core/world/actor_math.h"
#include "game/core/world/game.h"
#include "game/effects/base/effect_maths.h"
#include "game/effects/base/effect_message.h"
#include "game/effects/base/map_guards.h"
#include "game/field/maps/map.h"
#include "game/field/maps/map_cover.h"
#include "game/field/maps/tile_list.h"

namespace {

// The actor a tracked or looped index names now, or null: the table may have shrunk since.
Actor* ActorAt(Game& game, std::int64_t index) {
  if (game.actors == nullptr || index < 0 || index >= actor_math::LoopCount(game.actorCount)) {
    return nullptr;
  }
  return game.actors[index];
}

std::uint16_t Rgb555(std::int32_t red, std::int32_t green, std::int32_t blue) {
  const auto channel = [](std::int32_t c) { return std::clamp(c, 0, 255) / 8; };
  return static_cast<std::uint16_t>(channel(red) << 10 | channel(green) << 5 | channel(blue));
}

// The map cell of a pixel position, wrapped onto the grid as the cover routines address it.
const MapCell& CellOfPixel(const Map& map, std::int64_t cellX, std::int64_t cellY) {
  return map.Cell(Mod(cellX, kMapColumns), Mod(cellY, kMapRows));
}

}  // namespace

GroundContactEffect::GroundContactEffect(const SceneEffectParams& params)
    : mode_(params.value[0]),
      level_(params.value[0] == kWadingMode
                 ? SaturateToI32((std::int64_t{params.value[1]} + 1) * 16)
                 : params.value[1]),
      patternBase_(params.value[2]),
      tint_(Rgb555(params.value[3], params.value[4], params.value[5])),
      tintAlpha_(FloorMod(params.value[6] >> 3, 64)),
      zoneLevels_{params.value[7], params.value[8], params.value[9]} {
  const Game* game = Game::Instance();
  actorCount_ = game != nullptr ? game->actorCount : 0;
}

void GroundContactEffect::Start() {
  // A second run of the map's effect list starts every effect again; the data is there.
  if (ready_) return;
  Game* game = Game::Instance();
  if (game == nullptr) return;
  if (mode_ == kWadingMode || mode_ == kPrintMode) {
    // The ring only shows on a layered chip map; elsewhere the effect stays without data.
    if (mode_ == kWadingMode && LayeredCover(*game) == nullptr) return;
    chips_.Load(kChipFile, mode_ == kWadingMode ? kPatternFile : -1, false);
    loadedCount_ = std::max(chips_.chipCapacity, 0);
    if (loadedCount_ > 0 && chips_.chips != nullptr) {
      const std::size_t bytes = static_cast<std::size_t>(loadedCount_) * kChipSize;
      loaded_ = static_cast<SpriteChip*>(ArenaAlloc(bytes));
      std::memcpy(loaded_, chips_.chips, bytes);
    }
    Track(0, 0);
  } else if (mode_ != kTintMode) {
    return;
  }
  ready_.Set();
}

void GroundContactEffect::Prepare() {
  if (!ready_ || mode_ == kTintMode) return;
  RebuildChips();
  prepared_ = true;
}

void GroundContactEffect::RebuildChips() {
  if (loaded_ == nullptr || chips_.chips == nullptr) return;
  std::memcpy(chips_.chips, loaded_, static_cast<std::size_t>(loadedCount_) * kChipSize);
  chips_.convertedChips.Clear();
  // Factors of 32 leave the channels as they are; skipping them keeps the chips bit for bit.
  if (factors_[0] != 32 || factors_[1] != 32 || factors_[2] != 32) {
    chips_.MultiplyChannels(0, loadedCount_, factors_[0], factors_[1], factors_[2]);
  }
  chips_.PremultiplyAlpha(0, loadedCount_);
  chips_.ConvertPixels(0, loadedCount_);
}

void GroundContactEffect::Track(std::int32_t actor, std::int32_t value) {
  for (std::int32_t i = 0; i < trackedCount_; ++i) {
    if (tracked_[i].actor == actor) {
      tracked_[i].value = value;
      return;
    }
  }
  if (trackedCount_ >= kMaxTracked) return;
  tracked_[trackedCount_++] = Tracked{actor, value, false, 0, 0, 0};
}

bool GroundContactEffect::Message(std::int32_t id, EffectMessageData& data) {
  if (id == kMultiplyMessage) {
    // Factors are absolute: each message starts again from the loaded chips. Before the
    // chips are prepared they are only kept for Prepare.
    std::copy(data.word, data.word + 3, factors_);
    if (prepared_) RebuildChips();
    return true;
  }
  if (id == kTrackMessage && (mode_ == kWadingMode || mode_ == kPrintMode)) {
    Game* game = Game::Instance();
    // A number that names no actor of the scene tracks nothing.
    if (game != nullptr && ActorAt(*game, data.word[0]) != nullptr) {
      const std::int64_t base = std::int64_t{data.word[1]} * 8;
      Track(data.word[0], mode_ == kWadingMode ? static_cast<std::int32_t>(base) : 0);
    }
    return true;
  }
  return true;
}

void GroundContactEffect::DrawBeforeMap() {
  Game* game = Game::Instance();
  if (!ready_ || game == nullptr || game->scene == nullptr || game->state == nullptr) return;
  if (mode_ == kPrintMode) StepPrints(*game);
  if (mode_ == kTintMode) StepTint(*game);
}

void GroundContactEffect::DrawAfterMap() {
  Game* game = Game::Instance();
  if (!ready_ || mode_ != kWadingMode || game == nullptr || game->scene == nullptr) return;
  MapCoverSource* cover = LayeredCover(*game);
  if (cover == nullptr) return;
  DrawWading(*game, *cover);
}

// ---- Mode 0: wading -----------------------------------------------------------------------------

void GroundContactEffect::DrawWading(Game& game, MapCoverSource& cover) {
  LockInfo back{};
  if (ScreenHandles.back == nullptr || ScreenTable.Lock == nullptr ||
      !ScreenTable.Lock(ScreenHandles.back, &back)) {
    return;
  }
  for (std::int32_t i = 0; i < trackedCount_; ++i) {
    const Actor* actor = ActorAt(game, tracked_[i].actor);
    if (actor != nullptr) DrawRing(game, cover, &back, *actor, tracked_[i].value);
  }
  ScreenTable.Unlock(&back);
}

void GroundContactEffect::DrawRing(Game& game, MapCoverSource& cover, LockInfo* back,
                                   const Actor& actor, std::int32_t value) {
  if ((actor.Status & kHiddenStatus) != 0) return;
  const std::int64_t z = actor.DispPosZ;
  if (z <= std::int64_t{level_} - kWadingDepth) return;
  const Map& map = *game.scene;
  // The ring's anchor sinks with the actor: at the water line it sits at the actor's feet.
  const std::int64_t mapX = actor.DispPosX;
  const std::int64_t mapY = std::int64_t{actor.DispPosY} + 2 * (z - level_) + 62;
  const std::int64_t sx = ViewRect.left + mapX - map.scrollX;
  const std::int64_t sy = ViewRect.top + mapY - map.scrollY;
  if (!(ViewRect.left - 48 < sx && sx < ViewRect.right + 16 && ViewRect.top - 16 < sy &&
        sy < ViewRect.bottom + 48)) {
    return;
  }
  if (mapY < INT32_MIN || mapY > INT32_MAX) return;
  const std::int32_t cellX = FloorDiv(actor.DispPosX, 16);
  const auto y = static_cast<std::int32_t>(mapY);
  // The map's upper layer in front of the ring, 64 rows as the pattern reads them; the rows
  // above the water line hide the whole width, counted from the pattern's top.
  mask_.Clear();
  cover.DrawCoverUpper(mask_.rows, cellX, y);
  const auto covered = static_cast<int>(std::clamp<std::int64_t>(level_ - z, 0, kWadingDepth));
  mask_.CoverRows(0, covered);
  // Below that, the marked cells of the ring's row hide their columns: mask word c is map
  // column cellX - 1 + c, and the ring spans the three around the actor.
  const std::int32_t cellY = FloorDiv(y, 16);
  for (int c = 0; c < 3; ++c) {
    if ((CellOfPixel(map, std::int64_t{cellX} - 1 + c, cellY).cellFlags & kMarkedCell) != 0) {
      mask_.CoverColumn(c, covered);
    }
  }
  const auto pattern =
      static_cast<std::int32_t>(std::int64_t{value} + FloorMod(actor.DispPtnNo, 8));
  // The fill's colour half is drawn in the screen format; the driver converts in place.
  std::uint16_t colour = static_cast<std::uint16_t>(actor.Color);
  if (ScreenTable.ConvertPixel != nullptr)
    ScreenTable.ConvertPixel(ScreenHandles.screen, &colour, 1);
  const std::uint32_t fill = (static_cast<std::uint32_t>(actor.Color) & 0xFFFF0000u) | colour;
  chips_.DrawPatternClipped(back, static_cast<std::int32_t>(sx), static_cast<std::int32_t>(sy),
                            pattern, 0, mask_.rows, actor.DispPosX & 15, 0, fill, nullptr, nullptr,
                            nullptr, 0, 0);
}

// ---- Mode 1: footprints -------------------------------------------------------------------------

std::int32_t GroundContactEffect::WalkDirection(const Actor& actor) {
  return actor.Vec >= 0 ? (actor.Vec & 7) : FloorMod(actor.DispPtnNo, 8);
}

void GroundContactEffect::AddPrint(const Print& print) {
  if (printCount_ == kPrintSlots) {
    printTail_ = (printTail_ + 1) % kPrintSlots;
    --printCount_;
  }
  prints_[(printTail_ + printCount_) % kPrintSlots] = print;
  ++printCount_;
}

void GroundContactEffect::StepPrints(Game& game) {
  const Map& map = *game.scene;
  const std::uint32_t clock = game.state->Time;
  for (std::int32_t i = 0; i < trackedCount_; ++i) {
    Tracked& tracked = tracked_[i];
    const Actor* actor = ActorAt(game, tracked.actor);
    if (actor == nullptr) continue;
    const bool moved =
        tracked.seen && (actor->DispPosX != tracked.lastX || actor->DispPosY != tracked.lastY ||
                         actor->DispPosZ != tracked.lastZ);
    tracked.seen = true;
    tracked.lastX = actor->DispPosX;
    tracked.lastY = actor->DispPosY;
    tracked.lastZ = actor->DispPosZ;
    if (!moved || (actor->Status & kHiddenStatus) != 0) continue;
    const std::int32_t direction = WalkDirection(*actor);
    // Walking right (or up-right, down-right, down-left) the print goes on the next cell.
    const bool right = direction == 3 || direction == 4 || direction == 5 || direction == 7;
    const std::int64_t cellX = std::int64_t{FloorDiv(actor->DispPosX, 16)} + (right ? 1 : 0);
    if ((CellOfPixel(map, cellX, FloorDiv(actor->DispPosY, 16)).cellFlags & kMarkedCell) != 0) {
      AddPrint(Print{actor->DispPosX, actor->DispPosY, actor->DispPosZ, direction, clock});
    }
  }
  while (printCount_ > 0 && clock - prints_[printTail_].birth >= kPrintLife) {
    printTail_ = (printTail_ + 1) % kPrintSlots;
    --printCount_;
  }
  for (std::int32_t i = 0; i < printCount_; ++i) {
    const Print& print = PrintAt(i);
    OverlaySprite& sprite = Game::ClearOverlaySprite(overlay_[i]);
    sprite.flags = OverlaySprite::kMapRelative | OverlaySprite::kCovered;
    sprite.x = print.x;
    sprite.y = print.y;
    sprite.z = print.z;
    sprite.chip = static_cast<std::int32_t>(std::int64_t{patternBase_} + print.direction);
    sprite.alpha = static_cast<std::int32_t>(std::uint64_t{clock - print.birth} * 32 / kPrintLife);
    sprite.chipSet = &chips_;
  }
  // One registration at a time, with this frame's count.
  game.RemoveOverlay(overlay_);
  game.AddOverlay1(overlay_, printCount_);
}

// ---- Mode 2: zone tint --------------------------------------------------------------------------

std::int32_t GroundContactEffect::ZoneStrength(const Map& map, std::int32_t x, std::int32_t y,
                                               std::int32_t z, std::int32_t ground) const {
  const std::int32_t row = Mod(std::int64_t{y} + z - std::int64_t{ground}, kMapRows);
  const MapCell& cell = map.ClampedCell(x, row);
  const MapCell& right = map.ClampedCell(SaturateToI32(std::int64_t{x} + 1), row);
  for (int k = 0; k < 3; ++k) {
    const std::uint8_t bit = kZoneBits[k];
    if ((cell.cellFlags & bit) == 0 || (right.cellFlags & bit) == 0) continue;
    const std::int32_t zone = zoneLevels_[k];
    if (ground < level_ ? ground == zone : zone >= z) return tintAlpha_;
  }
  return 0;
}

std::int32_t GroundContactEffect::Interpolate(std::int32_t from, std::int32_t to,
                                              std::uint32_t clock, std::int32_t baseTime,
                                              std::int32_t interval) {
  if (interval <= 0) return to;
  const auto elapsed = static_cast<std::int32_t>(clock - static_cast<std::uint32_t>(baseTime));
  if (elapsed < 0) return from;
  if (elapsed >= interval) return to;
  return static_cast<std::int32_t>(from + (std::int64_t{to} - from) * elapsed / interval);
}

void GroundContactEffect::StepTint(Game& game) {
  const Map& map = *game.scene;
  const std::uint32_t clock = game.state->Time;
  const std::int32_t count = std::min(actorCount_, actor_math::LoopCount(game.actorCount));
  for (std::int32_t i = 0; i < count; ++i) {
    Actor* actor = ActorAt(game, i);
    if (actor == nullptr || (actor->Status & kTintStatusMask) != 1) continue;
    const std::int32_t before =
        ZoneStrength(map, actor->OldX, actor->OldY, actor->OldZ, actor->OldGround);
    const std::int32_t now = ZoneStrength(map, actor->X, actor->Y, actor->Z, actor->Ground);
    const std::int32_t strength = Interpolate(before, now, clock, actor->BaseTime, actor->Interval);
    const auto colour = static_cast<std::uint32_t>(actor->Color);
    if (strength != 0) {
      actor->Color = static_cast<std::int32_t>(static_cast<std::uint32_t>(strength) << 16 | tint_);
    } else if ((colour >> 16) != 0 && (colour & 0xFFFF) == tint_) {
      // Only a tint this effect set is taken off again.
      actor->Color = static_cast<std::int32_t>(colour & 0xFFFF);
    }
  }
}
