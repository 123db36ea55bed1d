#pragma once

// The item page's constant texts, GBK.

// "回复药"
inline constexpr char kItemGroupDrugLabel[] = "\xBB\xD8\xB8\xB4\xD2\xA9";
// "书"
inline constexpr char kItemGroupBookLabel[] = "\xCA\xE9";
// "道具"
inline constexpr char kItemGroupItemLabel[] = "\xB5\xC0\xBE\xDF";
// "武器"
inline constexpr char kItemGroupWeaponLabel[] = "\xCE\xE4\xC6\xF7";
// "防具"
inline constexpr char kItemGroupProtectorLabel[] = "\xB7\xC0\xBE\xDF";
// "装饰品"
inline constexpr char kItemGroupAccessoryLabel[] = "\xD7\xB0\xCA\xCE\xC6\xB7";
// "使用物品吗？"
inline constexpr char kUseItemPrompt[] = "\xCA\xB9\xD3\xC3\xCE\xEF\xC6\xB7\xC2\xF0\xA3\xBF";
// "舍弃这件物品吗？"
inline constexpr char kDiscardItemPrompt[] =
    "\xC9\xE1\xC6\xFA\xD5\xE2\xBC\xFE\xCE\xEF\xC6\xB7\xC2\xF0\xA3\xBF";
