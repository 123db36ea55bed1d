/*
 * Exercises the arena, one block of kArenaSize bytes shared by the whole process: permanent blocks
 * grow up from its bottom, temporary blocks grow down from its top, and the gap between them is
 * free. The fixture resets this shared state around each of its tests and turns refusals into
 * exceptions, and the tests compare the two marks before and after a call. The death tests at the
 * end cover what happens when the handler returns or is the default one.
 */
#include "game/core/base/arena.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "game/core/base/constants.h"
#include "host/message_box.h"
#include "host/thread.h"

namespace {

std::uintptr_t Addr(const void* p) { return reinterpret_cast<std::uintptr_t>(p); }
void* AtAddr(std::uintptr_t a) { return reinterpret_cast<void*>(a); }
unsigned char* Bytes(void* p) { return static_cast<unsigned char*>(p); }

// The size is a 32-bit value 8 bytes below the address handed out, and it counts the header too.
std::uint32_t HeaderOf(void* p) {
  std::uint32_t size;
  std::memcpy(&size, Bytes(p) - 8, sizeof size);
  return size;
}

struct ArenaRefused {
  std::string call;
  std::size_t request;
  std::size_t freeBytes;
};

// Leaves by throwing, so the refused arena call is unwound and never resumes after its handler.
void ThrowRefusal(const char* call, std::size_t request, std::size_t freeBytes) {
  throw ArenaRefused{call, request, freeBytes};
}

// Every test starts with an empty arena (it is one per process) and a handler that turns a
// refusal into an exception the test can catch.
class ArenaTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ArenaInit();
    previous_ = SetArenaFatalHandler(ThrowRefusal);
    // Read while nothing is allocated, so these two marks are the ends of the whole block.
    start_ = Addr(ArenaBottom());
    end_ = Addr(ArenaTop());
  }
  void TearDown() override {
    SetArenaFatalHandler(previous_);
    ArenaInit();
  }

  ArenaFatalHandler previous_ = nullptr;
  std::uintptr_t start_ = 0;
  std::uintptr_t end_ = 0;
};

TEST_F(ArenaTest, StartsEmptyAndAligned) {
  EXPECT_EQ(end_ - start_, kArenaSize);
  EXPECT_EQ(start_ % 16, 0u);
  EXPECT_EQ(ArenaFreeBytes(), kArenaSize);
}

TEST_F(ArenaTest, MarksAndRounding) {
  // A request for zero bytes does not move the bottom, so it reads the current mark.
  void* first = ArenaAlloc(0);
  EXPECT_EQ(ArenaAlloc(0), first);
  EXPECT_EQ(Addr(first), start_);

  void* one = ArenaAlloc(1);
  EXPECT_EQ(Addr(ArenaAlloc(0)) - Addr(one), 8u);

  ArenaInit();
  ArenaAlloc(16);
  const std::uintptr_t bottom = Addr(ArenaBottom());
  // Marks are rounded up, not down: with 16 bytes in use, a release at 19 puts the bottom at 24.
  ArenaRelease(AtAddr(bottom + 3));
  EXPECT_EQ(Addr(ArenaBottom()), bottom + 8) << "the 3 bytes stay allocated";

  ArenaRelease(nullptr);
  EXPECT_EQ(Addr(ArenaBottom()), start_);
}

TEST_F(ArenaTest, ReleaseFreesBackToMark) {
  ArenaAlloc(24);
  void* mark = ArenaAlloc(0);
  ArenaAlloc(1000);
  ArenaAlloc(5);
  ArenaRelease(mark);
  EXPECT_EQ(ArenaBottom(), mark);
}

TEST_F(ArenaTest, ReleaseClaimsWhatWasWrittenAtTheBottom) {
  // The data is written into free space first and claimed afterwards: a release above the bottom
  // raises it, here by 100 rounded up to 104.
  auto* destination = Bytes(ArenaAlloc(0));
  std::memset(destination, 0x5A, 100);
  ArenaRelease(destination + 100);
  EXPECT_EQ(Addr(ArenaBottom()), start_ + 104);
  EXPECT_EQ(destination[99], 0x5A);
}

