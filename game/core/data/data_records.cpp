/*
 * Decodes fixed-size table records from raw bytes into structs, each field from its own
 * written-out offset. The readers take no length, so the caller must pass a pointer to a whole
 * record. Text offsets are only copied here, not resolved or checked.
 */
#include "game/core/data/data_records.h"

#include <cstring>

#include "game/core/base/byte_fields.h"

ItemRecord ReadItemRecord(const std::uint8_t* bytes) {
  ItemRecord r;
  r.key = LoadU16(bytes + 0);
  r.effect = LoadU16(bytes + 2);
  r.flags = LoadU16(bytes + 4);
  r.category = LoadU16(bytes + 6);
  r.field8 = LoadU16(bytes + 8);
  // The equipment data: four unsigned element bytes, then four {kind, value} pairs.
  std::memcpy(r.elements, bytes + 10, 4);
  // Pairs are 4 bytes apart: the last, i = 3, has its kind at 26 and its value at 28, ending where
  // nameOffset begins.
  for (int i = 0; i < 4; ++i) {
    r.bonus[i].kind = LoadU16(bytes + 14 + 4 * i);
    r.bonus[i].value = LoadI16(bytes + 16 + 4 * i);
  }
  r.nameOffset = LoadU16(bytes + 30);
  r.descriptionOffset = LoadU16(bytes + 32);
  return r;
}

CharacterRecord ReadCharacterRecord(const std::uint8_t* bytes) {
  CharacterRecord r;
  r.status = ReadCharacterStatus(bytes);
  // The two ends of each stat curve lie apart in the record, the low ones in bytes 40 to 57 and
  // the high ones in 470 to 487.
  for (int i = 0; i < 9; ++i) {
    r.statLow[i] = LoadU16(bytes + 40 + 2 * i);
    r.statHigh[i] = LoadU16(bytes + 470 + 2 * i);
  }
  std::memcpy(r.fixed, bytes + 58, sizeof r.fixed);
  std::memcpy(r.name, bytes + 412, sizeof r.name);
  r.hpHigh = LoadU16(bytes + 432);
  r.mpHigh = LoadU16(bytes + 434);
  std::memcpy(r.bytes436, bytes + 436, sizeof r.bytes436);
  std::memcpy(r.bytes488, bytes + 488, sizeof r.bytes488);
  // The signed cast matters: byte 0xFF must become -1 to end the list, not 255.
  for (int i = 0; i < 8; ++i) r.skills[i] = static_cast<std::int8_t>(bytes[860 + i]);
  return r;
}

PlaceRecord ReadPlaceRecord(const std::uint8_t* bytes) {
  PlaceRecord r;
  r.worldMapX = LoadI16(bytes + 0);
  r.worldMapY = LoadI16(bytes + 2);
  r.frameStyle = LoadI16(bytes + 4);
  std::memcpy(r.name, bytes + 6, sizeof r.name);
  r.captionOffset = LoadU16(bytes + 22);
  return r;
}

SkillRecord ReadSkillRecord(const std::uint8_t* bytes) {
  SkillRecord r;
  // The 25 words fill bytes 0 to 49, so the text offsets follow at 50.
  for (int i = 0; i < 25; ++i) r.fields[i] = LoadU16(bytes + 2 * i);
  r.nameOffset = LoadU16(bytes + 50);
  r.descriptionOffset = LoadU16(bytes + 52);
  return r;
}

MagicRecord ReadMagicRecord(const std::uint8_t* bytes) {
  MagicRecord r;
  for (int i = 0; i < 21; ++i) r.words[i] = LoadU16(bytes + 2 * i);
  r.nameOffset = LoadU16(bytes + 42);
  r.descriptionOffset = LoadU16(bytes + 44);
  return r;
}

BattleRecord ReadBattleRecord(const std::uint8_t* bytes) {
  BattleRecord r;
  for (int i = 0; i < 51; ++i) r.words[i] = LoadU16(bytes + 2 * i);
  return r;
}

ExpTable ReadExpTable(const std::uint8_t* bytes) {
  ExpTable t;
  for (int i = 0; i < kMaxLevel; ++i) t.threshold[i] = LoadU16(bytes + 2 * i);
  return t;
}

std::string_view CharacterName(const CharacterRecord& record) {
  // The search is bounded by the field because a name that fills all 20 bytes has no NUL. The view
  // points into the record, so it must not outlive it.
  const void* end = std::memchr(record.name, 0, sizeof record.name);
  const std::size_t length =
      end != nullptr ? static_cast<std::size_t>(static_cast<const char*>(end) - record.name)
                     : sizeof record.name;
  return std::string_view(record.name, length);
}
