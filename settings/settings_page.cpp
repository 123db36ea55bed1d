/*
 * Moves settings between the registry and the controls of whichever page the event came from.
 * SettingsPageProc dispatches the events: init loads, apply saves, and the control events keep
 * slider, spin and edit box in step. The slider holds the position that counts; spin moves and
 * typed numbers go to it first, and RefreshSliderEdits then copies it out to the other two. One
 * set of routines serves the pages because rows whose control is absent are skipped.
 */
#include "settings/settings_page.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>

#include "game/core/base/reg_key.h"
#include "host/message_box.h"
#include "host/registry.h"
#include "settings/settings_convert.h"
#include "settings/settings_tables.h"

namespace qrvconf {
namespace {

using host::dialog::PageContext;
using host::dialog::PageEvent;
using host::dialog::PageEventKind;

// Finds the row by its edit box id; null tells CommitSliderEdit that the box belongs to no slider.
const SliderSetting* SliderOfEdit(int editId) {
  for (const SliderSetting& row : SliderSettings()) {
    if (row.editId == editId) return &row;
  }
  return nullptr;
}

const SliderSetting* SliderOfSpin(int spinId) {
  for (const SliderSetting& row : SliderSettings()) {
    if (row.spinId == spinId) return &row;
  }
  return nullptr;
}

void RestoreDefaults(PageContext& context) {
  const host::MessageAnswer answer =
      host::ShowMessageBox({kDefaultsQuestionCaption, kDefaultsQuestion, host::TextEncoding::kGbk,
                            host::MessageIcon::kInformation, host::MessageButtons::kYesNo});
  // Any answer but Yes leaves both the key and the controls as they were.
  if (answer != host::MessageAnswer::kYes) return;
  if (!host::DeleteKey(host::RegistryRoot::kCurrentUser, kSettingsKey)) {
    std::fprintf(stderr, "qrvconf: the settings could not be deleted\n");
  }
  // Parameter 1 reaches OnQuerySiblings, which reloads a page without opening the key and so shows
  // the defaults.
  context.sheet.QuerySiblings(1);
  context.sheet.Unchanged(context.page);
}

int OnSettingsCommand(PageContext& context, const PageEvent& event) {
  switch (event.kind) {
    case PageEventKind::kEditFocusIn:
      context.controls.SelectAllText(event.id);
      return 1;
    case PageEventKind::kEditFocusOut:
      CommitSliderEdit(context, event.id);
      return 1;
    case PageEventKind::kClicked:
      if (event.id == kDefaultsButton) {
        RestoreDefaults(context);
      } else {
        // Every click other than the defaults button counts as an edit, even one on a radio button
        // that was already checked.
        context.sheet.Changed(context.page);
      }
      return 1;
    case PageEventKind::kSelectionChanged:
      context.sheet.Changed(context.page);
      return 1;
    default:
      return 0;
  }
}

// The event's id is not needed, since the refresh covers every slider on the page.
int OnSliderScroll(PageContext& context) {
  RefreshSliderEdits(context);
  context.sheet.Changed(context.page);
  return 1;
}

int OnSpinScroll(PageContext& context, int spinId) {
  const SliderSetting* row = SliderOfSpin(spinId);
  if (row == nullptr || !context.controls.Has(row->sliderId)) return 0;
  // The slider must take the spin's position before the refresh, which writes the slider's
  // position back to the spin and would otherwise undo the move.
  context.controls.SetPosition(row->sliderId, context.controls.Position(spinId));
  RefreshSliderEdits(context);
  context.sheet.Changed(context.page);
  return 1;
}

// 0 when the page saved.
int OnSettingsNotify(PageContext& context) {
  context.sheet.Unchanged(context.page);
  return SaveSettingsPage(context) ? 0 : -1;
}

// Parameter 0 saves and drops the result, 1 shows the defaults, and other numbers do nothing. The
// answer is 0 in each case.
int OnQuerySiblings(PageContext& context, int parameter) {
  if (parameter == 0) {
    SaveSettingsPage(context);
  } else if (parameter == 1) {
    LoadSettingsPage(context, false);
  }
  return 0;
}

}  // namespace

bool LoadSettingsPage(PageContext& context, bool openKey) {
  RegKey key;
  // With openKey false the key stays closed and the reads below yield each row's default.
  if (openKey &&
      !key.Create(host::RegistryRoot::kCurrentUser, kSettingsKey, host::RegistryAccess::kFull)) {
    return false;
  }
  host::dialog::PageControls& controls = context.controls;
  for (const RadioSetting& row : RadioSettings()) {
    if (!controls.Has(row.onId)) continue;
    // Any non-zero value checks the on button. A save writes 1 or 0, so a stored 5 becomes 1.
    const bool on = key.ReadDword(row.valueName, row.defaultValue) != 0;
    controls.SetChecked(row.onId, on);
    controls.SetChecked(row.offId, !on);
  }
  for (const SliderSetting& row : SliderSettings()) {
    if (!controls.Has(row.sliderId)) continue;
    const std::int32_t value =
        ClampToValueRange(row, key.ReadDword(row.valueName, row.defaultValue));
    // Slider and spin get the same range before their positions, so either one can be copied to
    // the other unchanged.
    controls.SetRange(row.sliderId, row.sliderMinimum, row.sliderMaximum);
    controls.SetRange(row.spinId, row.sliderMinimum, row.sliderMaximum);
    controls.SetPosition(row.sliderId, SliderFromValue(row, value));
    controls.SetPosition(row.spinId, SliderFromValue(row, value));
  }
  for (const ComboSetting& row : ComboSettings()) {
    if (!controls.Has(row.comboId)) continue;
    // The list is emptied first because a page can be loaded again to show the defaults; otherwise
    // its entries would double.
    controls.ClearChoices(row.comboId);
    for (const std::string& choice : SplitChoices(row.choices)) {
      controls.AddChoice(row.comboId, choice);
    }
    std::int32_t value = key.ReadDword(row.valueName, row.defaultValue);
    // Any value that names no entry, a negative one too, shows the default.
    if (value < 0 || value >= controls.ChoiceCount(row.comboId)) value = row.defaultValue;
    controls.SetSelection(row.comboId, value);
  }
  // The edit boxes have no text of their own from the loop above; this fills them from the
  // sliders.
  RefreshSliderEdits(context);
  key.Close();
  return true;
}

bool SaveSettingsPage(PageContext& context) {
  RegKey key;
  if (!key.Create(host::RegistryRoot::kCurrentUser, kSettingsKey, host::RegistryAccess::kFull)) {
    return false;
  }
  const host::dialog::PageControls& controls = context.controls;
  for (const RadioSetting& row : RadioSettings()) {
    // Values that belong to the other pages are left untouched in the key.
    if (!controls.Has(row.onId)) continue;
    key.WriteDword(row.valueName, controls.IsChecked(row.onId) ? 1 : 0);
  }
  for (const SliderSetting& row : SliderSettings()) {
    if (!controls.Has(row.sliderId)) continue;
    // The position is turned back into the value's scale: 128 on a 0..256 volume slider is written
    // as 32768.
    key.WriteDword(row.valueName, ValueFromSlider(row, controls.Position(row.sliderId)));
  }
  for (const ComboSetting& row : ComboSettings()) {
    if (!controls.Has(row.comboId)) continue;
    key.WriteDword(row.valueName, controls.Selection(row.comboId));
  }
  // The single writes are not checked one by one; success is judged by the result of closing the
  // key.
  return key.Close();
}

// Copies in one direction, from the slider outwards, so a caller holding a newer spin or edit
// value must put it into the slider first.
void RefreshSliderEdits(PageContext& context) {
  host::dialog::PageControls& controls = context.controls;
  for (const SliderSetting& row : SliderSettings()) {
    if (!controls.Has(row.sliderId)) continue;
    const int position = controls.Position(row.sliderId);
    controls.SetPosition(row.spinId, position);
    controls.SetText(row.editId, FormatSliderPosition(position));
  }
}

void CommitSliderEdit(PageContext& context, int editId) {
  const SliderSetting* row = SliderOfEdit(editId);
  if (row == nullptr || !context.controls.Has(row->sliderId)) return;
  const std::optional<int> number = ParseEditNumber(context.controls.Text(editId));
  if (!number) {
    // Text without a number is replaced by the slider's current position, and the page is not
    // marked as changed.
    RefreshSliderEdits(context);
    return;
  }
  context.controls.SetPosition(row->sliderId,
                               std::clamp(*number, row->sliderMinimum, row->sliderMaximum));
  RefreshSliderEdits(context);
  context.sheet.Changed(context.page);
}

int SettingsPageProc(PageContext& context, const PageEvent& event) {
  switch (event.kind) {
    case PageEventKind::kInit:
      // A key that cannot be opened makes init answer -1 with the controls still unfilled.
      return LoadSettingsPage(context, true) ? 0 : -1;
    case PageEventKind::kClicked:
    case PageEventKind::kSelectionChanged:
    case PageEventKind::kEditFocusIn:
    case PageEventKind::kEditFocusOut:
      return OnSettingsCommand(context, event);
    case PageEventKind::kSliderMoved:
      return OnSliderScroll(context);
    case PageEventKind::kSpinMoved:
      return OnSpinScroll(context, event.id);
    case PageEventKind::kApply:
      return OnSettingsNotify(context);
    case PageEventKind::kQuerySiblings:
      // For this event the id field carries the query parameter, not a control id.
      return OnQuerySiblings(context, event.id);
  }
  return 0;
}

}  // namespace qrvconf
