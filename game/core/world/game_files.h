#pragma once

#include "game/core/base/file_id.h"

// Entries the game object reads itself.

// The field background (ClearScreen in the field and on the world map).
inline constexpr FileId kFieldBackgroundFile = 0x1000;
// The title screen's picture behind the windows.
inline constexpr FileId kTitlePictureFile = 0x1004;
// Icons, marks and window parts.
inline constexpr FileId kSystemChipFile = 0x1007;
// Chips every scene shares (shadows among them), with their patterns.
inline constexpr FileId kCommonChipFile = 0x0034;
inline constexpr FileId kCommonPatternFile = 0x0046;
// The marks drawn over actors (the hot actor's among them), with their patterns.
inline constexpr FileId kMarkChipFile = 0x1009;
inline constexpr FileId kMarkPatternFile = 0x100A;
