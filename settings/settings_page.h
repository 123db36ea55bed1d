#pragma once

#include "host/dialog/sheet.h"

namespace qrvconf {

// The one procedure of the three pages. Every routine walks all rows of all tables and handles
// the rows whose control the page has.
int SettingsPageProc(host::dialog::PageContext& context, const host::dialog::PageEvent& event);

// Shows the stored values (or, without opening the key, the defaults). False when the key
// cannot be opened.
bool LoadSettingsPage(host::dialog::PageContext& context, bool openKey);
// Writes the page's values in one commit. False when the key cannot be opened or the commit
// fails.
bool SaveSettingsPage(host::dialog::PageContext& context);
// The spin and the edit box of every slider show the slider's position.
void RefreshSliderEdits(host::dialog::PageContext& context);
// Takes the number typed into an edit box to its slider.
void CommitSliderEdit(host::dialog::PageContext& context, int editId);

}  // namespace qrvconf
