/*
 * Converts a character's status between its 40-byte stored form and the struct. Both functions
 * spell out the same offsets, so a change to one must be made in the other or saved values come
 * back in the wrong fields.
 */
#include "game/core/data/character_status.h"

#include "game/core/base/byte_fields.h"

CharacterStatus ReadCharacterStatus(const std::uint8_t* bytes) {
  CharacterStatus s;
  s.Level = LoadU16(bytes + 0);
  s.MaxHP = LoadU16(bytes + 2);
  s.MaxMP = LoadU16(bytes + 4);
  s.HP = LoadU16(bytes + 6);
  s.MP = LoadU16(bytes + 8);
  s.EXP = LoadU16(bytes + 10);
  for (int i = 0; i < 4; ++i) {
    s.EquipType[i] = LoadI16(bytes + 12 + 2 * i);
    s.Equipment[i] = LoadI16(bytes + 20 + 2 * i);
  }
  s.Special = LoadU32(bytes + 28);
  s.MagicUseFlag = LoadU32(bytes + 32);
  s.PartyFlag = LoadU32(bytes + 36);
  return s;
}

void WriteCharacterStatus(std::uint8_t* bytes, const CharacterStatus& s) {
  StoreU16(bytes + 0, s.Level);
  StoreU16(bytes + 2, s.MaxHP);
  StoreU16(bytes + 4, s.MaxMP);
  StoreU16(bytes + 6, s.HP);
  StoreU16(bytes + 8, s.MP);
  StoreU16(bytes + 10, s.EXP);
  for (int i = 0; i < 4; ++i) {
    // The cast keeps the bit pattern: an empty slot of -1 is stored as 0xFFFF, and LoadI16 reads
    // it back as -1.
    StoreU16(bytes + 12 + 2 * i, static_cast<std::uint16_t>(s.EquipType[i]));
    StoreU16(bytes + 20 + 2 * i, static_cast<std::uint16_t>(s.Equipment[i]));
  }
  StoreU32(bytes + 28, s.Special);
  StoreU32(bytes + 32, s.MagicUseFlag);
  StoreU32(bytes + 36, s.PartyFlag);
}
