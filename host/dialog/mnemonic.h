#pragma once

#include <string>
#include <string_view>

namespace host::dialog {

// Turns a label with '&' mnemonics into GTK's form: "&R" -> "_R", "&&" -> "&", "_" -> "__".
std::string GtkMnemonicText(std::string_view text);

}  // namespace host::dialog
