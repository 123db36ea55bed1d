// Seeds of the sorted_map fuzz target, written with the map writers.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tools/fuzz_seeds/seed_writers.h"
#include "tools/map_writers/layered_chips.h"
#include "tools/map_writers/map_fuzz_input.h"
#include "tools/map_writers/map_writer.h"
#include "tools/sample_data/sample_maps.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

std::string AsText(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

// A few of each operation, with extreme values among them.
Bytes Operations() {
  Bytes ops;
  for (std::uint8_t op = 0; op < 8; ++op) {
    ops.push_back(op);
    for (const std::uint8_t b : {0x00, 0xFF, 0x7F, 0x80, 0x10, 0x03, 0xC0, 0x01}) ops.push_back(b);
  }
  return ops;
}

void WriteMapSeeds(const std::filesystem::path& folder) {
  const Bytes ops = Operations();
  const Bytes plainMap = qrvtools::BuildMapFile(qrvtools::MapFileSpec{});
  const Bytes sampleMap = qrvtools::BuildMapFile(qrvtools::SampleMapSpec());
  const Bytes sampleChips = qrvtools::BuildMapChipFile(qrvtools::SampleMapChips());
  const Bytes sampleComposites = qrvtools::BuildCompositeFile(qrvtools::SampleComposites());
  qrvtools::MapFileSpec busy = qrvtools::SampleMapSpec();
  qrvtools::MapFileCellFields odd;
  odd.flags = 0x0F;
  odd.lower = 7;
  odd.upper = 40;
  odd.extra = 600;
  busy.FillRect(0, 0, 40, 30, odd);
  busy.AddAnimatedBlock(0, 0x7FFFFFFF, 0x7FFFFFFF, 0, 0, 0);
  busy.effectCount = 300;
  const Bytes busyMap = qrvtools::BuildMapFile(busy);
  const Bytes shortMap(sampleMap.begin(), sampleMap.end() - 1);
  const struct {
    const char* name;
    Bytes input;
  } seeds[] = {
      {"default", qrvtools::BuildMapFuzzInput(plainMap, {}, {}, ops)},
      {"sample", qrvtools::BuildMapFuzzInput(sampleMap, sampleChips, sampleComposites, ops)},
      {"busy", qrvtools::BuildMapFuzzInput(busyMap, sampleChips, sampleComposites, ops)},
      {"short", qrvtools::BuildMapFuzzInput(shortMap, sampleChips, sampleComposites, ops)},
  };
  for (const auto& seed : seeds) qrvtools::WriteSeed(folder, seed.name, AsText(seed.input));
}

}  // namespace

QRV_SEED_WRITER("sorted_map", WriteMapSeeds);

namespace {

// Layered map seeds: chips of every draw type with a wall and a tree, chip files of 1,030 and
// of 10 records, and a map naming composites beyond the table.
void WriteLayeredSeeds(const std::filesystem::path& folder) {
  const Bytes ops = Operations();
  std::vector<qrvtools::MapChipFields> chips = {
      qrvtools::OpaqueChip(0x0000),
      qrvtools::OpaqueChip(0x2A0A),
      qrvtools::LightChip(0x001F, 128),
      qrvtools::FadingChip(0x03E0, qrvtools::kChipLight),
      qrvtools::FadingChip(0x7C00, qrvtools::kChipTextured),
      qrvtools::LightChip(0x4210, 128, qrvtools::kChipBackTextured),
      qrvtools::FadingChip(0x1234, qrvtools::kChipTextured | qrvtools::kChipLight),
      qrvtools::OpaqueChip(0x0421, qrvtools::kChipLightMapped),
      qrvtools::WallChip(0x294A),
      qrvtools::HoleChip(0x5294),
      qrvtools::OpaqueChip(0x0C63, qrvtools::kChipSloped | qrvtools::kChipHigh),
  };
  const std::vector<qrvtools::CompositeFields> composites = {
      qrvtools::Composite({1, 8, 8}, 0x0007), qrvtools::Composite({1, 3, 9}, 0x0003),
      qrvtools::Composite({0xFFFF, 5000, 6}, 0x0001)};
  qrvtools::MapFileSpec spec;
  for (int y = 0; y < 100; ++y) {
    for (int x = 0; x < 128; ++x) {
      qrvtools::MapFileCellFields& cell = spec.Cell(x, y);
      cell.lower = static_cast<std::uint16_t>((x * 7 + y * 3) % 11);
      cell.height = static_cast<std::uint8_t>((x + y) % 3);
      cell.flags = static_cast<std::uint8_t>(
          ((x + y) % 5 == 0 ? qrvtools::kCellLowerComposite : 0) | ((x * y) % 7 == 0 ? 0x10 : 0));
      if (cell.flags & qrvtools::kCellLowerComposite) cell.lower %= 3;
      if ((x + 2 * y) % 9 == 0) {
        cell.upper = 3;
        cell.upperLevel = 2;
      }
      cell.extra = static_cast<std::uint16_t>(x % 11);
    }
  }
  const Bytes map = qrvtools::BuildMapFile(spec);
  const Bytes compositeBytes = qrvtools::BuildCompositeFile(composites);
  qrvtools::MapFileSpec beyond = spec;
  qrvtools::MapFileCellFields far;
  far.flags = qrvtools::kCellLowerComposite | qrvtools::kCellUpperComposite | 0x08;
  far.lower = 900;
  far.upper = 901;
  far.extra = 902;
  beyond.FillRect(0, 0, 40, 30, far);
  std::vector<qrvtools::MapChipFields> many(1030, qrvtools::LightChip(0x1111, 100));
  std::vector<qrvtools::MapChipFields> few(chips.begin(), chips.begin() + 10);
  const struct {
    const char* name;
    Bytes input;
  } seeds[] = {
      {"sample",
       qrvtools::BuildMapFuzzInput(map, qrvtools::BuildMapChipFile(chips), compositeBytes, ops)},
      {"records_1030",
       qrvtools::BuildMapFuzzInput(map, qrvtools::BuildMapChipFile(many), compositeBytes, ops)},
      {"records_10",
       qrvtools::BuildMapFuzzInput(map, qrvtools::BuildMapChipFile(few), compositeBytes, ops)},
      {"beyond",
       qrvtools::BuildMapFuzzInput(qrvtools::BuildMapFile(beyond),
                                   qrvtools::BuildMapChipFile(chips), compositeBytes, ops)},
  };
  for (const auto& seed : seeds) qrvtools::WriteSeed(folder, seed.name, AsText(seed.input));
}

}  // namespace

QRV_SEED_WRITER("layered_map", WriteLayeredSeeds);
