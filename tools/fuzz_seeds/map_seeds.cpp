// Seeds of the sorted_map fuzz target, written with the map writers.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tools/fuzz_seeds/seed_writers.h"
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
