/*
 * Reads the effect-motion bytes in two stages: MotionGroups finds which scripts a motion starts on
 * which unit slot, and ParseScript turns one script offset into a block of commands closed by an
 * end command. Both ParseScript forms run the same Parse and differ in where paths and curves are
 * stored, the arena or a caller's MotionRoom. Reads are bounded by the file size, and within a
 * script also by its word limit. Only the room form can fail as a whole, and it then gives the
 * room back.
 */
#include "game/battle/effects/effect_motion_file.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>

#include "game/core/base/arena.h"

namespace {

// Reads the words of one script, never past its word limit or the file.
class MotionWordReader {
 public:
  // The reader tests only the upper bound, so `offset` must not be negative and `end` must not
  // pass the file; Parse sees to both.
  MotionWordReader(const std::uint8_t* data, std::int64_t offset, std::int64_t end)
      : data_(data), pos_(offset), end_(end) {}

  // On false, neither the value nor the position has changed.
  bool Next(std::int32_t& value) {
    if (pos_ + 2 > end_) return false;
    // Low byte first, then read as signed: the bytes FF FF give 0xFFFF, which becomes -1, the mark
    // that ends lists.
    value =
        static_cast<std::int16_t>(static_cast<std::uint16_t>(data_[pos_] | (data_[pos_ + 1] << 8)));
    pos_ += 2;
    return true;
  }

 private:
  const std::uint8_t* data_;
  std::int64_t pos_;
  std::int64_t end_;
};

// A block from the room, or from the arena without one; null only when the room is full.
void* MotionTake(MotionRoom* room, std::size_t n) {
  return room != nullptr ? room->Take(n) : ArenaAlloc(n);
}

// Copies `items` into a block; false when the room cannot hold them.
template <typename T>
bool MotionCopyOut(MotionRoom* room, const std::vector<T>& items, T*& copy) {
  copy = nullptr;
  // Nothing to copy counts as success with a null copy, so null alone does not mean that the room
  // was full.
  if (items.empty()) return true;
  void* block = MotionTake(room, items.size() * sizeof(T));
  if (block == nullptr) return false;
  // Copies raw bytes, so T must be trivially copyable.
  std::memcpy(block, items.data(), items.size() * sizeof(T));
  copy = static_cast<T*>(block);
  return true;
}

// Pairs up to the -1 that ends the list; false when the list runs off what may be read.
bool ReadMotionPairs(MotionWordReader& reader,
                     std::vector<std::pair<std::int32_t, std::int32_t>>& pairs) {
  for (;;) {
    std::int32_t first = 0;
    if (!reader.Next(first)) return false;
    // -1 ends the list only in first place. The words 5, -1, -1 give the pair (5, -1) and then the
    // end.
    if (first == -1) return true;
    std::int32_t second = 0;
    if (!reader.Next(second)) return false;
    pairs.emplace_back(first, second);
  }
}

}  // namespace

void* MotionRoom::Take(std::size_t n) {
  constexpr std::size_t kAlign = 8;
  // A default-made room has null pointers and holds nothing.
  if (next == nullptr || end < next) return nullptr;
  const auto left = static_cast<std::size_t>(end - next);
  if (n > left) return nullptr;
  const std::size_t rounded = (n + kAlign - 1) / kAlign * kAlign;
  void* block = next;
  // The size test uses n before rounding, so the step is capped at what is left. With 12 bytes
  // left and n = 12, the rounded 16 would carry `next` past `end`. Blocks are aligned to 8 only if
  // the room starts that way.
  next += std::min(rounded, left);
  return block;
}

bool EffectMotionFile::Word(std::int64_t offset, std::int32_t& value) const {
  if (offset < 0 || offset + 2 > static_cast<std::int64_t>(size_)) return false;
  value = static_cast<std::int16_t>(
      static_cast<std::uint16_t>(data_[offset] | (data_[offset + 1] << 8)));
  return true;
}

// A whole word must fit at the offset: in a file of 10 bytes, 8 passes and 9 does not.
bool EffectMotionFile::ValidScriptOffset(std::int32_t offset) const {
  return offset >= 0 && static_cast<std::int64_t>(offset) + 2 <= static_cast<std::int64_t>(size_);
}

std::vector<MotionGroup> EffectMotionFile::MotionGroups(std::int32_t motion) const {
  std::vector<MotionGroup> groups;
  if (motion < 0) return groups;
  const std::int64_t headerEnd = 2 * static_cast<std::int64_t>(motion) + 2;
  if (headerEnd > static_cast<std::int64_t>(size_)) return groups;
  // The first motion's data ends the header: an entry at or past any offset before it is
  // motion data, not an offset.
  std::int64_t firstData = std::numeric_limits<std::int64_t>::max();
  std::int64_t offset = 0;
  for (std::int32_t m = 0; m <= motion; ++m) {
    std::int32_t word = 0;
    // The result can be ignored, as the headerEnd test above already covers each of these entries.
    Word(2 * static_cast<std::int64_t>(m), word);
    // Header offsets are unsigned, so the sign that Word adds is taken off again. After the loop
    // `offset` holds the entry of `motion` itself.
    offset = static_cast<std::uint16_t>(word);
    firstData = std::min(firstData, offset);
  }
  // With header offsets 6, 20 and 40, motion 2 needs 6 header bytes and passes, while motion 3
  // needs 8, reaches into the data at 6 and has no groups.
  if (headerEnd > firstData) return groups;

  std::int64_t pos = offset;
  for (;;) {
    std::int32_t slot = 0;
    if (!Word(pos, slot) || slot < 0) return groups;
    pos += 2;
    MotionGroup group;
    group.unitSlot = slot;
    // A bad slot only marks the group. Its offsets are still read, so that `pos` comes to the next
    // group.
    bool usable = slot >= kMotionFirstSlot && slot <= kMotionLastSlot;
    for (;;) {
      std::int32_t scriptOffset = 0;
      if (!Word(pos, scriptOffset)) return groups;
      pos += 2;
      if (scriptOffset == -1) break;
      if (!ValidScriptOffset(scriptOffset)) usable = false;
      group.scriptOffsets.push_back(scriptOffset);
    }
    if (usable) groups.push_back(std::move(group));
  }
}

