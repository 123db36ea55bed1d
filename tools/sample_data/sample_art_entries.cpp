// The playable sample's art over the sample entries (the fixtures the tests share keep theirs).
#include <algorithm>
#include <cmath>
#include <fstream>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

#include "game/core/input/cursor_images.h"
#include "game/core/text/font_setup.h"
#include "game/core/world/game_files.h"
#include "tools/device_writers/cursor_sheet_writer.h"
#include "tools/media_writers/avi_writer.h"
#include "tools/resource_writers/image_writer.h"
#include "tools/sample_data/sample_art.h"
#include "tools/sample_data/sample_colours.h"
#include "tools/sample_data/sample_data.h"
#include "tools/sample_data/sample_maps.h"
#include "tools/sample_data/sample_scenes.h"
#include "tools/sample_data/sample_system_chips.h"
#include "tools/sample_data/sample_title.h"
#include "tools/window_resources/camp_pictures.h"
#include "tools/window_resources/picture_labels.h"
#include "tools/window_resources/shop_pictures.h"
#include "tools/window_resources/window_resources.h"

namespace qrvtools {
namespace {

// A picture of width x height cut from grid `name` in nine: its 16-pixel corners, its edges
// repeated along the sides and its middle repeated inside.
ImageResource ArtNineSlice(const ArtSource& art, const std::string& name, int width, int height) {
  const ArtGrid* grid = art.Grid(name);
  if (grid == nullptr) throw std::invalid_argument(art.name + ": no grid " + name);
  const auto source = [&](int at, int size, int gridSize) {
    if (at < 16) return at;
    if (at >= size - 16) return gridSize - (size - at);
    return 16 + (at - 16) % (gridSize - 32);
  };
  ImageResource image;
  image.width = width;
  image.height = height;
  image.pixels.assign(static_cast<std::size_t>(width * height), 0);
  image.alpha.assign(static_cast<std::size_t>(width * height), 0);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      std::uint16_t colour = 0;
      const bool shown = GridPixel(art, *grid, source(x, width, grid->width),
                                   source(y, height, grid->height), colour);
      image.pixels[static_cast<std::size_t>(y * width + x)] = colour;
      image.alpha[static_cast<std::size_t>(y * width + x)] = shown ? 255 : 0;
    }
  }
  return image;
}

// Pictures without an alpha plane: clear pixels take the colour `under`.
std::vector<std::uint8_t> ArtOpaqueImage(ImageResource image, std::uint16_t under) {
  for (std::size_t i = 0; i < image.pixels.size(); ++i) {
    if (image.alpha[i] == 0) image.pixels[i] = under;
  }
  image.alpha.clear();
  return BuildImage(image);
}

// Grid `name` (16 x 16) drawn into `image` at (left, top), its clear pixels left alone; `dim`
// halves every channel.
void ArtStamp(const ArtSource& art, const std::string& name, ImageResource& image, int left,
              int top, bool dim) {
  const ArtGrid* grid = art.Grid(name);
  if (grid == nullptr) throw std::invalid_argument(art.name + ": no grid " + name);
  for (int y = 0; y < grid->height; ++y) {
    for (int x = 0; x < grid->width; ++x) {
      std::uint16_t colour = 0;
      const int px = left + x;
      const int py = top + y;
      if (px < 0 || py < 0 || px >= image.width || py >= image.height ||
          !GridPixel(art, *grid, x, y, colour)) {
        continue;
      }
      if (dim) colour = static_cast<std::uint16_t>((colour >> 1) & 0x3DEF);
      image.pixels[static_cast<std::size_t>(py * image.width + px)] = colour;
      image.alpha[static_cast<std::size_t>(py * image.width + px)] = 255;
    }
  }
}

// `part` (width x height) copied into `image` at (left, top).
void ArtPaste(const ImageResource& part, ImageResource& image, int left, int top) {
  for (int y = 0; y < part.height; ++y) {
    for (int x = 0; x < part.width; ++x) {
      const std::size_t from = static_cast<std::size_t>(y * part.width + x);
      const std::size_t to = static_cast<std::size_t>((top + y) * image.width + left + x);
      image.pixels[to] = part.pixels[from];
      image.alpha[to] = part.alpha[from];
    }
  }
}

// The status panel's three buttons (save, load, end; 64, 48 and 48 wide) in their three looks
// below each other: ready, under the pointer, out of reach.
ImageResource ArtButtons(const ArtSource& art) {
  ImageResource image;
  image.width = 160;
  image.height = 96;
  image.pixels.assign(160 * 96, 0);
  image.alpha.assign(160 * 96, 0);
  const struct {
    int left, width;
    const char* icon;
  } buttons[] = {{0, 64, "icon_save"}, {64, 48, "icon_load"}, {112, 48, "icon_end"}};
  for (const auto& button : buttons) {
    for (int look = 0; look < 3; ++look) {
      ArtPaste(ArtNineSlice(art, look == 1 ? "panel_lit" : "panel", button.width, 32), image,
               button.left, 32 * look);
      ArtStamp(art, button.icon, image, button.left + (button.width - 16) / 2, 32 * look + 8,
               look == 2);
    }
  }
  return image;
}

// The money panel: the coin beside the money, the gem beside the second currency.
ImageResource ArtMoneyPanel(const ArtSource& art) {
  ImageResource image = ArtNineSlice(art, "panel", 64, 80);
  ArtStamp(art, "icon_coin", image, 5, 12, false);
  ArtStamp(art, "icon_gem", image, 5, 42, false);
  return image;
}

