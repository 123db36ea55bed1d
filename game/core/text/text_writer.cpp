/*
 * Reads GBK text mixed with control codes as a small state machine. Step consumes control codes
 * until it meets a character, draws or skips over that one, and returns where to resume; Draw
 * repeats this to the end. An insert code writes its value into the scratch buffer and moves
 * reading there, while returnText remembers the place in the outer text. So the same writer and an
 * untouched scratch must serve all Step calls of one text.
 */
#include "game/core/text/text_writer.h"

#include <cstdio>
#include <functional>
#include <string_view>

#include "game/core/text/font_setup.h"
#include "game/core/text/text_draw.h"
#include "game/core/text/text_inserts.h"

namespace {

constexpr std::uint8_t kEnd = 0;
constexpr std::uint8_t kNewLine = 1;
constexpr std::uint8_t kColourEntry = 2;
constexpr std::uint8_t kColourIndex = 3;
constexpr std::uint8_t kSize16 = 4;
constexpr std::uint8_t kSize24 = 5;
constexpr std::uint8_t kMoney = 6;
constexpr std::uint8_t kItemName = 7;
constexpr std::uint8_t kCharacterName = 8;
constexpr std::uint8_t kMagicName = 9;
constexpr std::uint8_t kLastControl = 31;

constexpr std::size_t kDrawScratch = 256;

// "%d银币"
constexpr char kMoneyFormat[] = "%d\xD2\xF8\xB1\xD2";

// Copies `value` into scratch up to its first NUL, cut after the last whole unit that fits
// with the terminator; a unit the value ends inside of is dropped. False when scratch is empty.
bool WriteInsert(std::string_view value, std::span<char> scratch) {
  if (scratch.empty()) return false;
  const std::size_t limit = scratch.size() - 1;
  std::size_t n = 0;
  for (std::size_t i = 0; i < value.size() && value[i] != 0;) {
    const std::size_t unit = TextUnitLength(static_cast<std::uint8_t>(value[i]));
    // With 4 bytes of scratch, 3 are usable: of two GBK pairs the first is copied and the second,
    // needing bytes 3 and 4, is dropped whole.
    if (i + unit > value.size() || n + unit > limit) break;
    // An operand or second byte of 0 would be stored as an early terminator, so the copy stops
    // before such a unit.
    if (value.substr(i, unit).find('\0') != std::string_view::npos) break;
    for (std::size_t k = 0; k < unit; ++k) scratch[n++] = value[i + k];
    i += unit;
  }
  scratch[n] = 0;
  return true;
}

// The value code b inserts; `operands` follow the code, `money` holds a formatted amount.
std::string_view InsertValue(std::uint8_t b, const std::uint8_t* operands, char (&money)[16]) {
  const TextInserts* inserts = CurrentTextInserts();
  if (inserts == nullptr) return {};
  switch (b) {
    case kMoney:
      // The longest amount, -2147483648, takes 11 bytes, the unit 4 and the terminator 1: exactly
      // the 16 of money. The returned view points into the caller's array, which must outlive the
      // copy.
      std::snprintf(money, sizeof money, kMoneyFormat, inserts->MoneyGain());
      return money;
    case kItemName:
      // Low byte first, offset by 257: key 0 is stored as the bytes 1 and 1, neither of which ends
      // the text.
      return inserts->ItemName((operands[0] | operands[1] << 8) - 257);
    case kCharacterName:
      return inserts->CharacterName(inserts->LearnedCharacter());
    default:
      return inserts->MagicName(inserts->LearnedMagic());
  }
}

bool Inside(const char* p, std::span<char> scratch) {
  // std::less orders unrelated pointers too, which plain < does not promise; p often lies in a
  // text outside scratch.
  const std::less<const char*> before;
  return !scratch.empty() && !before(p, scratch.data()) &&
         before(p, scratch.data() + scratch.size());
}

}  // namespace

std::size_t TextUnitLength(std::uint8_t b) {
  // These lengths must match what Step consumes, or a cut text could lose a code's operands.
  if (b == kColourEntry || b == kColourIndex) return 2;
  if (b == kItemName) return 3;
  return IsLeadByte(b) ? 2 : 1;
}

