#pragma once

#include <cstddef>
#include <cstdint>

class ChipSet;

// The duel figures' frame tables: 32 pictures of 32 x 6 chip numbers, then the scripts as
// lists of 8-byte instructions, each list ended by an instruction whose opcode is 0xFF. The
// tables are data, so every read here is checked against the table's size.

inline constexpr std::uint8_t kDuelScriptEnd = 0xFF;

// {opcode u8, wait u8, three little-endian 16-bit arguments}.
struct DuelInstruction {
  std::uint8_t opcode = kDuelScriptEnd;
  std::uint8_t wait = 0;
  std::uint16_t args[3] = {};

  // Argument 1..3 as a signed word (offsets may be negative).
  std::int16_t Signed(int i) const { return static_cast<std::int16_t>(args[i - 1]); }
};

// A read position in one list. It never moves past the list's end, so a skip or a list
// without its end instruction simply ends the script.
class DuelScript {
 public:
  DuelScript() = default;
  // `count` whole instructions from `entries`, the end instruction not among them.
  DuelScript(const std::uint8_t* entries, std::size_t count) : entries_(entries), count_(count) {}

  bool Ended() const { return next_ >= count_; }
  // The next instruction; false once the script has ended.
  bool Next(DuelInstruction& out);
  // Passes over `n` instructions; passing the end ends the script.
  void Skip(std::uint32_t n);

  std::size_t Size() const { return count_; }
  std::size_t Position() const { return next_; }

 private:
  const std::uint8_t* entries_ = nullptr;
  std::size_t count_ = 0;
  std::size_t next_ = 0;
};

class DuelFrameTable {
 public:
  static constexpr std::int32_t kPictures = 32;
  static constexpr std::int32_t kPictureColumns = 32;
  static constexpr std::int32_t kPictureRows = 6;
  // Row by row, u16 chip numbers.
  static constexpr std::size_t kPictureBytes = kPictureColumns * kPictureRows * 2;

  // No table: no pictures, every script empty.
  DuelFrameTable() = default;
  // The frame table a chip set loaded with LoadWithFrameTable (none when it has none).
  explicit DuelFrameTable(const ChipSet& chips);
  // A whole table in memory; one shorter than the pictures and one instruction is none.
  DuelFrameTable(const std::uint8_t* table, std::size_t size);

  bool HasTable() const { return table_ != nullptr; }

  // The chip number of picture `pattern` at (column, row); kEmptyCell for a pattern outside
  // 0..31 or a cell outside the picture.
  std::uint16_t PictureChip(std::int32_t pattern, std::int32_t column, std::int32_t row) const;

  // List n, counted from 0 by passing n lists; an empty script when the table holds no list
  // n. A list that runs to the table's end without its end instruction ends there.
  DuelScript Script(std::int32_t n) const;

 private:
  const std::uint8_t* table_ = nullptr;
  std::size_t size_ = 0;
};
