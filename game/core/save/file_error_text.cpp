/*
 * Turns an error code into a notice, either as the stored Shift-JIS bytes or as GBK text. Both
 * functions choose through Row, so a code gives the same notice in either encoding.
 */
#include "game/core/save/file_error_text.h"

#include <array>

#include "host/text.h"

namespace {

// "ファイルのオープンに失敗しました。"
constexpr char kOpenFailedText[] =
    "\x83\x74\x83\x40\x83\x43\x83\x8B\x82\xCC\x83\x49\x81\x5B\x83\x76\x83\x93\x82\xC9"
    "\x8E\xB8\x94\x73\x82\xB5\x82\xDC\x82\xB5\x82\xBD\x81\x42";

// "ドライブの容量が足りません。"
constexpr char kDriveFullText[] =
    "\x83\x68\x83\x89\x83\x43\x83\x75\x82\xCC\x97\x65\x97\xCA\x82\xAA\x91\xAB\x82\xE8"
    "\x82\xDC\x82\xB9\x82\xF1\x81\x42";

// "読み込みに失敗しました。"
constexpr char kReadFailedText[] =
    "\x93\xC7\x82\xDD\x8D\x9E\x82\xDD\x82\xC9\x8E\xB8\x94\x73\x82\xB5\x82\xDC\x82\xB5"
    "\x82\xBD\x81\x42";

// "エラーが発生しました。"
constexpr char kOtherErrorText[] =
    "\x83\x47\x83\x89\x81\x5B\x82\xAA\x94\xAD\x90\xB6\x82\xB5\x82\xDC\x82\xB5\x82\xBD"
    "\x81\x42";

// Codes 0 to 2 are their own index; others, negative ones included, share the last row, so 7 and
// -1 both give 3.
int Row(int code) { return code >= 0 && code <= 2 ? code : 3; }

// The order must match the codes, since Row's result indexes this table directly.
constexpr const char* kTexts[] = {kOpenFailedText, kDriveFullText, kReadFailedText,
                                  kOtherErrorText};

}  // namespace

const char* FileErrorText(int code) { return kTexts[Row(code)]; }

const std::string& FileErrorDisplayText(int code) {
  // Built on the first call and kept, so the returned reference stays valid between calls.
  static const std::array<std::string, 4> converted = [] {
    std::array<std::string, 4> texts;
    for (std::size_t i = 0; i < texts.size(); ++i) {
      texts[i] = host::FromUtf8(host::ToUtf8(kTexts[i], host::TextEncoding::kShiftJis),
                                host::TextEncoding::kGbk);
    }
    return texts;
  }();
  return converted[Row(code)];
}
