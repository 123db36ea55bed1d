/*
 * Turns a message box call into a modal GTK dialog, runs it and maps the GTK response to an
 * answer. InstallGtkMessagePresenter registers that function as the program's presenter, and
 * gParent, set separately, names the window that new boxes belong to.
 */
#include "host/dialog/gtk_message_box.h"

#include <gtk/gtk.h>

namespace host::dialog {
namespace {

GtkWidget* gParent = nullptr;

}  // namespace

std::optional<MessageAnswer> ShowGtkMessageBox(const MessageBoxCall& call) {
  GtkMessageType type = GTK_MESSAGE_OTHER;
  switch (call.icon) {
    case MessageIcon::kNone:
      break;
    case MessageIcon::kInformation:
      type = GTK_MESSAGE_INFO;
      break;
    case MessageIcon::kWarning:
      type = GTK_MESSAGE_WARNING;
      break;
    case MessageIcon::kError:
      type = GTK_MESSAGE_ERROR;
      break;
  }
  // The text goes through "%s" so that a percent sign in it is not read as a format. No stock
  // buttons are used, because they are added by hand below.
  GtkWidget* box = gtk_message_dialog_new(
      gParent != nullptr ? GTK_WINDOW(gParent) : nullptr,
      static_cast<GtkDialogFlags>(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT), type,
      GTK_BUTTONS_NONE, "%s", call.text.c_str());
  if (box == nullptr) return std::nullopt;
  gtk_window_set_title(GTK_WINDOW(box), call.caption.c_str());
  if (gParent == nullptr) gtk_window_set_position(GTK_WINDOW(box), GTK_WIN_POS_CENTER);
  const bool yesNo = call.buttons == MessageButtons::kYesNo;
  if (yesNo) {
    gtk_dialog_add_button(GTK_DIALOG(box), g_dgettext("gtk30", "_Yes"), GTK_RESPONSE_YES);
    gtk_dialog_add_button(GTK_DIALOG(box), g_dgettext("gtk30", "_No"), GTK_RESPONSE_NO);
    gtk_dialog_set_default_response(GTK_DIALOG(box), GTK_RESPONSE_YES);
  } else {
    gtk_dialog_add_button(GTK_DIALOG(box), g_dgettext("gtk30", "_OK"), GTK_RESPONSE_OK);
    gtk_dialog_set_default_response(GTK_DIALOG(box), GTK_RESPONSE_OK);
  }
  // Blocks in a nested GTK loop until the box is answered; the box itself must still be destroyed
  // afterwards.
  const gint response = gtk_dialog_run(GTK_DIALOG(box));
  gtk_widget_destroy(box);
  // With a single button, closing the box counts as OK.
  if (!yesNo) return MessageAnswer::kOk;
  // Closed without a button: No, as the SDL box answers.
  return response == GTK_RESPONSE_YES ? MessageAnswer::kYes : MessageAnswer::kNo;
}

void SetMessageBoxParent(GtkWidget* window) { gParent = window; }

void InstallGtkMessagePresenter() { SetMessageBoxPresenter(ShowGtkMessageBox); }

}  // namespace host::dialog
