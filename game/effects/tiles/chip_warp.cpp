/*
 * Copies sixteen map chips into one square picture, bends it with two sine waves that move with
 * the clock, and cross-fades the result with the picture of another effect. Allocate comes first,
 * then the source is built, then Warp turns the wave settings and the clock into a row table and
 * cuts the warped chips from the source. WarpPartner asks the other effects by message for one
 * with the same key and borrows its warped picture, which Fade mixes with the own one. The source
 * is one picture 64 pixels wide, while warped pictures hold their sixteen chips one after another.
 */
#include "game/effects/tiles/chip_warp.h"

#include <algorithm>
#include <array>

#include "game/core/base/arena.h"
#include "game/core/devices/plugin_host.h"
#include "game/core/graphics/bitmap.h"
#include "game/core/world/game.h"
#include "game/effects/base/effect_maths.h"
#include "game/field/maps/map.h"

namespace {

// What a chip number the map does not hold shows.

// The 16.16 sine of angle k (any integer, 256 to a turn), as the u32 the wave sums wrap in.
std::uint32_t Sine(std::uint32_t k) { return static_cast<std::uint32_t>(SineAt(k & 255)); }

// Products taken on the unsigned value wrap, where a signed overflow would be undefined.
std::uint32_t U(std::int32_t v) { return static_cast<std::uint32_t>(v); }

}  // namespace

// Fills the waves by position from values 1 to 8, so the order of the WarpWaves fields matters;
// value 0 is left to the effect.
WarpWaves ChipWarp::TileWaves(const SceneEffectParams& params) {
  const std::int32_t* p = params.value;
  return WarpWaves{p[1], p[2], p[3], p[4], p[5], p[6], p[7], p[8]};
}

ChipWarp::RowTable ChipWarp::BuildRowTable(const WarpWaves& waves, std::uint32_t clock,
                                           std::int32_t ox, std::int32_t oy) {
  // Every sum wraps in 32 bits; only bits 16..21 survive the shift and the mask, and those are
  // the same whether the shift is read as signed or not.
  const std::uint32_t s1 = (ClockProduct(U(waves.columnPhaseSpeed), clock) - U(oy) + 32768) >> 16;
  const std::uint32_t s2 = (ClockProduct(U(waves.rowPhaseSpeed), clock) - U(oy) + 32768) >> 16;
  // The drifts are 16.16 pixels; adding 32768, half a pixel, makes the later shift by 16 round to
  // the nearest one.
  const std::uint32_t columnDrift = ClockProduct(U(waves.columnDrift), clock) - U(ox) + 32768;
  const std::uint32_t rowDrift = ClockProduct(U(waves.rowDrift), clock) - U(oy) + 32768;
  RowTable table{};
  for (std::uint32_t i = 0; i < kSize; ++i) {
    // Four angle units a row make 256 over the 64 rows, so frequency 1 is one full wave and any
    // whole frequency meets itself at the picture's edge.
    const std::uint32_t column =
        U(waves.columnAmplitude) * Sine(4 * U(waves.columnFrequency) * (i + s1)) + columnDrift;
    const std::uint32_t row =
        U(waves.rowAmplitude) * Sine(4 * U(waves.rowFrequency) * (i + s2)) + rowDrift;
    // The mask wraps both offsets into the picture: a row offset of 3 at row 62 reads row 1.
    table[i].columnOffset = static_cast<std::int32_t>((column >> 16) & 63);
    table[i].sourceRow = static_cast<std::int32_t>((i + (row >> 16)) & 63);
  }
  return table;
}

// Widened to 64 bits because four times the block could overflow; the second remainder brings
// negative blocks into range, so block -1 starts four columns before the map's right edge.
std::int32_t ChipWarp::SourceColumn(std::int32_t block, std::int32_t c) {
  return static_cast<std::int32_t>(((4 * std::int64_t{block} + c) % kMapColumns + kMapColumns) %
                                   kMapColumns);
}

std::int32_t ChipWarp::SourceRow(std::int32_t r) { return FloorMod(kSourceRow + r, kMapRows); }