// Figure `name` facing down, standing, drawn `scale` times its size with its feet's middle at
// (x, bottom).
void ArtStampFigure(const ArtSource& art, const std::string& name, ImageResource& image, int x,
                    int bottom, int scale) {
  const std::vector<ChipFields> chips = FigureChips(art, name);
  // Pattern 6 (down, standing): its four chips make the 32 x 32 box.
  for (int part = 0; part < 4; ++part) {
    const ChipFields& chip = chips[static_cast<std::size_t>(24 + part)];
    for (int y = 0; y < 16; ++y) {
      for (int cx = 0; cx < 16; ++cx) {
        if (chip.alphas[y][cx] == 0) continue;
        for (int sy = 0; sy < scale; ++sy) {
          for (int sx = 0; sx < scale; ++sx) {
            const int px = x - 16 * scale + ((part & 1) * 16 + cx) * scale + sx;
            const int py = bottom - 32 * scale + ((part >> 1) * 16 + y) * scale + sy;
            if (px < 0 || py < 0 || px >= image.width || py >= image.height) continue;
            image.pixels[static_cast<std::size_t>(py * image.width + px)] = chip.pixels[y][cx];
          }
        }
      }
    }
  }
}

// `text` in the sample's 16-pixel letters, `scale` times their size, centred on x, with a dark
// outline and a colour shading from `top` to `bottom` down the letters.
void ArtTitleText(ImageResource& image, std::string_view text, int centre, int top, int scale,
                  std::uint16_t high, std::uint16_t low) {
  const std::vector<std::uint8_t> glyphs =
      MakeGlyphTable(16, kGlyphTableFirstCode, kGlyphTableLastCode);
  const int width = 8 * scale * static_cast<int>(text.size());
  const int left = centre - width / 2;
  const auto ink = [&](int px, int py) {
    const int i = (px - left) / (8 * scale);
    if (px < left || py < top || i < 0 || i >= static_cast<int>(text.size())) return false;
    const int gx = (px - left) / scale % 8;
    const int gy = (py - top) / scale;
    if (gy >= 16) return false;
    const int code = static_cast<unsigned char>(text[static_cast<std::size_t>(i)]);
    if (code < kGlyphTableFirstCode || code > kGlyphTableLastCode) return false;
    const std::size_t at = static_cast<std::size_t>(code - kGlyphTableFirstCode) * 32;
    return (glyphs[at + 2 * static_cast<std::size_t>(gy)] >> (7 - gx) & 1) != 0;
  };
  const int height = 16 * scale;
  for (int py = top - 2; py < top + height + 2; ++py) {
    for (int px = left - 2; px < left + width + 2; ++px) {
      if (px < 0 || py < 0 || px >= image.width || py >= image.height) continue;
      std::uint16_t& pixel = image.pixels[static_cast<std::size_t>(py * image.width + px)];
      if (ink(px, py)) {
        const int t = std::clamp((py - top) * 16 / height, 0, 15);
        std::uint16_t colour = 0;
        for (int shift : {0, 5, 10}) {
          const int a = high >> shift & 31;
          const int b = low >> shift & 31;
          colour = static_cast<std::uint16_t>(colour | (a + (b - a) * t / 15) << shift);
        }
        pixel = colour;
      } else {
        for (int d = 1; d <= 2 && pixel != 0x0842; ++d) {
          if (ink(px - d, py) || ink(px + d, py) || ink(px, py - d) || ink(px, py + d)) {
            pixel = 0x0842;
          }
        }
      }
    }
  }
}

// The title: a dusk over hills, the sample's name, the party on the left and the boss waiting
// on the right; the middle stays quiet for the title's choices.
ImageResource ArtTitlePicture(const ArtSource& figures) {
  ImageResource image;
  image.width = 640;
  image.height = 480;
  image.pixels.resize(640 * 480);
  std::uint32_t seed = 5;
  const auto next = [&seed] {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) & 0x7FFF;
  };
  for (int y = 0; y < 480; ++y) {
    // Night blue at the top to a warm glow at the horizon (y 330), dithered in pairs of rows.
    const int t = std::min(y + (y & 1) * 6, 330) * 32 / 330;
    const int r = 2 + t * 20 / 32;
    const int g = 2 + t * 8 / 32;
    const int b = 10 + t * 4 / 32;
    for (int x = 0; x < 640; ++x) {
      image.pixels[static_cast<std::size_t>(y * 640 + x)] = HeldRgb555(r, g, b);
    }
  }
  for (int n = 0; n < 140; ++n) {
    const int x = static_cast<int>(next() % 640);
    const int y = static_cast<int>(next() % 220);
    image.pixels[static_cast<std::size_t>(y * 640 + x)] = n % 7 == 0 ? 0x7FFF : 0x5AD6;
  }
  for (int x = 0; x < 640; ++x) {
    // Far hills, near hills, then the meadow the figures stand on.
    const double fx = x / 640.0 * 6.2831853;
    const int far = 300 - static_cast<int>(28 * std::sin(fx * 1.5 + 0.6) + 14 * std::sin(fx * 4.1));
    const int near = 350 - static_cast<int>(18 * std::sin(fx * 2.3 + 2.0) + 8 * std::sin(fx * 7.0));
    for (int y = far; y < 480; ++y) {
      std::uint16_t colour = y < near ? HeldRgb555(7, 6, 12) : HeldRgb555(3, 9, 5);
      if (y >= 400) colour = ((x + y) & 1) != 0 ? HeldRgb555(4, 12, 5) : HeldRgb555(3, 10, 4);
      image.pixels[static_cast<std::size_t>(y * 640 + x)] = colour;
    }
  }
  ArtTitleText(image, "QRV", 320, 36, 6, HeldRgb555(31, 30, 18), HeldRgb555(28, 16, 4));
  ArtTitleText(image, "A SAMPLE ADVENTURE", 320, 140, 2, HeldRgb555(28, 28, 31),
               HeldRgb555(20, 22, 30));
  ArtStampFigure(figures, "ranger", image, 64, 452, 3);
  ArtStampFigure(figures, "hero", image, 128, 462, 3);
  ArtStampFigure(figures, "mage", image, 192, 452, 3);
  ArtStampFigure(figures, "boss", image, 540, 462, 3);
  ArtStampFigure(figures, "slime", image, 448, 462, 2);
  return image;
}

