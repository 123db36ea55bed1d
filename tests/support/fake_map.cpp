/*
 * Answers the game's map and cover queries from fields and callbacks the test has set, after
 * writing each call's name and arguments to a list. The grid is one row-major array: CellAt reads
 * it for the game and logs, while Cell gives the test a writable cell and leaves no trace. Map and
 * cover source keep separate lists, so the order between a call on one and a call on the other is
 * not recorded.
 */
#include "tests/support/fake_map.h"

#include <algorithm>
#include <cstdlib>

namespace qrvtest {

namespace {

std::string Args(std::int32_t a, std::int32_t b) {
  return std::to_string(a) + "," + std::to_string(b);
}

std::string Args(std::int32_t a, std::int32_t b, std::int32_t c) {
  return Args(a, b) + "," + std::to_string(c);
}

}  // namespace

FakeCoverSource::FakeCoverSource() = default;

void FakeCoverSource::DrawCover(std::uint16_t* rows, std::int32_t cellX, std::int32_t y,
                                std::int32_t z) {
  calls.push_back("DrawCover " + Args(cellX, y, z));
  // The buffer must hold all 320 words, 64 rows of 5; the fill has no size to check against.
  std::fill_n(rows, 64 * 5, coverWord);
}

void FakeCoverSource::DrawCoverStrip(std::uint16_t* rows, std::int32_t cellX, std::int32_t y,
                                     std::int32_t z, std::int32_t step) {
  calls.push_back("DrawCoverStrip " + Args(cellX, y, z) + "," + std::to_string(step));
  std::fill_n(rows, 16 * 5, stripWord);
}

void FakeCoverSource::DrawCoverSmall(std::uint16_t* rows, std::int32_t cellX, std::int32_t y,
                                     std::int32_t z) {
  calls.push_back("DrawCoverSmall " + Args(cellX, y, z));
  // Just the first two words of each 5-word row are written; the other three keep what the caller
  // had in them.
  for (int r = 0; r < 16; ++r) {
    rows[r * 5] = smallWord;
    rows[r * 5 + 1] = smallWord;
  }
}

bool FakeCoverSource::NeedsCover(std::int32_t cellX, std::int32_t y, std::int32_t z) {
  calls.push_back("NeedsCover " + Args(cellX, y, z));
  return needsCover;
}

bool FakeCoverSource::NeedsCoverSmall(std::int32_t cellX, std::int32_t y, std::int32_t z) {
  calls.push_back("NeedsCoverSmall " + Args(cellX, y, z));
  return needsCoverSmall;
}

void FakeCoverSource::BuildCoverMask(std::uint16_t* colours, std::uint8_t* weights, std::int32_t x,
                                     std::int32_t y, std::int32_t z) {
  calls.push_back("BuildCoverMask " + Args(x, y, z));
  // Both buffers cover 80 x 64 pixels, so each needs room for 5120 entries.
  std::fill_n(colours, 80 * 64, imageColour);
  std::fill_n(weights, 80 * 64, imageWeight);
}

void FakeCoverSource::DrawChipRow(std::uint16_t* colours, std::uint8_t* weights, std::int32_t x,
                                  std::int32_t y, std::int32_t z) {
  calls.push_back("DrawChipRow " + Args(x, y, z));
  std::fill_n(colours, 80 * 16, imageColour);
  std::fill_n(weights, 80 * 16, imageWeight);
}

void FakeMap::LoadMap(std::int32_t mapFileId) {
  calls.push_back("LoadMap " + std::to_string(mapFileId));
}

void FakeMap::LoadChips(std::int32_t chipFileId, std::int32_t compositeFileId) {
  calls.push_back("LoadChips " + std::to_string(chipFileId) + "," +
                  std::to_string(compositeFileId));
}

FakeMap::FakeMap() : cells_(static_cast<std::size_t>(kMapColumns * kMapRows)) {
  for (std::int32_t y = 0; y < kMapRows; ++y) {
    for (std::int32_t x = 0; x < kMapColumns; ++x) {
      MapCell& cell = Cell(x, y);
      cell.levelMask = 1;
      cell.upper = 0xFFFF;
      cell.animSlot = 0xFF;
      cell.x = static_cast<std::uint16_t>(x);
      cell.y = static_cast<std::uint16_t>(y);
    }
  }
}

const MapCell& FakeMap::CellAt(std::int32_t x, std::int32_t y) const {
  calls.push_back("CellAt " + Args(x, y));
  // The game clamps or wraps; a test map that is asked outside the grid fails loudly.
  if (x < 0 || x >= kMapColumns || y < 0 || y >= kMapRows) std::abort();
  // With 128 columns, cell (5, 2) is entry 2 * 128 + 5 = 261.
  return cells_[static_cast<std::size_t>(y * kMapColumns + x)];
}

std::int32_t FakeMap::ProbeHeight(std::int32_t x, std::int32_t y, std::int32_t z) const {
  calls.push_back("ProbeHeight " + Args(x, y, z));
  // An empty std::function throws when called, so it is tested first.
  return probeHeight ? probeHeight(x, y, z) : 0;
}

std::int32_t FakeMap::GetPassMask(std::int32_t x, std::int32_t y, std::int32_t z) const {
  calls.push_back("GetPassMask " + Args(x, y, z));
  return passMask ? passMask(x, y, z) : 0;
}

MapCell& FakeMap::Cell(std::int32_t x, std::int32_t y) {
  // The bounds check of at() sees only the flat index, so x must itself stay below kMapColumns:
  // (128, 0) would give cell (0, 1).
  return cells_.at(static_cast<std::size_t>(y * kMapColumns + x));
}

void FakeMap::FillCells(const MapCell& cell) {
  for (std::int32_t y = 0; y < kMapRows; ++y) {
    for (std::int32_t x = 0; x < kMapColumns; ++x) {
      MapCell& target = Cell(x, y);
      target = cell;
      // The copy also brought the source's coordinates, so they are set again; the x and y of the
      // argument have no effect.
      target.x = static_cast<std::uint16_t>(x);
      target.y = static_cast<std::uint16_t>(y);
    }
  }
}

}  // namespace qrvtest
