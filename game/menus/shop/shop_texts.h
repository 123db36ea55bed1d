#pragma once

// The shop's constant texts, GBK.

// "银币不足!"
inline constexpr char kShopNoMoneyText[] = "\xD2\xF8\xB1\xD2\xB2\xBB\xD7\xE3!";
// "所持道具已满!"
inline constexpr char kShopInventoryFullText[] =
    "\xCB\xF9\xB3\xD6\xB5\xC0\xBE\xDF\xD2\xD1\xC2\xFA!";
// "个数 ："
inline constexpr char kShopCountLabel[] = "\xB8\xF6\xCA\xFD \xA3\xBA";
// The total under the counts, in the game's money.
inline constexpr char kShopTotalFormat[] = "%6dDALM";
