// DLL/Plugra.so as the game sees it: loaded by path, bound by name, its handlers called with
// the view of a game double.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <set>
#include <string>

#include "drivers/contracts/script_extension.h"
#include "host/library.h"
#include "tests/support/elf_symbols.h"
#include "tests/support/ext_game_double.h"

namespace {

using qrvtest::ExtGameDouble;

// Opens the extension library once for each test, takes its handler table from Initialize, and
// calls handlers 1 and 2 through the fixture's Place and OrbitCall on the actors of a game double.
// The tests then read the actor fields back and compare them with values worked out by hand or by
// ModelOrbit. Handler 2 keeps a radius and an angle inside the library between calls, whichever
// actor is passed, so the order of orbit calls within a test matters. Tests of refused input fill
// the actors with a pattern first and compare the whole table afterwards.
const std::string kPath = std::string(QRV_DLL_DIR) + "/Plugra.so";

// Bits 6, 13 and 17, together 0x22040; both placing handlers set them in the actor's status.
constexpr std::int32_t kStatusBits = (1 << 6) | (1 << 13) | (1 << 17);

struct Position {
  std::int32_t x;
  std::int32_t y;
};

// OrbitActor's operands by name.
struct Orbit {
  std::int32_t slot = 0;
  std::int32_t dRadius = 0;
  std::int32_t dAngle = 0;
  std::int32_t reset = 0;
  std::int32_t radius0 = 0;
  std::int32_t angle0 = 0;
  std::int32_t yOffset = 0;
  // One rather than zero, because a count of zero makes the handler return without moving the
  // actor; a default Orbit therefore still shows the stored radius and angle.
  std::int32_t count = 1;
};

class PlugraTest : public ::testing::Test {
 protected:
  // The ASSERTs stop the setup at the first failure, since every later step uses the pointer
  // before it. The handler and colour pointers lead into the loaded library, so they hold only
  // while library_ stays open.
  void SetUp() override {
    ASSERT_TRUE(library_.Open(kPath)) << library_.Error();
    auto initialize = reinterpret_cast<ext_fn::Initialize>(library_.Symbol("Initialize"));
    ASSERT_NE(initialize, nullptr);
    handlers_ = initialize(&colours_);
    ASSERT_NE(handlers_, nullptr);
  }

  // A handler takes the view, the actor and eight operands; this one needs only the first operand,
  // so the other seven are zero.
  std::int32_t Place(std::int32_t actor, std::int32_t position) {
    return handlers_[1](game_.View(), actor, position, 0, 0, 0, 0, 0, 0, 0);
  }

  std::int32_t OrbitCall(std::int32_t actor, const Orbit& o) {
    return handlers_[2](game_.View(), actor, o.slot, o.dRadius, o.dAngle, o.reset, o.radius0,
                        o.angle0, o.yOffset, o.count);
  }

  Position DisplayOf(std::int32_t actor) const {
    return {game_.Field(actor, kExtDispPosX), game_.Field(actor, kExtDispPosY)};
  }

