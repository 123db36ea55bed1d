#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <fstream>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/support/temp_folder.h"
#include "tools/map_writers/layered_chips.h"
#include "tools/map_writers/map_fuzz_input.h"
#include "tools/map_writers/map_text.h"
#include "tools/map_writers/map_writer.h"
#include "tools/resource_writers/netpbm.h"

namespace {

TEST(MapText, DescribesChipsCompositesCellsAndEffects) {
  qrvtest::TempFolder folder;
  qrvtools::NetpbmImage sheet;
  sheet.width = 32;
  sheet.height = 16;
  sheet.depth = 4;
  sheet.samples.assign(32 * 16 * 4, 0);
  for (int y = 0; y < 16; ++y) {
    for (int x = 16; x < 32; ++x) {
      std::uint8_t* p = &sheet.samples[(y * 32 + x) * 4];
      p[0] = 0xF8;
      p[3] = 200;
    }
  }
  const std::vector<std::uint8_t> pam = qrvtools::BuildPam(sheet);
  std::ofstream(folder.Path() + "/sheet.pam", std::ios::binary)
      .write(reinterpret_cast<const char*>(pam.data()), static_cast<std::streamsize>(pam.size()));
  const std::string text =
      "# a small yard\n"
      "sheet sheet.pam\n"
      "flags 1 0x80000000\n"
      "composite 1 0 0 0 0 0 0 0 0 0 0 0 0 0 3\n"
      "rect 0 0 128 100 1^1\n"
      "cells 5 6\n"
      "  0/1@3+7#2^4  1\n"
      "  1  1#0x20\n"
      "end\n"
      "animated 16 2 2 3 4 1\n"
      "effect 3 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16\n";
  const qrvtools::MapText map = qrvtools::ParseMapText(text, folder.Path());
  ASSERT_EQ(map.chips.size(), 2u);
  EXPECT_EQ(map.chips[1].pixels[0], 0x7C00);
  EXPECT_EQ(map.chips[1].alpha[255], 200);
  EXPECT_EQ(map.chips[1].flags, 0x80000000u);
  ASSERT_EQ(map.composites.size(), 1u);
  EXPECT_EQ(map.composites[0].levelMask, 3);
  const qrvtools::MapFileCellFields& cell = map.spec.cells[6 * 128 + 5];
  EXPECT_EQ(cell.lower, 0);
  EXPECT_EQ(cell.upper, 1);
  EXPECT_EQ(cell.upperLevel, 3);
  EXPECT_EQ(cell.extra, 7);
  EXPECT_EQ(cell.flags, 2);
  EXPECT_EQ(cell.height, 4);
  EXPECT_EQ(map.spec.cells[7 * 128 + 6].flags, 0x20);
  EXPECT_EQ(map.spec.cells[99 * 128 + 127].height, 1);
  EXPECT_EQ(map.spec.effectCount, 2);
  EXPECT_EQ(map.spec.effects[1].params[15], 16);
  EXPECT_EQ(qrvtools::BuildMapFile(map.spec).size(), qrvtools::kMapFileBytes);
}

// The layered map's chips stated in the text by their presets, as the sample town's are.
TEST(MapText, StatesChipsByTheLayeredPresets) {
  const std::string text =
      "chip opaque 0x0A84\n"
      "speckle 0 0x0562 7\n"
      "chip wall 0x4A52\n"
      "chip light 0x0CBF 96\n"
      "chip light 0x0CBF\n"
      "chip fading 0x01E0\n"
      "chip hole 0x5AD6\n";
  const qrvtools::MapText map = qrvtools::ParseMapText(text, ".");
  ASSERT_EQ(map.chips.size(), 6u);
  EXPECT_EQ(map.chips[0].pixels[0], 0x0562);
  EXPECT_EQ(map.chips[0].pixels[1], 0x0A84);
  EXPECT_EQ(map.chips[0].pixels[7], 0x0562);
  EXPECT_EQ(map.chips[0].flags, 0u);
  const qrvtools::MapChipFields wall = qrvtools::WallChip(0x4A52);
  EXPECT_EQ(map.chips[1].flags, wall.flags);
  EXPECT_EQ(map.chips[1].pixels, wall.pixels);
  EXPECT_EQ(map.chips[2].alpha[0], 96);
  EXPECT_EQ(map.chips[2].flags, qrvtools::kChipLight);
  EXPECT_EQ(map.chips[3].alpha[0], 160);
  EXPECT_EQ(map.chips[4].alpha, qrvtools::FadingChip(0x01E0, qrvtools::kChipLight).alpha);
  EXPECT_EQ(map.chips[5].pixels, qrvtools::HoleChip(0x5AD6).pixels);
  EXPECT_EQ(map.chips[5].flags, qrvtools::kChipTextured);
}

TEST(MapText, ErrorsNameTheLine) {
  const struct {
    const char* text;
    const char* message;
  } cases[] = {
      {"rect 0 0 1 1 x\n", "line 1: not a number: x"},
      {"\n\ncells 0 0\n1 2\n", "line 4: cells without end"},
      {"flags 3 1\n", "line 1: no such chip"},
      {"bogus\n", "line 1: unknown statement bogus"},
      {"rect 127 0 2 1 1\n", "line 1: cell outside the map"},
      {"chip roof 1\n", "line 1: unknown chip kind roof"},
      {"chip opaque 1 7\n", "line 1: only a light chip takes an alpha"},
      {"chip light 1 300\n", "line 1: alpha outside 0..255"},
      {"chip opaque 1\nspeckle 0 2 0\n", "line 2: speckle step below 1"},
      {"speckle 0 2 1\n", "line 1: no such chip"},
  };
  for (const auto& c : cases) {
    try {
      qrvtools::ParseMapText(c.text, ".");
      ADD_FAILURE() << c.text;
    } catch (const std::invalid_argument& error) {
      EXPECT_EQ(std::string(error.what()), c.message);
    }
  }
}

// One entry for each of the sprite, ground and light effects a map places: its kind is the
// effect type + 1, and its parameters reach the file as written, negative ones included.
TEST(MapText, EffectLinesOfTheSpriteGroundAndLightEffects) {
  struct Line {
    std::int32_t kind;
    std::array<std::int32_t, 16> params;
  };
  const Line lines[] = {
      {28, {}},                                                      // sprite chains
      {14, {0, 5, 0, 64, 96, 160, 255, 0, 0, 0, 0, 0, 0, 0, 0, 0}},  // ground contact, wading
      {14, {1, 0, 64}},                                              // ground contact, prints
      {14, {2, 0, 0, 255, 128, 0, 200, 3, 4, -5}},                   // ground contact, tint
      {22, {}},                                                      // wandering lights
      {17, {1}},                                                     // marker lines
      {3, {0, 8, 60, 50, 3, 2, 4, 10, 0, 0, 9}},                     // sprite list
      {4, {40, 36, 2, 0, 0, 0, 1, 4, 2, 3}},                         // animated actor
      {1, {-1}},                                                     // chip strip
      {32, {}},                                                      // leader overlay
      {8, {1, 7, 40, 64, 24, 90}},                                   // chip lights
      {10, {-48, 2, 8, 0, 1, 0, 32, -1, -2, 255, 15, 15}},           // light presets
  };
  std::string text = "rect 0 0 128 100 1\n";
  for (const Line& line : lines) {
    text += "effect " + std::to_string(line.kind);
    for (std::int32_t p : line.params) text += " " + std::to_string(p);
    text += "\n";
  }
  const qrvtools::MapText map = qrvtools::ParseMapText(text, ".");
  constexpr std::size_t kCount = std::size(lines);
  ASSERT_EQ(map.spec.effectCount, static_cast<std::int32_t>(kCount));
  const std::vector<std::uint8_t> file = qrvtools::BuildMapFile(map.spec);
  const auto word = [&file](std::size_t at) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(file[at]) |
                                     static_cast<std::uint32_t>(file[at + 1]) << 8 |
                                     static_cast<std::uint32_t>(file[at + 2]) << 16 |
                                     static_cast<std::uint32_t>(file[at + 3]) << 24);
  };
  EXPECT_EQ(word(0x1F404), static_cast<std::int32_t>(kCount));
  for (std::size_t e = 0; e < kCount; ++e) {
    const std::size_t at = 0x1F408 + 68 * e;
    EXPECT_EQ(word(at), lines[e].kind) << e;
    for (std::size_t k = 0; k < 16; ++k) EXPECT_EQ(word(at + 4 + 4 * k), lines[e].params[k]) << e;
  }
  // The entry after the last stays empty: no effect.
  EXPECT_EQ(word(0x1F408 + 68 * kCount), 0);
}

