/*
 * Looks characters up by id in the current data tables, which must be set; only portraits come
 * from a fixed array here. The skill calls build on each other, each leaning on the checks of the
 * one before.
 */
#include "game/core/state/characters.h"

#include "game/core/data/data_tables.h"

namespace {

constexpr int kPortraits[kCharacterCount] = {52, 53, 54, 55, 56, 57, 58,
                                             59, 60, 61, 62, 63, 64, 113};
constexpr int kSkillSlots = 8;

const CharacterRecord* Character(int charId) { return DataTables::Current()->GetCharacter(charId); }

}  // namespace

std::string_view GetCharacterName(int charId) {
  const CharacterRecord* record = Character(charId);
  return record != nullptr ? CharacterName(*record) : std::string_view();
}

int GetCharacterPortrait(int charId) {
  return charId >= 0 && charId < kCharacterCount ? kPortraits[charId] : -1;
}

int GetCharacterSkill(int charId, int i) {
  const CharacterRecord* record = Character(charId);
  if (record == nullptr || i < 0 || i >= kSkillSlots) return -1;
  return record->skills[i];
}

// A missing record gives -1 at once and so counts 0. A list of 5, 9, -1, 7 counts 2, which puts
// the 7 out of reach of GetCharacterSkillInfo.
int CountCharacterSkills(int charId) {
  int count = 0;
  while (count < kSkillSlots && GetCharacterSkill(charId, count) >= 0) ++count;
  return count;
}

bool GetCharacterSkillInfo(SkillCopy& out, int charId, int i) {
  if (i < 0 || i >= CountCharacterSkills(charId)) return false;
  DataTables::Current()->GetSkill(out, GetCharacterSkill(charId, i));
  return true;
}
