/*
 * Builds a screen-driver table whose functions log their calls. The entry list is expanded twice:
 * first into one recording function per bound entry, then in Table() to put their addresses into
 * the slots. A call through a slot turns its arguments into CallArg values, with the active
 * recorder naming the pointers, and appends the result to that recorder's log. The slots are plain
 * functions that reach the recorder through one file-level pointer, so a recorder must be alive
 * while the table is used.
 */
#include "tests/support/recording_screen.h"

#include <gtest/gtest.h>

#include <tuple>
#include <type_traits>

namespace qrvtest {

namespace {

// Recorders nest like a stack: each constructor saves this pointer and each destructor puts the
// saved one back, so they must be destroyed in reverse order of construction.
RecordingScreen* active = nullptr;

template <class T>
CallArg ToArg(const T& value) {
  // RECT pointers are tested first, since the general pointer branch would accept them too and
  // record an offset instead of the corners.
  if constexpr (std::is_same_v<T, const RECT*> || std::is_same_v<T, RECT*>) {
    return value == nullptr ? Null() : Rect(value->left, value->top, value->right, value->bottom);
  } else if constexpr (std::is_pointer_v<T>) {
    // A function pointer can't be static_cast to const void*, so it is recorded under a fixed
    // name; two different functions therefore compare equal.
    if constexpr (std::is_function_v<std::remove_pointer_t<T>>) {
      return value == nullptr ? Null() : Ptr("function");
    } else {
      return RecordingScreen::Active().Describe(static_cast<const void*>(value));
    }
  } else if constexpr (std::is_integral_v<T>) {
    return Int(static_cast<std::int64_t>(value));
  } else {
    // Records passed by value (the metaball parameters) are not looked into.
    return Ptr("record");
  }
}

template <class Tuple>
RecordedCall MakeCall(const char* name, const Tuple& arguments) {
  RecordedCall call{name, {}};
  // The comma fold runs left to right, so the arguments keep the order of the parameter list.
  std::apply([&](const auto&... arg) { (call.args.push_back(ToArg(arg)), ...); }, arguments);
  return call;
}

template <class Result>
Result Succeed() {
  if constexpr (std::is_void_v<Result>) {
    return;
  } else if constexpr (std::is_same_v<Result, bool>) {
    return true;
  } else {
    return Result{};
  }
}

// The arguments parameter brings its own parentheses, so placing it after std::forward_as_tuple
// forms the call. The tuple holds only references, which is enough because MakeCall converts them
// before the statement ends.
#define QRV_RECORD_SLOT_true(name, result, parameters, arguments)                       \
  result Record##name parameters {                                                      \
    RecordingScreen::Active().Record(MakeCall(#name, std::forward_as_tuple arguments)); \
    return Succeed<result>();                                                           \
  }
// An unbound entry expands to nothing here and in Table(), so it gets no recording function and
// its slot keeps the value ScreenDriver gives it.
#define QRV_RECORD_SLOT_false(name, result, parameters, arguments)
#define QRV_SCREEN_ENTRY(name, result, parameters, arguments, bound) \
  QRV_RECORD_SLOT_##bound(name, result, parameters, arguments)
#include "drivers/contracts/screen_entries.def"
#undef QRV_SCREEN_ENTRY
#undef QRV_RECORD_SLOT_false
#undef QRV_RECORD_SLOT_true

// The list entries also keep a copy of the list they were handed.
ScreenResult ListDrawPrimitives(ScreenRecord* screen, const PrimitiveList* list) {
  // KeepList copies the list's contents before the call itself is logged. It reads through the
  // pointer, so the list must not be null.
  RecordingScreen::Active().KeepList("DrawPrimitives", list);
  return RecordDrawPrimitives(screen, list);
}
bool ListDrawPrimitivesEmu(ScreenRecord* screen, const PrimitiveList* list) {
  RecordingScreen::Active().KeepList("DrawPrimitivesEmu", list);
  return RecordDrawPrimitivesEmu(screen, list);
}
void ListDrawLines(ScreenRecord* screen, const PrimitiveList* list, bool use3D) {
  RecordingScreen::Active().KeepList("DrawLines", list);
  RecordDrawLines(screen, list, use3D);
}
void ListDrawConnectLines(ScreenRecord* screen, const PrimitiveList* list, bool use3D) {
  RecordingScreen::Active().KeepList("DrawConnectLines", list);
  RecordDrawConnectLines(screen, list, use3D);
}

bool RecordingLock(SurfaceHandle* handle, LockInfo* out) {
  RecordingScreen::Active().Record(MakeCall("Lock", std::forward_as_tuple(handle, out)));
  return RecordingScreen::Active().LockFor(out);
}

const char* KindName(CallArg::Kind kind) {
  switch (kind) {
    case CallArg::Kind::kInt:
      return "int";
    case CallArg::Kind::kPointer:
      return "pointer";
    case CallArg::Kind::kRect:
      return "rect";
    case CallArg::Kind::kNull:
      return "null";
  }
  return "?";
}

}  // namespace

// Only the fields that the kind uses are compared. Two pointers outside all named bases are equal,
// as both are "?" with offset 0.
bool CallArg::operator==(const CallArg& other) const {
  if (kind != other.kind) return false;
  switch (kind) {
    case Kind::kInt:
      return value == other.value;
    case Kind::kPointer:
      return value == other.value && base == other.base;
    case Kind::kRect:
      return rect.left == other.rect.left && rect.top == other.rect.top &&
             rect.right == other.rect.right && rect.bottom == other.rect.bottom;
    case Kind::kNull:
      return true;
  }
  return false;
}

// GoogleTest finds this overload by name when it prints a failed comparison; a pointer 8 bytes
// into a base named list prints as list+8.
void PrintTo(const CallArg& arg, std::ostream* out) {
  switch (arg.kind) {
    case CallArg::Kind::kInt:
      *out << arg.value;
      break;
    case CallArg::Kind::kPointer:
      *out << arg.base << '+' << arg.value;
      break;
    case CallArg::Kind::kRect:
      *out << '(' << arg.rect.left << ", " << arg.rect.top << ")-(" << arg.rect.right << ", "
           << arg.rect.bottom << ')';
      break;
    case CallArg::Kind::kNull:
      *out << KindName(arg.kind);
      break;
  }
}

void PrintTo(const RecordedCall& call, std::ostream* out) {
  *out << call.name << '(';
  for (std::size_t i = 0; i < call.args.size(); ++i) {
    if (i > 0) *out << ", ";
    PrintTo(call.args[i], out);
  }
  *out << ')';
}

RecordingScreen::RecordingScreen() : previous_(active) { active = this; }

RecordingScreen::~RecordingScreen() { active = previous_; }

RecordingScreen& RecordingScreen::Active() {
  if (active == nullptr) {
    ADD_FAILURE() << "a recording screen slot was called without an active recorder";
    static RecordingScreen fallback;
    return fallback;
  }
  return *active;
}

ScreenDriver RecordingScreen::Table() const {
  ScreenDriver table;
#define QRV_BIND_SLOT_true(name) table.name = &Record##name;
#define QRV_BIND_SLOT_false(name)
#define QRV_SCREEN_ENTRY(name, result, parameters, arguments, bound) QRV_BIND_SLOT_##bound(name)
#include "drivers/contracts/screen_entries.def"
#undef QRV_SCREEN_ENTRY
#undef QRV_BIND_SLOT_false
#undef QRV_BIND_SLOT_true
  // These assignments must follow the expansion above, which has already filled the draw slots
  // with the plain recorders; the later assignment wins.
  table.Lock = &RecordingLock;
  table.DrawPrimitives = &ListDrawPrimitives;
  table.DrawPrimitivesEmu = &ListDrawPrimitivesEmu;
  table.DrawLines = &ListDrawLines;
  table.DrawConnectLines = &ListDrawConnectLines;
  return table;
}

void RecordingScreen::KeepList(std::string entry, const PrimitiveList* list) {
  RecordedList kept{std::move(entry), *list, {}, {}};
  if (list->vertices != nullptr && list->vertexCount > 0) {
    kept.vertices.assign(list->vertices, list->vertices + list->vertexCount);
  }
  if (list->indices != nullptr && list->indexCount > 0) {
    kept.indices.assign(list->indices, list->indices + list->indexCount);
  }
  lists_.push_back(std::move(kept));
}

void RecordingScreen::AddBase(std::string name, const void* base, std::size_t size) {
  bases_.push_back({std::move(name), static_cast<const std::uint8_t*>(base), size});
}

std::vector<RecordedCall> RecordingScreen::CallsStartingWith(std::string_view prefix) const {
  std::vector<RecordedCall> kept;
  for (const RecordedCall& call : calls_) {
    if (call.name.starts_with(prefix)) kept.push_back(call);
  }
  return kept;
}

CallArg RecordingScreen::Describe(const void* pointer) const {
  if (pointer == nullptr) return Null();
  const auto* p = static_cast<const std::uint8_t*>(pointer);
  // The latest base first, so that a test can name a part of a larger block.
  for (auto base = bases_.rbegin(); base != bases_.rend(); ++base) {
    // The range is half-open: with size 16, the byte at offset 15 belongs to the base and the one
    // at 16 does not.
    if (p >= base->begin && p < base->begin + base->size) return Ptr(base->name, p - base->begin);
  }
  return Ptr("?", 0);
}

bool RecordingScreen::LockFor(LockInfo* out) const {
  if (failLock_) return false;
  *out = lockResult_;
  return true;
}

}  // namespace qrvtest