TEST_F(ArenaTest, TemporaryBlockSizes) {
  struct Case {
    std::size_t request;
    std::uint32_t size;
  };
  // The size is the request rounded up to 8 plus an 8-byte header, so 9 gives 16 + 8 = 24. Nothing
  // is freed between cases; each measures from the current top.
  for (const Case& c : {Case{0, 8}, Case{1, 16}, Case{8, 16}, Case{9, 24}}) {
    SCOPED_TRACE(c.request);
    const std::uintptr_t top = Addr(ArenaTop());
    void* p = ArenaAllocTemp(c.request);
    EXPECT_EQ(Addr(ArenaTop()), top - c.size);
    EXPECT_EQ(Addr(p), Addr(ArenaTop()) + 8);
    EXPECT_EQ(Addr(p) % 8, 0u);
    EXPECT_EQ(HeaderOf(p), c.size);
  }
}

// A free moves the top to the end of the given block. Younger blocks lie below that point, so they
// go with it.
TEST_F(ArenaTest, FreeingOldestTemporaryBlockFreesAllYounger) {
  void* start = ArenaTop();
  void* a = ArenaAllocTemp(10);
  ArenaAllocTemp(20);
  ArenaAllocTemp(30);
  ArenaFreeTemp(a);
  EXPECT_EQ(ArenaTop(), start);
}

TEST_F(ArenaTest, FreeingInReverseOrderStepsTopBack) {
  void* start = ArenaTop();
  void* a = ArenaAllocTemp(10);
  void* afterA = ArenaTop();
  void* b = ArenaAllocTemp(20);
  void* afterB = ArenaTop();
  void* c = ArenaAllocTemp(30);
  ArenaFreeTemp(c);
  EXPECT_EQ(ArenaTop(), afterB);
  ArenaFreeTemp(b);
  EXPECT_EQ(ArenaTop(), afterA);
  ArenaFreeTemp(a);
  EXPECT_EQ(ArenaTop(), start);
}

TEST_F(ArenaTest, ExactFitsAreAllowed) {
  ArenaAlloc(40);
  ArenaAllocTemp(100);
  void* bottom = ArenaBottom();
  EXPECT_EQ(ArenaAlloc(ArenaFreeBytes()), bottom);
  EXPECT_EQ(ArenaFreeBytes(), 0u);
  EXPECT_EQ(ArenaBottom(), ArenaTop());

  ArenaRelease(bottom);
  // The free count is a multiple of 8 here, so holding back 8 bytes for the header fills the gap
  // exactly.
  void* p = ArenaAllocTemp(ArenaFreeBytes() - 8);
  EXPECT_EQ(ArenaFreeBytes(), 0u);
  ArenaFreeTemp(p);
  // The top itself is the highest mark accepted, and it claims all the free space.
  ArenaRelease(ArenaTop());
  EXPECT_EQ(ArenaFreeBytes(), 0u);
}

struct Counted {
  explicit Counted(int v) : value(v) {}
  int value;
  double other = 0.5;
};

TEST_F(ArenaTest, ArenaNewBuildsInPermanentBlock) {
  const std::uintptr_t bottom = Addr(ArenaBottom());
  Counted* object = ArenaNew<Counted>(7);
  EXPECT_EQ(Addr(object), bottom);
  EXPECT_EQ(object->value, 7);
  EXPECT_EQ(object->other, 0.5);
  EXPECT_EQ(Addr(ArenaBottom()), bottom + 16);
}

// The block is freed on the way out, so the caller may compare the returned address but must not
// read through it.
void* HoldAndReturn() {
  TempBlock block(24);
  return block.Get();
}

void HoldAndThrow() {
  TempBlock block(ArenaAllocTemp(24));
  throw std::runtime_error("leaving");
}

TEST_F(ArenaTest, TempBlockFreesOnReturnAndOnException) {
  TempBlock outer(16);
  void* top = ArenaTop();

  void* held = HoldAndReturn();
  EXPECT_EQ(Addr(held), Addr(top) - 32 + 8);
  EXPECT_EQ(ArenaTop(), top);

  EXPECT_THROW(HoldAndThrow(), std::runtime_error);
  EXPECT_EQ(ArenaTop(), top);
}