void ChipWarp::BuildSource(std::uint16_t* source, const Map& map, std::int32_t block,
                           std::int32_t fadeLevel) {
  LockInfo target{nullptr, kSize, kSize, kSize, source};
  const std::int32_t level = std::clamp(fadeLevel, 0, 32);
  const auto plain = ScreenTable.DrawMapChip;
  const auto faded = ScreenTable.DrawMapChipFlt;
  for (std::int32_t r = 0; r < 4; ++r) {
    for (std::int32_t c = 0; c < 4; ++c) {
      const MapCell& cell = map.Cell(SourceColumn(block, c), SourceRow(r));
      const std::uint16_t* pixels = map.ChipPixels(cell.lower);
      const MapChipPixels* chip =
          pixels != nullptr ? reinterpret_cast<const MapChipPixels*>(pixels) : &kBlackChip;
      // Level 0 takes the plain routine, which also stands in when there is no fading one; with
      // neither, the source keeps its pixels.
      if (level != 0 && faded != nullptr) {
        faded(&target, kChipSize * c, kChipSize * r, chip, 0, static_cast<std::uint32_t>(level));
      } else if (plain != nullptr) {
        plain(&target, kChipSize * c, kChipSize * r, chip);
      }
    }
  }
}

void ChipWarp::WarpChip(MapChipPixels* out, const std::uint16_t* source, std::int32_t k,
                        const RowTable& table) {
  const auto raster = ScreenTable.DrawMapChipRaster;
  if (raster == nullptr) return;
  // Chip 6 is cut from x 32, y 16 of the source.
  raster(out, source, static_cast<std::uint32_t>(kChipSize * (k % 4)),
         static_cast<std::uint32_t>(kChipSize * (k / 4)), table.data());
}

void ChipWarp::WarpAll(std::uint16_t* warped, const std::uint16_t* source, const RowTable& table) {
  auto* chips = reinterpret_cast<MapChipPixels*>(warped);
  for (std::int32_t k = 0; k < kChips; ++k) WarpChip(&chips[k], source, k, table);
}

bool ChipWarp::Allocate() {
  if (warped_ != nullptr) return true;
  // Checks room for both pictures at once, so a failure takes no memory and can be tried again;
  // warped_ is set last and marks success.
  if (ArenaFreeBytes() < 2 * kPictureBytes + 16) return false;
  source_ = static_cast<std::uint16_t*>(ArenaAlloc(kPictureBytes));
  warped_ = static_cast<std::uint16_t*>(ArenaAlloc(kPictureBytes));
  // Cleared because without a raster routine nothing is ever written to the warped picture.
  std::fill_n(source_, kPixels, std::uint16_t{0});
  std::fill_n(warped_, kPixels, std::uint16_t{0});
  return true;
}

void ChipWarp::Warp(const WarpWaves& waves, std::uint32_t clock, std::int32_t ox, std::int32_t oy) {
  if (warped_ == nullptr) return;
  WarpAll(warped_, source_, BuildRowTable(waves, clock, ox, oy));
}

// The period counts frames of 256 clock units: with period 64, clock 4096 is frame 16 and gives
// angle 64, a quarter turn. Period 1 stays at angle 0.
std::int32_t WarpCrossFade::Angle(std::uint32_t clock, std::int32_t period) {
  const std::uint32_t frame = clock >> 8;
  const auto divisor = static_cast<std::uint32_t>(period < 1 ? 1 : period);
  return static_cast<std::int32_t>(ClockProduct(256, frame) / divisor % 256);
}

// Swings between 0 and 32 about 16, the range Alpha accepts.
std::int32_t WarpCrossFade::AlphaLevel(std::int32_t angle) {
  return 16 + ShiftRight(SineAt(angle) * 16, 16);
}

std::int32_t WarpCrossFade::LinkedWeight(std::int32_t angle) {
  return 128 + ShiftRight(SineAt(angle) * 128, 16);
}

// The added 256 becomes half a unit after the multiplication, so this rounds to nearest where
// LinkedWeight rounds down: a sine of 256 gives 129 here and 128 there.
std::int32_t WarpCrossFade::ReplaceWeight(std::int32_t angle) {
  return 128 + ShiftRight((SineAt(angle) + 256) * 128, 16);
}

void WarpCrossFade::Alpha(std::uint16_t* out, const std::uint16_t* own,
                          const std::uint16_t* partner, std::int32_t level) {
  const auto blend = ScreenTable.BltAlpha;
  if (blend == nullptr) return;
  constexpr auto kSide = static_cast<std::uint32_t>(ChipWarp::kSize);
  LockInfo target{nullptr, kSide, kSide, kSide, out};
  // The screen routine reads both sources through writable records; neither is written.
  const LockInfo a{nullptr, kSide, kSide, kSide, const_cast<std::uint16_t*>(own)};
  const LockInfo b{nullptr, kSide, kSide, kSide, const_cast<std::uint16_t*>(partner)};
  const RECT all{0, 0, ChipWarp::kSize, ChipWarp::kSize};
  blend(&target, &a, &b, 0, 0, &all, static_cast<std::uint32_t>(std::clamp(level, 0, 32)));
}

