/*
 * Stands in for a dialog window in tests: user actions change controls held in memory and then
 * reach the sheet as page events. MemorySheet passes itself to the sheet as its frontend, and
 * CreatePage builds a page's MemoryControls from its spec. The setters of MemoryControls send no
 * event; the action methods of MemorySheet do, and they change the control first so that a handler
 * reads the new state. Open has to come before the actions, since they work on the current page's
 * controls.
 */
#include "tests/support/memory_sheet.h"

#include <algorithm>
#include <utility>
#include <variant>

namespace qrvtest {

// Ids share one map, so a later control with an id already used replaces the earlier one. Kinds of
// control not listed here get no entry, and Has returns false for them.
MemoryControls::MemoryControls(const host::dialog::PageSpec& spec) {
  for (const host::dialog::ControlSpec& control : spec.controls) {
    if (const auto* radio = std::get_if<host::dialog::RadioPair>(&control)) {
      controls_[radio->firstId] = Made(Kind::kRadio, radio->secondId);
      controls_[radio->secondId] = Made(Kind::kRadio, radio->firstId);
      // Set once both halves exist, as the assignments above would reset it; a pair thus starts
      // with exactly one button checked.
      controls_[radio->firstId].checked = true;
    } else if (const auto* combo = std::get_if<host::dialog::ComboBox>(&control)) {
      controls_[combo->id] = Made(Kind::kCombo);
    } else if (const auto* slider = std::get_if<host::dialog::SliderTrio>(&control)) {
      controls_[slider->sliderId] = Made(Kind::kSlider);
      controls_[slider->editId] = Made(Kind::kEdit);
      controls_[slider->spinId] = Made(Kind::kSpin);
    } else if (const auto* button = std::get_if<host::dialog::PushButton>(&control)) {
      controls_[button->id] = Made(Kind::kButton);
    }
  }
}

// Gives nullptr for an unknown id and also for a control of another kind, which turns setters into
// no-ops and lets getters return their defaults.
MemoryControls::Control* MemoryControls::Find(int id, Kind kind) {
  const auto found = controls_.find(id);
  return found != controls_.end() && found->second.kind == kind ? &found->second : nullptr;
}

const MemoryControls::Control* MemoryControls::Find(int id, Kind kind) const {
  const auto found = controls_.find(id);
  return found != controls_.end() && found->second.kind == kind ? &found->second : nullptr;
}

bool MemoryControls::Has(int id) const { return controls_.contains(id); }

void MemoryControls::SetChecked(int id, bool checked) {
  Control* control = Find(id, Kind::kRadio);
  if (control == nullptr) return;
  control->checked = checked;
  // Keeps exactly one of the pair checked: clearing one button checks its partner.
  controls_[control->partner].checked = !checked;
}

bool MemoryControls::IsChecked(int id) const {
  const Control* control = Find(id, Kind::kRadio);
  return control != nullptr && control->checked;
}

void MemoryControls::SetRange(int id, int minimum, int maximum) {
  Control* control = Find(id, Kind::kSlider);
  if (control == nullptr) control = Find(id, Kind::kSpin);
  // A reversed range is ignored and the old one stays, because std::clamp needs minimum <=
  // maximum.
  if (control == nullptr || maximum < minimum) return;
  control->minimum = minimum;
  control->maximum = maximum;
  control->position = std::clamp(control->position, minimum, maximum);
}

void MemoryControls::SetPosition(int id, int position) {
  Control* control = Find(id, Kind::kSlider);
  if (control == nullptr) control = Find(id, Kind::kSpin);
  if (control != nullptr)
    control->position = std::clamp(position, control->minimum, control->maximum);
}

int MemoryControls::Position(int id) const {
  const Control* control = Find(id, Kind::kSlider);
  if (control == nullptr) control = Find(id, Kind::kSpin);
  return control != nullptr ? control->position : 0;
}

int MemoryControls::RangeMinimum(int id) const {
  const Control* control = Find(id, Kind::kSlider);
  if (control == nullptr) control = Find(id, Kind::kSpin);
  return control != nullptr ? control->minimum : 0;
}

int MemoryControls::RangeMaximum(int id) const {
  const Control* control = Find(id, Kind::kSlider);
  if (control == nullptr) control = Find(id, Kind::kSpin);
  return control != nullptr ? control->maximum : 0;
}

void MemoryControls::SetText(int id, const std::string& text) {
  Control* control = Find(id, Kind::kEdit);
  if (control == nullptr) return;
  control->text = text;
  control->allSelected = false;
}

std::string MemoryControls::Text(int id) const {
  const Control* control = Find(id, Kind::kEdit);
  return control != nullptr ? control->text : std::string();
}

void MemoryControls::SelectAllText(int id) {
  if (Control* control = Find(id, Kind::kEdit)) control->allSelected = true;
}

bool MemoryControls::AllTextSelected(int id) const {
  const Control* control = Find(id, Kind::kEdit);
  return control != nullptr && control->allSelected;
}

void MemoryControls::ClearChoices(int id) {
  if (Control* control = Find(id, Kind::kCombo)) {
    control->choices.clear();
    // Without this a stale index would make SelectedChoice read past the emptied list.
    control->selection = -1;
  }
}

void MemoryControls::AddChoice(int id, const std::string& text) {
  if (Control* control = Find(id, Kind::kCombo)) control->choices.push_back(text);
}

int MemoryControls::ChoiceCount(int id) const {
  const Control* control = Find(id, Kind::kCombo);
  return control != nullptr ? static_cast<int>(control->choices.size()) : 0;
}

void MemoryControls::SetSelection(int id, int index) {
  Control* control = Find(id, Kind::kCombo);
  if (control == nullptr) return;
  // Stores either a valid index or -1, so SelectedChoice needs to test only for a negative value.
  control->selection = index >= 0 && index < static_cast<int>(control->choices.size()) ? index : -1;
}

int MemoryControls::Selection(int id) const {
  const Control* control = Find(id, Kind::kCombo);
  return control != nullptr ? control->selection : -1;
}

std::string MemoryControls::SelectedChoice(int id) const {
  const Control* control = Find(id, Kind::kCombo);
  if (control == nullptr || control->selection < 0) return {};
  return control->choices[control->selection];
}

// sheet_ is built first and receives *this while pages_ does not exist yet, so its constructor
// must not call CreatePage. pages_ starts with one null pointer per page.
MemorySheet::MemorySheet(const host::dialog::SheetSpec& spec, host::dialog::PageProc proc,
                         host::dialog::SheetHooks hooks)
    : sheet_(spec, std::move(proc), std::move(hooks), *this), pages_(spec.pages.size()) {}

MemoryControls* MemorySheet::Page(int page) {
  if (page < 0 || page >= static_cast<int>(pages_.size())) return nullptr;
  return pages_[page].get();
}

host::dialog::PageControls& MemorySheet::CreatePage(int page) {
  // Creating a page again discards its old controls and leaves earlier pointers from Page
  // dangling.
  pages_[page] = std::make_unique<MemoryControls>(sheet_.Spec().pages[page]);
  return *pages_[page];
}

void MemorySheet::CommitFocusedEdit() {
  if (focusedEdit_ == 0) return;
  // Clears the focus before delivering, so a handler that gets back here finds 0 and sends no
  // second focus-out.
  const int edit = std::exchange(focusedEdit_, 0);
  sheet_.Deliver(sheet_.CurrentPage(), {host::dialog::PageEventKind::kEditFocusOut, edit});
}

void MemorySheet::Send(const host::dialog::PageEvent& event) {
  sheet_.Deliver(sheet_.CurrentPage(), event);
}

// A click takes the focus, so a focused edit box is left first.
void MemorySheet::ClickRadio(int id) {
  MemoryControls* page = Page(CurrentPage());
  if (page == nullptr || !page->Has(id)) return;
  LeaveEdit();
  page->SetChecked(id, true);
  Send({host::dialog::PageEventKind::kClicked, id});
}

void MemorySheet::ClickButton(int id) {
  MemoryControls* page = Page(CurrentPage());
  if (page == nullptr || !page->Has(id)) return;
  LeaveEdit();
  Send({host::dialog::PageEventKind::kClicked, id});
}

void MemorySheet::PickChoice(int id, int index) {
  MemoryControls* page = Page(CurrentPage());
  // Picking the entry already selected sends nothing, and unlike the clicks this does not leave a
  // focused edit box.
  if (page == nullptr || page->Selection(id) == index) return;
  page->SetSelection(id, index);
  Send({host::dialog::PageEventKind::kSelectionChanged, id});
}

void MemorySheet::MoveSlider(int id, int position) {
  MemoryControls* page = Page(CurrentPage());
  if (page == nullptr) return;
  const int before = page->Position(id);
  page->SetPosition(id, position);
  // Compares the clamped result: from 100 in a range of 0..100, a move to 120 ends at 100 and
  // sends nothing.
  if (page->Position(id) != before) Send({host::dialog::PageEventKind::kSliderMoved, id});
}

void MemorySheet::ClickArrow(int spinId, int step) {
  MemoryControls* page = Page(CurrentPage());
  if (page == nullptr || !page->Has(spinId)) return;
  LeaveEdit();
  // Read after LeaveEdit, because the focus-out handler may itself set the spin's position.
  const int before = page->Position(spinId);
  page->SetPosition(spinId, before + step);
  if (page->Position(spinId) != before) Send({host::dialog::PageEventKind::kSpinMoved, spinId});
}

void MemorySheet::FocusEdit(int id) {
  if (focusedEdit_ == id) return;
  // The old box's focus-out goes out before the new box's focus-in.
  LeaveEdit();
  focusedEdit_ = id;
  Send({host::dialog::PageEventKind::kEditFocusIn, id});
}

void MemorySheet::TypeText(int id, const std::string& text) {
  // Focus comes first, so a selection made by its handler is cleared by SetText. The typing itself
  // sends no event; the page hears of it when the box loses the focus.
  FocusEdit(id);
  if (MemoryControls* page = Page(CurrentPage())) page->SetText(id, text);
}

void MemorySheet::LeaveEdit() { CommitFocusedEdit(); }

}  // namespace qrvtest
