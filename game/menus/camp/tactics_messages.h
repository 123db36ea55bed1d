#pragma once

#include <cstdint>

// Messages between the tactics page and its skill list (the list's position report is the
// list machinery's message 6).
inline constexpr std::int32_t kSkillPrevMember = 67;   // list to page: left
inline constexpr std::int32_t kSkillNextMember = 68;   // list to page: right
inline constexpr std::int32_t kSkillDecided = 69;      // list to page: the row
inline constexpr std::int32_t kSkillCancelByKey = 70;  // list to page
inline constexpr std::int32_t kSkillCancelOther = 71;  // list to page
inline constexpr std::int32_t kSkillSetMember = 72;    // page to list: the party slot
