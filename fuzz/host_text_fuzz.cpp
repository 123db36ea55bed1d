// host_text: the first byte chooses the stored encoding, the rest is converted to UTF-8. The
// result must be well-formed UTF-8 whatever the input.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "host/text.h"

namespace {

bool IsValidUtf8(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size()) {
    const auto lead = static_cast<std::uint8_t>(s[i]);
    std::size_t length;
    std::uint32_t code;
    if (lead < 0x80) {
      ++i;
      continue;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
      // C0 and C1 match no branch and are refused: they could only spell codes below 0x80, which
      // take one byte.
      length = 2;
      code = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3;
      code = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4;
      code = lead & 0x07;
    } else {
      return false;
    }
    // Checked before the loop so that a sequence cut off by the end of the text fails instead of
    // being read past it.
    if (s.size() - i < length) return false;
    for (std::size_t k = 1; k < length; ++k) {
      const auto b = static_cast<std::uint8_t>(s[i + k]);
      if ((b & 0xC0) != 0x80) return false;
      code = (code << 6) | (b & 0x3F);
    }
    // The lead byte alone does not rule out overlong forms: E0 9F BF decodes to 0x7FF, below the
    // 0x800 a three-byte sequence must reach. Likewise ED A0 80 gives the surrogate 0xD800, and F4
    // 90 80 80 gives 0x110000.
    const std::uint32_t minimum = length == 2 ? 0x80 : length == 3 ? 0x800 : 0x10000;
    if (code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
    i += length;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  static constexpr host::TextEncoding kEncodings[] = {
      host::TextEncoding::kGbk, host::TextEncoding::kShiftJis, host::TextEncoding::kUtf8};
  const host::TextEncoding encoding = kEncodings[data[0] % 3];
  const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
  const std::string utf8 = host::ToUtf8(bytes, encoding);
  if (!IsValidUtf8(utf8)) std::abort();
  // The way back must hold up for any valid UTF-8 too.
  const std::string stored = host::FromUtf8(utf8, encoding);
  // Compared with the converted text, not the input bytes, which may have been malformed; for the
  // other two encodings only the call itself is exercised.
  if (encoding == host::TextEncoding::kUtf8 && stored != utf8) std::abort();
  return 0;
}
