/*
 * Reads pictures and scripts straight out of a frame table without copying it, so the table's
 * memory must outlive the reader and the scripts it hands out. A script is a run of whole
 * instructions found by scanning for end marks; Next and Skip move its own position.
 */
#include "game/battle/duel/duel_frame_table.h"

#include "game/core/base/byte_fields.h"
#include "game/core/graphics/chip_set.h"

bool DuelScript::Next(DuelInstruction& out) {
  if (Ended()) return false;
  const std::uint8_t* entry = entries_ + next_ * kFrameListEntrySize;
  out.opcode = entry[0];
  out.wait = entry[1];
  for (int i = 0; i < 3; ++i) out.args[i] = LoadU16(entry + 2 + 2 * i);
  ++next_;
  return true;
}

// Compares n with what is left instead of adding first, so a huge n cannot wrap round: at position
// 4 of 10, n = 5 gives 9 and n = 6 or more gives 10.
void DuelScript::Skip(std::uint32_t n) { next_ = n >= count_ - next_ ? count_ : next_ + n; }

DuelFrameTable::DuelFrameTable(const ChipSet& chips) {
  if (chips.GetFrameLists().lists == nullptr) return;
  table_ = chips.frameTable;
  size_ = chips.frameTableSize;
}

DuelFrameTable::DuelFrameTable(const std::uint8_t* table, std::size_t size) {
  if (table == nullptr || size < kMinFrameTableSize) return;
  table_ = table;
  size_ = size;
}

std::uint16_t DuelFrameTable::PictureChip(std::int32_t pattern, std::int32_t column,
                                          std::int32_t row) const {
  if (table_ == nullptr || pattern < 0 || pattern >= kPictures || column < 0 ||
      column >= kPictureColumns || row < 0 || row >= kPictureRows) {
    return kEmptyCell;
  }
  // Picture 1, column 2, row 3 lies at 384 + (3 * 32 + 2) * 2 = 580.
  const std::size_t offset = static_cast<std::size_t>(pattern) * kPictureBytes +
                             static_cast<std::size_t>(row * kPictureColumns + column) * 2;
  return LoadU16(table_ + offset);
}

DuelScript DuelFrameTable::Script(std::int32_t n) const {
  if (table_ == nullptr || n < 0) return {};
  // Whole instructions only: a torn last one is not read.
  const std::size_t entries = (size_ - kFrameListOffset) / kFrameListEntrySize;
  const std::uint8_t* lists = table_ + kFrameListOffset;
  std::size_t start = 0;
  std::int32_t list = 0;
  for (std::size_t i = 0; i < entries; ++i) {
    // With opcodes 0, 3, FF, 0, FF, list 0 is instructions 0 and 1, and list 1 is instruction 3
    // alone. Two end marks in a row make an empty list, which still takes a number.
    if (lists[i * kFrameListEntrySize] != kDuelScriptEnd) continue;
    if (list == n) return {lists + start * kFrameListEntrySize, i - start};
    ++list;
    start = i + 1;
  }
  if (list == n && start < entries) return {lists + start * kFrameListEntrySize, entries - start};
  return {};
}
