/*
 * Packs a small map description into fuzz bytes and turns such bytes back into a description or
 * into full file images. BuildMapFuzzInput writes a MapFuzzSpec, ParseMapFuzzInput reads it back,
 * and ExpandMapFuzzInput goes straight from the bytes to chip, composite and map buffers,
 * repeating the described items to fill the records. The three walk the same fields in the same
 * order: options, chips, composites, cells, effects, operations; a change to one has to be made in
 * the others. Reading past the end yields zeros, so input of any length expands.
 */
#include "tools/map_writers/map_fuzz_input.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <string>

// The fuzz targets expand every input: coverage of these loops would tell the fuzzer nothing
// about the game and cost much of each run.
#if defined(__clang__)
#define QRV_UNTRACED __attribute__((no_sanitize("coverage")))
#else
#define QRV_UNTRACED
#endif

namespace qrvtools {

namespace {

constexpr std::size_t kMapFileCellBytes = 10;
constexpr std::size_t kMapEffectBytes = 68;

class Writer {
 public:
  void U8(std::uint8_t v) { out.push_back(v); }
  void U16(std::uint16_t v) {
    U8(static_cast<std::uint8_t>(v));
    U8(static_cast<std::uint8_t>(v >> 8));
  }
  void I32(std::int32_t value) {
    const auto v = static_cast<std::uint32_t>(value);
    for (int i = 0; i < 4; ++i) U8(static_cast<std::uint8_t>(v >> (8 * i)));
  }
  template <typename T>
  void Count(const std::vector<T>& list) {
    if (list.size() > 255) throw std::invalid_argument("a map fuzz input lists at most 255");
    U8(static_cast<std::uint8_t>(list.size()));
  }

  std::vector<std::uint8_t> out;
};

// Reading past the end is no error: U8 returns 0 and stays where it is, so the multi-byte reads
// fill up with zeros.
class Reader {
 public:
  explicit Reader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
  std::uint8_t U8() { return at_ < bytes_.size() ? bytes_[at_++] : 0; }
  std::uint16_t U16() {
    // Read in a statement of its own because the operands of | have no fixed evaluation order.
    const std::uint8_t lo = U8();
    return static_cast<std::uint16_t>(lo | U8() << 8);
  }
  std::int32_t I32() {
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= std::uint32_t{U8()} << (8 * i);
    return static_cast<std::int32_t>(v);
  }
  std::span<const std::uint8_t> Rest() const {
    // Take can leave at_ beyond the end, and subspan needs an offset within the bytes.
    return bytes_.subspan(std::min(at_, bytes_.size()));
  }
  // The next `count` bytes, or as many of them as the input holds; the reader moves past all.
  std::span<const std::uint8_t> Take(std::size_t count) {
    const std::span<const std::uint8_t> rest = Rest();
    at_ += count;
    return rest.first(std::min(count, rest.size()));
  }

