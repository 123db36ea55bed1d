// Seeds of the map fuzz targets, written with the map writers.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tools/fuzz_seeds/seed_text.h"
#include "tools/fuzz_seeds/seed_writers.h"
#include "tools/map_writers/layered_chips.h"
#include "tools/map_writers/map_fuzz_input.h"
#include "tools/map_writers/map_writer.h"
#include "tools/sample_data/sample_maps.h"

namespace {

// A few of each operation, with extreme values among them.
Bytes Operations() {
  // The result is 72 bytes: for each of the 8 operation numbers, the number itself and then the
  // same 8 argument bytes.
  Bytes ops;
  for (std::uint8_t op = 0; op < 8; ++op) {
    ops.push_back(op);
    for (const std::uint8_t b : {0x00, 0xFF, 0x7F, 0x80, 0x10, 0x03, 0xC0, 0x01}) ops.push_back(b);
  }
  return ops;
}

// The cells of `spec` from column x, row y, `columns` by `rows`, as the input's patch.
void TakePatch(qrvtools::MapFuzzSpec& input, const qrvtools::MapFileSpec& spec, int x, int y,
               int columns, int rows) {
  // Both sizes are narrowed to a byte, so a patch can be at most 255 cells each way; the widest
  // window below has 26 columns. Nothing here checks that the patch lies inside the map, so the
  // caller must choose x, y and the sizes to fit.
  input.columns = static_cast<std::uint8_t>(columns);
  input.rows = static_cast<std::uint8_t>(rows);
  // The input is often a copy of a prepared sample, so cells it already holds must go before the
  // new ones are appended.
  input.cells.clear();
  for (int r = y; r < y + rows; ++r) {
    for (int c = x; c < x + columns; ++c) {
      // The source is indexed with the full map's row width, but the patch is packed row by row
      // without gaps. The yard-corner window starts at cell 8 * kMapWriterColumns + 18 and yields
      // 14 * 12 = 168 cells.
      input.cells.push_back(spec.cells[r * qrvtools::kMapWriterColumns + c]);
    }
  }
}

// Sorted map seeds: windows of the sample map over its chips and composites, a map of every
// odd value and an animated block of huge extent, and the map file a byte short or longer.
void WriteMapSeeds(const std::filesystem::path& folder) {
  // The base for the seeds below, which copy it and change a few fields; the plain seed alone
  // starts from an empty spec.
  qrvtools::MapFuzzSpec sample;
  sample.operations = Operations();
  for (const qrvtools::MapChipFields& chip : qrvtools::SampleMapChips()) {
    sample.chips.push_back(qrvtools::MapFuzzChip::Blocks(chip));
  }
  // The record count is a field of its own and does not follow the chip list, so it must be set
  // again whenever the list changes and the two should agree.
  sample.chipRecords = static_cast<std::uint16_t>(sample.chips.size());
  sample.composites = qrvtools::SampleComposites();
  sample.compositeRecords = static_cast<std::uint16_t>(sample.composites.size());
  qrvtools::MapFileSpec sampleMap = qrvtools::SampleMapSpec();
  sample.effects = sampleMap.effects;
  sample.effectCount = sampleMap.effectCount;
  const struct {
    const char* name;
    int x, y, columns, rows;
  } windows[] = {{"yard-corner", 18, 8, 14, 12},
                 {"yard-inside", 22, 22, 14, 10},
                 {"trees", 48, 18, 26, 8},
                 {"pond", 58, 38, 14, 10}};
  for (const auto& window : windows) {
    // A fresh copy for each window keeps the sample itself without a patch.
    qrvtools::MapFuzzSpec input = sample;
    TakePatch(input, sampleMap, window.x, window.y, window.columns, window.rows);
    qrvtools::WriteSeed(folder, window.name, AsText(qrvtools::BuildMapFuzzInput(input)));
  }
  qrvtools::MapFuzzSpec plain;
  plain.operations = Operations();
  qrvtools::WriteSeed(folder, "default", AsText(qrvtools::BuildMapFuzzInput(plain)));

  qrvtools::MapFuzzSpec busy = sample;
  qrvtools::MapFileCellFields odd;
  odd.flags = 0x0F;
  odd.lower = 7;
  odd.upper = 40;
  odd.extra = 600;
  // Two columns and one row must match the two cells given: the odd one and an ordinary one from
  // the sample map.
  busy.columns = 2;
  busy.rows = 1;
  busy.cells = {odd, sampleMap.Cell(24, 26)};
  qrvtools::MapFileSpec animated;
  // 0x7FFFFFFF is the largest signed 32-bit value, so adding even 1 to either extent in 32-bit
  // arithmetic overflows.
  animated.AddAnimatedBlock(0, 0x7FFFFFFF, 0x7FFFFFFF, 0, 0, 0);
  busy.effects = animated.effects;
  // The count says 300, though AddAnimatedBlock was called just once, so the number claimed and
  // the effect data disagree.
  busy.effectCount = 300;
  qrvtools::WriteSeed(folder, "busy", AsText(qrvtools::BuildMapFuzzInput(busy)));

  qrvtools::MapFuzzSpec cut = sample;
  TakePatch(cut, sampleMap, 20, 10, 4, 4);
  cut.options = qrvtools::kMapFuzzShortMap;
  qrvtools::WriteSeed(folder, "short", AsText(qrvtools::BuildMapFuzzInput(cut)));
  // The assignment replaces the short-map option instead of adding to it, so the two seeds share
  // one 4 by 4 patch and differ in their options alone.
  cut.options = qrvtools::kMapFuzzLongMap;
  qrvtools::WriteSeed(folder, "long", AsText(qrvtools::BuildMapFuzzInput(cut)));
}

}  // namespace

