#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "host/export.h"
#include "host/text.h"

namespace host {

enum class MessageIcon { kNone, kInformation, kWarning, kError };
enum class MessageButtons { kOk, kYesNo };
enum class MessageAnswer { kOk, kYes, kNo };

// One message box without an owner window. Caption and text are in their stored encoding.
struct MessageBox {
  std::string_view caption;
  std::string_view text;
  TextEncoding encoding = TextEncoding::kGbk;
  MessageIcon icon = MessageIcon::kInformation;
  MessageButtons buttons = MessageButtons::kOk;
};

// What a hook sees: caption and text already converted to UTF-8.
struct MessageBoxCall {
  std::string caption;
  std::string text;
  MessageIcon icon;
  MessageButtons buttons;
};

using MessageBoxHook = std::function<MessageAnswer(const MessageBoxCall&)>;

// Shows a box and returns the answer. Call it on the window (main) thread only: the SDL box
// is modal and runs that thread's event handling.
// Order: an installed hook answers; else an installed presenter that shows the box; else, when
// a display exists, the helper program qrvmsgbox of the program folder (a GTK dialog), or an SDL
// box when the helper cannot show it; else the first button (OK or Yes) is the answer, and one
// stderr line gives the caption, the text, why no box was shown and the answer taken.
QRV_HOST_API MessageAnswer ShowMessageBox(const MessageBox& box);

// Installs a hook (an empty function removes it); returns the previous one.
QRV_HOST_API MessageBoxHook SetMessageBoxHook(MessageBoxHook hook);

// A program's own way of showing boxes (the settings tool's GTK dialogs); nothing when it
// could not show this one.
using MessageBoxPresenter = std::function<std::optional<MessageAnswer>(const MessageBoxCall&)>;
// Installs a presenter (an empty function removes it); returns the previous one.
QRV_HOST_API MessageBoxPresenter SetMessageBoxPresenter(MessageBoxPresenter presenter);

}  // namespace host
