#include <gtest/gtest.h>

#include <fstream>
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

TEST(MapFuzzInput, SplitsWhatBuildJoins) {
  const std::vector<std::uint8_t> a{1, 2, 3}, b{4}, c{}, ops{9, 9};
  const std::vector<std::uint8_t> bytes = qrvtools::BuildMapFuzzInput(a, b, c, ops);
  const qrvtools::MapFuzzInput input = qrvtools::SplitMapFuzzInput(bytes);
  EXPECT_EQ(std::vector<std::uint8_t>(input.map.begin(), input.map.end()), a);
  EXPECT_EQ(std::vector<std::uint8_t>(input.chips.begin(), input.chips.end()), b);
  EXPECT_TRUE(input.composites.empty());
  EXPECT_EQ(std::vector<std::uint8_t>(input.operations.begin(), input.operations.end()), ops);
  const qrvtools::MapFuzzInput cut = qrvtools::SplitMapFuzzInput(std::span(bytes).first(14));
  EXPECT_EQ(cut.map.size(), 2u);
  EXPECT_TRUE(cut.operations.empty());
}

}  // namespace
