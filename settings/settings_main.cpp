/*
 * Runs the settings sheet from start to exit code. WinMain opens the display first, then runs the
 * sheet with SettingsPageProc as its page procedure and ShowAccessFailed as its hook.
 */
#include "settings/settings_main.h"

#include <cstdio>

#include "host/dialog/gtk_sheet.h"
#include "host/message_box.h"
#include "settings/settings_page.h"
#include "settings/settings_tables.h"

namespace qrvconf {

void ShowAccessFailed() {
  host::ShowMessageBox({kCaption, kAccessFailed, host::TextEncoding::kGbk, host::MessageIcon::kNone,
                        host::MessageButtons::kOk});
}

host::dialog::SheetHooks SettingsSheetHooks() { return {ShowAccessFailed}; }

int WinMain(int argc, char** argv) {
  if (!host::dialog::Init(argc, argv)) {
    // Without a display no box can be shown, so the message goes to stderr.
    std::fprintf(stderr, "qrvconf: cannot open a display (DISPLAY or WAYLAND_DISPLAY)\n");
    return 1;
  }
  // A negative result shows the same box as the hook, and the exit code stays 0.
  if (host::dialog::RunPropertySheet(SettingsSheet(), SettingsPageProc, SettingsSheetHooks()) < 0) {
    ShowAccessFailed();
  }
  return 0;
}

}  // namespace qrvconf
