#pragma once

// The words of a magic's description line (GBK).

// By the magic's range kind.
inline constexpr const char* kMagicRangeWords[9] = {
    "",
    "\xB5\xA5\xCC\xE5",  // 单体
    "\xD7\xD4\xBC\xBA",  // 自己
    "\xB5\xA5\xCC\xE5",  // 单体
    "\xD6\xD0\xD0\xC4",  // 中心
    "\xB7\xB6\xCE\xA7",  // 范围
    "\xC8\xAB\xCC\xE5",  // 全体
    "\xB5\xD8\xB5\xE3",  // 地点
    "\xB5\xD8\xB5\xE3",  // 地点
};

// By element index; 9 is a weapon without an element.
inline constexpr const char* kMagicElementWords[10] = {
    "\xBB\xF0",  // 火
    "\xCD\xC1",  // 土
    "\xB7\xE7",  // 风
    "\xCB\xAE",  // 水
    "\xC8\xF5",  // 弱
    "\xC7\xBF",  // 强
    "\xD3\xFA",  // 愈
    "\xD7\xB4",  // 状
    "\xCB\xFB",  // 他
    "\xCE\xDE",  // 无
};

// "吟诵AT:"
inline constexpr char kMagicChantLabel[] =
    "\xD2\xF7\xCB\xD0"
    "AT:";
// "待机AT:"
inline constexpr char kMagicWaitLabel[] =
    "\xB4\xFD\xBB\xFA"
    "AT:";
// "威力:"
inline constexpr char kMagicPowerLabel[] = "\xCD\xFE\xC1\xA6:";
