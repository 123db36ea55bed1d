#pragma once

#include <string_view>

#include "game/core/data/data_records.h"

// What the character table tells about the fourteen characters. An id outside 0..13 gives an
// empty name, portrait -1 and no skills.

std::string_view GetCharacterName(int charId);

// The picture set a scene uses when it places the character as an actor.
int GetCharacterPortrait(int charId);

// Skill number i (0..7) of the character's list as stored; -1 for i outside 0..7.
int GetCharacterSkill(int charId, int i);
// The number of skills in front of the first negative number.
int CountCharacterSkills(int charId);
// Fills `out` with skill i of the character's list; false when the list ends before i.
bool GetCharacterSkillInfo(SkillCopy& out, int charId, int i);