std::uint16_t WarpCrossFade::ChannelPixel(std::uint16_t own, std::uint16_t partner,
                                          std::int32_t weight) {
  // The top bit comes from the own pixel. Weight 256 gives the own colour and 0 the partner's; the
  // weight must lie in 0..256, or a channel can spill into its neighbour. Division drops the
  // fraction towards the partner: own 31, partner 0 and weight 128 give 15.
  std::int32_t result = own & 0x8000;
  for (const int shift : {0, 5, 10}) {
    const std::int32_t o = (own >> shift) & 31;
    const std::int32_t p = (partner >> shift) & 31;
    result |= (p + (o - p) * weight / 256) << shift;
  }
  return static_cast<std::uint16_t>(result);
}

void WarpCrossFade::Channels(std::uint16_t* out, const std::uint16_t* own,
                             const std::uint16_t* partner, std::int32_t weight) {
  const std::int32_t w = std::clamp(weight, 0, 256);
  // (own - partner) x w / 256 for every channel difference -31..31, once a frame.
  std::array<std::int32_t, 63> step{};
  // The same truncating division as ChannelPixel, so both give equal pixels for a weight in range.
  for (std::int32_t d = -31; d <= 31; ++d) step[d + 31] = d * w / 256;
  for (int i = 0; i < ChipWarp::kPixels; ++i) {
    const std::int32_t o = own[i];
    const std::int32_t p = partner[i];
    std::int32_t result = o & 0x8000;
    for (const int shift : {0, 5, 10}) {
      const std::int32_t po = (p >> shift) & 31;
      result |= (po + step[((o >> shift) & 31) - po + 31]) << shift;
    }
    out[i] = static_cast<std::uint16_t>(result);
  }
}

const std::uint16_t* WarpPairing::Ask(SceneEffect& self, std::int32_t message, std::int32_t key,
                                      bool& asking) {
  Game* game = Game::Instance();
  if (game == nullptr) return nullptr;
  PairingQuery query{key, nullptr, nullptr};
  EffectPayload payload(query);
  EffectMessageData data;
  data.word[1] = key;
  data.payload = &payload;
  // While this is set, Answer refuses, so the asking effect cannot pair with itself through its
  // own message.
  asking = true;
  game->SendEffectMessage(message, data);
  asking = false;
  if (query.answer == nullptr || query.answer == &self) return nullptr;
  // The picture is borrowed, not copied: the partner keeps warping it, and it must stay alive as
  // long as it is read.
  return static_cast<const std::uint16_t*>(query.shared);
}

bool WarpPairing::Answer(SceneEffect& self, const EffectMessageData& data, std::int32_t key,
                         const std::uint16_t* warped, bool asking) {
  PairingQuery* query = PayloadAs<PairingQuery>(data);
  // An effect without a warped picture yet has nothing to share and must not answer.
  if (query == nullptr || asking || warped == nullptr || query->key != key) return false;
  query->answer = &self;
  query->shared = const_cast<std::uint16_t*>(warped);
  return true;
}

void WarpPartner::Pair(SceneEffect& self, std::int32_t message, std::int32_t key) {
  partner_ = WarpPairing::Ask(self, message, key, asking_);
  if (partner_ != nullptr) {
    // The blend picture is taken only once a partner is found, so the caller has to make sure of
    // arena room before pairing.
    blend_ = static_cast<std::uint16_t*>(ArenaAlloc(ChipWarp::kPictureBytes));
    std::fill_n(blend_, ChipWarp::kPixels, std::uint16_t{0});
  }
}

bool WarpPartner::Answer(SceneEffect& self, const EffectMessageData& data, std::int32_t key,
                         const std::uint16_t* warped) const {
  return WarpPairing::Answer(self, data, key, warped, asking_);
}

void WarpPartner::Fade(const std::uint16_t* own, std::uint32_t clock, std::int32_t period,
                       std::int32_t sceneKind, std::int32_t (*weight)(std::int32_t)) const {
  // Without a partner there is no blend picture to write, and the caller shows its own.
  if (partner_ == nullptr) return;
  const std::int32_t angle = WarpCrossFade::Angle(clock, period);
  // Scene kind 0 blends through the screen routine and ignores the weight function; other kinds
  // mix the channels here.
  if (sceneKind == 0) {
    WarpCrossFade::Alpha(blend_, own, partner_, WarpCrossFade::AlphaLevel(angle));
  } else {
    WarpCrossFade::Channels(blend_, own, partner_, weight(angle));
  }
}
