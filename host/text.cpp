#include "host/text.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>

namespace host {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD

// Length of the well-formed UTF-8 sequence at the start of `s`, or the negated length of its
// maximal ill-formed prefix (at least 1), so that each ill-formed part is replaced once.
int Utf8SequenceLength(std::string_view s) {
  const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(s[i]); };
  const std::uint8_t lead = byte(0);
  if (lead < 0x80) return 1;
  int length = 0;
  std::uint8_t low = 0x80;
  std::uint8_t high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;   // overlong
    if (lead == 0xED) high = 0x9F;  // surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;   // overlong
    if (lead == 0xF4) high = 0x8F;  // above U+10FFFF
  } else {
    return -1;
  }
  for (int i = 1; i < length; ++i) {
    if (static_cast<std::size_t>(i) >= s.size()) return -i;
    const std::uint8_t b = byte(i);
    if (b < low || b > high) return -i;
    low = 0x80;
    high = 0xBF;
  }
  return length;
}

// Bytes an unconvertible stored character occupies: a lead byte with a trail byte from the
// non-ASCII range is one (unmapped) character; otherwise only the first byte is skipped, so an
// ASCII byte after a broken lead byte survives.
std::size_t InvalidStoredLength(std::string_view s, TextEncoding encoding) {
  if (s.size() < 2) return 1;
  const auto lead = static_cast<std::uint8_t>(s[0]);
  const auto trail = static_cast<std::uint8_t>(s[1]);
  bool pair = false;
  if (encoding == TextEncoding::kGbk) {
    pair = lead >= 0x81 && lead <= 0xFE && trail >= 0x80 && trail <= 0xFE;
  } else {
    pair = ((lead >= 0x81 && lead <= 0x9F) || (lead >= 0xE0 && lead <= 0xFC)) && trail >= 0x80 &&
           trail <= 0xFC;
  }
  return pair ? 2 : 1;
}

const char* CodePage(TextEncoding encoding) {
  return encoding == TextEncoding::kGbk ? "CP936" : "CP932";
}

// Keeps well-formed sequences and puts `replacement` in place of each ill-formed part.
std::string SanitizeUtf8(std::string_view in, std::string_view replacement) {
  std::string out;
  out.reserve(in.size());
  while (!in.empty()) {
    const int length = Utf8SequenceLength(in);
    if (length > 0) {
      out.append(in.substr(0, length));
      in.remove_prefix(length);
    } else {
      out.append(replacement);
      in.remove_prefix(-length);
    }
  }
  return out;
}

// Runs iconv over all of `in`. At each sequence it cannot convert, `skip` gives how many input
// bytes to drop and `replacement` is written instead.
template <typename Skip>
std::string Convert(iconv_t cd, std::string_view in, std::string_view replacement, Skip skip) {
  std::string out;
  std::size_t used = 0;
  out.resize(in.size() * 2 + 16);
  char* source = const_cast<char*>(in.data());
  std::size_t source_left = in.size();
  while (source_left > 0) {
    char* target = out.data() + used;
    std::size_t target_left = out.size() - used;
    const std::size_t result = iconv(cd, &source, &source_left, &target, &target_left);
    const int error = errno;
    used = out.size() - target_left;
    if (result != static_cast<std::size_t>(-1)) break;
    if (error == E2BIG) {
      out.resize(out.size() * 2);
      continue;
    }
    if (out.size() - used < replacement.size()) out.resize(out.size() * 2 + replacement.size());
    // A copy, not std::string::replace: GCC 12 at -O3 reports a false overlap (-Wrestrict)
    // in replace's inlined body.
    std::copy(replacement.begin(), replacement.end(),
              out.begin() + static_cast<std::ptrdiff_t>(used));
    used += replacement.size();
    if (error == EINVAL) break;  // truncated at the end: one replacement for the rest
    const std::size_t drop =
        error == EILSEQ ? skip(std::string_view(source, source_left)) : std::size_t{1};
    source += drop;
    source_left -= drop;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
  }
  out.resize(used);
  return out;
}

}  // namespace

std::string ToUtf8(std::string_view bytes, TextEncoding encoding) {
  if (encoding == TextEncoding::kUtf8) return SanitizeUtf8(bytes, kReplacement);
  const iconv_t cd = iconv_open("UTF-8", CodePage(encoding));
  if (cd == reinterpret_cast<iconv_t>(-1)) {
    // Without the code page only ASCII can be trusted.
    std::string out;
    for (const char c : bytes) {
      if (static_cast<std::uint8_t>(c) < 0x80) {
        out.push_back(c);
      } else {
        out.append(kReplacement);
      }
    }
    return out;
  }
  std::string out = Convert(cd, bytes, kReplacement, [encoding](std::string_view rest) {
    return InvalidStoredLength(rest, encoding);
  });
  iconv_close(cd);
  return out;
}

std::string FromUtf8(std::string_view utf8, TextEncoding encoding) {
  if (encoding == TextEncoding::kUtf8) return SanitizeUtf8(utf8, "?");
  const iconv_t cd = iconv_open(CodePage(encoding), "UTF-8");
  if (cd == reinterpret_cast<iconv_t>(-1)) {
    std::string out;
    while (!utf8.empty()) {
      const int length = Utf8SequenceLength(utf8);
      out.push_back(length == 1 ? utf8[0] : '?');
      utf8.remove_prefix(length > 0 ? length : -length);
    }
    return out;
  }
  std::string out = Convert(cd, utf8, "?", [](std::string_view rest) {
    const int length = Utf8SequenceLength(rest);
    return static_cast<std::size_t>(length > 0 ? length : -length);
  });
  iconv_close(cd);
  return out;
}

}  // namespace host
