#pragma once

// The constant texts of the magic page. (The empty list's text is MagicCostList's NoMagicText.)

// "使用魔法吗？" (GBK): the question before a magic that acts on the whole party.
inline constexpr char kMagicCastPrompt[] = "\xCA\xB9\xD3\xC3\xC4\xA7\xB7\xA8\xC2\xF0\xA3\xBF";