std::int32_t EffectMotionFile::ParseScript(std::int32_t offset, const MotionUnitState& unit,
                                           MotionCommand* out) const {
  return Parse(offset, unit, out, nullptr);
}

std::int32_t EffectMotionFile::ParseScript(std::int32_t offset, const MotionUnitState& unit,
                                           MotionCommand* out, MotionRoom& room) const {
  // The two pointers are the room's whole state, so this copy is enough to take back each block of
  // a failed parse. `out` may by then hold commands that point into the room and must not be used
  // after a 0.
  const MotionRoom before = room;
  const std::int32_t count = Parse(offset, unit, out, &room);
  if (count == 0) room = before;
  return count;
}

std::int32_t EffectMotionFile::Parse(std::int32_t offset, const MotionUnitState& unit,
                                     MotionCommand* out, MotionRoom* room) const {
  std::int32_t count = 0;
  if (ValidScriptOffset(offset)) {
    const std::int64_t end = std::min(
        static_cast<std::int64_t>(size_),
        static_cast<std::int64_t>(offset) + 2 * static_cast<std::int64_t>(kMotionScriptWordLimit));
    MotionWordReader reader(data_, offset, end);
    // A break inside the switch leaves only the switch, so this flag is what stops the loop when
    // operands run off the end.
    bool open = true;
    // One entry is kept for the end: at most 29 commands plus the end fill the 30.
    while (open && count < kMotionCommandLimit - 1) {
      std::int32_t opcode = 0;
      if (!reader.Next(opcode) || opcode == kMotionEnd) break;
      MotionCommand command;
      command.opcode = opcode;
      std::vector<std::pair<std::int32_t, std::int32_t>> pairs;
      switch (opcode) {
        case kMotionPath: {
          if (!ReadMotionPairs(reader, pairs)) {
            open = false;
            break;
          }
          std::vector<SplinePoint> points;
          points.reserve(pairs.size());
          for (const auto& [x, y] : pairs) {
            // -2 stands for the unit's own point; its y word means nothing.
            points.push_back(x == -2 ? SplinePoint{unit.viewX, unit.viewY}
                                     : SplinePoint{static_cast<double>(x), static_cast<double>(y)});
          }
          const auto n = static_cast<std::int32_t>(points.size());
          SplinePoint* stored = nullptr;
          // A full room gives up the whole script, not just this path; 0 is returned for nothing
          // else.
          if (!MotionCopyOut(room, points, stored)) return 0;
          if (room == nullptr) {
            command.path = ArenaNew<Spline>();
            command.path->Init(stored, n, nullptr);
            break;
          }
          void* spline = room->Take(sizeof(Spline));
          // The room form supplies the spline's table itself, so a room must hold the points, the
          // Spline and this table, each rounded up to 8. A path without points takes no table and
          // is still stored.
          void* table = n > 0 ? room->Take(points.size() * Spline::kBytesPerPoint) : nullptr;
          if (spline == nullptr || (n > 0 && table == nullptr)) return 0;
          // Built in place in the room's memory, so it must never be deleted.
          command.path = new (spline) Spline();
          command.path->Init(stored, n, table);
          break;
        }
        case kMotionTiming: {
          if (!ReadMotionPairs(reader, pairs)) {
            open = false;
            break;
          }
          std::vector<MotionTimePoint> curve;
          bool repeated = false;
          for (const auto& [t, percent] : pairs) {
            // Comparing doubles exactly is sound here, as each t comes from a 16-bit integer.
            for (const MotionTimePoint& earlier : curve) repeated = repeated || earlier.t == t;
            curve.push_back({static_cast<double>(t), percent * 0.01});
          }
          // The pairs (0, 0), (10, 50), (10, 100) repeat t = 10: the command is still stored, with
          // null `timing` and 0 points. An empty list looks the same except that words[2] stays 0.
          if (repeated) {
            command.words[2] = 1;
          } else {
            MotionTimePoint* stored = nullptr;
            if (!MotionCopyOut(room, curve, stored)) return 0;
            command.timing = stored;
            command.words[1] = static_cast<std::int32_t>(curve.size());
          }
          break;
        }
        case kMotionClaw: {
          std::int32_t from = 0;
          std::int32_t to = 0;
          if (!reader.Next(from) || !reader.Next(to)) {
            open = false;
            break;
          }
          // The opening is taken at parse time: with clawOpen 25, the operands -1 and 40 give a
          // ramp from 25 to 40.
          command.words[0] = from < 0 ? unit.clawOpen : from;
          command.words[1] = to < 0 ? unit.clawOpen : to;
          break;
        }
        case kMotionWait:
        case kMotionCall:
        case kMotionSound:
          if (!reader.Next(command.words[0])) open = false;
          break;
        case kMotionLoop:
          break;
        // The continue goes back to the while loop, past the store below. The skipped word uses up
        // the script's word limit but no command entry: 9, 3, 20 gives just a wait of 20.
        default:
          // Not an opcode: skipped on its own.
          continue;
      }
      // A command whose operands were cut off is dropped, while those before it stay.
      if (open) out[count++] = command;
    }
  }
  // `count` is at most 29 here, so the end always fits. An invalid offset gives the end alone and
  // returns 1.
  out[count] = MotionCommand{};
  return count + 1;
}