// The field's backdrop: dark stone round the view (16, 16)-(528, 336), framed in the windows'
// frame.
ImageResource ArtFieldBackdrop(const ArtSource& windows) {
  ImageResource image;
  image.width = 640;
  image.height = 480;
  image.pixels.resize(640 * 480);
  image.alpha.assign(640 * 480, 255);
  for (int y = 0; y < 480; ++y) {
    for (int x = 0; x < 640; ++x) {
      const bool joint = y % 16 == 15 || (x + (y / 16 % 2) * 16) % 32 == 31;
      image.pixels[static_cast<std::size_t>(y * 640 + x)] =
          joint ? HeldRgb555(2, 2, 4) : HeldRgb555(5, 5, 8);
    }
  }
  ImageResource frame = ArtNineSlice(windows, "frame", 544, 352);
  for (int y = 0; y < frame.height; ++y) {
    for (int x = 0; x < frame.width; ++x) {
      const std::size_t from = static_cast<std::size_t>(y * frame.width + x);
      const bool inside = x >= 16 && y >= 16 && x < 528 && y < 336;
      if (frame.alpha[from] == 0 || inside) continue;
      image.pixels[static_cast<std::size_t>(y * 640 + x)] = frame.pixels[from];
    }
  }
  image.alpha.clear();
  return image;
}

void ArtAddNew(std::map<FileId, ArchiveEntry>& entries, FileId id,
               std::vector<std::uint8_t> bytes) {
  if (entries.count(id) != 0) {
    throw std::runtime_error("the sample art's file " + std::to_string(id) + " is taken");
  }
  entries[id] = ArchiveEntry::Packed(std::move(bytes));
}

// A menu picture's box: its place, whether it shows lit, its words and an options slider's track
// (14 rows below its top from x 150 through 216).
struct ArtMenuBox {
  int left, top, right, bottom;
  bool lit;
  std::string_view label;
  bool track;
};

// The width of the panel's frame in windows.txt (its dark, gold and blue lines).
constexpr int kArtPanelFrame = 3;

// A menu picture in the windows' style: the panel's frame and ground, each box sunk into it with
// a dark edge and a light lower right, its words in white (yellow when lit). With `inside` set
// the boxes keep off the panel's frame: a box reaching into it is drawn from the frame's inner
// edge (its hot area, which the game reads from its own table, stays as it is).
ImageResource ArtMenuPicture(const ArtSource& windows, int width, int height,
                             const std::vector<ArtMenuBox>& boxes, bool inside = false) {
  ImageResource image = ArtNineSlice(windows, "panel", width, height);
  for (std::size_t i = 0; i < image.pixels.size(); ++i) {
    if (image.alpha[i] == 0) image.pixels[i] = HeldRgb555(2, 3, 8);
    image.alpha[i] = 255;
  }
  const int margin = inside ? kArtPanelFrame : 0;
  // Drawn last first, so that where boxes overlap the earlier one is on top.
  for (auto box = boxes.rbegin(); box != boxes.rend(); ++box) {
    const int left = std::max(box->left, margin);
    const int top = std::max(box->top, margin);
    const int right = std::min(box->right, width - margin);
    const int bottom = std::min(box->bottom, height - margin);
    for (int y = top; y < bottom; ++y) {
      for (int x = left; x < right; ++x) {
        std::uint16_t colour = box->lit ? HeldRgb555(7, 10, 22) : HeldRgb555(3, 5, 12);
        if (x == left || y == top) {
          colour = HeldRgb555(1, 1, 4);
        } else if (x == right - 1 || y == bottom - 1) {
          colour = box->lit ? HeldRgb555(30, 26, 12) : HeldRgb555(11, 14, 24);
        } else if ((box->track && y == box->top + 14 && x >= 150 && x <= 216) ||
                   LabelInk(box->label, left, top, right, bottom, x, y)) {
          colour = box->lit ? HeldRgb555(31, 29, 8) : HeldRgb555(30, 30, 30);
        }
        image.pixels[static_cast<std::size_t>(y * width + x)] = colour;
      }
    }
  }
  return image;
}

