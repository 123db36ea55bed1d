#pragma once

#include <string>
#include <variant>
#include <vector>

namespace host::dialog {

// What a property sheet shows, independent of the toolkit. Texts are GBK; '&' marks a mnemonic
// ("&&" is a plain '&').

// Two radio buttons of which exactly one is checked, framed under a group label.
struct RadioPair {
  std::string groupLabel;
  int firstId = 0;
  std::string firstText;
  int secondId = 0;
  std::string secondText;
};

// A drop-down list of choices; its entries are filled by the page procedure.
struct ComboBox {
  std::string groupLabel;
  int id = 0;
};

// A slider with an edit box and a pair of arrows (the spin) beside it; all three have ids.
struct SliderTrio {
  std::string groupLabel;
  int sliderId = 0;
  int editId = 0;
  int spinId = 0;
};

struct PushButton {
  int id = 0;
  std::string text;
};

using ControlSpec = std::variant<RadioPair, ComboBox, SliderTrio, PushButton>;

struct PageSpec {
  std::string title;
  std::vector<ControlSpec> controls;  // top to bottom
};

struct SheetSpec {
  std::string caption;
  std::vector<PageSpec> pages;
};

// Every control id of a page, in spec order (a radio pair and a slider trio give several).
std::vector<int> ControlIds(const PageSpec& page);

}  // namespace host::dialog
