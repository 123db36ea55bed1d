#pragma once

#include "host/dialog/sheet.h"

namespace qrvconf {

// The tool's hooks: a failed save shows the access failure box.
host::dialog::SheetHooks SettingsSheetHooks();
// "访问注册表失败。" with the tool's caption and OK.
void ShowAccessFailed();

// Shows the settings sheet; 0 whatever the sheet did, 1 when no display could be opened.
int WinMain(int argc, char** argv);

}  // namespace qrvconf
