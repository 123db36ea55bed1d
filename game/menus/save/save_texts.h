#pragma once

// The save and load pages' constant texts, GBK.

// "            模式选择": the slot list before a mode is chosen.
inline constexpr char kChooseModeText[] = "            \xC4\xA3\xCA\xBD\xD1\xA1\xD4\xF1";
// "        读取错误": a slot whose header cannot be read.
inline constexpr char kReadErrorText[] = "        \xB6\xC1\xC8\xA1\xB4\xED\xCE\xF3";
// "      未存储数据": an empty slot.
inline constexpr char kNoDataText[] = "      \xCE\xB4\xB4\xE6\xB4\xA2\xCA\xFD\xBE\xDD";
// "游戏结束", "返回主题界面": the end list's rows.
inline constexpr const char* kEndCommandTexts[2] = {
    "\xD3\xCE\xCF\xB7\xBD\xE1\xCA\xF8",
    "\xB7\xB5\xBB\xD8\xD6\xF7\xCC\xE2\xBD\xE7\xC3\xE6",
};
