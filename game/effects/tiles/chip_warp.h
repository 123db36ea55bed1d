#pragma once

#include <array>
#include <cstdint>

#include "drivers/contracts/screen_records.h"
#include "game/effects/base/scene_effect.h"

class Map;

// The row-shift waves of a warped chip picture: a 64 x 64 picture of 4 x 4 map chips whose rows
// are shifted sideways and whose source rows are picked by two sine waves that drift with the
// clock. The distorted tiles (types 1, 4, 24, 28) and the wavy background layer (type 12) share
// this.
struct WarpWaves {
  std::int32_t columnDrift = 0;  // columns per 65536 clock units
  std::int32_t rowDrift = 0;
  std::int32_t columnAmplitude = 0;  // pixels
  std::int32_t rowAmplitude = 0;
  std::int32_t columnFrequency = 0;
  std::int32_t rowFrequency = 0;
  std::int32_t columnPhaseSpeed = 0;
  std::int32_t rowPhaseSpeed = 0;
};

// A source picture and its warped copy, both in the arena, with the operations that build them.
// The source is a plain 64 x 64 raster (pitch 64); the warped picture is sixteen 16 x 16 chips in
// row-major chip order (chip k covers columns 16 (k mod 4) and rows 16 (k / 4)), which is the
// form the maps read their animated base texture and light banks in.
class ChipWarp {
 public:
  static constexpr int kSize = 64;
  static constexpr int kChips = 16;
  static constexpr int kChipSize = 16;
  static constexpr int kPixels = kSize * kSize;
  static constexpr int kPictureBytes = kPixels * 2;
  // The map rows the source chips come from: 80..83.
  static constexpr std::int32_t kSourceRow = 80;

  using RowTable = std::array<RasterRow, kSize>;

  // The waves of the distorted tiles from P1..P8: drifts, amplitudes, frequencies and phase
  // speeds, each column then row.
  static WarpWaves TileWaves(const SceneEffectParams& params);

  // Row i's column shift and source row at clock T. ox and oy move the waves: ox the columns,
  // oy the rows and both phases. Clock products wrap in 32 bits.
  static RowTable BuildRowTable(const WarpWaves& waves, std::uint32_t clock, std::int32_t ox = 0,
                                std::int32_t oy = 0);

  // The map cell of source chip (row r, column c) of block `block`: column (4 block + c) mod 128,
  // row (80 + r) mod 100.
  static std::int32_t SourceColumn(std::int32_t block, std::int32_t c);
  static std::int32_t SourceRow(std::int32_t r);

  // Draws the lower chips of the block's 4 x 4 cells into `source` (a 64 x 64 raster). With a
  // fade level 1..32 they are darkened toward black by level / 32. A chip the map does not hold
  // is black.
  static void BuildSource(std::uint16_t* source, const Map& map, std::int32_t block,
                          std::int32_t fadeLevel = 0);

  // Warped chip k (0..15) of `source` through the row table.
  static void WarpChip(MapChipPixels* out, const std::uint16_t* source, std::int32_t k,
                       const RowTable& table);
  // All sixteen chips into `warped` (4096 pixels).
  static void WarpAll(std::uint16_t* warped, const std::uint16_t* source, const RowTable& table);

  // Takes the two pictures from the arena; false (and nothing taken) when it cannot hold them.
  bool Allocate();
  bool Allocated() const { return warped_ != nullptr; }
  void Build(const Map& map, std::int32_t block, std::int32_t fadeLevel) {
    BuildSource(source_, map, block, fadeLevel);
  }
  // Rebuilds the warped picture for clock T.
  void Warp(const WarpWaves& waves, std::uint32_t clock, std::int32_t ox = 0, std::int32_t oy = 0);

  std::uint16_t* Source() const { return source_; }
  std::uint16_t* Warped() const { return warped_; }

 private:
  std::uint16_t* source_ = nullptr;
  std::uint16_t* warped_ = nullptr;
};

// The cross-fade of a paired warped picture with its partner's (types 4 and 28). Both pictures
// are read pixel by pixel in the same order, so the chip order does not matter.
struct WarpCrossFade {
  // The fade angle at clock T for a period of `period` frames (1 or more): (256 frame / period)
  // mod 256 with frame = T >> 8, the product wrapping in 32 bits.
  static std::int32_t Angle(std::uint32_t clock, std::int32_t period);
  // The screen's alpha level 0..32 of scene kind 0 (32 shows the partner).
  static std::int32_t AlphaLevel(std::int32_t angle);
  // The weight 0..256 of the own picture in the other scene kinds (256 shows the own picture).
  static std::int32_t LinkedWeight(std::int32_t angle);
  static std::int32_t ReplaceWeight(std::int32_t angle);
  // out := the screen's BltAlpha of (own, partner) at `level`.
  static void Alpha(std::uint16_t* out, const std::uint16_t* own, const std::uint16_t* partner,
                    std::int32_t level);
  // Per RGB555 channel: partner + (own - partner) x w / 256; bit 15 is the own pixel's.
  static void Channels(std::uint16_t* out, const std::uint16_t* own, const std::uint16_t* partner,
                       std::int32_t weight);
  static std::uint16_t ChannelPixel(std::uint16_t own, std::uint16_t partner, std::int32_t weight);
};

// Pairing of types 4 and 28 (messages 7 and 12): a new effect asks along the effect list, and
// the first earlier effect of its class with the same key answers with its warped picture. Only
// a pairing record the game attaches is answered, never a script's words.
struct WarpPairing {
  // Broadcasts `message` with a pairing record for `key`; the partner's warped picture, or null.
  // `asking` is set while the broadcast runs so that the asker does not answer itself.
  static const std::uint16_t* Ask(SceneEffect& self, std::int32_t message, std::int32_t key,
                                  bool& asking);
  // The answer of an effect holding `warped` (null: not yet allocated): true when it answered,
  // and the broadcast ends.
  static bool Answer(SceneEffect& self, const EffectMessageData& data, std::int32_t key,
                     const std::uint16_t* warped, bool asking);
};

// One side of a pairing of types 4 and 28: it asks for an earlier partner, answers later
// effects of its class and, paired, cross-fades its own warped picture with the partner's.
class WarpPartner {
 public:
  // Asks along the effect list for a partner with `key` (WarpPairing::Ask); paired, takes the
  // cleared blend picture from the arena, for which the caller has left room.
  void Pair(SceneEffect& self, std::int32_t message, std::int32_t key);
  // Answers a later effect's pairing message with `warped` (WarpPairing::Answer).
  bool Answer(SceneEffect& self, const EffectMessageData& data, std::int32_t key,
              const std::uint16_t* warped) const;
  // Paired: blend := the cross-fade of `own` with the partner's picture at clock T, by the
  // screen's alpha level in scene kind 0, else per channel with `weight` of the fade angle.
  void Fade(const std::uint16_t* own, std::uint32_t clock, std::int32_t period,
            std::int32_t sceneKind, std::int32_t (*weight)(std::int32_t)) const;

  // The partner's warped picture and the cross-fade; null while unpaired.
  const std::uint16_t* Partner() const { return partner_; }
  std::uint16_t* Blend() const { return blend_; }

 private:
  const std::uint16_t* partner_ = nullptr;
  std::uint16_t* blend_ = nullptr;
  bool asking_ = false;
};
