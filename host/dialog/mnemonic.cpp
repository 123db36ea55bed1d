/*
 * Rewrites a label in one pass, byte by byte, from '&' mnemonics to GTK's underscore form.
 */
#include "host/dialog/mnemonic.h"

namespace host::dialog {

std::string GtkMnemonicText(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 2);
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '&') {
      // Pairs are taken from the left, so "&&&R" becomes "&_R".
      if (i + 1 < text.size() && text[i + 1] == '&') {
        out += '&';
        ++i;
      } else {
        out += '_';
      }
    } else if (c == '_') {
      out += "__";
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace host::dialog
