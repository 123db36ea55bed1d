#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// A text output stream in the manner of the save writer: strings and integers padded to a
// field width with a fill character, left- or right-justified, integers in base 10 or 16.
// The width applies to the next write only; the fill, the justification and the base stay.
class FormattedOutput {
 public:
  virtual ~FormattedOutput() = default;

  virtual void Put(std::uint8_t byte) = 0;

  void WriteString(std::string_view text);
  // Base 10: an optional minus sign and the digits. Base 16: the 32 bits as unsigned, lower
  // case, no prefix.
  void WriteInt(std::int32_t value);

  // One line feed, nothing else.
  void Endl() { Put('\n'); }
  void Left() { left_ = true; }
  void Right() { left_ = false; }
  void Hex() { base_ = 16; }
  void SetWidth(int width) { width_ = width; }
  void SetFill(char fill) { fill_ = fill; }

 private:
  int width_ = 0;
  char fill_ = ' ';
  int base_ = 10;
  bool left_ = false;
};

// Collects the text in a string.
class StringOutput final : public FormattedOutput {
 public:
  void Put(std::uint8_t byte) override { text_.push_back(static_cast<char>(byte)); }
  const std::string& Text() const { return text_; }

 private:
  std::string text_;
};
