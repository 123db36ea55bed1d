#pragma once

// The constant texts of the equipment page, as stored: GBK, except the notice, which is kept
// in Shift-JIS and converted once before it is shown.

// 卸下装备
inline constexpr char kUnequipText[] = "\xD0\xB6\xCF\xC2\xD7\xB0\xB1\xB8";

// An empty equipment part.
inline constexpr char kEmptyPartText[] = "----------------";

// The comparison's labels in the order the values are read and drawn.
inline constexpr const char* kStatLabels[8] = {
    "\xB9\xA5\xBB\xF7",  // 攻击
    "\xB7\xC0\xD3\xF9",  // 防御
    "\xC3\xFC\xD6\xD0",  // 命中
    "\xBB\xD8\xB1\xDC",  // 回避
    "\xB4\xFD\xBB\xFA",  // 待机
    "\xC4\xA7\xC1\xA6",  // 魔力
    "\xC4\xA7\xB7\xC0",  // 魔防
    "\xCB\xD9\xB6\xC8",  // 速度
};

// 经验值
inline constexpr char kExpLabel[] = "\xBE\xAD\xD1\xE9\xD6\xB5";

// アイテムがいっぱいです。 (Shift-JIS)
inline constexpr char kInventoryFullSjis[] =
    "\x83\x41\x83\x43\x83\x65\x83\x80\x82\xAA\x82\xA2\x82\xC1\x82\xCF\x82\xA2\x82\xC5\x82\xB7"
    "\x81\x42";
