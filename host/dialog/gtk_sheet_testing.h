#pragma once

#include <string>

#include "host/dialog/gtk_sheet.h"

// For tests only: the widgets behind a GtkSheet, and a way to look at it.
namespace host::dialog::testing {

// The widget of a control id on a created page (a spin: its up arrow), or nullptr.
GtkWidget* ControlWidget(GtkSheet& sheet, int page, int id);
// The down arrow of a spin.
GtkWidget* SpinDownArrow(GtkSheet& sheet, int page, int spinId);
// The box a page's controls go into (empty until the page is first shown).
GtkWidget* PageBox(GtkSheet& sheet, int page);
// The controls of a created page.
PageControls& Controls(GtkSheet& sheet, int page);
// Processes every pending GTK event.
void PumpEvents();
// Draws the dialog as it is now into a PNG file; false when that failed.
bool SavePagePng(GtkSheet& sheet, const std::string& path);

}  // namespace host::dialog::testing
