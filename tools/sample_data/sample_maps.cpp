/*
 * Generates a map set whose cells, composites and chips are linked only by number. A cell's lower
 * value names a chip, or a composite when kCellLowerComposite is set, and a composite in turn
 * names chips. Renumbering at one level means updating the level above it.
 */
#include "tools/sample_data/sample_maps.h"

namespace qrvtools {

namespace {

constexpr std::uint32_t kOpaqueChip = 0x80000000u;
constexpr std::uint32_t kHiddenChip = 0x40000000u;
constexpr std::uint32_t kWaterChip = 0x02;

// A chip of two colours in a checker of 4-pixel squares, so that tiles show their place.
MapChipFields Checker(std::uint16_t a, std::uint16_t b, std::uint32_t flags, std::uint8_t alpha) {
  MapChipFields chip = MapChipFields::Solid(a, alpha, flags);
  for (int i = 0; i < 256; ++i) {
    // Pixel 20 is column 4 of row 1: 4 / 4 + 1 / 4 = 1 is odd, so it takes the second colour.
    if ((((i % 16) / 4) + ((i / 16) / 4)) % 2 != 0) chip.pixels[i] = b;
  }
  return chip;
}

}  // namespace

std::vector<MapChipFields> SampleMapChips() {
  std::vector<MapChipFields> chips(10);
  chips[1] = Checker(0x0A82, 0x0AC3, kOpaqueChip, 255);
  chips[2] = Checker(0x4210, 0x318C, kOpaqueChip, 255);
  chips[3] = MapChipFields::Solid(0x2D03, 255);
  // Leaves: a round crown, transparent at the corners.
  chips[4] = MapChipFields::Solid(0x0B00, 0);
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 16; ++x) {
      const int dx = 2 * x - 15;
      const int dy = 2 * y - 15;
      // Doubled coordinates keep the centre, 7.5, in whole numbers, and 256 is the square of the
      // doubled radius 8. Pixel (7, 0) gives 1 + 225 = 226 and is filled; corner (0, 0) gives 450
      // and stays transparent.
      if (dx * dx + dy * dy < 256) chips[4].alpha[y * 16 + x] = 230;
    }
  }
  chips[5] = Checker(0x1D5F, 0x193F, kWaterChip, 160);
  chips[6] = MapChipFields::Solid(0x7FFF, 255, kHiddenChip | 0x20);
  chips[7] = Checker(0x0A82, 0x7E10, kOpaqueChip, 255);
  // The three flower chips share the ground's first colour and differ only in the second, so only
  // the flowers change between frames.
  chips[8] = Checker(0x0A82, 0x7FE0, kOpaqueChip, 255);
  chips[9] = Checker(0x0A82, 0x03FF, kOpaqueChip, 255);
  return chips;
}

std::vector<CompositeFields> SampleComposites() {
  // Nineteen entries make 18, the last flower frame, a valid index; 1..15 stay at their defaults.
  std::vector<CompositeFields> composites(19);
  composites[0].chips[0] = 3;
  composites[0].chips[1] = 4;
  // The mask has one low bit for each chip filled in: 0x0003 for trunk and leaves, 0x0001 for the
  // one-chip frames below.
  composites[0].levelMask = 0x0003;
  for (int frame = 0; frame < 3; ++frame) {
    composites[16 + frame].chips[0] = static_cast<std::uint16_t>(7 + frame);
    composites[16 + frame].levelMask = 0x0001;
  }
  return composites;
}

MapFileSpec SampleMapSpec() {
  MapFileSpec spec;
  spec.header = {'Q', 'M', 'A', 'P'};
  MapFileCellFields ground;
  ground.height = 1;
  ground.lower = 1;
  spec.FillRect(0, 0, 128, 100, ground);
  // Each kind of cell starts as a copy of the ground and changes only what differs.
  MapFileCellFields wall = ground;
  wall.height = 3;
  wall.lower = 2;
  wall.flags = kCellBlocked;
  spec.FillRect(20, 10, 24, 1, wall);
  spec.FillRect(20, 30, 24, 1, wall);
  // The side walls share their end cells with the top and bottom walls: the yard covers columns
  // 20..43 and rows 10..30.
  spec.FillRect(20, 10, 1, 21, wall);
  spec.FillRect(43, 10, 1, 21, wall);
  MapFileCellFields tree = ground;
  // With the composite flag set, 0 means composite 0, the tree, and not chip 0.
  tree.lower = 0;
  tree.flags = kCellLowerComposite;
  for (int i = 0; i < 6; ++i) spec.Cell(50 + 4 * i, 20 + (i % 2) * 3) = tree;
  MapFileCellFields water = ground;
  water.height = 0;
  water.lower = 5;
  spec.FillRect(60, 40, 10, 6, water);
  MapFileCellFields roof = ground;
  roof.upper = 2;
  roof.upperLevel = 5;
  spec.FillRect(28, 16, 6, 4, roof);
  MapFileCellFields hidden = ground;
  hidden.lower = 6;
  hidden.extra = 1;
  spec.FillRect(30, 24, 4, 2, hidden);
  MapFileCellFields flowers = ground;
  flowers.lower = 16;
  flowers.flags = kCellLowerComposite;
  spec.FillRect(24, 26, 3, 2, flowers);
  // The 16 and the 3 must agree with the flowers' lower value and with the three frames in
  // SampleComposites.
  spec.AddAnimatedBlock(16, 1, 1, 3, 8, 1);
  return spec;
}

void AddSampleMapEntries(std::map<FileId, ArchiveEntry>& entries) {
  entries[kSampleMapFile] = ArchiveEntry::Packed(BuildMapFile(SampleMapSpec()));
  entries[kSampleMapChipFile] = ArchiveEntry::Packed(BuildMapChipFile(SampleMapChips()));
  entries[kSampleCompositeFile] = ArchiveEntry::Packed(BuildCompositeFile(SampleComposites()));
}

}  // namespace qrvtools