  host::Library library_;
  const ExtHandler* handlers_ = nullptr;
  const std::uint32_t* colours_ = nullptr;
  ExtGameDouble game_;
};

TEST_F(PlugraTest, ExportsOnlyInitialize) {
  // Comparing the whole set makes an additional exported symbol fail the test as well as a missing
  // one.
  EXPECT_EQ(qrvtest::DefinedDynamicSymbols(kPath), std::set<std::string>{"Initialize"});
}

TEST_F(PlugraTest, InitializeHandsOutTheSameConstantTables) {
  auto initialize = reinterpret_cast<ext_fn::Initialize>(library_.Symbol("Initialize"));
  const std::uint32_t* colours = nullptr;
  EXPECT_EQ(initialize(&colours), handlers_);
  EXPECT_EQ(colours, colours_);
  // The colour pointer is optional: with null the call still returns the same handler table.
  EXPECT_EQ(initialize(nullptr), handlers_);

  EXPECT_EQ(handlers_[0], nullptr);
  EXPECT_NE(handlers_[1], nullptr);
  EXPECT_NE(handlers_[2], nullptr);
  EXPECT_NE(handlers_[1], handlers_[2]);
  // Handlers 3 and up are one shared function, so comparing with entry 3 covers the rest of the
  // table.
  for (std::size_t i = 3; i < kExtHandlerCount; ++i) EXPECT_EQ(handlers_[i], handlers_[3]);

  const std::uint32_t expected[kExtColourCount] = {0x1F180F, 0x17141F, 0x0A081F, 0x1B1B1B,
                                                   0x101010, 0x080808, 0x040404};
  for (std::size_t i = 0; i < kExtColourCount; ++i) EXPECT_EQ(colours_[i], expected[i]) << i;
}

TEST_F(PlugraTest, TheSpareHandlersAnswerOneAndTouchNothing) {
  game_.FillWithPattern();
  const auto before = game_.Actors();
  for (std::size_t i = 3; i < kExtHandlerCount; ++i) {
    EXPECT_EQ(handlers_[i](game_.View(), 5, 1, 2, 3, 4, 5, 6, 7, 8), 1);
    // A null view and actor -1 show that the spare handler uses neither before it answers 1.
    EXPECT_EQ(handlers_[i](nullptr, -1, 0, 0, 0, 0, 0, 0, 0, 0), 1);
  }
  EXPECT_EQ(game_.Actors(), before);
}

TEST_F(PlugraTest, PlaceActorPinsTheActorToAPreset) {
  struct Case {
    std::int32_t position;
    std::int32_t x, y;
  };
  const Case cases[] = {{0, 240, 272}, {20, 384, 160}, {7, 16, 304}, {12, 240, 64}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.position);
    // The pattern has bit 0 set and bits 6 and 13 clear, so both the clearing and the setting
    // show: 0x0F0F0F0F becomes 0x0F0F2F4E, with the other bits kept.
    game_.ActorAt(3)[kExtStatus] = 0x0F0F0F0F;
    EXPECT_EQ(Place(3, c.position), 1);
    EXPECT_EQ(DisplayOf(3).x, c.x);
    EXPECT_EQ(DisplayOf(3).y, c.y);
    EXPECT_EQ(game_.Field(3, kExtDispPosZ), 256);
    EXPECT_EQ(game_.Field(3, kExtStatus), (0x0F0F0F0F & ~1) | kStatusBits);
    EXPECT_EQ(game_.Field(3, kExtX), 1);
    EXPECT_EQ(game_.Field(3, kExtY), 80);
    EXPECT_EQ(game_.Field(3, kExtZ), 32);
    EXPECT_EQ(game_.Field(3, kExtPriority), 100000);
  }
}

TEST_F(PlugraTest, BadActorsAndPositionsChangeNothing) {
  // With a pattern in the fields, even a stray write of zero would differ from the copy taken
  // next.
  game_.FillWithPattern();
  const auto before = game_.Actors();
  struct Case {
    std::int32_t actor, position;
  };
  // Positions outside the 21 presets, and actors outside the table.
  const Case places[] = {{4, -1}, {4, 21}, {4, INT32_MIN}, {-1, 0}, {128, 5}};
  for (const Case& c : places) EXPECT_EQ(Place(c.actor, c.position), 1);
  for (std::int32_t actor : {-1, 128, INT32_MAX}) {
    EXPECT_EQ(OrbitCall(actor, {.reset = 1, .radius0 = 30, .count = 4}), 1);
  }
  EXPECT_EQ(game_.Actors(), before);
}

