#pragma once

#include <optional>
#include <string>
#include <utility>

// A fatal start-up or device error, thrown by value. The run catches it, frees the devices and
// shows the text in a message box; without a text the game ends silently.
struct Exception {
  explicit Exception(int code) : code(code) {}
  // `text` holds GBK bytes.
  Exception(int code, std::string text) : code(code), text(std::move(text)) {}

  int code;
  std::optional<std::string> text;
};

// A save or load error, thrown by value and caught as const FileException&. Codes: 0 open
// failed, 1 write failed (drive full), 2 read or format error.
struct FileException {
  int code;
};

[[noreturn]] void ThrowFileException(int code);
