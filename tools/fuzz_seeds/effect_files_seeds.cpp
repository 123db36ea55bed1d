// Seeds of the effect_files fuzz target, written with the effect writers.
#include <array>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "tools/effect_writers/effect_fuzz_input.h"
#include "tools/effect_writers/effect_grids.h"
#include "tools/effect_writers/tile_animation_writer.h"
#include "tools/fuzz_seeds/seed_text.h"
#include "tools/fuzz_seeds/seed_writers.h"
#include "tools/map_writers/map_writer.h"
#include "tools/resource_writers/image_writer.h"

namespace {

using Advances = std::array<std::uint32_t, qrvtools::kTileAnimationClockSteps>;
using qrvtools::EffectFileKind;

void WriteEffectFile(const std::filesystem::path& folder, const std::string& name,
                     const Bytes& input) {
  qrvtools::WriteSeed(folder, name, std::string(input.begin(), input.end()));
}

// A bar two tiles wide moving a tile a frame over a strip: three frames of few chips.
std::vector<qrvtools::TileAnimationDelta> BarDeltas() {
  std::vector<qrvtools::TileAnimationPicture> frames(3);
  for (int f = 0; f < 3; ++f) {
    frames[f].Fill(0, 304, 512, 16, 0x001F);
    frames[f].Fill(32 + 16 * f, 96, 32, 16, 0x7C00);
  }
  return qrvtools::TileAnimationDeltas(frames);
}

// Whole files at one and sixty frames a second over pauses up to 2^31 clock units; then files
// that end without their marker, name chips their frame lacks, lie about a chip count or stop
// inside a frame; and one small entry of each other kind.
void WriteEffectFilesSeeds(const std::filesystem::path& folder) {
  const auto deltas = BarDeltas();
  const Advances slow = {15'360, 46'080, 1, 1u << 31};
  const Advances fast = {256, 256 * 50, 255, 0xFFFF'FFFFu};
  const auto tile = [&](const std::string& name, std::uint16_t rate, const Advances& advances,
                        const Bytes& file) {
    WriteEffectFile(folder, name, qrvtools::BuildTileAnimationFuzzInput(rate, advances, file));
  };
  const Bytes whole = qrvtools::WriteTileAnimation(deltas);
  tile("tile-animation-1fps", 0, slow, whole);
  tile("tile-animation-60fps", 59, fast, whole);
  tile("tile-animation-one-frame", 29, fast,
       qrvtools::WriteTileAnimation(std::vector(deltas.begin(), deltas.begin() + 1)));

  qrvtools::TileAnimationOptions bare;
  bare.endMarker = false;
  tile("tile-animation-no-marker", 59, fast, qrvtools::WriteTileAnimation(deltas, bare));

  auto missing = deltas;
  missing[1].entries[0] = 5;
  missing[2].entries[1] = std::numeric_limits<std::int16_t>::max();
  tile("tile-animation-missing-chips", 59, fast, qrvtools::WriteTileAnimation(missing));

  auto lying = deltas;
  lying[1].chipCountWord = 1000;
  tile("tile-animation-count-past-entry", 0, slow, qrvtools::WriteTileAnimation(lying));
  lying[0].chipCountWord = std::numeric_limits<std::int32_t>::max();
  tile("tile-animation-count-max", 0, slow, qrvtools::WriteTileAnimation(lying));

  Bytes cut = whole;
  cut.resize(cut.size() - 700);
  tile("tile-animation-cut", 59, fast, cut);
  tile("tile-animation-header-only", 0, slow, Bytes(8));

  std::vector<std::uint16_t> beams(qrvtools::kWordGridRowEntries);
  beams[5] = 3;
  WriteEffectFile(
      folder, "sky-beam-grid-row",
      qrvtools::BuildEffectFuzzInput(EffectFileKind::kSkyBeamGrid, qrvtools::BuildWordGrid(beams)));
  const std::vector<qrvtools::MapChipFields> chips = {qrvtools::MapChipFields::Solid(0x7FFF),
                                                      qrvtools::MapChipFields::Solid(0x03E0, 128)};
  WriteEffectFile(folder, "sky-glow-chips",
                  qrvtools::BuildEffectFuzzInput(EffectFileKind::kSkyGlowChips,
                                                 qrvtools::BuildMapChipFile(chips)));
  std::vector<qrvtools::GlowRow> rows(16);
  for (std::size_t r = 0; r < rows.size(); ++r) rows[r].fill(static_cast<std::uint8_t>(16 * r));
  WriteEffectFile(
      folder, "metaball-glow-rows",
      qrvtools::BuildEffectFuzzInput(EffectFileKind::kMetaballGlow, qrvtools::BuildGlowRows(rows)));
  // Glow rows shorter and longer than the 1,024 bytes the effect holds.
  Bytes ramp(2000);
  for (std::size_t i = 0; i < ramp.size(); ++i) ramp[i] = static_cast<std::uint8_t>(i * 7 + 1);
  for (const std::size_t size : {std::size_t{17}, std::size_t{100}, std::size_t{2000}}) {
    WriteEffectFile(folder, "metaball-glow-" + std::to_string(size) + "-bytes",
                    qrvtools::BuildEffectFuzzInput(EffectFileKind::kMetaballGlow,
                                                   Bytes(ramp.begin(), ramp.begin() + size)));
  }
  const Bytes plane(16 * 16, 7);
  const std::vector<qrvtools::WeatherPaletteEntry> palette(qrvtools::kWeatherPaletteEntries,
                                                           {0x4210, 128, 0});
  WriteEffectFile(
      folder, "weather-mask",
      qrvtools::BuildEffectFuzzInput(EffectFileKind::kWeatherMask,
                                     qrvtools::BuildWeatherMask(16, 16, plane, palette)));
  // The weather's body: u32 mask size, the mask, then the palette picture (narrow, to stay
  // short): with its alpha plane, without, and a picture whose header claims more than it holds.
  const Bytes mask = qrvtools::BuildWeatherMask(16, 16, plane, palette);
  const auto weather = [&](const std::string& name, const Bytes& picture) {
    Bytes body = {static_cast<std::uint8_t>(mask.size()),
                  static_cast<std::uint8_t>(mask.size() >> 8), 0, 0};
    body.insert(body.end(), mask.begin(), mask.end());
    body.insert(body.end(), picture.begin(), picture.end());
    WriteEffectFile(folder, name,
                    qrvtools::BuildEffectFuzzInput(EffectFileKind::kWeatherMask, body));
  };
  const auto picture = [](int width, int height, bool alpha) {
    qrvtools::ImageResource image;
    image.width = width;
    image.height = height;
    for (int i = 0; i < width * height; ++i) {
      image.pixels.push_back(static_cast<std::uint16_t>(i * 37 & 0x7FFF));
      if (alpha) image.alpha.push_back(static_cast<std::uint8_t>(i % 33));
    }
    return qrvtools::BuildImage(image);
  };
  weather("weather-mask-and-palette", picture(128, 20, true));
  weather("weather-wide-palette-no-alpha", picture(512, 4, false));
  Bytes claiming = picture(8, 8, true);
  claiming[4] = 200;  // 200 rows in a picture of 8
  weather("weather-palette-too-short", claiming);
}

}  // namespace

QRV_SEED_WRITER("effect_files", WriteEffectFilesSeeds);