void ArtAddMenuPictures(std::map<FileId, ArchiveEntry>& entries, const ArtSource& windows) {
  for (const FileId file : CampPictureFiles()) {
    const int width = CampPictureWidth(file);
    const int height = CampPictureHeight(file);
    if (file == kCampBackgroundPicture) {
      // The caption column opaque with a gold edge; the view beyond it darkened.
      ImageResource image;
      image.width = width;
      image.height = height;
      image.pixels.resize(static_cast<std::size_t>(width * height));
      image.alpha.resize(image.pixels.size());
      for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
          const std::size_t at = static_cast<std::size_t>(y * width + x);
          image.alpha[at] = CampPictureAlpha(file, x, y);
          if (x < kCampCaptionColumnWidth) {
            const int edge = kCampCaptionColumnWidth - 1 - x;
            image.pixels[at] = edge == 0   ? HeldRgb555(1, 1, 4)
                               : edge <= 2 ? HeldRgb555(30, 26, 12)
                                           : HeldRgb555(3, 4, 11 + (y / 8) % 2);
          }
        }
      }
      entries[file] = ArchiveEntry::Packed(BuildImage(image));
      continue;
    }
    const bool highlighted = file == kCampTabStripPicture || (file - kCampMenuPicture) % 2 == 1;
    std::vector<ArtMenuBox> boxes;
    const std::span<const CampBox> camp = CampPictureBoxes(file);
    for (std::size_t k = 0; k < camp.size(); ++k) {
      const CampBox& box = camp[k];
      boxes.push_back({box.left, box.top, box.right, box.bottom, box.row && highlighted,
                       CampBoxLabel(file, k), CampBoxIsSlider(file, k)});
    }
    // The options page's first rows lie on the picture's top edge: drawn over the panel's
    // frame they would look cut by it.
    const bool options = file == kOptionsPagePicture || file == kOptionsPageHighlight;
    ImageResource image = ArtMenuPicture(windows, width, height, boxes, options);
    image.alpha.clear();
    entries[file] = ArchiveEntry::Packed(BuildImage(image));
  }
  for (const FileId file : ShopPictureFiles()) {
    const int width = ShopPictureWidth(file);
    const int height = ShopPictureHeight(file);
    std::vector<ArtMenuBox> boxes;
    const std::span<const ShopBox> shop = ShopPictureBoxes(file);
    for (std::size_t k = 0; k < shop.size(); ++k) {
      const ShopBox& box = shop[k];
      boxes.push_back({box.left, box.top, box.right, box.bottom,
                       box.row && file == kShopModeHighlight, ShopBoxLabel(file, k), false});
    }
    ImageResource image = ArtMenuPicture(windows, width, height, boxes);
    if (file == kShopDecorationPicture) {
      // The rows the shop clips away keep their own colour.
      for (int y = kShopDecorationShownHeight; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
          image.pixels[static_cast<std::size_t>(y * width + x)] = kShopDecorationHiddenColour;
        }
      }
    }
    image.alpha.clear();
    entries[file] = ArchiveEntry::Packed(BuildImage(image));
  }
}

// `chips` (a chip file's bytes) with chip n replaced by `chip`.
void ArtReplaceChip(std::vector<std::uint8_t>& chips, int n, const ChipFields& chip) {
  const std::vector<std::uint8_t> one = BuildChips(std::span<const ChipFields>(&chip, 1));
  const std::size_t at = static_cast<std::size_t>(n) * kChipBytes;
  if (one.size() != kChipBytes || at + kChipBytes > chips.size()) {
    throw std::runtime_error("the chip file has no chip " + std::to_string(n));
  }
  std::copy(one.begin(), one.end(), chips.begin() + static_cast<std::ptrdiff_t>(at));
}

// The system chips with the icons of icons.txt over the framed test shapes: chip n shows icon
// n (the set repeating); the text colours, plain colours and the menus' symbols stay.
std::vector<std::uint8_t> ArtSystemChips(const ArtSource& icons) {
  std::vector<std::uint8_t> chips = SampleSystemChips();
  const int count = static_cast<int>(chips.size() / kChipBytes);
  for (int n = 0, icon = 0; n < count; ++n) {
    if ((n >= 64 && n < 80) || IsMenuSymbolChip(n)) continue;
    const int k = n < static_cast<int>(icons.grids.size()) ? n : icon;
    icon = (icon + 1) % static_cast<int>(icons.grids.size());
    ArtReplaceChip(chips, n, GridChips(icons, icons.grids[static_cast<std::size_t>(k)].name)[0]);
  }
  return chips;
}

// The camp menu's chips with the faces of characters 0..2 drawn from their figures: the head
// and shoulders of the figure facing down, twice their size, on the menu's ground.
std::vector<std::uint8_t> ArtCampMenuChips(const ArtSource& figures) {
  std::vector<std::uint8_t> chips = CampMenuChips();
  const char* const party[] = {"hero", "mage", "ranger"};
  for (int c = 0; c < 3; ++c) {
    const std::vector<ChipFields> figure = FigureChips(figures, party[c]);
    for (int part = 0; part < 4; ++part) {
      ChipFields face;
      for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) {
          const int bx = 8 + ((part & 1) * 16 + x) / 2;
          const int by = 10 + ((part >> 1) * 16 + y) / 2;
          const ChipFields& from = figure[static_cast<std::size_t>(24 + (by / 16) * 2 + bx / 16)];
          const bool shown = from.alphas[by % 16][bx % 16] != 0;
          face.pixels[y][x] = shown ? from.pixels[by % 16][bx % 16] : HeldRgb555(5, 7, 16);
          face.alphas[y][x] = 255;
        }
      }
      ArtReplaceChip(chips, 4 * c + part, face);
    }
  }
  return chips;
}

