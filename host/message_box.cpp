#include "host/message_box.h"

#include <SDL.h>
#include <spawn.h>
#include <strings.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <utility>

#include "host/message_box_helper.h"
#include "host/program_path.h"
#include "host/video.h"

extern char** environ;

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

// What a box closed without a button answers, as the SDL and GTK boxes do.
MessageAnswer ClosedAnswer(MessageButtons buttons) {
  return buttons == MessageButtons::kYesNo ? MessageAnswer::kNo : MessageAnswer::kOk;
}

constexpr int kHelperDisplayAttempts = 3;
constexpr useconds_t kHelperDisplayRetryMicroseconds = 200'000;

// Shows the box through the helper program in the program folder. The game itself never
// loads GTK, and SDL's own X11 box needs core X fonts that a desktop may lack and that hold no
// CJK glyphs. Nothing, with the reason in *whyNot, when the helper could not show it.
std::optional<MessageAnswer> ShowHelperBox(const MessageBoxCall& call, std::string* whyNot) {
  namespace helper = message_box_helper;
  const std::string program = ProgramFolder() + "/" + helper::kProgramName;
  const std::string icon(helper::IconWord(call.icon));
  const std::string buttons(helper::ButtonsWord(call.buttons));
  char* const argv[] = {
      const_cast<char*>(program.c_str()),   const_cast<char*>(icon.c_str()),
      const_cast<char*>(buttons.c_str()),   const_cast<char*>(call.caption.c_str()),
      const_cast<char*>(call.text.c_str()), nullptr};
  // The program blocks its close signals for its service thread; the helper gets them back, so
  // that Ctrl+C in a terminal closes the box too.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t none;
  sigemptyset(&none);
  sigset_t closeSignals;
  sigemptyset(&closeSignals);
  sigaddset(&closeSignals, SIGINT);
  sigaddset(&closeSignals, SIGTERM);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setsigdefault(&attributes, &closeSignals);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  // A display that is named but does not answer may be starting or busy: the helper tries it
  // a few times before the box goes to the next way of showing it.
  int status = 0;
  for (int attempt = 0;; ++attempt) {
    pid_t pid = -1;
    const int spawnError = posix_spawn(&pid, program.c_str(), nullptr, &attributes, argv, environ);
    if (spawnError != 0) {
      posix_spawnattr_destroy(&attributes);
      *whyNot = program + ": " + std::strerror(spawnError);
      return std::nullopt;
    }
    while (waitpid(pid, &status, 0) < 0) {
      if (errno != EINTR) {
        posix_spawnattr_destroy(&attributes);
        *whyNot = program + ": " + std::strerror(errno);
        return std::nullopt;
      }
    }
    const bool noDisplay = WIFEXITED(status) && WEXITSTATUS(status) == helper::kNoDisplay;
    if (!noDisplay || attempt == kHelperDisplayAttempts - 1) break;
    usleep(kHelperDisplayRetryMicroseconds);
  }
  posix_spawnattr_destroy(&attributes);
  if (WIFEXITED(status)) {
    if (const std::optional<MessageAnswer> answer = helper::AnswerOf(WEXITSTATUS(status))) {
      return answer;
    }
    *whyNot = program + (WEXITSTATUS(status) == helper::kNoDisplay
                             ? std::string(": cannot open the display")
                             : ": exit status " + std::to_string(WEXITSTATUS(status)));
    return std::nullopt;
  }
  const int signal = WTERMSIG(status);
  // Ended from outside while it showed the box: the player closed it.
  if (signal == SIGINT || signal == SIGTERM || signal == SIGHUP || signal == SIGKILL) {
    return ClosedAnswer(call.buttons);
  }
  *whyNot = program + ": " + strsignal(signal);
  return std::nullopt;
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
      *answer = ClosedAnswer(call.buttons);
      break;
  }
  return true;
}

// One stderr line for a box nobody saw: its text and the answer taken for the player.
void WriteUnshownBox(const MessageBoxCall& call, const std::string& why, MessageAnswer answer) {
  std::string text = call.caption + ": " + call.text;
  for (char& c : text) {
    if (c == '\n' || c == '\r') c = ' ';
  }
  const std::string line =
      text + " [" + why + "; answered " + (answer == MessageAnswer::kYes ? "Yes" : "OK") + "]\n";
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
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

  // Headless: go on as a player pressing Return would.
  const MessageAnswer first =
      call.buttons == MessageButtons::kYesNo ? MessageAnswer::kYes : MessageAnswer::kOk;
  std::string why = "no display";
  if (HasDisplay()) {
    if (const std::optional<MessageAnswer> answer = ShowHelperBox(call, &why)) return *answer;
    MessageAnswer answer = first;
    if (ShowSdlBox(call, &answer)) return answer;
    why = "cannot show it: " + why + "; " + SDL_GetError();
  }
  WriteUnshownBox(call, why, first);
  return first;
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