TextWriter::TextWriter() : originX(0), originY(0) { Reset(); }

void TextWriter::Reset() {
  colour = kTextColourTable[0];
  size = 16;
  cursorX = 0;
  cursorY = 0;
  // Nothing in the writer raises this again: until the owner sets it, a new line only returns the
  // cursor to originX.
  lineHeight = 0;
  returnText = nullptr;
}

void TextWriter::SetOrigin(std::int32_t x, std::int32_t y) {
  originX = x;
  originY = y;
  cursorX = x;
  cursorY = y;
}

void TextWriter::SetCursor(std::int32_t dx, std::int32_t dy) {
  cursorX = originX + dx;
  cursorY = originY + dy;
  returnText = nullptr;
}

void TextWriter::Move(std::int32_t dx, std::int32_t dy) {
  cursorX += dx;
  cursorY += dy;
}

std::int32_t TextWriter::SetColour(std::int32_t c) {
  colour = c;
  return c;
}

const char* TextWriter::Step(LockInfo* surface, const char* text, std::span<char> scratch,
                             std::int32_t* charOut) {
  const auto* p = reinterpret_cast<const std::uint8_t*>(text);
  for (;;) {
    const std::uint8_t b = *p++;
    if (b == kEnd) {
      // The end of an inserted string leads back to the outer text; with nothing pending, the end
      // is the real one.
      if (returnText == nullptr) return nullptr;
      p = reinterpret_cast<const std::uint8_t*>(returnText);
      returnText = nullptr;
      continue;
    }
    if (b <= kLastControl) {
      // Names never hold inserts: inside an inserted string they are skipped, so a name
      // cannot overwrite the scratch it is read from or insert itself for ever.
      const bool inInsert =
          returnText != nullptr || Inside(reinterpret_cast<const char*>(p - 1), scratch);
      switch (b) {
        case kNewLine:
          cursorX = originX;
          cursorY += lineHeight;
          break;
        case kColourEntry:
          // An operand above 12 leaves the colour as it is but is still consumed, so it is not
          // read as text.
          if (*p <= 12) colour = kTextColourTable[*p];
          ++p;
          break;
        case kColourIndex:
          colour = *p++;
          break;
        case kSize16:
          size = 16;
          break;
        case kSize24:
          size = 24;
          break;
        case kMoney:
        case kItemName:
        case kCharacterName:
        case kMagicName: {
          const std::uint8_t* after = b == kItemName ? p + 2 : p;
          if (inInsert) {
            p = after;
            break;
          }
          char money[16];
          // returnText is set only after the value is written; with an empty scratch the code and
          // its operands are just skipped.
          if (!WriteInsert(InsertValue(b, p, money), scratch)) {
            p = after;
            break;
          }
          returnText = reinterpret_cast<const char*>(after);
          // Reading goes on in scratch within the same call, so an empty value meets its
          // terminator at once and returns to the outer text.
          p = reinterpret_cast<const std::uint8_t*>(scratch.data());
          break;
        }
        default:
          break;
      }
      continue;
    }
    std::int32_t code = b;
    std::int32_t advance = size / 2;
    if (IsLeadByte(b)) {
      // A lead byte right before the terminator ends the text there.
      if (*p == 0) continue;
      code = b << 8 | *p++;
      advance = size / 2 * 2;
    }
    if (b != ' ') {
      // DrawGlyph takes its size from the font object, not from the writer. It is put back to 16
      // below, whatever the writer's own size.
      Font.fontSize = size;
      DrawGlyph(surface, cursorX, cursorY, colour, code);
    }
    cursorX += advance;
    Font.fontSize = 16;
    if (charOut != nullptr) *charOut = code;
    return reinterpret_cast<const char*>(p);
  }
}

void TextWriter::Draw(LockInfo* surface, const char* text) {
  // Must outlive the loop, since Step returns positions inside it while an insert is being read.
  char scratch[kDrawScratch];
  while (text != nullptr) text = Step(surface, text, scratch, nullptr);
}
