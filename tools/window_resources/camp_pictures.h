#pragma once

// The camp menu's pictures for tests, fuzz seeds and the sample data: the menu column and its
// six pages (normal and highlighted), the darkened background, the save pages' tab strip and
// the menu chips with their patterns. Every hot area and child window a page holds is drawn as
// a box with a one-pixel border of its own colour, so that a row drawn from the wrong place
// shows in an image; the choices a player tells apart carry their words (picture_labels.h).

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "game/core/base/file_id.h"

namespace qrvtools {

// SYSTEM entries, normal picture then the one with every row highlighted.
inline constexpr FileId kCampMenuPicture = 4108;  // 144 x 192, six rows of 32
inline constexpr FileId kCampMenuHighlight = 4109;
inline constexpr FileId kMagicPagePicture = 4110;  // the pages: 256 x 256
inline constexpr FileId kMagicPageHighlight = 4111;
inline constexpr FileId kItemPagePicture = 4112;
inline constexpr FileId kItemPageHighlight = 4113;
inline constexpr FileId kEquipPagePicture = 4114;
inline constexpr FileId kEquipPageHighlight = 4115;
inline constexpr FileId kSaveLoadPagePicture = 4116;
inline constexpr FileId kSaveLoadPageHighlight = 4117;
inline constexpr FileId kTacticsPagePicture = 4118;
inline constexpr FileId kTacticsPageHighlight = 4119;
inline constexpr FileId kOptionsPagePicture = 4120;
inline constexpr FileId kOptionsPageHighlight = 4121;

// A box of a picture, (left, top)-(right, bottom) with right and bottom outside it.
struct CampBox {
  std::int32_t left, top, right, bottom;
  bool row;  // a list row: filled in the highlighted look in the highlighted picture
};

// The boxes of picture `file` (normal or highlighted) relative to its top-left, in drawing
// order: where boxes overlap the earlier one is on top. Empty for another file.
std::span<const CampBox> CampPictureBoxes(FileId file);
// The words painted centred in box `box` of picture `file`: the choices a player tells apart
// (menu rows, modes, buttons, option values, tabs); empty for the areas the game fills itself.
std::string_view CampBoxLabel(FileId file, std::size_t box);
// Whether box `box` of `file` is an options slider's row, which carries a one-pixel track
// 14 rows below its top from x 150 through 216 (where the thumbs' tips stand) instead of words.
bool CampBoxIsSlider(FileId file, std::size_t box);
// Width and height of camp picture `file` (4108..4122, 0x100B); 0 x 0 for another file.
std::int32_t CampPictureWidth(FileId file);
std::int32_t CampPictureHeight(FileId file);

// The RGB555 colour of pixel (x, y) of picture `file` (4108..4122, 0x100B): a one-pixel white
// frame, a flat ground per page, each box's border in its own colour and its inside in another,
// with its label or track in LabelColour of the inside; row boxes of the highlighted picture
// have another inside and the highlighted label colours. 0 for another file or outside.
std::uint16_t CampPictureColour(FileId file, std::int32_t x, std::int32_t y);
// The alpha (0..32) of pixel (x, y): only 0x100B has an alpha plane; 32 for the others.
std::uint8_t CampPictureAlpha(FileId file, std::int32_t x, std::int32_t y);
// The picture's entry; empty for a file that is not a camp picture.
std::vector<std::uint8_t> CampPicture(FileId file);
// Every camp picture (4108..4122, 0x100B) by its file id.
std::vector<FileId> CampPictureFiles();

// The camp background laid over the view (640 x 480): an opaque column at the left where the
// chapter and place captions go, and a translucent darkening over the rest of the view.
inline constexpr FileId kCampBackgroundPicture = 0x100B;
inline constexpr std::int32_t kCampCaptionColumnWidth = 208;
inline constexpr std::uint8_t kCampDarkeningAlpha = 16;

// The save pages' tab strip (256 x 64): the upper 32 rows the highlighted look, the lower 32
// the normal look; boxes for the label area and the ten tabs at the same places in both.
inline constexpr FileId kCampTabStripPicture = 4122;

// The menu chips (4143) and patterns (4144). Pattern c (0..13) is the small face of character
// c: chips 4c .. 4c + 3 in cells 9, 10, 13 and 14 (a 32 x 32 face from the anchor's x, 16 rows
// above it to 16 below). Patterns 16..18 are the "better" mark's three frames and 19..21 the
// "worse" mark's, chip 56 + (pattern - 16) in cell 10: drawn 16 rows below a face's anchor, the
// arrow lies over the face's lower-right quarter. All chips are opaque.
inline constexpr FileId kCampMenuChipFile = 4143;
inline constexpr FileId kCampMenuPatternFile = 4144;
inline constexpr int kCampMenuFaces = 14;
inline constexpr int kCampMenuChips = 62;
inline constexpr int kCampMenuPatterns = 22;
// The RGB555 colour of pixel (x, y) (0..15) of menu chip `chip`.
std::uint16_t CampMenuChipColour(int chip, std::int32_t x, std::int32_t y);
// The colour of pixel (x, y) (0..31) of character `character`'s face, from its top-left.
std::uint16_t CampMenuFaceColour(int character, std::int32_t x, std::int32_t y);
// The face's own colour (its ground), distinct for every character.
std::uint16_t CampMenuFaceGround(int character);
std::vector<std::uint8_t> CampMenuChips();
std::vector<std::uint8_t> CampMenuPatterns();

}  // namespace qrvtools