// Four slots lie 90 degrees apart, from angle 0 on. x is 240 plus the sine part and y is 64 plus
// two thirds of the cosine part, so radius 30 reaches 30 sideways but only 20 up or down: slot 0
// lands at y 64 + 20 = 84 and slot 2 at 44.
TEST_F(PlugraTest, OrbitSpreadsSlotsEvenly) {
  const Position expected[] = {{240, 84}, {270, 64}, {240, 44}, {210, 64}};
  for (std::int32_t slot = 0; slot < 4; ++slot) {
    SCOPED_TRACE(slot);
    const std::int32_t actor = 10 + slot;
    EXPECT_EQ(OrbitCall(actor, {.slot = slot, .reset = 1, .radius0 = 30, .count = 4}), 1);
    EXPECT_EQ(DisplayOf(actor).x, expected[slot].x);
    EXPECT_EQ(DisplayOf(actor).y, expected[slot].y);
    EXPECT_EQ(game_.Field(actor, kExtDispPosZ), 1024);
    EXPECT_EQ(game_.Field(actor, kExtX), 1);
    EXPECT_EQ(game_.Field(actor, kExtY), 80);
    EXPECT_EQ(game_.Field(actor, kExtZ), 64);
    EXPECT_EQ(game_.Field(actor, kExtStatus), kStatusBits);
    EXPECT_EQ(game_.Field(actor, kExtPriority), 100000);
  }
}

// The step is added on the reset call too, so the first radius is 0 + 10. The limits apply to the
// stored value: shrinking starts from 64, not from an uncapped 80, and gives 39, 14 and then 0
// instead of -11.
TEST_F(PlugraTest, RadiusGrowsUpToSixtyFourAndShrinksDownToZero) {
  // Slot 1 of 4 lies at 90 degrees, so x - 240 is the radius.
  OrbitCall(0, {.slot = 1, .dRadius = 10, .reset = 1, .count = 4});
  EXPECT_EQ(DisplayOf(0).x - 240, 10);
  const std::int32_t growing[] = {20, 30, 40, 50, 60, 64, 64};
  for (std::int32_t radius : growing) {
    OrbitCall(0, {.slot = 1, .dRadius = 10, .count = 4});
    EXPECT_EQ(DisplayOf(0).x - 240, radius);
  }
  const std::int32_t shrinking[] = {39, 14, 0, 0};
  for (std::int32_t radius : shrinking) {
    OrbitCall(0, {.slot = 1, .dRadius = -25, .count = 4});
    EXPECT_EQ(DisplayOf(0).x - 240, radius);
  }
}

// The turn is divided before whole degrees are taken. Divisor 4 makes 90 degrees into 22.5, used
// as 22: the sine part 11.2 becomes 11, so x is 251, and the cosine part 27.8 becomes 27, so y is
// 64 + 18 = 82.
TEST_F(PlugraTest, TheFrameDivisorSlowsTheTurnPerCall) {
  struct Case {
    std::int32_t divisor;
    Position position;
  };
  // A divisor below 1 counts as 1.
  const Case cases[] = {{1, {270, 64}}, {2, {261, 78}}, {4, {251, 82}}, {0, {270, 64}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.divisor);
    game_.SetFrameDivisor(c.divisor);
    OrbitCall(0, {.dAngle = 90, .reset = 1, .radius0 = 30, .count = 1});
    EXPECT_EQ(DisplayOf(0).x, c.position.x);
    EXPECT_EQ(DisplayOf(0).y, c.position.y);
    // The angle and radius stay for the next call.
    OrbitCall(1, {});
    EXPECT_EQ(DisplayOf(1).x, c.position.x);
    EXPECT_EQ(DisplayOf(1).y, c.position.y);
  }
}

