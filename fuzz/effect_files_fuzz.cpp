// effect_files: the input is an effect data entry of the kind its first byte names (see
// qrvtools::SplitEffectFuzzInput), copied to a block of exactly its size so that a read past
// it is seen by the address sanitizer.
//
// Tile animation: the file is read, then played in both modes over four clock advances: no
// chip outside the file, never more frames applied than the periods elapsed (nor than one
// cycle), the clock of the last step always within a period of the clock.
//
// The sky light's beam grid goes through its grid reader and glow-cell walk, its glow chip
// records through the walk over a grid naming every record. The weather's mask and palette
// picture are read from blocks of exactly their size, the palette swept and a weather node
// composed over the mask. Metaball glow rows: the entry is written into EFFECT.dat of a sandbox
// game (see fuzz/effect_sandbox.h) and read by a metaball effect as the scene starts: the rows
// hold what the entry has and zeros after it, never more than their capacity; then the glow
// block rises, holds and fades over frames of the sorted tile map, whose canaries stay untouched.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>
#include <vector>

#include "fuzz/effect_sandbox.h"
#include "fuzz/quiet_stderr.h"
#include "fuzz/require.h"
#include "game/core/base/data_error.h"
#include "game/core/base/file_id.h"
#include "game/core/data/settings.h"
#include "game/core/graphics/bitmap.h"
#include "game/core/graphics/mask_image.h"
#include "game/core/world/game.h"
#include "game/effects/base/effect_message.h"
#include "game/effects/base/tile_animation_file.h"
#include "game/effects/staged/metaball.h"
#include "game/effects/staged/sky_light.h"
#include "game/effects/tiles/weather.h"
#include "game/field/maps/map_file.h"
#include "game/field/maps/sorted_tile_map.h"
#include "tools/effect_writers/effect_fuzz_input.h"

