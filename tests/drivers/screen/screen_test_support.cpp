/*
 * Gives the screen tests a recording window procedure, queue helpers and pixel patterns.
 * RecordingProc stores a call before it asks the installed answer, so tests can inspect afterwards
 * what DispatchPending delivered. The record and the answer are shared by the whole process, so a
 * fixture must reset both between tests.
 */
#include "tests/drivers/screen/screen_test_support.h"

#include <stdlib.h>

#include <ostream>

#include "host/messages.h"

namespace screentest {
namespace {

std::vector<Call> gCalls;
Answer gAnswer;

}  // namespace

ScopedEnv::ScopedEnv(const char* name, const char* value) : name_(name) {
  // Copied into a string before the change below, because setenv or unsetenv may invalidate the
  // pointer getenv returned.
  if (const char* old = getenv(name)) previous_ = old;
  if (value != nullptr) {
    setenv(name, value, 1);
  } else {
    unsetenv(name);
  }
}

ScopedEnv::~ScopedEnv() {
  if (previous_) {
    setenv(name_.c_str(), previous_->c_str(), 1);
  } else {
    unsetenv(name_.c_str());
  }
}

void PrintTo(const Call& call, std::ostream* out) {
  *out << "{window " << call.window << ", message 0x" << std::hex << call.message << std::dec
       << ", " << call.wParam << ", " << call.lParam << "}";
}

std::intptr_t RecordingProc(WindowHandle window, std::uint32_t message, std::uintptr_t wParam,
                            std::intptr_t lParam) {
  const Call call{window, message, wParam, lParam};
  gCalls.push_back(call);
  return gAnswer ? gAnswer(call) : 0;
}

std::vector<Call>& RecordedCalls() { return gCalls; }

void SetAnswer(Answer answer) { gAnswer = std::move(answer); }

bool DispatchPending() {
  host::Message message;
  while (host::PeekMessage(message, true)) {
    if (message.message == kWmQuit) return false;
    host::DispatchMessage(message);
  }
  return true;
}

void DiscardMessages() {
  host::Message message;
  while (host::PeekMessage(message, true)) {
  }
}

void FillCanary(std::uint16_t* pixels, std::size_t n, std::uint32_t seed) {
  std::uint32_t state = seed * 2654435761u + 12345u;
  for (std::size_t i = 0; i < n; ++i) {
    // Unsigned wraparound is intended; the upper half is used because the low bits of such a
    // generator repeat quickly.
    state = state * 1103515245u + 12345u;
    pixels[i] = static_cast<std::uint16_t>(state >> 16);
  }
}

std::vector<std::uint16_t> ReadPixels(const LockInfo& lock) {
  std::vector<std::uint16_t> pixels;
  pixels.reserve(static_cast<std::size_t>(lock.width) * lock.height);
  for (std::uint32_t y = 0; y < lock.height; ++y) {
    // The pitch counts pixels, not bytes: it steps a 16-bit pointer.
    const std::uint16_t* row = lock.bits + static_cast<std::size_t>(y) * lock.pitch;
    pixels.insert(pixels.end(), row, row + lock.width);
  }
  return pixels;
}

}  // namespace screentest