 private:
  std::span<const std::uint8_t> bytes_;
  std::size_t at_ = 0;
};

void Put16(std::uint8_t* at, std::uint16_t v) {
  at[0] = static_cast<std::uint8_t>(v);
  at[1] = static_cast<std::uint8_t>(v >> 8);
}

void Put32(std::uint8_t* at, std::int32_t value) {
  const auto v = static_cast<std::uint32_t>(value);
  for (int i = 0; i < 4; ++i) at[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// A chip file record of `chip`, as BuildMapChipFile writes its expanded form.
QRV_UNTRACED void PutChip(std::uint8_t* at, const MapFuzzChip& chip) {
  // Flags fill bytes 0..3, the 256 pixels 4..515 and the alphas 516..771.
  Put32(at, static_cast<std::int32_t>(chip.flags));
  for (int p = 0; p < 256; ++p) {
    // A block is 4 x 4 pixels: pixel 70 is row 4, column 6, hence block 4 + 1 = 5.
    // MapFuzzChip::Expand uses the same formula and has to agree.
    const int block = (p / 64) * 4 + (p % 16) / 4;
    Put16(at + 4 + 2 * p, chip.pixels[block]);
    at[516 + p] = chip.alpha[block];
  }
}

}  // namespace

// Codes below 248 stand for themselves; 248..255 reach 1020..1027, counts that a byte could not
// hold.
std::uint16_t MapFuzzRecords(std::uint8_t code) {
  return code < 248 ? code : static_cast<std::uint16_t>(1020 + (code - 248));
}

// The inverse of MapFuzzRecords: 1024 gives 252. Counts from 248 to 1019, or above 1027, have no
// code and throw.
std::uint8_t MapFuzzRecordCode(std::uint16_t records) {
  if (records < 248) return static_cast<std::uint8_t>(records);
  if (records >= 1020 && records < 1028) return static_cast<std::uint8_t>(248 + records - 1020);
  throw std::invalid_argument("no map fuzz record code for " + std::to_string(records));
}

// Samples the top left pixel of each block, so detail inside a block is lost. Block 5 reads pixel
// 1 * 64 + 1 * 4 = 68. A chip made by Expand comes back unchanged.
MapFuzzChip MapFuzzChip::Blocks(const MapChipFields& chip) {
  MapFuzzChip out;
  out.flags = chip.flags;
  for (int b = 0; b < 16; ++b) {
    const int at = (b / 4) * 64 + (b % 4) * 4;
    out.pixels[b] = chip.pixels[at];
    out.alpha[b] = chip.alpha[at];
  }
  return out;
}

MapChipFields MapFuzzChip::Expand() const {
  MapChipFields chip;
  chip.flags = flags;
  for (int p = 0; p < 256; ++p) {
    const int block = (p / 64) * 4 + (p % 16) / 4;
    chip.pixels[p] = pixels[block];
    chip.alpha[p] = alpha[block];
  }
  return chip;
}

std::vector<std::uint8_t> BuildMapFuzzInput(const MapFuzzSpec& spec) {
  // The cell count is not stored: readers take it from columns times rows, and a mismatch would
  // shift what follows.
  if (spec.cells.size() != static_cast<std::size_t>(spec.columns) * spec.rows) {
    throw std::invalid_argument("a map fuzz patch has columns x rows cells");
  }
  Writer w;
  w.U8(spec.options);
  w.U8(MapFuzzRecordCode(spec.chipRecords));
  w.Count(spec.chips);
  for (const MapFuzzChip& chip : spec.chips) {
    w.I32(static_cast<std::int32_t>(chip.flags));
    for (int b = 0; b < 16; ++b) {
      w.U16(chip.pixels[b]);
      w.U8(chip.alpha[b]);
    }
  }
  if (spec.compositeRecords > 255) throw std::invalid_argument("at most 255 composite records");
  w.U8(static_cast<std::uint8_t>(spec.compositeRecords));
  w.Count(spec.composites);
  for (const CompositeFields& composite : spec.composites) {
    for (const std::uint16_t chip : composite.chips) w.U16(chip);
    w.U16(composite.levelMask);
  }
  w.U8(spec.columns);
  w.U8(spec.rows);
  for (const MapFileCellFields& cell : spec.cells) {
    w.U8(cell.height);
    w.U8(cell.upperLevel);
    w.U8(cell.flags);
    w.U8(0);
    w.U16(cell.lower);
    w.U16(cell.upper);
    w.U16(cell.extra);
  }
  // Stored apart from the list length, so a seed can state an effect count that its list does not
  // match.
  w.I32(spec.effectCount);
  w.Count(spec.effects);
  for (const MapEffectFields& effect : spec.effects) {
    w.I32(effect.kind);
    for (const std::int32_t param : effect.params) w.I32(param);
  }
  // The operations carry no length: they are the rest of the input and must stay last.
  w.out.insert(w.out.end(), spec.operations.begin(), spec.operations.end());
  return w.out;
}

MapFuzzSpec ParseMapFuzzInput(std::span<const std::uint8_t> data) {
  Reader r(data);
  MapFuzzSpec spec;
  spec.options = r.U8();
  spec.chipRecords = MapFuzzRecords(r.U8());
  spec.chips.resize(r.U8());
  for (MapFuzzChip& chip : spec.chips) {
    chip.flags = static_cast<std::uint32_t>(r.I32());
    for (int b = 0; b < 16; ++b) {
      chip.pixels[b] = r.U16();
      chip.alpha[b] = r.U8();
    }
  }
  spec.compositeRecords = r.U8();
  spec.composites.resize(r.U8());
  for (CompositeFields& composite : spec.composites) {
    for (std::uint16_t& chip : composite.chips) chip = r.U16();
    composite.levelMask = r.U16();
  }
  spec.columns = r.U8();
  spec.rows = r.U8();
  spec.cells.resize(static_cast<std::size_t>(spec.columns) * spec.rows);
  for (MapFileCellFields& cell : spec.cells) {
    cell.height = r.U8();
    cell.upperLevel = r.U8();
    cell.flags = r.U8();
    r.U8();
    cell.lower = r.U16();
    cell.upper = r.U16();
    cell.extra = r.U16();
  }
  spec.effectCount = r.I32();
  spec.effects.resize(r.U8());
  for (MapEffectFields& effect : spec.effects) {
    effect.kind = r.I32();
    for (std::int32_t& param : effect.params) param = r.I32();
  }
  const std::span<const std::uint8_t> rest = r.Rest();
  spec.operations.assign(rest.begin(), rest.end());
  return spec;
}

// Written in place rather than through the spec writers: the targets expand every input, into
// the same buffers each time (no allocation once they have grown), and the raw cell and effect
// bytes are already in their file form.
QRV_UNTRACED void ExpandMapFuzzInput(std::span<const std::uint8_t> data, MapFuzzFiles& files) {
  Reader r(data);
  const std::uint8_t options = r.U8();
  const std::size_t chipRecords = MapFuzzRecords(r.U8());
  const std::size_t chipCount = r.U8();
  std::vector<std::uint8_t>& chips = files.chips;
  // With nothing described the records stay zero.
  chips.assign(chipRecords * kMapChipBytes, 0);
  for (std::size_t i = 0; i < chipCount; ++i) {
    MapFuzzChip chip;
    chip.flags = static_cast<std::uint32_t>(r.I32());
    for (int b = 0; b < 16; ++b) {
      chip.pixels[b] = r.U16();
      chip.alpha[b] = r.U8();
    }
    // Chips beyond the record count are still read, to bring the reader to the composites, but not
    // stored.
    if (i < chipRecords) PutChip(chips.data() + i * kMapChipBytes, chip);
  }
  // The described chips repeat to fill the records.
  for (std::size_t i = chipCount; chipCount != 0 && i < chipRecords; ++i) {
    std::memcpy(chips.data() + i * kMapChipBytes, chips.data() + (i % chipCount) * kMapChipBytes,
                kMapChipBytes);
  }

  const std::size_t compositeRecords = r.U8();
  // The described composites repeat to fill the records, their missing bytes zero.
  const std::size_t compositeBytes = std::size_t{r.U8()} * kCompositeBytes;
  const std::span<const std::uint8_t> composites = r.Take(compositeBytes);
  files.composites.assign(compositeRecords * kCompositeBytes, 0);
  for (std::size_t i = 0; compositeBytes != 0 && i < files.composites.size(); ++i) {
    const std::size_t from = i % compositeBytes;
    // The cycle length is the described size, not the bytes present, so a cut input leaves gaps of
    // zeros instead of repeating sooner.
    if (from < composites.size()) files.composites[i] = composites[from];
  }

  const std::size_t columns = r.U8();
  const std::size_t rows = r.U8();
  const std::span<const std::uint8_t> cells = r.Take(columns * rows * kMapFileCellBytes);
  const std::int32_t effectCount = r.I32();
  const std::span<const std::uint8_t> effects = r.Take(std::size_t{r.U8()} * kMapEffectBytes);
  const std::span<const std::uint8_t> operations = r.Rest();
  files.operations.assign(operations.begin(), operations.end());

  std::vector<std::uint8_t>& map = files.map;
  // The buffer is reused, and an earlier run may have changed its size or contents; assign resets
  // both.
  map.assign(kMapFileBytes, 0);
  constexpr std::size_t kRowBytes = kMapWriterColumns * kMapFileCellBytes;
  std::uint8_t* const cellsAt = map.data() + 4;
  // The patch's rows are written once and copied down the map.
  const std::size_t patchRows =
      std::min<std::size_t>(std::max<std::size_t>(rows, 1), kMapWriterRows);
  // patchRows is at least 1, so an empty patch still writes one default row and the modulo in the
  // copy loop below does not divide by 0.
  for (std::size_t y = 0; y < patchRows; ++y) {
    for (std::size_t x = 0; x < kMapWriterColumns; ++x) {
      std::uint8_t* at = cellsAt + y * kRowBytes + x * kMapFileCellBytes;
      if (columns == 0 || rows == 0) {
        Put16(at + 6, 0xFFFF);  // a default cell: no upper or extra chip
        Put16(at + 8, 0xFFFF);
        continue;
      }
      // Bytes past the input read as 0; the fourth byte of a cell is unused and stays 0.
      const std::size_t from = (y * columns + x % columns) * kMapFileCellBytes;
      // With 3 columns, x = 7 on row 2 takes cell 2 * 3 + 1 = 7, from byte 70 on.
      for (std::size_t k = 0; k < kMapFileCellBytes && from + k < cells.size(); ++k) {
        if (k != 3) at[k] = cells[from + k];
      }
    }
  }
  for (std::size_t y = patchRows; y < kMapWriterRows; ++y) {
    std::memcpy(cellsAt + y * kRowBytes, cellsAt + (y % patchRows) * kRowBytes, kRowBytes);
  }
  Put32(map.data() + 0x1F404, effectCount);
  // std::copy does not check the room: kMapFileBytes has to leave up to 255 * 68 = 17340 bytes
  // after this offset.
  std::copy(effects.begin(), effects.end(), map.begin() + 0x1F408);
  // With both bits set the byte is dropped first, so the map ends 63 bytes longer than normal.
  if ((options & kMapFuzzShortMap) != 0) map.pop_back();
  if ((options & kMapFuzzLongMap) != 0) map.resize(map.size() + 64, 0xA5);
}

MapFuzzFiles ExpandMapFuzzInput(std::span<const std::uint8_t> data) {
  MapFuzzFiles files;
  ExpandMapFuzzInput(data, files);
  return files;
}

}  // namespace qrvtools
