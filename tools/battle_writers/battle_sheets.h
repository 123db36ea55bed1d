#pragma once

#include <cstdint>
#include <vector>

#include "game/core/base/file_id.h"

// The pictures, sheets and sounds of the battle fixture: plain, small and easy to tell apart
// (every chip a solid colour of its own number), written as the archives hold them.
namespace qrvtools {

// The entries a battle reads by fixed number.
inline constexpr FileId kBattleHudChipFile = 8193;
inline constexpr FileId kBattleSheetPatternFile = 8194;  // HUD and marker sheets share it
inline constexpr FileId kBattleMarkerChipFile = 8832;
inline constexpr FileId kBattleLayerChipFile = 8970;
inline constexpr FileId kBattleLayerPatternFile = 8969;
inline constexpr FileId kBattleGaugePictureFile = 8687;
inline constexpr FileId kBattleHudPictureFile = 8627;
inline constexpr FileId kBattleTexturePageFiles[2] = {8653, 8654};
inline constexpr FileId kSpiritRecordFile = 8688;
inline constexpr FileId kMotionCompanionFiles[3] = {0x1025, 0x1026, 0x2169};
// The sheet the party and spirit sprites come from (words 35 and 36 of their stats).
inline constexpr FileId kFixtureUnitChipFile = 0x2320;
inline constexpr FileId kFixtureUnitPatternFile = 0x2321;
// Suggested numbers of an enemy kind and its sheet; any free BATTLE.dat numbers will do.
inline constexpr FileId kFixtureEnemyKindFile = 0x2330;
inline constexpr FileId kFixtureEnemyChipFile = 0x2331;
inline constexpr FileId kFixtureEnemyPatternFile = 0x2332;

// The battle archive and the sound archive.
inline constexpr std::uint32_t kBattleArchive = 2;
inline constexpr std::uint32_t kSoundArchive = 7;
inline constexpr std::uint32_t kLastBattleSound = 0x18C;

// Sizes of the fixture's pictures.
inline constexpr int kGaugePictureWidth = 64;
inline constexpr int kGaugePictureHeight = 256;
inline constexpr int kHudPictureWidth = 640;
inline constexpr int kHudPictureHeight = 480;
inline constexpr int kTexturePageSide = 256;

// Patterns of a unit sheet: a spirit's sheet holds 80 chips and 24 patterns, so every unit
// sheet of the fixture stays within that.
inline constexpr int kUnitSheetPatterns = 24;
// Patterns of the shared HUD and marker pattern file and of the layer sheet: the marker
// sheet's users reach pattern 110 (the AT-stop flash, 104..110).
inline constexpr int kSharedSheetPatterns = 128;
inline constexpr int kSharedSheetChips = 32;
// The HUD sheet reaches the sprite pool's chips: digits at 144, 160, 176, 192 and 240, the miss
// letters at 208, the drain labels at 224..226.
inline constexpr int kFixtureHudChips = 256;

// The RGB555 colour of chip n of a fixture sheet, never 0.
std::uint16_t FixtureChipColour(int n);

// `count` opaque chips, chip n filled with FixtureChipColour(n).
std::vector<std::uint8_t> SolidChips(int count);

// A unit sheet: `count` chips, pattern k made of chip k in the lowest `height` rows and the
// leftmost `width` columns (1..4 each), so that pattern 0 measures width x height. Throws
// std::invalid_argument outside 1..4.
std::vector<std::uint8_t> UnitSheetPatterns(int width, int height, int count = kUnitSheetPatterns);
std::vector<std::uint8_t> UnitSheetChips(int count = kUnitSheetPatterns);

// `count` patterns, pattern k the single chip k mod `chips` at the bottom-left cell.
std::vector<std::uint8_t> SingleChipPatterns(int count, int chips);

// A picture without alpha: pixel (x, y) = ((x / 16 + y / 16) mod 31 + 1) in every channel's
// low bits, so rows and columns of 16 pixels can be told apart.
std::vector<std::uint8_t> FixturePicture(int width, int height);

// The filler of unused battle archive indexes: a 1 x 1 picture.
std::vector<std::uint8_t> FillerPicture();

// A short silent mono 16-bit sound resource.
std::vector<std::uint8_t> SilentSound();

}  // namespace qrvtools
