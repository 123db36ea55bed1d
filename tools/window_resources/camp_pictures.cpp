#include "tools/window_resources/camp_pictures.h"

#include "tools/resource_writers/chip_writer.h"
#include "tools/resource_writers/image_writer.h"
#include "tools/window_resources/picture_labels.h"

namespace qrvtools {
namespace {

constexpr CampBox kCampMenuBoxes[] = {{0, 0, 144, 32, true},    {0, 32, 144, 64, true},
                                      {0, 64, 144, 96, true},   {0, 96, 144, 128, true},
                                      {0, 128, 144, 160, true}, {0, 160, 144, 192, true}};

// Member rows, the list (before it is fitted to whole rows), the description panel.
constexpr CampBox kMagicBoxes[] = {{0, 0, 64, 32, true},     {64, 0, 128, 32, true},
                                   {128, 0, 192, 32, true},  {192, 0, 256, 32, true},
                                   {0, 34, 256, 192, false}, {0, 202, 256, 256, false}};

// Use and discard, the item list, the description panel.
constexpr CampBox kItemBoxes[] = {{59, 2, 93, 21, true},
                                  {149, 2, 198, 21, true},
                                  {0, 30, 256, 188, false},
                                  {0, 202, 256, 256, false}};

// Part list, candidate list, face grid, comparison, description panel.
constexpr CampBox kEquipBoxes[] = {{0, 0, 130, 80, false},
                                   {140, 0, 256, 96, false},
                                   {0, 112, 64, 176, false},
                                   {68, 112, 248, 182, false},
                                   {0, 202, 256, 256, false}};

// The four modes, the tab strip, the slot list.
constexpr CampBox kSaveLoadBoxes[] = {{48, 0, 90, 22, true},   {106, 0, 153, 22, true},
                                      {168, 0, 218, 22, true}, {108, 22, 147, 43, true},
                                      {0, 64, 256, 96, false}, {0, 96, 256, 256, false}};

// Formation and skills rows, the formation grid, the face grid, the skill list.
constexpr CampBox kTacticsBoxes[] = {{6, 6, 85, 26, true},
                                     {6, 113, 85, 133, true},
                                     {80, 24, 176, 104, false},
                                     {0, 144, 64, 208, false},
                                     {64, 144, 256, 256, false}};

// The 24 hot spots: each option's label row and its choice or slider rows.
constexpr CampBox kOptionsBoxes[] = {
    {12, 0, 110, 20, true},     {137, 1, 170, 21, true},    {183, 1, 213, 21, true},
    {12, 31, 81, 56, true},     {137, 32, 177, 54, true},   {184, 32, 233, 54, true},
    {12, 64, 101, 85, true},    {137, 65, 159, 85, true},   {159, 65, 183, 85, true},
    {183, 65, 207, 85, true},   {208, 65, 235, 85, true},   {12, 96, 88, 116, true},
    {137, 96, 163, 118, true},  {186, 96, 215, 118, true},  {12, 128, 126, 152, true},
    {128, 128, 240, 156, true}, {12, 160, 109, 180, true},  {137, 161, 172, 180, true},
    {176, 161, 209, 180, true}, {209, 161, 251, 180, true}, {12, 192, 112, 212, true},
    {128, 192, 240, 220, true}, {12, 224, 102, 245, true},  {128, 224, 240, 252, true}};

// The label area and the ten tabs, in the highlighted look above and the normal look below.
constexpr CampBox kTabStripBoxes[] = {
    {22, 5, 61, 29, true},     {69, 4, 85, 24, true},     {85, 4, 101, 24, true},
    {101, 4, 117, 24, true},   {117, 4, 134, 24, true},   {134, 4, 150, 24, true},
    {150, 4, 166, 24, true},   {166, 4, 182, 24, true},   {182, 4, 198, 24, true},
    {198, 4, 214, 24, true},   {214, 4, 238, 24, true},   {22, 37, 61, 61, false},
    {69, 36, 85, 56, false},   {85, 36, 101, 56, false},  {101, 36, 117, 56, false},
    {117, 36, 134, 56, false}, {134, 36, 150, 56, false}, {150, 36, 166, 56, false},
    {166, 36, 182, 56, false}, {182, 36, 198, 56, false}, {198, 36, 214, 56, false},
    {214, 36, 238, 56, false}};

// The words in each box, in the order of the box tables; empty where the game draws the
// contents itself. The options page's slider rows carry a track instead (kSliderBoxes).
constexpr std::string_view kCampMenuLabels[] = {"MAGIC",   "ITEMS", "EQUIP",
                                                "TACTICS", "SAVE",  "OPTIONS"};
constexpr std::string_view kItemLabels[] = {"USE", "DISCARD"};
constexpr std::string_view kSaveLoadLabels[] = {"SAVE", "LOAD", "DELETE", "END"};
constexpr std::string_view kTacticsLabels[] = {"FORMATION", "SKILLS"};
constexpr std::string_view kOptionsLabels[] = {
    "SCREEN", "FULL", "WIN",  "VIDEO MEM", "VRAM",      "SYS", "FRAMES",    "x1",
    "x2",     "x4",   "FREE", "DIRECT3D",  "ON",        "OFF", "MSG SPEED", "",
    "MUSIC",  "WAV",  "MIDI", "NONE",      "MUSIC VOL", "",    "SOUND VOL", ""};
constexpr std::string_view kTabStripLabels[] = {"PAGE", "1", "2",  "3",    "4", "5", "6", "7",
                                                "8",    "9", "10", "PAGE", "1", "2", "3", "4",
                                                "5",    "6", "7",  "8",    "9", "10"};
constexpr std::size_t kSliderBoxes[] = {15, 21, 23};

// The slider track: the row where the thumbs stand, their tips from the first value to the last.
constexpr std::int32_t kTrackDown = 14;
constexpr std::int32_t kTrackLeft = 150;
constexpr std::int32_t kTrackRight = 216;

constexpr std::uint16_t kFrameColour = 0x7FFF;
constexpr std::uint16_t kCaptionColumnColour = 0x0C63;
constexpr std::uint16_t kCaptionEdgeColour = 0x2529;

// The picture family: 0..6 the menu column and the pages, 7 the tab strip, -1 none.
int Family(FileId file) {
  if (file >= kCampMenuPicture && file <= kOptionsPageHighlight) {
    return static_cast<int>(file - kCampMenuPicture) / 2;
  }
  return file == kCampTabStripPicture ? 7 : -1;
}

bool Highlighted(FileId file) {
  return file == kCampTabStripPicture || (Family(file) >= 0 && (file - kCampMenuPicture) % 2 == 1);
}

// Colour n of family `family`: distinct for every (family, n) with n below 100, never white.
std::uint16_t Shade(int family, int n) {
  const int index = family * 100 + n;
  const int red = index * 7 % 31;
  const int green = (index * 13 + 5) % 31;
  const int blue = (index / 31 * 9 + 4) % 31;
  return static_cast<std::uint16_t>(red << 10 | green << 5 | blue);
}

}  // namespace

std::span<const CampBox> CampPictureBoxes(FileId file) {
  switch (Family(file)) {
    case 0:
      return kCampMenuBoxes;
    case 1:
      return kMagicBoxes;
    case 2:
      return kItemBoxes;
    case 3:
      return kEquipBoxes;
    case 4:
      return kSaveLoadBoxes;
    case 5:
      return kTacticsBoxes;
    case 6:
      return kOptionsBoxes;
    case 7:
      return kTabStripBoxes;
    default:
      return {};
  }
}

std::string_view CampBoxLabel(FileId file, std::size_t box) {
  std::span<const std::string_view> labels;
  switch (Family(file)) {
    case 0:
      labels = kCampMenuLabels;
      break;
    case 2:
      labels = kItemLabels;
      break;
    case 4:
      labels = kSaveLoadLabels;
      break;
    case 5:
      labels = kTacticsLabels;
      break;
    case 6:
      labels = kOptionsLabels;
      break;
    case 7:
      labels = kTabStripLabels;
      break;
    default:
      break;
  }
  return box < labels.size() ? labels[box] : std::string_view{};
}

bool CampBoxIsSlider(FileId file, std::size_t box) {
  if (Family(file) != 6) return false;
  for (const std::size_t slider : kSliderBoxes) {
    if (slider == box) return true;
  }
  return false;
}

std::int32_t CampPictureWidth(FileId file) {
  if (file == kCampBackgroundPicture) return 640;
  switch (Family(file)) {
    case -1:
      return 0;
    case 0:
      return 144;
    default:
      return 256;
  }
}

std::int32_t CampPictureHeight(FileId file) {
  if (file == kCampBackgroundPicture) return 480;
  switch (Family(file)) {
    case -1:
      return 0;
    case 0:
      return 192;
    case 7:
      return 64;
    default:
      return 256;
  }
}

std::uint16_t CampPictureColour(FileId file, std::int32_t x, std::int32_t y) {
  const std::int32_t width = CampPictureWidth(file);
  const std::int32_t height = CampPictureHeight(file);
  if (x < 0 || y < 0 || x >= width || y >= height) return 0;
  if (file == kCampBackgroundPicture) {
    if (x >= kCampCaptionColumnWidth) return 0;
    return x == kCampCaptionColumnWidth - 1 ? kCaptionEdgeColour : kCaptionColumnColour;
  }
  const int family = Family(file);
  const std::span<const CampBox> boxes = CampPictureBoxes(file);
  for (std::size_t k = 0; k < boxes.size(); ++k) {
    const CampBox& box = boxes[k];
    if (x < box.left || x >= box.right || y < box.top || y >= box.bottom) continue;
    const int n = static_cast<int>(k);
    if (x == box.left || y == box.top || x == box.right - 1 || y == box.bottom - 1) {
      return Shade(family, 1 + 2 * n);
    }
    const bool lit = box.row && Highlighted(file);
    const std::uint16_t fill = lit ? Shade(family, 60 + n) : Shade(family, 2 + 2 * n);
    const bool track = CampBoxIsSlider(file, k) && y == box.top + kTrackDown && x >= kTrackLeft &&
                       x <= kTrackRight;
    const bool ink =
        LabelInk(CampBoxLabel(file, k), box.left, box.top, box.right, box.bottom, x, y);
    return track || ink ? LabelColour(fill, lit) : fill;
  }
  if (x == 0 || y == 0 || x == width - 1 || y == height - 1) return kFrameColour;
  return Shade(family, 0);
}

std::uint8_t CampPictureAlpha(FileId file, std::int32_t x, std::int32_t /*y*/) {
  if (file == kCampBackgroundPicture && x >= kCampCaptionColumnWidth) return kCampDarkeningAlpha;
  return 32;
}

std::vector<std::uint8_t> CampPicture(FileId file) {
  const std::int32_t width = CampPictureWidth(file);
  const std::int32_t height = CampPictureHeight(file);
  if (width == 0) return {};
  ImageResource image;
  image.width = width;
  image.height = height;
  image.pixels.resize(static_cast<std::size_t>(width) * height);
  const bool alpha = file == kCampBackgroundPicture;
  if (alpha) image.alpha.resize(image.pixels.size());
  for (std::int32_t y = 0; y < height; ++y) {
    for (std::int32_t x = 0; x < width; ++x) {
      const std::size_t at = static_cast<std::size_t>(y) * width + x;
      image.pixels[at] = CampPictureColour(file, x, y);
      if (alpha) image.alpha[at] = CampPictureAlpha(file, x, y);
    }
  }
  return BuildImage(image);
}

std::vector<FileId> CampPictureFiles() {
  std::vector<FileId> files;
  for (FileId id = kCampMenuPicture; id <= kOptionsPageHighlight; ++id) files.push_back(id);
  files.push_back(kCampTabStripPicture);
  files.push_back(kCampBackgroundPicture);
  return files;
}

std::uint16_t CampMenuFaceGround(int character) {
  const int red = (character * 9 + 4) % 31;
  const int green = (character * 5 + 20) % 31;
  const int blue = (character * 11 + 8) % 31;
  return static_cast<std::uint16_t>(red << 10 | green << 5 | blue);
}

std::uint16_t CampMenuFaceColour(int character, std::int32_t x, std::int32_t y) {
  // An outline, two eyes and a mouth on the character's own colour.
  const bool outline = x == 0 || y == 0 || x == 31 || y == 31;
  const bool eye = y >= 10 && y <= 13 && ((x >= 8 && x <= 11) || (x >= 20 && x <= 23));
  const bool mouth = (y == 22 || y == 23) && x >= 10 && x <= 21;
  return outline || eye || mouth ? 0x0000 : CampMenuFaceGround(character);
}

namespace {

constexpr int kFirstMarkChip = 4 * kCampMenuFaces;
// Row 2, column 2: drawn from the anchor 16 below a face's, the mark covers the face's
// lower-right quarter.
constexpr int kMarkCell = 10;
constexpr std::uint16_t kMarkGround = 0x0421;
constexpr std::uint16_t kBetterColour = 0x03E0;
constexpr std::uint16_t kWorseColour = 0x7C00;

// An arrow pointing up: a head over rows 2..6 and a shaft over rows 7..13.
bool UpArrow(std::int32_t x, std::int32_t y) {
  if (y >= 2 && y <= 6) {
    const int spread = 2 * x - 15;
    return (spread < 0 ? -spread : spread) <= 2 * (y - 2) + 1;
  }
  return y >= 7 && y <= 13 && x >= 6 && x <= 9;
}

}  // namespace

std::uint16_t CampMenuChipColour(int chip, std::int32_t x, std::int32_t y) {
  if (chip < 0 || chip >= kCampMenuChips || x < 0 || y < 0 || x > 15 || y > 15) return 0;
  if (chip < kFirstMarkChip) {
    const int quarter = chip % 4;
    return CampMenuFaceColour(chip / 4, x + 16 * (quarter % 2), y + 16 * (quarter / 2));
  }
  // Frame f of a mark moves its arrow f pixels the way it points.
  const int mark = chip - kFirstMarkChip;
  const int frame = mark % 3;
  if (mark < 3) return UpArrow(x, y + frame) ? kBetterColour : kMarkGround;
  return UpArrow(x, 15 - (y - frame)) ? kWorseColour : kMarkGround;
}

std::vector<std::uint8_t> CampMenuChips() {
  std::vector<ChipFields> chips(kCampMenuChips);
  for (int n = 0; n < kCampMenuChips; ++n) {
    for (int y = 0; y < 16; ++y) {
      for (int x = 0; x < 16; ++x) chips[n].pixels[y][x] = CampMenuChipColour(n, x, y);
      chips[n].alphas[y].fill(255);
    }
  }
  return BuildChips(chips);
}

std::vector<std::uint8_t> CampMenuPatterns() {
  std::vector<PatternCells> patterns(kCampMenuPatterns);
  for (PatternCells& cells : patterns) cells.fill(kNoChip);
  for (int c = 0; c < kCampMenuFaces; ++c) {
    PatternCells& cells = patterns[c];
    // The face fills the 32 x 32 below and right of the pattern's anchor, where the face grid
    // and the member rows put it.
    cells[9] = static_cast<std::uint16_t>(4 * c);
    cells[10] = static_cast<std::uint16_t>(4 * c + 1);
    cells[13] = static_cast<std::uint16_t>(4 * c + 2);
    cells[14] = static_cast<std::uint16_t>(4 * c + 3);
  }
  for (int m = 0; m < 6; ++m) {
    patterns[16 + m][kMarkCell] = static_cast<std::uint16_t>(kFirstMarkChip + m);
  }
  return BuildPatterns(patterns);
}

}  // namespace qrvtools