// The status panel's gauge parts (288 x 54) where the field's cards read them (x below 240, y
// below 38): digits in four colours at x 0, 64, 128 and 192 of the top ten rows; the labels
// HP, HP low, HP out, MP and CP at 16-pixel steps from y 16, LV at x 80 and the slash at x 96;
// the bars' strips (48 pixels each: empty, HP, MP, CP, CP full) from y 32. The battle's parts
// beyond keep their own.
ImageResource ArtGaugePicture(const ArtSource& windows) {
  ImageResource image;
  image.width = 288;
  image.height = 54;
  image.pixels.resize(288 * 54);
  const std::uint16_t ground = HeldRgb555(2, 3, 8);
  for (int y = 0; y < 54; ++y) {
    for (int x = 0; x < 288; ++x) {
      image.pixels[static_cast<std::size_t>(y * 288 + x)] =
          x < 240 && y < 38 ? ground : PanelPictureColour(kPanelGaugePicture, x, y);
    }
  }
  const auto stamp = [&](const char* name, int left, int top, std::uint16_t ink) {
    const ArtGrid* grid = windows.Grid(name);
    if (grid == nullptr) throw std::invalid_argument(windows.name + ": no grid " + name);
    for (int y = 0; y < grid->height; ++y) {
      for (int x = 0; x < grid->width; ++x) {
        std::uint16_t colour = 0;
        if (GridPixel(windows, *grid, x, y, colour)) {
          image.pixels[static_cast<std::size_t>((top + y) * 288 + left + x)] = ink;
        }
      }
    }
  };
  const std::uint16_t white = HeldRgb555(30, 30, 30);
  const std::uint16_t yellow = HeldRgb555(31, 28, 6);
  const std::uint16_t red = HeldRgb555(31, 9, 7);
  const std::uint16_t blue = HeldRgb555(16, 24, 31);
  const std::uint16_t orange = HeldRgb555(31, 20, 6);
  const std::uint16_t digitInks[4] = {white, yellow, red, blue};
  for (int c = 0; c < 4; ++c) stamp("digits", 64 * c, 0, digitInks[c]);
  const struct {
    const char* name;
    std::uint16_t ink;
  } labels[] = {{"label_hp", white}, {"label_hp", yellow}, {"label_hp", red},
                {"label_mp", blue},  {"label_cp", orange}, {"label_lv", HeldRgb555(30, 26, 12)}};
  for (int k = 0; k < 6; ++k) stamp(labels[k].name, 16 * k, 16, labels[k].ink);
  stamp("slash", 96, 16, white);
  // The bars: a light top row, the body, a shaded row and a dark edge under it.
  const std::uint16_t bars[5] = {HeldRgb555(4, 4, 7), HeldRgb555(8, 26, 8), HeldRgb555(8, 14, 31),
                                 HeldRgb555(29, 16, 4), HeldRgb555(31, 29, 8)};
  for (int row = 0; row < 5; ++row) {
    const std::uint16_t body = bars[row];
    const auto scaled = [body](int num, int den) {
      return HeldRgb555((body >> 10 & 31) * num / den, (body >> 5 & 31) * num / den,
                        (body & 31) * num / den);
    };
    const std::uint16_t rows[6] = {scaled(5, 4), body,         body,
                                   scaled(3, 4), scaled(1, 2), HeldRgb555(1, 1, 3)};
    for (int y = 0; y < 6; ++y) {
      for (int x = 0; x < 48; ++x) {
        image.pixels[static_cast<std::size_t>((32 + y) * 288 + 48 * row + x)] =
            row == 0 && y > 0 && y < 5 ? HeldRgb555(3, 3, 6) : rows[y];
      }
    }
  }
  return image;
}

// The sample's cursors with the drawn pointer for images 8 (gold) and 9 (white).
std::vector<std::uint8_t> ArtCursorSheet(const ArtSource& windows) {
  std::vector<CursorSheetImage> images = SampleCursorImages();
  const ArtGrid* grid = windows.Grid("pointer");
  if (grid == nullptr || grid->width != 24 || grid->height != 24) {
    throw std::invalid_argument(windows.name + ": the pointer is a 24 x 24 grid");
  }
  const std::uint16_t faces[2] = {HeldRgb555(31, 27, 10), HeldRgb555(31, 31, 31)};
  const std::uint16_t shades[2] = {HeldRgb555(24, 16, 4), HeldRgb555(20, 21, 24)};
  for (int k = 0; k < 2; ++k) {
    CursorSheetImage image;
    for (int y = 0; y < 24; ++y) {
      for (int x = 0; x < 24; ++x) {
        const char letter = grid->rows[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)];
        if (letter == 'W') image.Set(x, y, faces[k]);
        if (letter == 'y') image.Set(x, y, shades[k]);
        if (letter == 'o') image.Set(x, y, HeldRgb555(1, 1, 3));
      }
    }
    images[static_cast<std::size_t>(8 + k)] = image;
  }
  return BuildCursorSheet(images);
}

// The title's list in the windows' style: the choices in light letters on the panel, and on
// the lit panel in yellow for the highlight (whose rows the list copies over the plain one).
std::vector<std::uint8_t> ArtTitleList(const ArtSource& windows, bool highlight) {
  constexpr std::string_view kChoices[5] = {"CONTINUE", "LOAD", "NEW GAME", "OPTIONS", "QUIT"};
  ImageResource image =
      ArtNineSlice(windows, highlight ? "panel_lit" : "panel", kTitleListWidth, kTitleListHeight);
  for (std::size_t i = 0; i < image.pixels.size(); ++i) {
    if (image.alpha[i] == 0) image.pixels[i] = HeldRgb555(2, 3, 8);
  }
  image.alpha.clear();
  const std::vector<std::uint8_t> glyphs =
      MakeGlyphTable(16, kGlyphTableFirstCode, kGlyphTableLastCode);
  const std::uint16_t ink = highlight ? HeldRgb555(31, 29, 8) : HeldRgb555(28, 28, 30);
  for (int row = 0; row < 5; ++row) {
    const std::string_view text = kChoices[row];
    const int left = (kTitleListWidth - 8 * static_cast<int>(text.size())) / 2;
    const int top = 8 + 32 * row + 8;
    for (std::size_t i = 0; i < text.size(); ++i) {
      const std::size_t at =
          static_cast<std::size_t>(static_cast<unsigned char>(text[i]) - kGlyphTableFirstCode) * 32;
      for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 8; ++x) {
          if ((glyphs[at + 2 * static_cast<std::size_t>(y)] >> (7 - x) & 1) == 0) continue;
          const int px = left + 8 * static_cast<int>(i) + x;
          image.pixels[static_cast<std::size_t>((top + y) * kTitleListWidth + px)] = ink;
        }
      }
    }
  }
  return BuildImage(image);
}

