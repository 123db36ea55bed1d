#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "drivers/contracts/screen_records.h"

// The text code that starts a new line.
inline constexpr char kTextNewLine = 1;

// The colour of code 2's operand, for operands 0..12.
inline constexpr std::int32_t kTextColourTable[13] = {0, 0, 2, 1, 2, 2, 1, 1, 0, 2, 3, 2, 0};

// Bytes of the text unit that starts with `b`: a control code with its operands, a GBK pair,
// or one byte. Texts cut to a size keep their units whole.
std::size_t TextUnitLength(std::uint8_t b);

// A cursor that draws rich GBK text: control bytes 1 new line, 2 and 3 colour (one operand
// byte), 4 size 16, 5 size 24, 6 to 9 inserted values (7 with a two-byte item key), 10 to 31
// ignored. Copied by value to save and restore it.
struct TextWriter {
  TextWriter();

  // Colour 0, size 16, cursor, line height and pending insert cleared; the origin stays.
  void Reset();
  // Origin and cursor at (x, y).
  void SetOrigin(std::int32_t x, std::int32_t y);
  // Cursor at origin + (dx, dy); forgets a pending insert.
  void SetCursor(std::int32_t dx, std::int32_t dy);
  void Move(std::int32_t dx, std::int32_t dy);
  std::int32_t SetColour(std::int32_t c);

  // Interprets control bytes up to and including the next character, draws it and returns the
  // position after it; null when the text is finished. Inserted strings are written into
  // `scratch` (cut at a whole character, NUL-terminated) and read from there; charOut, when
  // given, receives the character's code.
  const char* Step(LockInfo* surface, const char* text, std::span<char> scratch,
                   std::int32_t* charOut);
  // Steps through the whole text, inserts included.
  void Draw(LockInfo* surface, const char* text);

  std::int32_t colour;
  std::int32_t size;
  std::int32_t originX;
  std::int32_t originY;
  std::int32_t cursorX;
  std::int32_t cursorY;
  std::int32_t lineHeight;
  // Where reading goes on after an inserted string; null when none is being read.
  const char* returnText;
};
