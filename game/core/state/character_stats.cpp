/*
 * Reads and writes the fields of a 430-byte record through load and store helpers at computed
 * offsets. The accessors all work on the same bytes, so SetWord(20, v) and SetStat(0, v) change
 * the same field. Word and Word32 check their range; the indexed ones do not, so their callers
 * must stay within the entry counts.
 */
#include "game/core/state/character_stats.h"

#include <cstring>

#include "game/core/base/byte_fields.h"

CharacterStatus CharacterStats::Status() const { return ReadCharacterStatus(bytes_); }

void CharacterStats::SetStatus(const CharacterStatus& status) {
  WriteCharacterStatus(bytes_, status);
}

namespace {

// The record has 215 words, so one word fits up to n = 214 and a pair up to n = 213.
bool HoldsWords(int n, int count) { return n >= 0 && n <= CharacterStats::kWordCount - count; }

}  // namespace

std::uint16_t CharacterStats::Word(int n) const {
  return HoldsWords(n, 1) ? LoadU16(bytes_ + 2 * n) : 0;
}

void CharacterStats::SetWord(int n, std::uint16_t value) {
  if (HoldsWords(n, 1)) StoreU16(bytes_ + 2 * n, value);
}

std::uint32_t CharacterStats::Word32(int n) const {
  return HoldsWords(n, 2) ? LoadU32(bytes_ + 2 * n) : 0;
}

void CharacterStats::SetWord32(int n, std::uint32_t value) {
  if (HoldsWords(n, 2)) StoreU32(bytes_ + 2 * n, value);
}

std::uint16_t CharacterStats::Stat(int i) const { return LoadU16(bytes_ + kStatsOffset + 2 * i); }

void CharacterStats::SetStat(int i, std::uint16_t value) {
  StoreU16(bytes_ + kStatsOffset + 2 * i, value);
}

std::uint16_t CharacterStats::Element(int i) const {
  return LoadU16(bytes_ + kElementsOffset + 2 * i);
}

void CharacterStats::SetElement(int i, std::uint16_t value) {
  StoreU16(bytes_ + kElementsOffset + 2 * i, value);
}

// Entry 31 starts at 120 + 186 = 306 and ends at 312, where the spells begin.
MagicEntry CharacterStats::Magic(int i) const {
  const std::uint8_t* entry = bytes_ + kMagicOffset + 6 * i;
  return {LoadU16(entry), LoadU16(entry + 2), LoadU16(entry + 4)};
}

SpellEntry CharacterStats::Spell(int i) const {
  const std::uint8_t* entry = bytes_ + kSpellOffset + 10 * i;
  return {LoadU16(entry), LoadU16(entry + 2), LoadU16(entry + 4), LoadU16(entry + 6),
          LoadU16(entry + 8)};
}

// At most 18 bytes. The view points into this record and must not outlive it.
std::string_view CharacterStats::Name() const {
  const char* name = reinterpret_cast<const char*>(bytes_ + kNameOffset);
  const std::size_t room = kSize - kNameOffset;
  const void* end = std::memchr(name, 0, room);
  return std::string_view(
      name, end != nullptr ? static_cast<std::size_t>(static_cast<const char*>(end) - name) : room);
}
