/*
 * Flattens the controls of a page into a list of their ids by testing each variant alternative in
 * turn.
 */
#include "host/dialog/sheet_spec.h"

namespace host::dialog {

std::vector<int> ControlIds(const PageSpec& page) {
  std::vector<int> ids;
  for (const ControlSpec& control : page.controls) {
    if (const auto* radio = std::get_if<RadioPair>(&control)) {
      ids.push_back(radio->firstId);
      ids.push_back(radio->secondId);
    } else if (const auto* combo = std::get_if<ComboBox>(&control)) {
      ids.push_back(combo->id);
    } else if (const auto* slider = std::get_if<SliderTrio>(&control)) {
      // The order is slider, edit, spin: a radio pair 1, 2 followed by a trio 3, 4, 5 gives 1, 2,
      // 3, 4, 5.
      ids.push_back(slider->sliderId);
      ids.push_back(slider->editId);
      ids.push_back(slider->spinId);
    } else if (const auto* button = std::get_if<PushButton>(&control)) {
      ids.push_back(button->id);
    }
  }
  return ids;
}

}  // namespace host::dialog