TEST_F(PlugraTest, OffsetsAndBackwardTurns) {
  OrbitCall(0, {.reset = 1, .radius0 = 30, .yOffset = 10, .count = 4});
  EXPECT_EQ(DisplayOf(0).x, 240);
  EXPECT_EQ(DisplayOf(0).y, 94);

  // Slot 1 of 3 adds 120 degrees to the turn of -100, which leaves 20. With radius 20 the parts
  // 6.8 and 18.8 are cut to 6 and 18, giving x 246 and y 64 + 12 = 76.
  OrbitCall(1, {.slot = 1, .dAngle = -100, .reset = 1, .radius0 = 20, .count = 3});
  EXPECT_EQ(DisplayOf(1).x, 246);
  EXPECT_EQ(DisplayOf(1).y, 76);
  // Without reset the next call turns on from the stored angle: -200 degrees, slot 1 of 3 at
  // 120 - 200 = -80 degrees.
  OrbitCall(2, {.slot = 1, .dAngle = -100, .count = 3});
  EXPECT_EQ(DisplayOf(2).x, 240 - 19);
  EXPECT_EQ(DisplayOf(2).y, 2 * 3 / 3 + 64);
}

TEST_F(PlugraTest, ACountOfZeroChangesNothing) {
  OrbitCall(0, {.slot = 1, .reset = 1, .radius0 = 30, .angle0 = 10, .count = 4});
  game_.FillWithPattern();
  const auto before = game_.Actors();
  // The reset operand must be ignored here as well; had it been obeyed, the radius would now be 5
  // instead of 30.
  EXPECT_EQ(OrbitCall(5, {.slot = 1, .dRadius = 5, .dAngle = 7, .reset = 1, .count = 0}), 1);
  EXPECT_EQ(game_.Actors(), before);
  // The stored radius and angle are those of the first call: slot 1 of 4 at 100 degrees.
  OrbitCall(6, {.slot = 1, .count = 4});
  EXPECT_EQ(DisplayOf(6).x, 240 + 29);
  EXPECT_EQ(DisplayOf(6).y, 2 * -5 / 3 + 64);
}

// The formula in exact arithmetic, for operands whose 32-bit products overflow.
Position ModelOrbit(std::int64_t angle, std::int32_t radius, std::int64_t spacing,
                    std::int32_t slot, std::int32_t yOffset) {
  // Angles are held in 1/256 degree. The remainder is taken from the 64-bit sum, and a negative
  // sum keeps its sign, which sine and cosine accept.
  const std::int64_t degrees = (spacing * slot + angle / 256) % 360;
  const double rad = static_cast<double>(degrees) * 0.017453292519944444;
  const auto x = static_cast<std::int64_t>(std::sin(rad) * radius);
  const auto y = static_cast<std::int64_t>(std::cos(rad) * radius);
  return {static_cast<std::int32_t>(x + 240), static_cast<std::int32_t>(2 * y / 3 + yOffset + 64)};
}

TEST_F(PlugraTest, HugeOperandsFollowTheWideFormula) {
  constexpr std::int32_t kBig = 1 << 30;
  // The angle before the first turn, angle0 in 1/256 degree. The radius is 64 from the start
  // because radius0 is far above the limit.
  std::int64_t angle = std::int64_t{kBig} * 256;
  std::int32_t radius = 64;
  for (int call = 0; call < 2000; ++call) {
    const Orbit o{.slot = kBig,
                  .dRadius = kBig,
                  .dAngle = kBig,
                  .reset = call == 0 ? 1 : 0,
                  .radius0 = INT32_MAX,
                  .angle0 = kBig,
                  .yOffset = INT32_MAX - 100,
                  .count = 7};
    // Added before the comparison because the handler turns first and then places the actor. Only
    // call 0 resets, so the sum grows through all 2000 calls and a lost high bit would carry into
    // the later ones. The y offset lies 100 below the 32-bit maximum, so y wraps as soon as the
    // rest exceeds 100, as with 42 + 64.
    angle += std::int64_t{kBig} * 256;
    ASSERT_EQ(OrbitCall(0, o), 1);
    const Position expected = ModelOrbit(angle, radius, 360 / 7, o.slot, o.yOffset);
    ASSERT_EQ(DisplayOf(0).x, expected.x) << call;
    ASSERT_EQ(DisplayOf(0).y, expected.y) << call;
  }
}

}  // namespace