TEST_F(ArenaTest, MovedFromTempBlockFreesNothing) {
  void* top = ArenaTop();
  // The optional lets the new owner outlive the inner scope. The source is destroyed there
  // already, and must leave the 40 + 8 = 48 bytes alone.
  std::optional<TempBlock> owner;
  {
    TempBlock source(40);
    owner.emplace(std::move(source));
    EXPECT_EQ(source.Get(), nullptr);
  }
  EXPECT_EQ(Addr(ArenaTop()), Addr(top) - 48) << "the new owner still holds the block";
  owner.reset();
  EXPECT_EQ(ArenaTop(), top);
}

TEST_F(ArenaTest, TempBlockFreedWhenItsThreadExits) {
  void* top = ArenaTop();
  void* topInside = nullptr;
  host::Thread thread;
  ASSERT_TRUE(thread.Start(
      [&]() -> int {
        TempBlock block(100);
        topInside = ArenaTop();
        // Ends the thread without returning from the lambda; the block must still be destroyed,
        // and 5 must reach Join.
        host::ExitCurrentThread(5);
      },
      "arena-exit"));
  EXPECT_EQ(thread.Join(), 5);
  // Read after Join, when the thread can no longer write it. 100 rounds to 104, plus 8 for the
  // header.
  EXPECT_EQ(Addr(topInside), Addr(top) - 112);
  EXPECT_EQ(ArenaTop(), top);
}

// Each refused request must leave the arena exactly as it was.
struct RefusalCase {
  const char* name;
  const char* call;
  // Optional set-up; `victim` is a live temporary block younger than the sentinel.
  std::function<void(void* victim)> prepare;
  // Runs after the marks are recorded, so changes that are meant to happen belong in `prepare`.
  std::function<void(void* victim)> refused;
};

// Works on integers because some cases need addresses outside the arena, where pointer arithmetic
// would be undefined.
void* Offset(const void* p, std::ptrdiff_t delta) { return AtAddr(Addr(p) + delta); }

// SIZE_MAX - 2 rounded up to 8 would wrap to 0 and seem to fit. ArenaFreeBytes() - 7 rounds up to
// all the free bytes, leaving no room for the header. The lambdas read the marks when they are
// called, not when the list is built, so they see the state the test has set up.
std::vector<RefusalCase> RefusalCases() {
  return {
      {"alloc of one byte more than is free", "ArenaAlloc", nullptr,
       [](void*) { ArenaAlloc(ArenaFreeBytes() + 1); }},
      {"alloc that would wrap when rounded", "ArenaAlloc", nullptr,
       [](void*) { ArenaAlloc(SIZE_MAX - 2); }},
      {"temp whose header does not fit", "ArenaAllocTemp", nullptr,
       [](void*) { ArenaAllocTemp(ArenaFreeBytes() - 7); }},
      {"temp of all free bytes", "ArenaAllocTemp", nullptr,
       [](void*) { ArenaAllocTemp(ArenaFreeBytes()); }},
      {"temp that would wrap when rounded", "ArenaAllocTemp", nullptr,
       [](void*) { ArenaAllocTemp(SIZE_MAX); }},
      {"release below the block", "ArenaRelease", nullptr,
       [](void*) { ArenaRelease(Offset(ArenaTop(), -std::ptrdiff_t{kArenaSize} - 8)); }},
      {"release above the block", "ArenaRelease", nullptr,
       [](void*) { ArenaRelease(Offset(ArenaTop(), kArenaSize)); }},
      {"release one byte above the top", "ArenaRelease", nullptr,
       [](void*) { ArenaRelease(Offset(ArenaTop(), 1)); }},
      {"free of a block already freed", "ArenaFreeTemp", ArenaFreeTemp, ArenaFreeTemp},
      {"free of a freed block after the bottom grew over it", "ArenaFreeTemp",
       [](void* victim) {
         ArenaFreeTemp(victim);
         // The bottom now meets the top, so the stale address lies inside permanent memory.
         ArenaAlloc(ArenaFreeBytes());
       },
       ArenaFreeTemp},
      {"free whose stored size passes the block's end", "ArenaFreeTemp",
       [](void* victim) {
         // The header lies above the arena's start, so adding the full arena size to it passes the
         // end.
         const std::uint32_t huge = kArenaSize;
         std::memcpy(Bytes(victim) - 8, &huge, sizeof huge);
       },
       ArenaFreeTemp},
      {"free of null", "ArenaFreeTemp", nullptr, [](void*) { ArenaFreeTemp(nullptr); }},
      {"free of a misaligned address whose header looks sound", "ArenaFreeTemp",
       [](void* victim) {
         // Plants a plausible header at victim + 4: a size of 16 ends at victim + 20, inside the
         // victim's 32 bytes. The address freed, victim + 12, is not a multiple of 8.
         const std::uint32_t size = 16;
         std::memcpy(Bytes(victim) + 4, &size, sizeof size);
       },
       [](void* victim) { ArenaFreeTemp(Bytes(victim) + 12); }},
      {"free of an address above the block", "ArenaFreeTemp", nullptr,
       [](void*) { ArenaFreeTemp(Offset(ArenaBottom(), kArenaSize + 64)); }},
  };
}