qrvtools::MapFuzzSpec SmallFuzzSpec() {
  qrvtools::MapFuzzSpec spec;
  qrvtools::MapFuzzChip chip;
  chip.flags = 0x20;
  for (int b = 0; b < 16; ++b) {
    chip.pixels[b] = static_cast<std::uint16_t>(0x8000 + b);
    chip.alpha[b] = static_cast<std::uint8_t>(16 * b);
  }
  spec.chips = {chip, qrvtools::MapFuzzChip::Blocks(qrvtools::LightChip(0x1111, 100))};
  spec.chipRecords = 5;
  spec.composites = {qrvtools::Composite({1, 2}, 3)};
  spec.compositeRecords = 2;
  spec.columns = 3;
  spec.rows = 2;
  for (std::uint16_t i = 0; i < 6; ++i) {
    qrvtools::MapFileCellFields cell;
    cell.height = static_cast<std::uint8_t>(i);
    cell.flags = static_cast<std::uint8_t>(i * 3);
    cell.lower = static_cast<std::uint16_t>(100 + i);
    spec.cells.push_back(cell);
  }
  spec.effectCount = 9;
  spec.effects.resize(1);
  spec.effects[0].kind = 2;
  spec.effects[0].params[15] = -7;
  spec.operations = {9, 8, 7};
  return spec;
}

