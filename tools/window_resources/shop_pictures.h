#pragma once

// The shop's pictures for tests, fuzz seeds and the sample data: the lower panel under the
// description, the title banner between the mode column and the lists, the mode column (normal
// and highlighted) and the decoration over the member panel. As with the camp pictures, every
// row, label and panel is a box with a one-pixel border of its own colour, so that a part drawn
// from the wrong place or clipped wrongly shows in an image; the grounds are warm wood shades.
// The modes, the panel's header and the decoration's board carry their words.

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "game/core/base/file_id.h"

namespace qrvtools {

// SYSTEM entries.
inline constexpr FileId kShopLowerPanelPicture = 4123;  // 256 x 68
inline constexpr FileId kShopTitlePicture = 4124;       // 10 x 188
inline constexpr FileId kShopModePicture = 4125;        // 64 x 128, four rows of 32
inline constexpr FileId kShopModeHighlight = 4126;
inline constexpr FileId kShopDecorationPicture = 4127;  // 64 x 32

// The shop shows only the decoration's upper 16 rows; the lower ones are a flat colour that
// appears nowhere else, so a missing clip shows.
inline constexpr std::int32_t kShopDecorationShownHeight = 16;
inline constexpr std::uint16_t kShopDecorationHiddenColour = 0x7C1F;

// A box of a picture, (left, top)-(right, bottom) with right and bottom outside it.
struct ShopBox {
  std::int32_t left, top, right, bottom;
  bool row;  // a mode row: filled in the highlighted look in the highlighted picture
};

// The boxes of picture `file` relative to its top-left, in drawing order: where boxes overlap
// the earlier one is on top (a row's label lies inside its row). Empty for another file.
std::span<const ShopBox> ShopPictureBoxes(FileId file);
// The words painted centred in box `box` of picture `file` (the modes' labels, the panel's
// header, the decoration's board); empty for the other boxes.
std::string_view ShopBoxLabel(FileId file, std::size_t box);
// Width and height of shop picture `file` (4123..4127); 0 x 0 for another file.
std::int32_t ShopPictureWidth(FileId file);
std::int32_t ShopPictureHeight(FileId file);

// The RGB555 colour of pixel (x, y) of picture `file`: a one-pixel frame, a flat ground per
// picture, each box's border in its own colour and its inside in another, with its label in
// LabelColour of the inside; row boxes of the highlighted mode picture have a lighter inside.
// 0 for another file or outside.
std::uint16_t ShopPictureColour(FileId file, std::int32_t x, std::int32_t y);
// The picture's entry (opaque, no alpha plane); empty for a file that is not a shop picture.
std::vector<std::uint8_t> ShopPicture(FileId file);
// Every shop picture (4123..4127) by its file id.
std::vector<FileId> ShopPictureFiles();

}  // namespace qrvtools