TEST_F(ArenaTest, RefusedRequestsChangeNothing) {
  for (const RefusalCase& c : RefusalCases()) {
    SCOPED_TRACE(c.name);
    ArenaInit();
    ArenaAlloc(200);
    TempBlock sentinel(64);
    std::memset(sentinel.Get(), 0xA5, 64);
    // The copy includes the header, 8 + 64 bytes, so a changed size is noticed as well as changed
    // contents.
    const std::vector<unsigned char> sentinelBytes(Bytes(sentinel.Get()) - 8,
                                                   Bytes(sentinel.Get()) + 64);
    void* victim = ArenaAllocTemp(32);
    const std::uint32_t victimHeader = HeaderOf(victim);
    if (c.prepare) c.prepare(victim);

    // Taken after `prepare`, which may itself move either mark.
    void* bottom = ArenaBottom();
    void* top = ArenaTop();
    std::optional<ArenaRefused> refusal;
    try {
      c.refused(victim);
    } catch (const ArenaRefused& caught) {
      refusal = caught;
    }
    ASSERT_TRUE(refusal.has_value());
    EXPECT_EQ(refusal->call, c.call);
    EXPECT_EQ(refusal->freeBytes, ArenaFreeBytes());
    EXPECT_EQ(ArenaBottom(), bottom);
    EXPECT_EQ(ArenaTop(), top);
    EXPECT_EQ(std::vector<unsigned char>(Bytes(sentinel.Get()) - 8, Bytes(sentinel.Get()) + 64),
              sentinelBytes);
    // The sentinel's own free must find the arena sound.
    std::memcpy(Bytes(victim) - 8, &victimHeader, sizeof victimHeader);
    // One case raises the bottom to the top; this brings it back before the sentinel is freed.
    ArenaRelease(nullptr);
  }
}

// A refusal the handler does not stop still never goes on.
TEST(ArenaDeathTest, ReturningHandlerAborts) {
  // This style runs the statement in a newly started process, so its arena and handler changes do
  // not reach later tests. The kArenaSize request is refused because the header needs 8 bytes
  // more.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(
      {
        ArenaInit();
        SetArenaFatalHandler([](const char* call, std::size_t, std::size_t) {
          std::fprintf(stderr, "handler saw %s\n", call);
        });
        ArenaAllocTemp(kArenaSize);
      },
      "handler saw ArenaAllocTemp");
}

TEST(ArenaDeathTest, DefaultHandlerReportsAndAborts) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The hook stands in for the error box and shows what it would say.
  EXPECT_DEATH(
      {
        ArenaInit();
        SetArenaFatalHandler(nullptr);
        host::SetMessageBoxHook([](const host::MessageBoxCall& call) {
          // The last value is the comparison with kError, which prints the 1 that ends the
          // expected text.
          std::fprintf(stderr, "box [%s] [%s] %d\n", call.caption.c_str(), call.text.c_str(),
                       call.icon == host::MessageIcon::kError);
          return host::MessageAnswer::kOk;
        });
        ArenaAlloc(kArenaSize + 1);
      },
      "ArenaAlloc asked for 25165825 bytes, 25165824 of 25165824 bytes are free.\n"
      "box \\[TessarineIV for Windows\\] \\[.*ArenaAlloc asked for 25165825 bytes.*\\] 1");
}

}  // namespace
