/*
 * Converts text between UTF-8 and the stored encodings in both directions and compares the results
 * with tables of cases. ToUtf8 marks bytes it cannot decode with U+FFFD, while FromUtf8 writes '?'
 * for what the target cannot hold. Round trips show that the two directions agree, and fixed byte
 * strings show that they agree on the right codes.
 */
#include "host/text.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace {

using host::TextEncoding;

struct ToUtf8Case {
  const char* name;
  std::string_view bytes;
  TextEncoding encoding;
  std::string_view expected;
};

// The compiler passes the literal's full length, so a NUL inside is kept. A string_view made from
// a plain pointer would end at the first NUL and turn "a\0b" into "a".
constexpr std::string_view operator""_b(const char* s, std::size_t n) { return {s, n}; }

// Both wave dash rows expect the full-width tilde U+FF5E, not U+301C, which some Shift-JIS tables
// give for 81 60. In the ill-formed UTF-8 row, E6 97 is a valid start of a character and becomes
// one mark, while ED A0 80 can start none and gets one mark for each of its three bytes.
const ToUtf8Case kToUtf8Cases[] = {
    // "MMX无法使用。"
    {"GbkMessage", "\x4D\x4D\x58\xCE\xDE\xB7\xA8\xCA\xB9\xD3\xC3\xA1\xA3", TextEncoding::kGbk,
     "MMX无法使用。"},
    {"GbkFullWidthDigits", "\xA3\xB1\xA3\xB6", TextEncoding::kGbk, "１６"},
    {"GbkWaveDash", "\xA1\xAB", TextEncoding::kGbk, "\uFF5E"},
    {"ShiftJisWaveDash", "\x81\x60", TextEncoding::kShiftJis, "\uFF5E"},
    {"ShiftJisBackslashIsNotYen", "\x5C", TextEncoding::kShiftJis, "\\"},
    {"ShiftJisKanaAndKanji", "\xB1\x93\xFA\x96\x7B", TextEncoding::kShiftJis, "ｱ日本"},
    {"GbkTruncatedAtEnd", "\x41\xCE", TextEncoding::kGbk, "A\uFFFD"},
    {"GbkInvalidLeadByte", "\x41\xFF\x42", TextEncoding::kGbk, "A\uFFFDB"},
    // A broken lead byte must not swallow the ASCII byte after it.
    {"GbkUnmappedPairKeepsAsciiTrail", "\xA1\x40", TextEncoding::kGbk, "\uFFFD@"},
    {"ShiftJisTruncatedAtEnd", "\x41\x81", TextEncoding::kShiftJis, "A\uFFFD"},
    {"GbkEmbeddedNul", "a\0b"_b, TextEncoding::kGbk, "a\0b"_b},
    {"GbkEmpty", "", TextEncoding::kGbk, ""},
    {"ShiftJisEmpty", "", TextEncoding::kShiftJis, ""},
    {"Utf8Valid", "ok \xE6\x97\xA0", TextEncoding::kUtf8, "ok 无"},
    // Each ill-formed part becomes one U+FFFD: a lone continuation byte, a truncated
    // three-byte sequence, an encoded surrogate, an overlong slash.
    {"Utf8Invalid", "\x80|\xE6\x97|\xED\xA0\x80|\xC0\xAF", TextEncoding::kUtf8,
     "\uFFFD|\uFFFD|\uFFFD\uFFFD\uFFFD|\uFFFD\uFFFD"},
    {"Utf8Empty", "", TextEncoding::kUtf8, ""},
};

TEST(TextToUtf8, ConvertsStoredText) {
  for (const ToUtf8Case& c : kToUtf8Cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(host::ToUtf8(c.bytes, c.encoding), c.expected);
  }
}

struct RoundTripCase {
  const char* name;
  std::string_view utf8;
  TextEncoding encoding;
};

// The Shift-JIS row holds a tilde and a backslash, two characters on which tables for that
// encoding differ, so both directions must choose the same mapping.
const RoundTripCase kRoundTripCases[] = {
    {"GbkTwoLines", "不能从CD-ROM直接运行。\n必须要安装到硬盘上。", TextEncoding::kGbk},
    {"GbkFullWidth", "窗口模式只能在１６位色模式下运行。\n以全屏幕模式启动吗？",
     TextEncoding::kGbk},
    {"ShiftJis", "ウィンドウ～\\", TextEncoding::kShiftJis},
};

TEST(TextFromUtf8, RoundTripsThroughStoredEncoding) {
  for (const RoundTripCase& c : kRoundTripCases) {
    SCOPED_TRACE(c.name);
    const std::string stored = host::FromUtf8(c.utf8, c.encoding);
    // Without this check, two conversions that simply returned their input would pass the round
    // trip.
    EXPECT_NE(stored, c.utf8);
    EXPECT_EQ(host::ToUtf8(stored, c.encoding), c.utf8);
  }
}

// A round trip cannot notice two tables that are wrong in the same way, so this pins the bytes
// themselves.
TEST(TextFromUtf8, StoresGbkBytes) {
  EXPECT_EQ(host::FromUtf8("MMX无法使用。", TextEncoding::kGbk),
            "\x4D\x4D\x58\xCE\xDE\xB7\xA8\xCA\xB9\xD3\xC3\xA1\xA3");
}

struct UnmappableCase {
  const char* name;
  std::string_view utf8;
  TextEncoding encoding;
  std::string_view expected;
};

// The replacement counts characters, not bytes: the four bytes of U+1F600 give one '?', and so do
// the two bytes of a cut-off character. UTF-8 as the target is checked too, not just copied. The
// literals are split after \xFF because a hex escape would otherwise take the following b as
// another digit.
const UnmappableCase kUnmappableCases[] = {
    // U+1F600 has no GBK or Shift-JIS form; each character becomes one '?'.
    {"EmojiToGbk", "a\U0001F600b", TextEncoding::kGbk, "a?b"},
    {"EmojiToShiftJis", "\U0001F600\U0001F600", TextEncoding::kShiftJis, "??"},
    {"InvalidUtf8ToGbk",
     "a\xFF"
     "b",
     TextEncoding::kGbk, "a?b"},
    {"TruncatedUtf8ToGbk", "a\xE6\x97", TextEncoding::kGbk, "a?"},
    {"InvalidUtf8ToUtf8",
     "a\xFF"
     "b",
     TextEncoding::kUtf8, "a?b"},
};

TEST(TextFromUtf8, ReplacesWhatCannotBeStored) {
  for (const UnmappableCase& c : kUnmappableCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(host::FromUtf8(c.utf8, c.encoding), c.expected);
  }
}

}  // namespace
