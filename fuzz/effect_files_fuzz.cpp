// effect_files: the input is an effect data entry of the kind its first byte names (see
// qrvtools::SplitEffectFuzzInput), copied to a block of exactly its size so that a read past
// it is seen by the address sanitizer.
//
// Tile animation: the file is read, then played in both modes over four clock advances: no
// chip outside the file, never more frames applied than the periods elapsed (nor than one
// cycle), the clock of the last step always within a period of the clock.
//
// Metaball glow rows: the entry is written into EFFECT.dat of a sandbox game (see
// fuzz/effect_sandbox.h) and read by a metaball effect as the scene starts: the rows hold what
// the entry has and zeros after it, never more than their capacity; then the glow block rises,
// holds and fades over frames of the sorted tile map, whose canaries stay untouched.
//
// The other kinds (the sky light's beam grid and glow chip records, the weather mask with its
// palette picture) are read by their effects; each effect adds its pass over its entry in the
// case of its kind below, which for now takes the input and does nothing with it.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>
#include <vector>

#include "fuzz/effect_sandbox.h"
#include "fuzz/require.h"
#include "game/core/base/file_id.h"
#include "game/core/data/settings.h"
#include "game/core/world/game.h"
#include "game/effects/base/effect_message.h"
#include "game/effects/base/tile_animation_file.h"
#include "game/effects/staged/metaball.h"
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

void PlayMetaballGlow(std::span<const std::uint8_t> body) {
  static effect_sandbox::Sandbox sandbox;
  sandbox.ReplaceEffectEntry(IndexOf(MetaballEffect::kGlowRows),
                             std::vector<std::uint8_t>(body.begin(), body.end()));
  Settings.EnableDirect3D = false;
  // The view over the scene, so that the glow block's tiles are drawn.
  sandbox.NewScene(1, POINT{512, 240});
  Game& game = *sandbox.game;
  game.AddEffect(10, SceneEffectParams{});
  Require(game.effectCount == 1);
  auto* effect = static_cast<MetaballEffect*>(game.effects[0]);
  effect_sandbox::StartScene(game);

  constexpr std::size_t kRowBytes =
      std::size_t{MetaballEffect::kGlowRowCount} * MetaballEffect::kGlowRowBytes;
  for (std::size_t i = 0; i < kRowBytes; ++i) {
    Require(effect->GlowRows()[i] == (i < body.size() ? body[i] : 0));
  }

  const auto send = [&game](std::int32_t id) {
    EffectMessageData message{};
    game.SendEffectMessage(id, message);
  };
  // Phase 7: the glow rises over 30,720 units and holds in phase 8; 259 fades it in phase 9.
  for (int i = 0; i < 7; ++i) send(260);
  Require(effect->Phase() == 7);
  for (int i = 0; i < 5; ++i) effect_sandbox::Frame(game, 7'680);
  Require(effect->Glow() == 256);
  send(259);
  for (int i = 0; i < 2; ++i) effect_sandbox::Frame(game, 10'240);
  effect_sandbox::EndInput();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const qrvtools::EffectFuzzInput input = qrvtools::SplitEffectFuzzInput({data, size});
  switch (input.kind) {
    case qrvtools::EffectFileKind::kTileAnimation:
      PlayTileAnimation(input.body);
      break;
    case qrvtools::EffectFileKind::kMetaballGlow:
      PlayMetaballGlow(input.body);
      break;
    case qrvtools::EffectFileKind::kSkyBeamGrid:
    case qrvtools::EffectFileKind::kSkyGlowChips:
    case qrvtools::EffectFileKind::kWeatherMask:
      break;
  }
  return 0;
}
