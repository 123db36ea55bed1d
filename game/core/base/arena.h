#pragma once

#include <cstddef>
#include <new>
#include <utility>

// All game data lives in one block used from both ends: permanent blocks from the
// bottom, freed only by releasing back to an earlier mark, and temporary blocks from the top,
// freed as a stack. There is no lock: the window thread uses the arena only before the game
// thread exists, the game thread afterwards.
//
// Every request is checked. A request that would let the bottom pass the top, or a release or
// free that does not fit the current state, changes nothing and calls the fatal handler.

// Empties the arena: bottom at the block's start, top at its end.
void ArenaInit();

// Returns the bottom and moves it up by n rounded up to 8. ArenaAlloc(0) takes a mark.
void* ArenaAlloc(std::size_t n);

// Makes `mark` rounded up to 8 the new bottom (null: the block's start). Below the bottom it
// frees everything taken since; above it, it claims what was written there.
void ArenaRelease(const void* mark);

// Takes a temporary block of n bytes from the top. The 8 bytes below the returned address
// hold the whole block's size (header included) as a u32.
void* ArenaAllocTemp(std::size_t n);

// Frees the temporary block at `p` and every temporary block taken after it.
void ArenaFreeTemp(void* p);

void* ArenaBottom();
void* ArenaTop();
std::size_t ArenaFreeBytes();

// Called with the refused call's name, its request (bytes for the allocations, the address
// given for ArenaRelease and ArenaFreeTemp) and the free bytes. The default writes to stderr,
// shows an error box and aborts; the process also aborts when a handler returns.
using ArenaFatalHandler = void (*)(const char* call, std::size_t request, std::size_t freeBytes);

// Installs `handler` (null: the default) and returns the previous one.
ArenaFatalHandler SetArenaFatalHandler(ArenaFatalHandler handler);

// Builds a T in a permanent block. Arena objects are never deleted one by one.
template <typename T, typename... Args>
T* ArenaNew(Args&&... args) {
  static_assert(alignof(T) <= 8, "arena blocks are aligned to 8 bytes only");
  return new (ArenaAlloc(sizeof(T))) T(std::forward<Args>(args)...);
}

// Holds one temporary block and frees it (with every younger one) when it leaves its scope,
// also when an exception or a thread exit passes. A moved-from holder frees nothing.
class TempBlock {
 public:
  explicit TempBlock(std::size_t size) : block_(ArenaAllocTemp(size)) {}
  // Takes over a block from ArenaAllocTemp.
  explicit TempBlock(void* block) : block_(block) {}
  ~TempBlock() {
    if (block_ != nullptr) ArenaFreeTemp(block_);
  }

  TempBlock(const TempBlock&) = delete;
  TempBlock& operator=(const TempBlock&) = delete;
  TempBlock(TempBlock&& other) noexcept : block_(std::exchange(other.block_, nullptr)) {}
  // Freeing the held block would also free a younger block being moved in, so a holder
  // cannot be assigned to.
  TempBlock& operator=(TempBlock&&) = delete;

  void* Get() const { return block_; }

 private:
  void* block_;
};