TEST(MapFuzzInput, ExpandsToTheFilesTheWritersMake) {
  const qrvtools::MapFuzzSpec spec = SmallFuzzSpec();
  const qrvtools::MapFuzzFiles files =
      qrvtools::ExpandMapFuzzInput(qrvtools::BuildMapFuzzInput(spec));

  qrvtools::MapFileSpec map;
  for (int y = 0; y < qrvtools::kMapWriterRows; ++y) {
    for (int x = 0; x < qrvtools::kMapWriterColumns; ++x) {
      map.Cell(x, y) = spec.cells[(y % 2) * 3 + x % 3];
    }
  }
  map.effects = spec.effects;
  map.effectCount = 9;
  EXPECT_EQ(files.map, qrvtools::BuildMapFile(map));
  const qrvtools::MapChipFields a = spec.chips[0].Expand();
  const qrvtools::MapChipFields b = spec.chips[1].Expand();
  EXPECT_EQ(a.pixels[0], 0x8000);
  EXPECT_EQ(a.pixels[16 * 5 + 6], 0x8005);  // row 5, column 6: block 1, 1
  EXPECT_EQ(a.alpha[255], 240);
  EXPECT_EQ(b.alpha[17], 100);
  EXPECT_EQ(files.chips, qrvtools::BuildMapChipFile(std::vector{a, b, a, b, a}));
  EXPECT_EQ(files.composites,
            qrvtools::BuildCompositeFile(std::vector(2, qrvtools::Composite({1, 2}, 3))));
  EXPECT_EQ(files.operations, spec.operations);
}

TEST(MapFuzzInput, RecordCountsAreSmallOrAroundTheChipTable) {
  const struct {
    std::uint8_t code;
    std::uint16_t records;
  } cases[] = {{0, 0}, {1, 1}, {247, 247}, {248, 1020}, {252, 1024}, {255, 1027}};
  for (const auto& c : cases) {
    EXPECT_EQ(qrvtools::MapFuzzRecords(c.code), c.records);
    EXPECT_EQ(qrvtools::MapFuzzRecordCode(c.records), c.code);
  }
  for (const std::uint16_t records : {248, 1019, 1028, 0xFFFF}) {
    EXPECT_THROW(qrvtools::MapFuzzRecordCode(records), std::invalid_argument) << records;
  }
}

