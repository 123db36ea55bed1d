#pragma once

#include <string>
#include <string_view>

#include "host/export.h"

namespace host {

// The code pages the game's texts are stored in.
enum class TextEncoding { kGbk, kShiftJis, kUtf8 };

// Converts stored text to UTF-8 (GBK as code page 936, Shift-JIS as code page 932). Invalid or
// truncated sequences become U+FFFD each and the conversion goes on; never throws.
QRV_HOST_API std::string ToUtf8(std::string_view bytes, TextEncoding encoding);

// Converts UTF-8 to the stored encoding; characters it cannot hold become '?'.
QRV_HOST_API std::string FromUtf8(std::string_view utf8, TextEncoding encoding);

}  // namespace host
