#include "game/core/base/arena.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "game/core/base/constants.h"
#include "host/memory_block.h"
#include "host/message_box.h"

#if defined(__SANITIZE_ADDRESS__)
#define QRV_ARENA_LEAK_ROOTS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QRV_ARENA_LEAK_ROOTS 1
#endif
#endif
#ifdef QRV_ARENA_LEAK_ROOTS
#include <sanitizer/lsan_interface.h>
#endif

namespace {

constexpr std::size_t kArenaHeaderSize = 8;

// Bottom and top are null until the arena is first used; then they start at the block's ends.
unsigned char* arenaBottom = nullptr;
unsigned char* arenaTop = nullptr;

void DefaultFatalHandler(const char* call, std::size_t request, std::size_t freeBytes);
ArenaFatalHandler fatalHandler = DefaultFatalHandler;

#ifdef QRV_ARENA_LEAK_ROOTS
// The leak checker looks for pointers in static data, the heap and the stacks, not in mapped
// memory: at exit it is given the parts of the block in use, where game objects keep pointers
// to what they own. (It runs after this, having installed its own exit handler first.)
unsigned char* Block();

void HandUsedPartsToLeakChecker() {
  if (arenaTop == nullptr) return;
  unsigned char* const block = Block();
  if (arenaBottom > block) {
    __lsan_register_root_region(block, static_cast<std::size_t>(arenaBottom - block));
  }
  if (arenaTop < block + kArenaSize) {
    __lsan_register_root_region(arenaTop, static_cast<std::size_t>(block + kArenaSize - arenaTop));
  }
}
#endif

// The block is mapped on first use rather than being a static array: pages never written cost
// nothing either way, but a leak checker scans every static array at exit, and 24 MB of it in
// every test process cost more than most tests did.
unsigned char* MapBlock() {
  void* const block = host::MapZeroedBlock(kArenaSize);
  if (block == nullptr) {
    fatalHandler("ArenaInit", kArenaSize, 0);
    std::abort();
  }
  return static_cast<unsigned char*>(block);
}

unsigned char* Block() {
  static unsigned char* const block = [] {
    unsigned char* const mapped = MapBlock();
#ifdef QRV_ARENA_LEAK_ROOTS
    std::atexit(HandUsedPartsToLeakChecker);
#endif
    return mapped;
  }();
  return block;
}

// The arena needs no ArenaInit before its first use.
void Ready() {
  if (arenaTop == nullptr) ArenaInit();
}

std::size_t RoundUp8(std::size_t n) { return (n + 7) & ~std::size_t{7}; }

std::uintptr_t BlockStart() { return Address(Block()); }
std::uintptr_t BlockEnd() { return Address(Block() + kArenaSize); }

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
  arenaBottom = Block();
  arenaTop = Block() + kArenaSize;
}

void* ArenaAlloc(std::size_t n) {
  Ready();
  // Compared before rounding so that a huge n cannot wrap.
  if (n > ArenaFreeBytes() || RoundUp8(n) > ArenaFreeBytes()) Fatal("ArenaAlloc", n);
  void* result = arenaBottom;
  arenaBottom += RoundUp8(n);
  return result;
}

void ArenaRelease(const void* mark) {
  Ready();
  if (mark == nullptr) {
    arenaBottom = Block();
    return;
  }
  // The top is a multiple of 8, so a mark at or below it still is after rounding.
  const std::uintptr_t address = Address(mark);
  if (address < BlockStart() || address > Address(arenaTop)) Fatal("ArenaRelease", address);
  arenaBottom = Block() + RoundUp8(address - BlockStart());
}

void* ArenaAllocTemp(std::size_t n) {
  Ready();
  const std::size_t freeBytes = ArenaFreeBytes();
  if (n > freeBytes || RoundUp8(n) + kArenaHeaderSize > freeBytes) Fatal("ArenaAllocTemp", n);
  const auto size = static_cast<std::uint32_t>(RoundUp8(n) + kArenaHeaderSize);
  arenaTop -= size;
  std::memcpy(arenaTop, &size, sizeof size);
  return arenaTop + kArenaHeaderSize;
}

void ArenaFreeTemp(void* p) {
  Ready();
  // Only a live block qualifies: its header lies at or above the top, inside the block, on a
  // multiple of 8, and its size ends inside the block. Anything else would move the top over
  // live data.
  const std::uintptr_t address = Address(p);
  if (address < Address(arenaTop) + kArenaHeaderSize || address > BlockEnd() || address % 8 != 0) {
    Fatal("ArenaFreeTemp", address);
  }
  unsigned char* header = Block() + (address - kArenaHeaderSize - BlockStart());
  std::uint32_t size;
  std::memcpy(&size, header, sizeof size);
  if (size < kArenaHeaderSize || size % 8 != 0 || size > BlockEnd() - Address(header)) {
    Fatal("ArenaFreeTemp", address);
  }
  arenaTop = header + size;
}

void* ArenaBottom() {
  Ready();
  return arenaBottom;
}

void* ArenaTop() {
  Ready();
  return arenaTop;
}

std::size_t ArenaFreeBytes() {
  Ready();
  return static_cast<std::size_t>(arenaTop - arenaBottom);
}

ArenaFatalHandler SetArenaFatalHandler(ArenaFatalHandler handler) {
  const ArenaFatalHandler previous = fatalHandler;
  fatalHandler = handler != nullptr ? handler : DefaultFatalHandler;
  return previous;
}
