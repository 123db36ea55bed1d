#pragma once

#include <optional>
#include <string_view>

#include "host/message_box.h"

// The message-box helper program shows the game's boxes as GTK dialogs in a process of its
// own, so that the game never loads GTK. Command line (UTF-8):
//   qrvmsgbox <icon> <buttons> <caption> <text>
// Its exit status is the answer, or why there is none.
namespace host::message_box_helper {

inline constexpr char kProgramName[] = "qrvmsgbox";

inline constexpr int kAnsweredOk = 10;
inline constexpr int kAnsweredYes = 11;
inline constexpr int kAnsweredNo = 12;
inline constexpr int kNoDisplay = 20;
inline constexpr int kBadCommandLine = 21;

inline constexpr std::string_view kIconWords[] = {"none", "information", "warning", "error"};
inline constexpr std::string_view kButtonWords[] = {"ok", "yes-no"};

inline std::string_view IconWord(MessageIcon icon) { return kIconWords[static_cast<int>(icon)]; }

inline std::string_view ButtonsWord(MessageButtons buttons) {
  return kButtonWords[static_cast<int>(buttons)];
}

inline std::optional<MessageIcon> IconFromWord(std::string_view word) {
  for (int i = 0; i < 4; ++i) {
    if (kIconWords[i] == word) return static_cast<MessageIcon>(i);
  }
  return std::nullopt;
}

inline std::optional<MessageButtons> ButtonsFromWord(std::string_view word) {
  for (int i = 0; i < 2; ++i) {
    if (kButtonWords[i] == word) return static_cast<MessageButtons>(i);
  }
  return std::nullopt;
}

inline int StatusOf(MessageAnswer answer) {
  switch (answer) {
    case MessageAnswer::kYes:
      return kAnsweredYes;
    case MessageAnswer::kNo:
      return kAnsweredNo;
    case MessageAnswer::kOk:
      break;
  }
  return kAnsweredOk;
}

// Nothing for a status that is no answer.
inline std::optional<MessageAnswer> AnswerOf(int status) {
  switch (status) {
    case kAnsweredOk:
      return MessageAnswer::kOk;
    case kAnsweredYes:
      return MessageAnswer::kYes;
    case kAnsweredNo:
      return MessageAnswer::kNo;
    default:
      return std::nullopt;
  }
}

}  // namespace host::message_box_helper
