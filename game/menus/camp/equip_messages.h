#pragma once

#include <cstdint>

// Messages between the equipment page and its children.
inline constexpr std::int32_t kEquipSetList = 55;      // page to candidate list: EquipListParam
inline constexpr std::int32_t kEquipDecided = 56;      // candidate list to page: item index or -1
inline constexpr std::int32_t kEquipCancelByKey = 57;  // candidate list to page
inline constexpr std::int32_t kEquipCancelOther = 58;  // candidate list to page
inline constexpr std::int32_t kEquipCompare = 59;      // candidate list to comparison: CompareParam

// Message 55.
struct EquipListParam {
  std::int32_t member;
  std::int32_t part;
  std::int32_t category;
};

// Message 59; itemKey -1 shows the current values only.
struct CompareParam {
  std::int32_t character;
  std::int32_t itemKey;
};