// A smooth noise 0..255 over cells of `cell` pixels, from the project's own hash.
int ArtNoise(int x, int y, int cell, std::uint32_t seed) {
  const auto corner = [seed](int cx, int cy) {
    std::uint32_t h = static_cast<std::uint32_t>(cx) * 73856093u ^
                      static_cast<std::uint32_t>(cy) * 19349663u ^ seed * 83492791u;
    h ^= h >> 13;
    h *= 1274126177u;
    return static_cast<int>((h >> 16) & 255);
  };
  const int cx = x / cell;
  const int cy = y / cell;
  const int fx = x % cell;
  const int fy = y % cell;
  const int top = corner(cx, cy) * (cell - fx) + corner(cx + 1, cy) * fx;
  const int bottom = corner(cx, cy + 1) * (cell - fx) + corner(cx + 1, cy + 1) * fx;
  return (top * (cell - fy) + bottom * fy) / (cell * cell);
}

// The world map's picture (768 x 768, the map wraps round it): an island in the sea with
// beaches, meadows, forests and a mountain chain, a bay by the port and a lake; the places of
// the place table (town 300, 320; port 420, 260; lake 380, 470) are bright rings with a house.
ImageResource ArtWorldPicture() {
  constexpr int kSide = 768;
  ImageResource image;
  image.width = kSide;
  image.height = kSide;
  image.pixels.resize(kSide * kSide);
  const auto inCircle = [](int x, int y, int cx, int cy, int r) {
    return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r;
  };
  for (int y = 0; y < kSide; ++y) {
    for (int x = 0; x < kSide; ++x) {
      const double dx = x - 384;
      const double dy = y - 384;
      const double angle = std::atan2(dy, dx);
      const double coast = 196 + 16 * std::sin(3 * angle) + 9 * std::sin(7 * angle + 1) +
                           5 * std::sin(13 * angle + 2) + (ArtNoise(x, y, 24, 3) - 128) / 10.0;
      const double inland = coast - std::sqrt(dx * dx + dy * dy);
      const bool water = inland < 0 || inCircle(x, y, 440, 215, 40) || inCircle(x, y, 395, 495, 24);
      std::uint16_t colour = 0;
      if (water) {
        // The shore's shallows: a band off the coast, and the rims of the bay and the lake.
        const bool shallow =
            (inland < 0 && inland > -10) ||
            (inland >= 0 && !inCircle(x, y, 440, 215, 32) && !inCircle(x, y, 395, 495, 18));
        const int wave = ArtNoise(x, y, 16, 7);
        colour = shallow ? HeldRgb555(6, 14, 24) : HeldRgb555(3, 7, 18 + (wave > 150 ? 2 : 0));
        if (!shallow && wave > 200 && (x + 2 * y) % 9 == 0) colour = HeldRgb555(10, 16, 26);
      } else if (inland < 5) {
        colour = ((x + y) & 1) != 0 ? HeldRgb555(28, 25, 16) : HeldRgb555(26, 23, 14);
      } else {
        const int lush = ArtNoise(x, y, 40, 11);
        colour = ((x ^ y) & 3) == 0 ? HeldRgb555(9, 19, 6) : HeldRgb555(8, 17 + lush / 64, 6);
        if (lush > 170) {
          // Forest: rows of small round trees.
          const int tx = (x + (y / 6 % 2) * 3) % 6;
          const int ty = y % 6;
          const bool crown = (tx - 2) * (tx - 2) + (ty - 2) * (ty - 2) <= 4;
          colour =
              crown ? (ty < 2 ? HeldRgb555(8, 18, 6) : HeldRgb555(3, 10, 3)) : HeldRgb555(4, 12, 4);
        }
      }
      image.pixels[static_cast<std::size_t>(y * kSide + x)] = colour;
    }
  }
  // A mountain chain across the island's west: grey peaks with snow.
  const struct {
    int x, y, size;
  } peaks[] = {{240, 420, 22}, {262, 440, 26}, {290, 455, 20}, {228, 455, 18},
               {250, 478, 22}, {470, 360, 18}, {492, 380, 22}, {515, 400, 16}};
  for (const auto& peak : peaks) {
    for (int y = 0; y < peak.size; ++y) {
      for (int x = -y; x <= y; ++x) {
        const int px = peak.x + x;
        const int py = peak.y - peak.size + y;
        std::uint16_t colour = x < 0 ? HeldRgb555(17, 15, 14) : HeldRgb555(11, 10, 10);
        if (y < peak.size / 3) colour = HeldRgb555(30, 30, 31);
        if (x == -y || x == y || y == peak.size - 1) colour = HeldRgb555(5, 4, 4);
        image.pixels[static_cast<std::size_t>(py * kSide + px)] = colour;
      }
    }
  }
  // The places: a bright ring round the spot and a small house above it.
  const struct { int x, y; } places[] = {{300, 320}, {420, 260}, {380, 470}};
  for (const auto& place : places) {
    for (int y = -7; y <= 7; ++y) {
      for (int x = -7; x <= 7; ++x) {
        const int d = x * x + y * y;
        std::uint16_t& pixel =
            image.pixels[static_cast<std::size_t>((place.y + y) * kSide + place.x + x)];
        if (d <= 16) pixel = HeldRgb555(31, 31, 0);
        if (d > 16 && d <= 30) pixel = HeldRgb555(4, 3, 1);
      }
    }
    for (int y = 0; y < 10; ++y) {
      for (int x = -6; x <= 6; ++x) {
        const int px = place.x + x;
        const int py = place.y - 20 + y;
        const bool roof = y < 5 && std::abs(x) <= y + 1;
        const bool wall = y >= 5 && std::abs(x) <= 4;
        if (!roof && !wall) continue;
        std::uint16_t colour = roof ? HeldRgb555(24, 6, 4) : HeldRgb555(28, 26, 20);
        if (wall && x == 0 && y >= 7) colour = HeldRgb555(10, 6, 2);
        image.pixels[static_cast<std::size_t>(py * kSide + px)] = colour;
      }
    }
  }
  return image;
}

