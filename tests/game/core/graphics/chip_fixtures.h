#pragma once

// Chips and patterns for the chip-set tests, written with the resource writers and brought into
// memory as the game holds them.

#include <cstdint>
#include <cstring>
#include <random>
#include <span>
#include <vector>

#include "drivers/contracts/screen_records.h"
#include "game/core/graphics/chip_set.h"
#include "tests/support/pixel_model.h"
#include "tools/resource_writers/chip_writer.h"

namespace graphicstest {

// Whole records of an entry, copied into memory of their own.
template <class Record>
std::vector<Record> RecordsOf(const std::vector<std::uint8_t>& bytes) {
  std::vector<Record> records(bytes.size() / sizeof(Record));
  if (!records.empty()) std::memcpy(records.data(), bytes.data(), records.size() * sizeof(Record));
  return records;
}

inline std::vector<SpriteChip> ToChips(std::span<const qrvtools::ChipFields> fields) {
  return RecordsOf<SpriteChip>(qrvtools::BuildChips(fields));
}

// Chips as a resource holds them: every row kind (opaque, translucent by bit 15, another
// non-zero flag), masks, RGB555 pixels and alphas 0..255.
inline std::vector<qrvtools::ChipFields> ResourceChips(int count, std::uint32_t seed) {
  std::mt19937 random(seed);
  std::vector<qrvtools::ChipFields> chips(static_cast<std::size_t>(count));
  for (qrvtools::ChipFields& chip : chips) {
    for (int r = 0; r < 16; ++r) {
      const std::uint32_t kind = random() % 4;
      chip.flags[r] = kind == 0 ? 0 : kind == 1 ? 0x0001 : kind == 2 ? 0x8000 : 0x8003;
      chip.masks[r] = static_cast<std::uint16_t>(random() % 3 == 0 ? random() : 0);
      for (int i = 0; i < 16; ++i) {
        chip.pixels[r][i] = static_cast<std::uint16_t>(random() & 0x7FFF);
        chip.alphas[r][i] = static_cast<std::uint8_t>(random());
      }
    }
  }
  return chips;
}

// A resource chip as preparation leaves it: alphas scaled to 0..32, the pixels of rows whose
// flag has bit 15 premultiplied, every pixel in the layout's screen format.
inline SpriteChip PreparedChip(const qrvtools::ChipFields& fields, pixel_model::Layout layout) {
  SpriteChip chip{};
  for (int r = 0; r < 16; ++r) {
    chip.rows[r].mask = fields.masks[r];
    chip.rows[r].flag = fields.flags[r];
    for (int i = 0; i < 16; ++i) {
      const int a = fields.alphas[r][i] * 32 / 255;
      chip.alpha[r][i] = static_cast<std::uint8_t>(a);
      int p = fields.pixels[r][i];
      if ((fields.flags[r] & 0x8000) != 0) {
        p = (((p >> 10) & 31) * a >> 5) << 10 | (((p >> 5) & 31) * a >> 5) << 5 |
            ((p & 31) * a >> 5);
      }
      chip.rows[r].pixels[i] = pixel_model::FromRgb555(layout, static_cast<std::uint16_t>(p));
    }
  }
  return chip;
}

inline bool SameChip(const SpriteChip& a, const SpriteChip& b) {
  return std::memcmp(&a, &b, sizeof(SpriteChip)) == 0;
}

}  // namespace graphicstest
