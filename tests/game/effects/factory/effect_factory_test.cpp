// The factory's type table: which types make an object, and the test seam.
#include "game/effects/factory/effect_factory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "game/core/base/arena.h"

namespace {

// The types whose classes this set of effects builds; every other row waits for later effects.
const std::vector<std::int32_t> kBuiltTypes = {6, 8, 10, 15, 17, 18, 20, 23, 26};

class EffectFactoryTest : public ::testing::Test {
 protected:
  EffectFactoryTest() { ArenaInit(); }
  ~EffectFactoryTest() override { SetSceneEffectFactoryForTests(nullptr); }
};

TEST_F(EffectFactoryTest, TypesOutsideTheTableMakeNothingAndTakeNoArena) {
  void* const bottom = ArenaBottom();
  for (const std::int32_t type : {-1, 33, -2147483647 - 1, 2147483647}) {
    EXPECT_EQ(CreateSceneEffect(type, SceneEffectParams{}), nullptr) << type;
  }
  EXPECT_EQ(ArenaBottom(), bottom);
}

TEST_F(EffectFactoryTest, TypesOfLaterEffectsMakeNothingYet) {
  void* const bottom = ArenaBottom();
  for (std::int32_t type = 0; type < kSceneEffectTypes; ++type) {
    if (std::find(kBuiltTypes.begin(), kBuiltTypes.end(), type) != kBuiltTypes.end()) continue;
    EXPECT_EQ(CreateSceneEffect(type, SceneEffectParams{}), nullptr) << type;
  }
  EXPECT_EQ(ArenaBottom(), bottom);
}

SceneEffect* Unreachable(std::int32_t, const SceneEffectParams&) {
  ADD_FAILURE() << "the test factory was asked for a type outside the table";
  return nullptr;
}

TEST_F(EffectFactoryTest, TheTestFactoryIsAskedOnlyForTypesInTheTable) {
  SetSceneEffectFactoryForTests(&Unreachable);
  EXPECT_EQ(CreateSceneEffect(-1, SceneEffectParams{}), nullptr);
  EXPECT_EQ(CreateSceneEffect(33, SceneEffectParams{}), nullptr);
}

}  // namespace