// The party's mark on the world map: eight frames of the marker bobbing.
std::vector<std::uint8_t> ArtWorldMarks(const ArtSource& windows) {
  const ChipFields still = GridChips(windows, "marker")[0];
  std::vector<ChipFields> frames;
  constexpr int kBob[8] = {0, 1, 2, 3, 3, 2, 1, 0};
  for (const int bob : kBob) {
    ChipFields chip;
    for (int y = 0; y < 16; ++y) {
      const int from = y - bob;
      if (from < 0) {
        chip.masks[y] = 0xFFFF;
        continue;
      }
      chip.pixels[y] = still.pixels[from];
      chip.alphas[y] = still.alphas[from];
      chip.masks[y] = still.masks[from];
    }
    frames.push_back(chip);
  }
  return BuildChips(frames);
}

}  // namespace

void WriteSampleLogo(const std::filesystem::path& dataFolder,
                     const std::filesystem::path& sourceFolder) {
  const ArtSource figures = ReadArtFile(sourceFolder / "art" / "figures.txt");
  constexpr int kWidth = 320;
  constexpr int kHeight = 240;
  constexpr int kFrames = 45;
  const std::vector<ChipFields> hero = FigureChips(figures, "hero");
  std::vector<std::vector<Rgb>> frames;
  for (int frame = 0; frame < kFrames; ++frame) {
    ImageResource image;
    image.width = kWidth;
    image.height = kHeight;
    image.pixels.resize(kWidth * kHeight);
    // Night fading in from black over the first ten frames.
    const int light = std::min(frame, 10);
    for (int y = 0; y < kHeight; ++y) {
      const int t = y * 32 / kHeight;
      const std::uint16_t sky = HeldRgb555(
          (2 + t * 12 / 32) * light / 10, (2 + t * 4 / 32) * light / 10, (10 + t / 8) * light / 10);
      for (int x = 0; x < kWidth; ++x) {
        image.pixels[static_cast<std::size_t>(y * kWidth + x)] =
            y >= 200 ? HeldRgb555(3, 9, 5) : sky;
      }
    }
    // The letters rise into place, then a shine runs across them.
    const int rise = std::max(0, 12 - frame) * 6;
    ArtTitleText(image, "QRV", kWidth / 2, 40 + rise, 4, HeldRgb555(31, 30, 18),
                 HeldRgb555(28, 16, 4));
    if (frame >= 14 && frame < 30) {
      const int band = (frame - 14) * 24 - 40;
      for (int y = 30; y < 110; ++y) {
        for (int x = 0; x < kWidth; ++x) {
          std::uint16_t& pixel = image.pixels[static_cast<std::size_t>(y * kWidth + x)];
          const int d = x + (y - 30) / 2 - band;
          if (d >= 0 && d < 10 && (pixel >> 10 & 31) >= 24) pixel = 0x7FFF;
        }
      }
    }
    if (frame >= 18) {
      ArtTitleText(image, "A SAMPLE ADVENTURE", kWidth / 2, 130, 1, HeldRgb555(28, 28, 31),
                   HeldRgb555(20, 22, 30));
    }
    // The hero walks in from the left, a step every three frames, and stops facing us.
    const int walked = std::min(frame, 36);
    const int pattern = frame >= 36 ? 6 : 4 + (frame / 3) % 2;
    const int left = -32 + walked * 5;
    for (int part = 0; part < 4; ++part) {
      const ChipFields& chip = hero[static_cast<std::size_t>(4 * pattern + part)];
      for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) {
          if (chip.alphas[y][x] == 0) continue;
          for (int s = 0; s < 4; ++s) {
            const int px = left + ((part & 1) * 16 + x) * 2 + (s & 1);
            const int py = 200 - 64 + ((part >> 1) * 16 + y) * 2 + (s >> 1);
            if (px < 0 || px >= kWidth || py < 0 || py >= kHeight) continue;
            image.pixels[static_cast<std::size_t>(py * kWidth + px)] = chip.pixels[y][x];
          }
        }
      }
    }
    std::vector<Rgb> rgb(image.pixels.size());
    for (std::size_t i = 0; i < rgb.size(); ++i) {
      const std::uint16_t c = image.pixels[i];
      const auto widen = [](int v) { return static_cast<Rgb>(v << 3 | v >> 2); };
      rgb[i] = widen(c >> 10 & 31) << 16 | widen(c >> 5 & 31) << 8 | widen(c & 31);
    }
    frames.push_back(std::move(rgb));
  }
  AviOptions logo;
  logo.width = kWidth;
  logo.height = kHeight;
  logo.fps = 15;
  logo.frames = kFrames;
  logo.bitsPerPixel = 16;
  logo.picture = [&frames](int frame, int x, int y) {
    return frames[static_cast<std::size_t>(frame)][static_cast<std::size_t>(y * kWidth + x)];
  };
  // A rising chime of three notes, the last held.
  logo.sound = true;
  constexpr int kRate = 22050;
  const int count = kFrames * kRate / 15;
  for (int i = 0; i < count; ++i) {
    const int note = std::min(i / (kRate / 3), 2);
    const double hz = note == 0 ? 523.25 : note == 1 ? 659.25 : 783.99;
    const double since = static_cast<double>(i - note * (kRate / 3)) / kRate;
    const double envelope = std::exp(-2.5 * since) * std::min(1.0, (count - i) / 2000.0);
    const auto sample = static_cast<std::int16_t>(
        std::lround(std::sin(2 * 3.14159265358979 * hz * i / kRate) * 6000 * envelope));
    logo.soundSamples.push_back(sample);
    logo.soundSamples.push_back(sample);
  }
  const std::vector<std::uint8_t> bytes = BuildAviFile(logo);
  std::ofstream out(dataFolder / "Logo.avi", std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + (dataFolder / "Logo.avi").string());
}

