#pragma once

#include <optional>

#include "host/message_box.h"

// GTK's own opaque type, so this header does not pull in <gtk/gtk.h>.
typedef struct _GtkWidget GtkWidget;

namespace host::dialog {

// Shows a modal GTK message box (GTK must be started) and waits for its answer; closed
// without a button, a Yes/No box answers No. Nothing when the box could not be made.
std::optional<MessageAnswer> ShowGtkMessageBox(const MessageBoxCall& call);

// Makes GTK message boxes the program's own way of showing boxes (host::SetMessageBoxPresenter).
void InstallGtkMessagePresenter();

// The window the boxes belong to (nothing: none, and the box is centred on the screen).
void SetMessageBoxParent(GtkWidget* window);

}  // namespace host::dialog
