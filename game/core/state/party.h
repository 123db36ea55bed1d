#pragma once

#include <cstdint>

#include "game/core/data/character_status.h"
#include "game/core/data/data_records.h"
#include "game/core/state/character_stats.h"
#include "game/core/state/inventory.h"

// The four member slots of the party and the saved status of all fourteen characters,
// members or not. Character ids and slots outside their ranges find nothing and change
// nothing.
struct Party {
  static constexpr int kSlots = 4;
  static constexpr std::uint8_t kEmptySlot = 0x80;

  // Every slot empty in formation 1, 3, 5, 7; in field mode also every character's starting
  // status from the character table, with its command byte 0.
  void Reset();
  int FindMember(int charId) const;
  // The first slot holding kEmptySlot, -1 when the party is full.
  int FindEmptySlot() const;
  void RemoveAt(int slot);
  // Fills the empty slots from the back by exchanging them with every later occupied slot
  // in turn, which reverses the members that move: [-, A, B, C] becomes [C, B, A, -]. The
  // member words move along; the positions stay.
  void Compact();
  int Count() const;
  // Exchanges the member words of two slots, not the members.
  void SwapSlots(int a, int b);
  int FindPosition(int position) const;
  void SwapPosition(int a, int b);
  int GetCommand(int charId) const;
  void SetCommand(int charId, int value);
  // Word i of EquipType (0..3) and Equipment (4..7).
  int GetEquipField(int charId, int i) const;

  // The character's stats without equipment bonuses.
  void GetMemberStats(CharacterStats& out, int charId) const;
  // Adds the bonuses of every equipped item to the stats.
  static void ApplyEquipment(CharacterStats& stats);
  // Sets the level (at most 50) with its maxima, and brings EXP into the level's range.
  static void SetLevel(::CharacterStatus& status, int charId, int level);
  // HP and MP to their maxima and the magic uses forgotten; charId -1: every member.
  void FullRecover(int charId);
  // Learns the first magic of the list that the level allows and that is not learned yet;
  // returns its magic number, -1 when there is none.
  int LearnMagic(int charId);
  // Whether any member, up to the first empty slot, could learn a magic now.
  bool CanLearnMagic();
  // Equips item `itemIndex` of `inventory` for the member in `slot`, returning the items it
  // displaces to the inventory. Without commit it only tells whether that is possible.
  bool Equip(Inventory& inventory, int slot, int itemIndex, bool commit);

  std::uint8_t Who[kSlots];
  std::uint8_t Position[kSlots];
  ::CharacterStatus CharacterStatus[kCharacterCount];
  std::uint8_t Command[kCharacterCount];
  std::int32_t MemberLevel[kSlots];
  std::int32_t MemberEquipment[kSlots][4];
};

// The item flag bit that lets an item into equipment slot `slot`.
int EquipSlotMask(int slot);