TEST(MapFuzzInput, CutInputsAndOptions) {
  const std::vector<std::uint8_t> whole = qrvtools::BuildMapFuzzInput(SmallFuzzSpec());
  const std::vector<std::uint8_t> plainMap = qrvtools::BuildMapFile(qrvtools::MapFileSpec{});
  // Nothing at all: a map of default cells and no records.
  const qrvtools::MapFuzzFiles empty = qrvtools::ExpandMapFuzzInput({});
  EXPECT_EQ(empty.map, plainMap);
  EXPECT_TRUE(empty.chips.empty());
  EXPECT_TRUE(empty.composites.empty());
  EXPECT_TRUE(empty.operations.empty());
  // Records stated with none described stay zero.
  qrvtools::MapFuzzSpec blank;
  blank.chipRecords = 3;
  blank.compositeRecords = 2;
  const qrvtools::MapFuzzFiles zero =
      qrvtools::ExpandMapFuzzInput(qrvtools::BuildMapFuzzInput(blank));
  EXPECT_EQ(zero.chips, std::vector<std::uint8_t>(3 * qrvtools::kMapChipBytes, 0));
  EXPECT_EQ(zero.composites, std::vector<std::uint8_t>(2 * qrvtools::kCompositeBytes, 0));
  // Cut inside the second chip: its missing bytes read as zero, nothing follows.
  const qrvtools::MapFuzzSpec cut =
      qrvtools::ParseMapFuzzInput(std::span(whole).first(3 + 52 + 10));
  ASSERT_EQ(cut.chips.size(), 2u);
  EXPECT_EQ(cut.chips[1].flags, qrvtools::kChipLight);
  EXPECT_EQ(cut.chips[1].pixels[1], 0x1111);
  EXPECT_EQ(cut.chips[1].alpha[1], 100);
  EXPECT_EQ(cut.chips[1].pixels[2], 0);
  EXPECT_EQ(cut.chips[1].alpha[2], 0);
  EXPECT_EQ(cut.compositeRecords, 0);
  EXPECT_TRUE(cut.cells.empty());
  EXPECT_TRUE(cut.operations.empty());

  const struct {
    std::uint8_t options;
    std::uint16_t chipRecords;
    std::uint16_t compositeRecords;
    std::size_t mapBytes;
  } cases[] = {
      {qrvtools::kMapFuzzShortMap, 1, 1, qrvtools::kMapFileBytes - 1},
      {qrvtools::kMapFuzzLongMap, 0, 0, qrvtools::kMapFileBytes + 64},
      {0, 1027, 255, qrvtools::kMapFileBytes},
  };
  for (const auto& c : cases) {
    qrvtools::MapFuzzSpec spec = SmallFuzzSpec();
    spec.options = c.options;
    spec.chipRecords = c.chipRecords;
    spec.compositeRecords = c.compositeRecords;
    const qrvtools::MapFuzzFiles files =
        qrvtools::ExpandMapFuzzInput(qrvtools::BuildMapFuzzInput(spec));
    EXPECT_EQ(files.map.size(), c.mapBytes) << int{c.options};
    EXPECT_EQ(files.chips.size(), c.chipRecords * qrvtools::kMapChipBytes) << int{c.options};
    EXPECT_EQ(files.composites.size(), c.compositeRecords * qrvtools::kCompositeBytes)
        << int{c.options};
  }
  qrvtools::MapFuzzSpec tooMany = SmallFuzzSpec();
  tooMany.compositeRecords = 256;
  EXPECT_THROW(qrvtools::BuildMapFuzzInput(tooMany), std::invalid_argument);
}

// An input cut anywhere expands as the whole input its parse stands for (missing bytes zero),
// and expanding into the files of an earlier, larger input leaves nothing of it.
TEST(MapFuzzInput, CutInputsExpandAsTheirParseIntoReusedFiles) {
  qrvtools::MapFuzzSpec large = SmallFuzzSpec();
  large.options = qrvtools::kMapFuzzLongMap;
  large.chipRecords = 1027;
  large.compositeRecords = 255;
  large.effects.resize(40);
  qrvtools::MapFuzzFiles reused = qrvtools::ExpandMapFuzzInput(qrvtools::BuildMapFuzzInput(large));
  qrvtools::MapFuzzSpec cutSpec = SmallFuzzSpec();
  cutSpec.options = qrvtools::kMapFuzzShortMap;
  const std::vector<std::uint8_t> whole = qrvtools::BuildMapFuzzInput(cutSpec);
  for (std::size_t length = whole.size() + 1; length-- > 0;) {
    const std::span<const std::uint8_t> cut = std::span(whole).first(length);
    const qrvtools::MapFuzzFiles padded =
        qrvtools::ExpandMapFuzzInput(qrvtools::BuildMapFuzzInput(qrvtools::ParseMapFuzzInput(cut)));
    qrvtools::ExpandMapFuzzInput(cut, reused);
    ASSERT_EQ(reused.map, padded.map) << length;
    ASSERT_EQ(reused.chips, padded.chips) << length;
    ASSERT_EQ(reused.composites, padded.composites) << length;
    ASSERT_EQ(reused.operations, padded.operations) << length;
  }
}

}  // namespace
