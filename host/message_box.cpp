#include "host/message_box.h"

#include <SDL.h>
#include <strings.h>

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <utility>

#include "host/video.h"

namespace host {
namespace {

std::mutex& HookMutex() {
  static std::mutex mutex;
  return mutex;
}

MessageBoxHook& Hook() {
  static MessageBoxHook hook;
  return hook;
}

MessageBoxPresenter& Presenter() {
  static MessageBoxPresenter presenter;
  return presenter;
}

bool IsSet(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && value[0] != '\0';
}

// SDL can only show a box when a real video driver can reach a display.
bool HasDisplay() {
  const char* driver = std::getenv("SDL_VIDEODRIVER");
  if (driver != nullptr &&
      (strcasecmp(driver, "dummy") == 0 || strcasecmp(driver, "offscreen") == 0)) {
    return false;
  }
  return IsSet("DISPLAY") || IsSet("WAYLAND_DISPLAY");
}

enum ButtonId { kButtonOk, kButtonYes, kButtonNo };

// Returns false when SDL could not show the box.
bool ShowSdlBox(const MessageBoxCall& call, MessageAnswer* answer) {
  Uint32 flags = SDL_MESSAGEBOX_BUTTONS_LEFT_TO_RIGHT;
  switch (call.icon) {
    case MessageIcon::kNone:
      break;
    case MessageIcon::kInformation:
      flags |= SDL_MESSAGEBOX_INFORMATION;
      break;
    case MessageIcon::kWarning:
      flags |= SDL_MESSAGEBOX_WARNING;
      break;
    case MessageIcon::kError:
      flags |= SDL_MESSAGEBOX_ERROR;
      break;
  }
  const SDL_MessageBoxButtonData ok_buttons[] = {
      {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT | SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, kButtonOk,
       "OK"}};
  const SDL_MessageBoxButtonData yes_no_buttons[] = {
      {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, kButtonYes, "Yes"},
      {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, kButtonNo, "No"}};
  const bool yes_no = call.buttons == MessageButtons::kYesNo;
  SDL_MessageBoxData data{};
  data.flags = flags;
  data.window = nullptr;
  data.title = call.caption.c_str();
  data.message = call.text.c_str();
  data.numbuttons = yes_no ? 2 : 1;
  data.buttons = yes_no ? yes_no_buttons : ok_buttons;
  int pressed = -1;
  // SDL's starts must not overlap its other calls.
  detail::WaitForEarlyStart();
  if (SDL_ShowMessageBox(&data, &pressed) != 0) return false;
  switch (pressed) {
    case kButtonYes:
      *answer = MessageAnswer::kYes;
      break;
    case kButtonNo:
      *answer = MessageAnswer::kNo;
      break;
    case kButtonOk:
      *answer = MessageAnswer::kOk;
      break;
    default:  // closed without a button
      *answer = yes_no ? MessageAnswer::kNo : MessageAnswer::kOk;
      break;
  }
  return true;
}

}  // namespace

MessageAnswer ShowMessageBox(const MessageBox& box) {
  const MessageBoxCall call{ToUtf8(box.caption, box.encoding), ToUtf8(box.text, box.encoding),
                            box.icon, box.buttons};
  MessageBoxHook hook;
  MessageBoxPresenter presenter;
  {
    // Called outside the lock, so a hook may itself install hooks or show boxes.
    const std::lock_guard lock(HookMutex());
    hook = Hook();
    presenter = Presenter();
  }
  if (hook) return hook(call);
  if (presenter) {
    if (const std::optional<MessageAnswer> answer = presenter(call)) return *answer;
  }

  MessageAnswer answer = MessageAnswer::kOk;
  if (HasDisplay() && ShowSdlBox(call, &answer)) return answer;

  // Headless: report the box and go on as a player pressing Return would.
  const std::string line = call.caption + ": " + call.text + "\n";
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
  return call.buttons == MessageButtons::kYesNo ? MessageAnswer::kYes : MessageAnswer::kOk;
}

MessageBoxHook SetMessageBoxHook(MessageBoxHook hook) {
  const std::lock_guard lock(HookMutex());
  return std::exchange(Hook(), std::move(hook));
}

MessageBoxPresenter SetMessageBoxPresenter(MessageBoxPresenter presenter) {
  const std::lock_guard lock(HookMutex());
  return std::exchange(Presenter(), std::move(presenter));
}

}  // namespace host
