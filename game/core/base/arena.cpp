#include "game/core/base/arena.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "game/core/base/constants.h"
#include "host/message_box.h"

namespace {

constexpr std::size_t kArenaHeaderSize = 8;

alignas(16) unsigned char arenaBlock[kArenaSize];
unsigned char* arenaBottom = arenaBlock;
unsigned char* arenaTop = arenaBlock + kArenaSize;

void DefaultFatalHandler(const char* call, std::size_t request, std::size_t freeBytes);
ArenaFatalHandler fatalHandler = DefaultFatalHandler;

std::size_t RoundUp8(std::size_t n) { return (n + 7) & ~std::size_t{7}; }

std::uintptr_t BlockStart() { return Address(arenaBlock); }
std::uintptr_t BlockEnd() { return Address(arenaBlock + kArenaSize); }

bool IsAddressRequest(const char* call) {
  return std::strcmp(call, "ArenaRelease") == 0 || std::strcmp(call, "ArenaFreeTemp") == 0;
}

void DefaultFatalHandler(const char* call, std::size_t request, std::size_t freeBytes) {
  char text[256];
  if (IsAddressRequest(call)) {
    std::snprintf(text, sizeof text,
                  "The memory arena refused %s(0x%zx): not a place in its current state. "
                  "%zu of %zu bytes are free.",
                  call, request, freeBytes, kArenaSize);
  } else {
    std::snprintf(text, sizeof text,
                  "The memory arena is exhausted: %s asked for %zu bytes, "
                  "%zu of %zu bytes are free.",
                  call, request, freeBytes, kArenaSize);
  }
  std::fprintf(stderr, "%s\n", text);
  host::ShowMessageBox({.caption = kGameCaption,
                        .text = text,
                        .encoding = host::TextEncoding::kUtf8,
                        .icon = host::MessageIcon::kError,
                        .buttons = host::MessageButtons::kOk});
  std::abort();
}

// Nothing has been changed when this runs; a handler that returns must not let the refused
// request go on.
[[noreturn]] void Fatal(const char* call, std::size_t request) {
  fatalHandler(call, request, ArenaFreeBytes());
  std::abort();
}

}  // namespace

void ArenaInit() {
  arenaBottom = arenaBlock;
  arenaTop = arenaBlock + kArenaSize;
}

void* ArenaAlloc(std::size_t n) {
  // Compared before rounding so that a huge n cannot wrap.
  if (n > ArenaFreeBytes() || RoundUp8(n) > ArenaFreeBytes()) Fatal("ArenaAlloc", n);
  void* result = arenaBottom;
  arenaBottom += RoundUp8(n);
  return result;
}

void ArenaRelease(const void* mark) {
  if (mark == nullptr) {
    arenaBottom = arenaBlock;
    return;
  }
  // The top is a multiple of 8, so a mark at or below it still is after rounding.
  const std::uintptr_t address = Address(mark);
  if (address < BlockStart() || address > Address(arenaTop)) Fatal("ArenaRelease", address);
  arenaBottom = arenaBlock + RoundUp8(address - BlockStart());
}

void* ArenaAllocTemp(std::size_t n) {
  const std::size_t freeBytes = ArenaFreeBytes();
  if (n > freeBytes || RoundUp8(n) + kArenaHeaderSize > freeBytes) Fatal("ArenaAllocTemp", n);
  const auto size = static_cast<std::uint32_t>(RoundUp8(n) + kArenaHeaderSize);
  arenaTop -= size;
  std::memcpy(arenaTop, &size, sizeof size);
  return arenaTop + kArenaHeaderSize;
}

void ArenaFreeTemp(void* p) {
  // Only a live block qualifies: its header lies at or above the top, inside the block, on a
  // multiple of 8, and its size ends inside the block. Anything else would move the top over
  // live data.
  const std::uintptr_t address = Address(p);
  if (address < Address(arenaTop) + kArenaHeaderSize || address > BlockEnd() || address % 8 != 0) {
    Fatal("ArenaFreeTemp", address);
  }
  unsigned char* header = arenaBlock + (address - kArenaHeaderSize - BlockStart());
  std::uint32_t size;
  std::memcpy(&size, header, sizeof size);
  if (size < kArenaHeaderSize || size % 8 != 0 || size > BlockEnd() - Address(header)) {
    Fatal("ArenaFreeTemp", address);
  }
  arenaTop = header + size;
}

void* ArenaBottom() { return arenaBottom; }

void* ArenaTop() { return arenaTop; }

std::size_t ArenaFreeBytes() { return static_cast<std::size_t>(arenaTop - arenaBottom); }

ArenaFatalHandler SetArenaFatalHandler(ArenaFatalHandler handler) {
  const ArenaFatalHandler previous = fatalHandler;
  fatalHandler = handler != nullptr ? handler : DefaultFatalHandler;
  return previous;
}
