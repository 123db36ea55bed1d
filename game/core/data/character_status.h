#pragma once

#include <cstdint>

// The saved status of one character. It is also the first 40 bytes of the character's record
// in the character table, where it is the starting status.
struct CharacterStatus {
  std::uint16_t Level;  // 0..50
  std::uint16_t MaxHP;
  std::uint16_t MaxMP;
  std::uint16_t HP;
  std::uint16_t MP;
  std::uint16_t EXP;
  std::int16_t EquipType[4];
  std::int16_t Equipment[4];  // item key per equipment slot, negative: none
  std::uint32_t Special;
  std::uint32_t MagicUseFlag;  // bit i: entry i of the magic list is learned
  std::uint32_t PartyFlag;
};
static_assert(sizeof(CharacterStatus) == 40);

inline constexpr int kCharacterStatusSize = 40;

// Reads and writes the record's little-endian bytes field by field.
CharacterStatus ReadCharacterStatus(const std::uint8_t* bytes);
void WriteCharacterStatus(std::uint8_t* bytes, const CharacterStatus& status);

// Forgets the magic uses counted in Special (a full recovery and the battle call it).
inline CharacterStatus& ClearMagicUses(CharacterStatus& status) {
  status.Special = 0;
  return status;
}
