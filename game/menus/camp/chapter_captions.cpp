/*
 * Looks up the camp screen's GBK captions and draws them centred on a surface. Label and title
 * share one array, with the titles kChapterCount entries behind the labels, while the place name
 * is copied from the data tables and trimmed before it is wrapped in tildes. Each caption sets its
 * font size first, and the drawing ends by setting the normal size again for later text.
 */
#include "game/menus/camp/chapter_captions.h"

#include <cstdio>
#include <cstring>

#include "game/core/data/data_tables.h"
#include "game/core/text/font_setup.h"
#include "game/core/text/text_draw.h"

const char* const kChapterCaptions[2 * kChapterCount] = {
    "\xB5\xDA\xD2\xBB\xD5\xC2",  // 第一章
    "\xB5\xDA\xB6\xFE\xD5\xC2",  // 第二章
    "\xB5\xDA\xC8\xFD\xD5\xC2",  // 第三章
    "\xB5\xDA\xCB\xC4\xD5\xC2",  // 第四章
    "\xB5\xDA\xCE\xE5\xD5\xC2",  // 第五章
    "\xC6\xF4\xB3\xCC",          // 启程
    "\xC9\xAD\xC1\xD6",          // 森林
    "\xB8\xDB\xBF\xDA",          // 港口
    "\xB7\xE7\xB1\xA9",          // 风暴
    "\xD6\xD5\xD5\xC2",          // 终章
};

// "～%s～"
const char kPlaceCaptionFormat[] = "\xA1\xAB%s\xA1\xAB";

namespace {

constexpr std::int32_t kCaptionLeft = 16;
constexpr std::int32_t kCaptionRight = 192;
constexpr std::int32_t kLabelY = 24;
constexpr std::int32_t kTitleY = 44;
constexpr std::int32_t kPlaceY = 72;
constexpr std::int32_t kSmallSize = 14;
constexpr std::int32_t kNormalSize = 16;
constexpr std::int32_t kCaptionColour = 0;
constexpr std::size_t kPlaceNameBytes = sizeof(PlaceRecord::name);

// The place's name, cut at the record's 16 bytes and after its last whole character; false for
// a row the table does not have.
bool PlaceName(std::int32_t place, char (&out)[kPlaceNameBytes + 1]) {
  const DataTables* tables = DataTables::Current();
  if (tables == nullptr || place < 0 || place >= tables->PlaceRowCount()) return false;
  const PlaceRecord* record = tables->GetPlace(place);
  if (record == nullptr) return false;
  // The copy takes the whole field whether or not it holds a terminator, so one is added behind
  // it.
  std::memcpy(out, record->name, kPlaceNameBytes);
  out[kPlaceNameBytes] = '\0';
  // A lead byte cut from its follower would pair with the closing tilde.
  std::size_t i = 0;
  // Stepping by whole characters keeps a second byte from being tested as a lead byte. With 15
  // single-byte characters and a lead byte at index 15, out[16] is the terminator, so out[15] is
  // cleared and the loop ends.
  while (out[i] != '\0') {
    if (!IsLeadByte(static_cast<std::uint8_t>(out[i]))) {
      ++i;
    } else if (out[i + 1] != '\0') {
      i += 2;
    } else {
      out[i] = '\0';
    }
  }
  return true;
}

}  // namespace

const char* ChapterLabel(std::int32_t part) {
  return part >= 0 && part < kChapterCount ? kChapterCaptions[part] : nullptr;
}

const char* ChapterTitle(std::int32_t part) {
  // Part 2 reads entry 5 + 2 = 7.
  return part >= 0 && part < kChapterCount ? kChapterCaptions[kChapterCount + part] : nullptr;
}

void DrawCampCaptions(LockInfo* surface, std::int32_t part, std::int32_t place) {
  if (const char* label = ChapterLabel(part)) {
    SetFontSize(kSmallSize);
    DrawTextCentered(surface, kCaptionLeft, kCaptionRight, kLabelY, kCaptionColour, label);
    SetFontSize(kNormalSize);
    DrawTextCentered(surface, kCaptionLeft, kCaptionRight, kTitleY, kCaptionColour,
                     ChapterTitle(part));
  }
  char name[kPlaceNameBytes + 1];
  if (PlaceName(place, name)) {
    // Room for 17 + 8 = 25 bytes; the longest text needs 16 for the name, 4 for the two tildes and
    // 1 for the terminator.
    char text[sizeof name + 8];
    std::snprintf(text, sizeof text, kPlaceCaptionFormat, name);
    SetFontSize(kSmallSize);
    DrawTextCentered(surface, kCaptionLeft, kCaptionRight, kPlaceY, kCaptionColour, text);
  }
  SetFontSize(kNormalSize);
}
