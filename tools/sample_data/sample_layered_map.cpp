/*
 * Builds a small map in three parts that refer to each other by number: chips, the cells that use
 * them, and composites. A chip's place in the vector is the number the cells hold, so reordering
 * the chips changes the map.
 */
#include "tools/sample_data/sample_layered_map.h"

#include "tools/map_writers/layered_chips.h"

namespace qrvtools {

std::vector<MapChipFields> SampleLayeredChips() {
  std::vector<MapChipFields> chips(6);
  chips[1] = OpaqueChip(0x0A84);
  // Grass with a darker blade every few pixels, so that scrolling shows.
  for (int i = 0; i < 256; i += 7) chips[1].pixels[i] = 0x0562;
  chips[2] = WallChip(0x4A52);
  for (int x = 0; x < 16; ++x) chips[2].pixels[15 * 16 + x] = 0x2108;
  chips[3] = LightChip(0x0CBF, 160);
  chips[4] = FadingChip(0x01E0, kChipLight);
  chips[5] = OpaqueChip(0x5AD6);
  for (int x = 0; x < 16; ++x) {
    chips[5].pixels[x] = 0x318C;
    chips[5].pixels[x * 16] = 0x318C;
  }
  return chips;
}

MapFileSpec SampleLayeredMapSpec() {
  MapFileSpec spec;
  // Each brace starts with height, upper level, flags and lower chip, then the upper chip, 0xFFFF
  // where there is none. The tree cells have height 1, level 3, chip 1 below and chip 4 above.
  spec.FillRect(0, 0, kMapWriterColumns, kMapWriterRows, {1, 0, 0, 1, 0xFFFF, 0xFFFF});
  spec.FillRect(0, 5, 12, 1, {1, 0, 0, 5, 0xFFFF, 0xFFFF});
  spec.FillRect(2, 2, 6, 1, {3, 0, kCellBlocked, 2, 0xFFFF, 0xFFFF});
  spec.FillRect(8, 6, 4, 3, {1, 0, kCellBlocked, 3, 0xFFFF, 0xFFFF});
  spec.FillRect(3, 6, 3, 3, {1, 3, 0, 1, 4, 0xFFFF});
  return spec;
}

void AddSampleLayeredMapEntries(std::map<FileId, ArchiveEntry>& entries) {
  entries[kSampleLayeredMapFile] = ArchiveEntry::Packed(BuildMapFile(SampleLayeredMapSpec()));
  entries[kSampleLayeredChipFile] = ArchiveEntry::Packed(BuildMapChipFile(SampleLayeredChips()));
  // No cell here sets a composite flag, so one default entry is enough.
  const std::vector<CompositeFields> composites(1);
  entries[kSampleLayeredCompositeFile] = ArchiveEntry::Packed(BuildCompositeFile(composites));
}

}  // namespace qrvtools
