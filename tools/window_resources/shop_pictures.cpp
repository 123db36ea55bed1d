#include "tools/window_resources/shop_pictures.h"

#include "tools/resource_writers/image_writer.h"
#include "tools/window_resources/picture_labels.h"
#include "tools/window_resources/window_resources.h"

namespace qrvtools {
namespace {

// The column header's label, the header band, the description area (where the description
// panel lies, 14 rows down).
constexpr ShopBox kLowerPanelBoxes[] = {
    {4, 2, 64, 12, false}, {0, 0, 256, 14, false}, {0, 14, 256, 68, false}};

// The shop's sign.
constexpr ShopBox kTitleBoxes[] = {{1, 6, 9, 70, false}};

// The four modes' labels (buy, sell, equipment, exchange), then the rows around them.
constexpr ShopBox kModeBoxes[] = {{12, 8, 52, 24, false},  {12, 40, 52, 56, false},
                                  {12, 72, 52, 88, false}, {12, 104, 52, 120, false},
                                  {0, 0, 64, 32, true},    {0, 32, 64, 64, true},
                                  {0, 64, 64, 96, true},   {0, 96, 64, 128, true}};

// The shown strip: a label on a board.
constexpr ShopBox kDecorationBoxes[] = {{8, 3, 56, 13, false}, {0, 0, 64, 16, false}};

// The words in each box, in the order of the box tables; the title's strip is too narrow.
constexpr std::string_view kLowerPanelLabels[] = {"INFO"};
constexpr std::string_view kModeLabels[] = {"BUY", "SELL", "EQUIP", "TRADE"};
constexpr std::string_view kDecorationLabels[] = {"PARTY"};

struct ShopSize {
  FileId file;
  std::int32_t width;
  std::int32_t height;
};

constexpr ShopSize kShopSizes[] = {{kShopLowerPanelPicture, 256, 68},
                                   {kShopTitlePicture, 10, 188},
                                   {kShopModePicture, 64, 128},
                                   {kShopModeHighlight, 64, 128},
                                   {kShopDecorationPicture, 64, 32}};

// A gold frame: red 31 is never a shade's.
constexpr std::uint16_t kShopFrameColour = 31 << 10 | 26 << 5 | 8;

const ShopSize* FindSize(FileId file) {
  for (const ShopSize& size : kShopSizes) {
    if (size.file == file) return &size;
  }
  return nullptr;
}

// The picture family: the two mode pictures share theirs.
int ShopFamily(FileId file) {
  return file == kShopModeHighlight ? static_cast<int>(kShopModePicture - kShopLowerPanelPicture)
                                    : static_cast<int>(file - kShopLowerPanelPicture);
}

// Colour n (below 50) of family `family`: warm wood, red 14..30, green 7..21, blue 0..7. The
// three channels step with periods 17, 15 and 8, so no two (family, n) share a colour.
std::uint16_t WoodShade(int family, int n) {
  const int index = family * 50 + n;
  const int red = 14 + index * 7 % 17;
  const int green = 7 + (index * 11 + 3) % 15;
  const int blue = (index * 5 + 2) % 8;
  return static_cast<std::uint16_t>(red << 10 | green << 5 | blue);
}

// The lit look of a shade: paler, and with blue 16..23 never one of the unlit shades.
std::uint16_t Lit(std::uint16_t shade) { return static_cast<std::uint16_t>(shade + (8 << 5) + 16); }

}  // namespace

std::span<const ShopBox> ShopPictureBoxes(FileId file) {
  switch (file) {
    case kShopLowerPanelPicture:
      return kLowerPanelBoxes;
    case kShopTitlePicture:
      return kTitleBoxes;
    case kShopModePicture:
    case kShopModeHighlight:
      return kModeBoxes;
    case kShopDecorationPicture:
      return kDecorationBoxes;
    default:
      return {};
  }
}

std::string_view ShopBoxLabel(FileId file, std::size_t box) {
  std::span<const std::string_view> labels;
  switch (file) {
    case kShopLowerPanelPicture:
      labels = kLowerPanelLabels;
      break;
    case kShopModePicture:
    case kShopModeHighlight:
      labels = kModeLabels;
      break;
    case kShopDecorationPicture:
      labels = kDecorationLabels;
      break;
    default:
      break;
  }
  return box < labels.size() ? labels[box] : std::string_view{};
}

std::int32_t ShopPictureWidth(FileId file) {
  const ShopSize* size = FindSize(file);
  return size == nullptr ? 0 : size->width;
}

std::int32_t ShopPictureHeight(FileId file) {
  const ShopSize* size = FindSize(file);
  return size == nullptr ? 0 : size->height;
}

std::uint16_t ShopPictureColour(FileId file, std::int32_t x, std::int32_t y) {
  const ShopSize* size = FindSize(file);
  if (size == nullptr || x < 0 || y < 0 || x >= size->width || y >= size->height) return 0;
  if (file == kShopDecorationPicture && y >= kShopDecorationShownHeight) {
    return kShopDecorationHiddenColour;
  }
  const int family = ShopFamily(file);
  const std::span<const ShopBox> boxes = ShopPictureBoxes(file);
  for (std::size_t k = 0; k < boxes.size(); ++k) {
    const ShopBox& box = boxes[k];
    if (x < box.left || x >= box.right || y < box.top || y >= box.bottom) continue;
    const int n = static_cast<int>(k);
    if (x == box.left || y == box.top || x == box.right - 1 || y == box.bottom - 1) {
      return WoodShade(family, 1 + 2 * n);
    }
    const bool lit = box.row && file == kShopModeHighlight;
    const std::uint16_t inside =
        lit ? Lit(WoodShade(family, 2 + 2 * n)) : WoodShade(family, 2 + 2 * n);
    const bool ink =
        LabelInk(ShopBoxLabel(file, k), box.left, box.top, box.right, box.bottom, x, y);
    return ink ? LabelColour(inside, lit) : inside;
  }
  if (x == 0 || y == 0 || x == size->width - 1 || y == size->height - 1) return kShopFrameColour;
  return WoodShade(family, 0);
}

std::vector<std::uint8_t> ShopPicture(FileId file) {
  const ShopSize* size = FindSize(file);
  if (size == nullptr) return {};
  return PictureFromColours(size->width, size->height, [file](std::int32_t x, std::int32_t y) {
    return ShopPictureColour(file, x, y);
  });
}

std::vector<FileId> ShopPictureFiles() {
  std::vector<FileId> files;
  for (const ShopSize& size : kShopSizes) files.push_back(size.file);
  return files;
}

}  // namespace qrvtools
