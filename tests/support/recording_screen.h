#pragma once

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "drivers/contracts/screen_driver.h"

// A screen-driver table whose every slot records its call, for tests that check which entry
// the game calls with which arguments. Pointers are recorded as byte offsets from bases the
// test names; a RECT pointer is recorded as the rectangle it points to.
namespace qrvtest {

struct CallArg {
  enum class Kind { kInt, kPointer, kRect, kNull };
  Kind kind = Kind::kInt;
  std::int64_t value = 0;  // the integer, or a pointer's offset in bytes from its base
  std::string base;        // the named base of a pointer ("?" when none holds it)
  RECT rect{};

  bool operator==(const CallArg& other) const;
};
void PrintTo(const CallArg& arg, std::ostream* out);

inline CallArg Int(std::int64_t value) { return {CallArg::Kind::kInt, value, {}, {}}; }
inline CallArg Ptr(std::string base, std::int64_t offset = 0) {
  return {CallArg::Kind::kPointer, offset, std::move(base), {}};
}
inline CallArg Rect(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom) {
  return {CallArg::Kind::kRect, 0, {}, RECT{left, top, right, bottom}};
}
inline CallArg Null() { return {CallArg::Kind::kNull, 0, {}, {}}; }

// A primitive list as a call handed it over: the head (its pointers as they were) and copies
// of the vertices and indices it pointed to, taken during the call.
struct RecordedList {
  std::string entry;
  PrimitiveList head{};
  std::vector<D3DTLVERTEX> vertices;
  std::vector<std::uint16_t> indices;
};

struct RecordedCall {
  std::string name;
  std::vector<CallArg> args;

  bool operator==(const RecordedCall& other) const = default;
};
void PrintTo(const RecordedCall& call, std::ostream* out);

// Only one recorder is active at a time: the one constructed last.
class RecordingScreen {
 public:
  RecordingScreen();
  ~RecordingScreen();
  RecordingScreen(const RecordingScreen&) = delete;
  RecordingScreen& operator=(const RecordingScreen&) = delete;

  // A table whose slots record into the active recorder. Entries that return a bool report
  // success, pointer entries null, result codes 0.
  ScreenDriver Table() const;

  // Pointers inside base .. base + size - 1 are recorded as offsets from it.
  void AddBase(std::string name, const void* base, std::size_t size);

  // Lock fails (false, the record untouched) while set; otherwise it hands out `lock`.
  void FailLock(bool fail) { failLock_ = fail; }
  void SetLockResult(const LockInfo& lock) { lockResult_ = lock; }

  const std::vector<RecordedCall>& Calls() const { return calls_; }
  // The calls whose entry name starts with `prefix`.
  std::vector<RecordedCall> CallsStartingWith(std::string_view prefix) const;
  void Clear() {
    calls_.clear();
    lists_.clear();
  }
  // The lists of every DrawPrimitives, DrawPrimitivesEmu, DrawLines and DrawConnectLines call.
  const std::vector<RecordedList>& Lists() const { return lists_; }

  // Used by the slots.
  static RecordingScreen& Active();
  CallArg Describe(const void* pointer) const;
  void Record(RecordedCall call) { calls_.push_back(std::move(call)); }
  void KeepList(std::string entry, const PrimitiveList* list);
  bool LockFor(LockInfo* out) const;

 private:
  struct Base {
    std::string name;
    const std::uint8_t* begin;
    std::size_t size;
  };
  std::vector<Base> bases_;
  std::vector<RecordedCall> calls_;
  std::vector<RecordedList> lists_;
  bool failLock_ = false;
  LockInfo lockResult_{};
  RecordingScreen* previous_ = nullptr;
};

}  // namespace qrvtest
