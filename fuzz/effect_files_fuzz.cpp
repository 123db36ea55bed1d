// effect_files: the input is an effect data entry of the kind its first byte names (see
// qrvtools::SplitEffectFuzzInput), copied to a block of exactly its size so that a read past
// it is seen by the address sanitizer.
//
// Tile animation: the file is read, then played in both modes over four clock advances: no
// chip outside the file, never more frames applied than the periods elapsed (nor than one
// cycle), the clock of the last step always within a period of the clock.
//
// The other kinds (the sky light's beam grid and glow chip records, the metaball glow rows,
// the weather mask with its palette picture) are read by their effects; each effect adds its
// pass over its entry in the case of its kind below, which for now takes the input and does
// nothing with it.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>

#include "fuzz/require.h"
#include "game/effects/base/tile_animation_file.h"
#include "tools/effect_writers/effect_fuzz_input.h"

namespace {

constexpr std::uint32_t kMaxRate = 15'360;

void PlayTileAnimation(std::span<const std::uint8_t> body) {
  const qrvtools::TileAnimationFuzzInput input = qrvtools::SplitTileAnimationFuzzInput(body);
  const std::size_t size = input.file.size();
  const std::unique_ptr<std::uint8_t[]> copy(new std::uint8_t[size == 0 ? 1 : size]);
  if (size != 0) std::memcpy(copy.get(), input.file.data(), size);
  const TileAnimationFile file(std::span<const std::uint8_t>(copy.get(), size));
  Require(static_cast<std::size_t>(file.FrameCount()) <=
          size / (4 + TileAnimationFile::kEntryBytes));

  const std::uint32_t period = kMaxRate / (1 + input.rate % kMaxRate);
  const std::uint8_t* const begin = copy.get();
  const std::uint8_t* const end = begin + size;
  for (const bool applyCurrent : {true, false}) {
    TileAnimationCursor cursor;
    cursor.current = file.First();
    std::uint32_t clock = 0;
    cursor.lastStep = applyCurrent ? clock - period : clock;
    std::uint32_t sum = 0;
    const auto apply = [&](const TileAnimationFrame& frame) {
      Require(frame.entries != nullptr && frame.entries >= begin &&
              frame.entries + TileAnimationFile::kEntryBytes <= end);
      for (int tile = 0; tile < TileAnimationFile::kTiles; ++tile) {
        const std::uint8_t* chip = TileAnimationFile::ChipOf(frame, tile);
        if (chip == nullptr) continue;
        Require(chip >= begin && chip + TileAnimationFile::kChipBytes <= end);
        sum += chip[0] + chip[TileAnimationFile::kChipBytes - 1];
      }
    };
    for (const std::uint32_t advance : input.advances) {
      clock += advance;
      const std::uint32_t elapsed = (clock - cursor.lastStep) / period;
      const std::uint32_t applied =
          CatchUpTileAnimation(file, cursor, clock, period, applyCurrent, apply);
      Require(applied <= elapsed);
      Require(applied <= static_cast<std::uint32_t>(file.FrameCount()));
      Require(file.FrameCount() == 0 || clock - cursor.lastStep < period);
    }
    volatile std::uint32_t keep = sum;
    (void)keep;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const qrvtools::EffectFuzzInput input = qrvtools::SplitEffectFuzzInput({data, size});
  switch (input.kind) {
    case qrvtools::EffectFileKind::kTileAnimation:
      PlayTileAnimation(input.body);
      break;
    case qrvtools::EffectFileKind::kSkyBeamGrid:
    case qrvtools::EffectFileKind::kSkyGlowChips:
    case qrvtools::EffectFileKind::kMetaballGlow:
    case qrvtools::EffectFileKind::kWeatherMask:
      break;
  }
  return 0;
}