void AddSampleArtEntries(std::map<FileId, ArchiveEntry>& entries,
                         const std::filesystem::path& sourceFolder) {
  const std::filesystem::path folder = sourceFolder / "art";
  const ArtSource figures = ReadArtFile(folder / "figures.txt");
  // Party members 0..2 are drawn from their characters' chip files; 0's is the shared one.
  const char* const party[] = {"hero", "mage", "ranger"};
  for (int c = 0; c < 3; ++c) {
    std::vector<ChipFields> chips = FigureChips(figures, party[c]);
    // The shared file holds the actors' shadow, which its pattern 8 shows; the members' files
    // have it too, since the camp menu reads them with the shared patterns.
    for (const ChipFields& half : GridChips(figures, "shadow")) chips.push_back(half);
    entries[kSamplePortraitFiles[c]] = ArchiveEntry::Packed(BuildChips(chips));
  }
  const struct {
    FileId file;
    const char* name;
  } others[] = {{kVillagerFigureFile, "villager"},
                {kShopkeeperFigureFile, "shopkeeper"},
                {kChestFigureFile, "chest"},
                {kSlimeFigureFile, "slime"},
                {kBatFigureFile, "bat"},
                {kBossFigureFile, "boss"},
                {kInnkeeperFigureFile, "innkeeper"},
                {kSailorFigureFile, "sailor"},
                {kOpenChestFigureFile, "chest_open"},
                {kSaveStoneFigureFile, "savestone"}};
  for (const auto& figure : others) {
    ArtAddNew(entries, figure.file, BuildChips(FigureChips(figures, figure.name)));
  }
  // The figure patterns replace the shared file's first eight; the shadow (8) shows the
  // shadow's chips, the rest stay as they were.
  std::vector<PatternCells> rest(8);
  for (int n = 0; n < 8; ++n) {
    rest[static_cast<std::size_t>(n)].fill(kNoChip);
    rest[static_cast<std::size_t>(n)][12] = static_cast<std::uint16_t>(8 + n);
  }
  rest[0][12] = kFigureChips;
  rest[0][13] = kFigureChips + 1;
  entries[kCommonPatternFile] = ArchiveEntry::Packed(BuildPatterns(FigurePatterns(rest)));

  entries[kTownChipFile] =
      ArchiveEntry::Packed(BuildMapChipFile(ArtMapChips(ReadArtFile(folder / "town_chips.txt"))));
  ArtAddNew(entries, kPortChipFile,
            BuildMapChipFile(ArtMapChips(ReadArtFile(folder / "port_chips.txt"))));
  entries[kSampleMapChipFile] =
      ArchiveEntry::Packed(BuildMapChipFile(ArtMapChips(ReadArtFile(folder / "cave_chips.txt"))));

  const ArtSource windows = ReadArtFile(folder / "windows.txt");
  const std::vector<ChipFields> nine = GridChips(windows, "frame");
  std::vector<ChipFields> frames;
  for (int style = 0; style < 4; ++style) {
    for (const int part : {0, 1, 2, 3, 5, 6, 7, 8})
      frames.push_back(nine[static_cast<std::size_t>(part)]);
  }
  entries[kWindowFrameChipFile] = ArchiveEntry::Packed(BuildChips(frames));
  entries[kPanelMessagePicture] =
      ArchiveEntry::Packed(ArtOpaqueImage(ArtNineSlice(windows, "panel", 512, 80), 0));
  ImageResource cards = ArtNineSlice(windows, "panel", 512, 160);
  const ImageResource lit = ArtNineSlice(windows, "panel_lit", 512, 80);
  std::copy(lit.pixels.begin(), lit.pixels.end(), cards.pixels.begin() + 512 * 80);
  std::copy(lit.alpha.begin(), lit.alpha.end(), cards.alpha.begin() + 512 * 80);
  const ImageResource plain = ArtNineSlice(windows, "panel", 512, 80);
  std::copy(plain.pixels.begin(), plain.pixels.end(), cards.pixels.begin());
  std::copy(plain.alpha.begin(), plain.alpha.end(), cards.alpha.begin());
  entries[kPanelCardPicture] = ArchiveEntry::Packed(ArtOpaqueImage(cards, 0));
  entries[kTitlePictureFile] = ArchiveEntry::Packed(BuildImage(ArtTitlePicture(figures)));
  entries[kFieldBackgroundFile] = ArchiveEntry::Packed(BuildImage(ArtFieldBackdrop(windows)));
  ArtAddMenuPictures(entries, windows);
  entries[kTitleNormalFile] = ArchiveEntry::Packed(ArtTitleList(windows, false));
  entries[kTitleHighlightFile] = ArchiveEntry::Packed(ArtTitleList(windows, true));
  entries[kSampleWorldPictureFile] = ArchiveEntry::Packed(BuildImage(ArtWorldPicture()));
  entries[kSampleWorldMarkerFile] = ArchiveEntry::Packed(ArtWorldMarks(windows));
  entries[kCursorImageFile] = ArchiveEntry::Packed(ArtCursorSheet(windows));
  entries[kSystemChipFile] =
      ArchiveEntry::Packed(ArtSystemChips(ReadArtFile(folder / "icons.txt")));
  entries[kCampMenuChipFile] = ArchiveEntry::Packed(ArtCampMenuChips(figures));
  entries[kPanelGaugePicture] = ArchiveEntry::Packed(BuildImage(ArtGaugePicture(windows)));
  entries[kPanelButtonPicture] = ArchiveEntry::Packed(ArtOpaqueImage(ArtButtons(windows), 0));
  entries[kPanelMoneyPicture] = ArchiveEntry::Packed(ArtOpaqueImage(ArtMoneyPanel(windows), 0));
}

}  // namespace qrvtools