namespace {

constexpr std::uint32_t kMaxRate = 15'360;

effect_sandbox::Sandbox* sandbox = nullptr;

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

// The sky light's beam grid: read with its capacity, then every group's glow cells over a glow
// file of a few records; no cell names a record the file lacks.
void WalkSkyBeamGrid(std::span<const std::uint8_t> body) {
  const std::size_t size = body.size();
  const std::unique_ptr<std::uint8_t[]> copy(new std::uint8_t[size == 0 ? 1 : size]);
  if (size != 0) std::memcpy(copy.get(), body.data(), size);
  const std::unique_ptr<std::uint16_t[]> grid(new std::uint16_t[SkyLightEffect::kBeamGridEntries]);
  SkyLightEffect::ReadBeamGrid({copy.get(), size}, grid.get());
  constexpr std::int32_t kRecords = 7;
  for (std::int32_t group = 0; group < SkyLightEffect::kGroups; ++group) {
    SkyLightEffect::ForEachGlowCell(grid.get(), kRecords, group,
                                    [](int row, int column, std::uint16_t record) {
                                      Require(row >= 0 && row < 14 && column >= 0 && column < 14);
                                      Require(record > 0 && record < kRecords);
                                    });
  }
}

// The sky light's glow chip records: every glow cell of a grid naming each record number in
// turn reads only whole records inside the entry.
void WalkSkyGlowChips(std::span<const std::uint8_t> body) {
  const std::size_t size = body.size();
  const std::unique_ptr<std::uint8_t[]> copy(new std::uint8_t[size == 0 ? 1 : size]);
  if (size != 0) std::memcpy(copy.get(), body.data(), size);
  const auto records = static_cast<std::int32_t>(size / sizeof(MapChip));
  const std::unique_ptr<std::uint16_t[]> grid(new std::uint16_t[SkyLightEffect::kBeamGridEntries]);
  for (std::size_t i = 0; i < SkyLightEffect::kBeamGridEntries; ++i) {
    grid[i] = static_cast<std::uint16_t>(i % 97);
  }
  std::uint32_t sum = 0;
  for (std::int32_t group = 0; group < SkyLightEffect::kGroups; ++group) {
    SkyLightEffect::ForEachGlowCell(
        grid.get(), records, group, [&](int, int, std::uint16_t record) {
          const std::uint8_t* chip = copy.get() + std::size_t{record} * sizeof(MapChip);
          Require(chip + sizeof(MapChip) <= copy.get() + size);
          sum += chip[0] + chip[sizeof(MapChip) - 1];
        });
  }
  volatile std::uint32_t keep = sum;
  (void)keep;
}

// Weather: u32 n, the mask entry (n bytes, or what is left), then the palette picture; each is
// read from a block of exactly its size, and one the readers refuse is a data error. The
// palette is swept over its cycle and a weather node at offsets from the input is composed over
// the mask: no read outside either entry, every weight at most 255.
void PlayWeather(std::span<const std::uint8_t> body) {
  std::uint32_t maskSize = 0;
  for (std::size_t i = 0; i < 4 && i < body.size(); ++i)
    maskSize |= std::uint32_t{body[i]} << 8 * i;
  const std::span<const std::uint8_t> rest = body.subspan(std::min<std::size_t>(4, body.size()));
  const std::size_t split = std::min<std::size_t>(maskSize, rest.size());
  std::vector<std::uint8_t> maskBytes(rest.begin(), rest.begin() + split);
  std::vector<std::uint8_t> pictureBytes(rest.begin() + split, rest.end());
  MaskImage mask;
  bool haveMask = true;
  try {
    mask.Attach(maskBytes.data(), maskBytes.size());
  } catch (const DataError&) {
    haveMask = false;
  }
  Bitmap picture;
  try {
    picture.Attach(pictureBytes.data(), pictureBytes.size(), false);
  } catch (const DataError&) {
    picture = Bitmap{};
  }
  std::uint32_t palette[WeatherEffect::kPaletteEntries] = {};
  for (const std::uint32_t frameB : {0u, 32'768u, 65'536u, 98'304u, 0xFFFF'FFFFu}) {
    WeatherEffect::SweepPalette(picture, frameB, palette);
    for (const std::uint32_t entry : palette) Require(entry >> 16 <= 255);
  }
  if (!haveMask) return;
  static SortedTileMap* const map = new SortedTileMap(0, 0);
  static TileListBuffer* const lists = new TileListBuffer{};
  const IndexedImage image{mask.width, mask.height, mask.plane, palette};
  // A mask has a header, so the body holds at least these four bytes.
  const std::uint8_t* const tail = body.data() + body.size() - 4;
  lists->nodes[0] =
      TileNode::Windows(11, WeatherEffect::kNodeDepth, tail[0], tail[1], tail[2], tail[3], &image);
  std::uint16_t tile[256] = {};
  map->ComposeTile(tile, 0, *lists);
  volatile std::uint16_t keep = tile[255];
  (void)keep;
}

void PlayMetaballGlow(std::span<const std::uint8_t> input) {
  constexpr std::size_t kRowBytes =
      std::size_t{MetaballEffect::kGlowRowCount} * MetaballEffect::kGlowRowBytes;
  // The effect reads no more than its rows hold: an entry longer than that by a row is read as
  // any longer one is, and costs no more to pack and unpack.
  const std::span<const std::uint8_t> body =
      input.first(std::min(input.size(), kRowBytes + MetaballEffect::kGlowRowBytes));
  sandbox->ReplaceEffectEntry(IndexOf(MetaballEffect::kGlowRows),
                              std::vector<std::uint8_t>(body.begin(), body.end()));
  Settings.EnableDirect3D = false;
  // The view over the scene, so that the glow block's tiles are drawn.
  sandbox->NewScene(1, POINT{512, 240});
  Game& game = *sandbox->game;
  game.AddEffect(10, SceneEffectParams{});
  Require(game.effectCount == 1);
  auto* effect = static_cast<MetaballEffect*>(game.effects[0]);
  effect_sandbox::StartScene(game);

  for (std::size_t i = 0; i < kRowBytes; ++i) {
    Require(effect->GlowRows()[i] == (i < body.size() ? body[i] : 0));
  }

  const auto send = [&game](std::int32_t id) {
    EffectMessageData message{};
    game.SendEffectMessage(id, message);
  };
  // Phase 7: the glow rises over 30,720 units (half way, then full) and holds in phase 8; 259
  // fades it in phase 9. One frame of each level is enough: the rows are drawn the same way at
  // every level.
  for (int i = 0; i < 7; ++i) send(260);
  Require(effect->Phase() == 7);
  for (const std::uint32_t step : {15'360u, 15'360u, 7'680u}) effect_sandbox::Frame(game, step);
  Require(effect->Glow() == 256);
  send(259);
  effect_sandbox::Frame(game, 10'240);
  effect_sandbox::EndInput();
}

}  // namespace

// The sandbox is built before the first input: building its archives takes seconds, which would
// otherwise count toward that input's time limit.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  QuietStderr(argc, argv);
  sandbox = new effect_sandbox::Sandbox;
  return 0;
}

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
      WalkSkyBeamGrid(input.body);
      break;
    case qrvtools::EffectFileKind::kSkyGlowChips:
      WalkSkyGlowChips(input.body);
      break;
    case qrvtools::EffectFileKind::kWeatherMask:
      PlayWeather(input.body);
      break;
  }
  return 0;
}