QRV_SEED_WRITER("sorted_map", WriteMapSeeds);

namespace {

// Layered map seeds: chips of every draw type with a wall and a tree, chip files of 1,027 and
// of 10 records, and a map naming composites beyond the table.
void WriteLayeredSeeds(const std::filesystem::path& folder) {
  // The order matters: the cells below refer to these 11 chips by index, 0 to 10, and the modulus
  // 11 in the cell loop must follow the length of this list.
  const std::vector<qrvtools::MapChipFields> chips = {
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
  qrvtools::MapFuzzSpec sample;
  sample.operations = Operations();
  for (const qrvtools::MapChipFields& chip : chips) {
    sample.chips.push_back(qrvtools::MapFuzzChip::Blocks(chip));
  }
  sample.chipRecords = static_cast<std::uint16_t>(sample.chips.size());
  // Three composites, indices 0 to 2. The last one holds 0xFFFF and 5000, far above the 11 chips
  // of this input.
  sample.composites = {qrvtools::Composite({1, 8, 8}, 0x0007),
                       qrvtools::Composite({1, 3, 9}, 0x0003),
                       qrvtools::Composite({0xFFFF, 5000, 6}, 0x0001)};
  sample.compositeRecords = 3;
  // A patch whose lower chips, heights, composites and upper chips fall in different phases.
  sample.columns = 18;
  sample.rows = 14;
  for (int y = 0; y < sample.rows; ++y) {
    for (int x = 0; x < sample.columns; ++x) {
      qrvtools::MapFileCellFields cell;
      // The factors 7 and 3 spread the chips over the patch: x = 4, y = 5 gives 43 % 11 = 10, the
      // last chip.
      cell.lower = static_cast<std::uint16_t>((x * 7 + y * 3) % 11);
      cell.height = static_cast<std::uint8_t>((x + y) % 3);
      // A product of 0 also passes the test for 0x10, so the whole first row and first column
      // carry that bit.
      cell.flags = static_cast<std::uint8_t>(
          ((x + y) % 5 == 0 ? qrvtools::kCellLowerComposite : 0) | ((x * y) % 7 == 0 ? 0x10 : 0));
      // With the composite flag set, the lower value has to name one of the three composites, so
      // it is reduced again. At x = 1, y = 4 the sum 5 sets the flag, and 19 % 11 = 8 becomes 8 %
      // 3 = 2.
      if (cell.flags & qrvtools::kCellLowerComposite) cell.lower %= 3;
      // Cells such as (0, 0) and (7, 1) get an upper chip; the others keep the default upper
      // fields.
      if ((x + 2 * y) % 9 == 0) {
        cell.upper = 3;
        cell.upperLevel = 2;
      }
      cell.extra = static_cast<std::uint16_t>(x % 11);
      sample.cells.push_back(cell);
    }
  }
  qrvtools::WriteSeed(folder, "sample", AsText(qrvtools::BuildMapFuzzInput(sample)));

  qrvtools::MapFuzzSpec many = sample;
  // The list shrinks to one chip while the record count grows to 1027, so the two differ on
  // purpose. The cells still carry the sample's lower values up to 10.
  many.chips = {qrvtools::MapFuzzChip::Blocks(qrvtools::LightChip(0x1111, 100))};
  many.chipRecords = 1027;
  qrvtools::WriteSeed(folder, "records_1027", AsText(qrvtools::BuildMapFuzzInput(many)));
  qrvtools::MapFuzzSpec few = sample;
  // Dropping the eleventh chip leaves the cells as they were. Cell (3, 0) has lower 21 % 11 = 10
  // and no composite flag, so it now names the record just past the end.
  few.chips.resize(10);
  few.chipRecords = 10;
  qrvtools::WriteSeed(folder, "records_10", AsText(qrvtools::BuildMapFuzzInput(few)));

  qrvtools::MapFuzzSpec beyond = sample;
  qrvtools::MapFileCellFields far;
  far.flags = qrvtools::kCellLowerComposite | qrvtools::kCellUpperComposite | 0x08;
  // The table has three composites, so 900 to 902 lie far beyond it.
  far.lower = 900;
  far.upper = 901;
  far.extra = 902;
  for (int y = 0; y < 4; ++y) {
    // The cells are a packed patch, so the row width is the patch's own 18 columns, not that of
    // the full map: the last cell replaced, (4, 3), is at 3 * 18 + 4 = 58.
    for (int x = 0; x < 5; ++x) beyond.cells[y * beyond.columns + x] = far;
  }
  qrvtools::WriteSeed(folder, "beyond", AsText(qrvtools::BuildMapFuzzInput(beyond)));

  // This starts from the 10-record input, so it joins the short map with cells that name the
  // missing eleventh chip.
  qrvtools::MapFuzzSpec cut = few;
  cut.options = qrvtools::kMapFuzzShortMap;
  qrvtools::WriteSeed(folder, "short", AsText(qrvtools::BuildMapFuzzInput(cut)));
}

}  // namespace

QRV_SEED_WRITER("layered_map", WriteLayeredSeeds);
