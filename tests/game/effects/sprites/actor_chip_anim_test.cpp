#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "game/core/graphics/chip_set.h"
#include "game/core/state/actor.h"
#include "game/core/state/game_state.h"
#include "game/core/world/game.h"
#include "game/effects/base/effect_message.h"
#include "game/effects/sprites/actor_chip_anim_effect.h"
#include "tests/support/effect_bench.h"
#include "tests/support/pixel_model.h"
#include "tools/resource_writers/chip_writer.h"

namespace actoranimtest {
namespace {

using qrvtest::EffectBench;

// Chip k's RGB555 colour.
std::uint16_t AnimColour(int k) { return static_cast<std::uint16_t>(0x1084 * (k + 1)); }

// A small sheet of four opaque chips and four patterns, one chip each: the flame's and the
// machine's sets have the same shape.
std::vector<std::uint8_t> AnimChips() {
  std::vector<qrvtools::ChipFields> chips(4);
  for (int k = 0; k < 4; ++k) {
    for (auto& row : chips[k].pixels) row.fill(AnimColour(k));
    for (auto& row : chips[k].alphas) row.fill(255);
    chips[k].flags.fill(0x8000);
  }
  return qrvtools::BuildChips(chips);
}

std::vector<std::uint8_t> AnimPatterns() {
  std::vector<qrvtools::PatternCells> patterns(4);
  for (int k = 0; k < 4; ++k) {
    patterns[k].fill(qrvtools::kNoChip);
    patterns[k][13] = static_cast<std::uint16_t>(k);
  }
  return qrvtools::BuildPatterns(patterns);
}

std::unique_ptr<EffectBench> MakeAnimBench(std::int32_t kind = 1, bool rgb565 = true) {
  qrvtest::EffectBenchOptions options;
  options.sceneKind = kind;
  options.rgb565 = rgb565;
  for (int set = 0; set < 2; ++set) {
    options.effectEntries[ActorChipAnimEffect::kChipFiles[set] & 0xFFF] = AnimChips();
    options.effectEntries[ActorChipAnimEffect::kPatternFiles[set] & 0xFFF] = AnimPatterns();
  }
  return std::make_unique<EffectBench>(std::move(options));
}

// At cell (12, 9), descriptor word 3 = 2, chip set `set`, patterns from 40, `frames` frames of
// `frameTime` frames each, the last held for `hold` steps.
SceneEffectParams AnimParams(std::int32_t set = 0, std::int32_t frames = 4,
                             std::int32_t frameTime = 1, std::int32_t hold = 1,
                             std::int32_t phase = 0) {
  SceneEffectParams params{};
  const std::int32_t values[] = {12, 9, 2, set, 777, 40, phase, frames, frameTime, hold};
  for (int i = 0; i < 10; ++i) params.value[i] = values[i];
  return params;
}

ActorChipAnimEffect* AddAnim(EffectBench& bench, const SceneEffectParams& params) {
  return static_cast<ActorChipAnimEffect*>(bench.AddEffect(3, params));
}

// The patterns the actor shows in `frames` frames from clock 0.
std::vector<std::int32_t> ShownPatterns(EffectBench& bench, const ActorChipAnimEffect& effect,
                                        int frames) {
  std::vector<std::int32_t> shown;
  // The first frame runs at clock 0.
  bench.SetClock(0u - 256u, 0, 0);
  for (int i = 0; i < frames; ++i) {
    shown.push_back(bench.game().actors[effect.ActorIndex()]->DispPtnNo);
    bench.RunFrames(1);
  }
  return shown;
}

TEST(ActorChipAnimEffect, ItsNeighboursSeeEveryPassAndItsQueryInOrder) {
  auto bench = MakeAnimBench();
  std::vector<std::string> expected = qrvtest::ExpectedNeighbourPasses();
  // Preparing, the effect asks the list for its chip set; nobody answers.
  const auto prepare = std::find(expected.begin(), expected.end(), "after Prepare");
  expected.insert(prepare, {"before Message 0", "after Message 0"});
  EXPECT_EQ(qrvtest::NeighbourPasses(*bench, 3, AnimParams()), expected);
}

TEST(ActorChipAnimEffect, PrepareAddsAnUnsavedActorWithTheEffectsChips) {
  auto bench = MakeAnimBench();
  bench->AddActor(5, 5, 0);
  ActorChipAnimEffect* effect = AddAnim(*bench, AnimParams());
  ASSERT_NE(effect, nullptr);
  bench->StartAndPrepare();
  ASSERT_TRUE(effect->Ready());
  Game& game = bench->game();
  EXPECT_EQ(effect->ActorIndex(), 1);
  EXPECT_EQ(game.actorCount, 2);
  // The saved count leaves the effect's actor out.
  EXPECT_EQ(game.state->ActorCount, 1);
  const Actor& actor = *game.actors[1];
  EXPECT_EQ(actor.DispPosX, 12 * 16);
  EXPECT_EQ(actor.DispPosY, 9 * 16);
  EXPECT_EQ(actor.DispPosZ, 2 * 16);
  EXPECT_EQ(actor.ChipLine, 0);
  EXPECT_EQ(actor.Status, ActorChipAnimEffect::kActorStatus);
  ASSERT_NE(effect->Chips(), nullptr);
  EXPECT_EQ(actor.actorChips, effect->Chips());
  EXPECT_EQ(effect->Chips()->chipCount, 4);
  ASSERT_NE(effect->Chips()->patterns, nullptr);
}

// Effects naming the same files share the set: only the first reads the archive.
TEST(ActorChipAnimEffect, TheSecondEffectOfASetBorrowsTheFirstOnesChips) {
  auto bench = MakeAnimBench();
  ActorChipAnimEffect* first = AddAnim(*bench, AnimParams(0));
  ActorChipAnimEffect* second = AddAnim(*bench, AnimParams(0));
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  bench->StartEffects();
  const int before = bench->packedReads();
  bench->PrepareEffects();
  EXPECT_EQ(bench->packedReads() - before, 2);  // one chip entry and one pattern entry
  EXPECT_EQ(second->Chips(), first->Chips());
  Game& game = bench->game();
  EXPECT_EQ(game.actors[first->ActorIndex()]->actorChips, first->Chips());
  EXPECT_EQ(game.actors[second->ActorIndex()]->actorChips, first->Chips());
  EXPECT_EQ(second->ActorIndex(), first->ActorIndex() + 1);
}

TEST(ActorChipAnimEffect, AnotherSetIsLoadedOnItsOwn) {
  auto bench = MakeAnimBench();
  ActorChipAnimEffect* flame = AddAnim(*bench, AnimParams(0));
  ActorChipAnimEffect* machine = AddAnim(*bench, AnimParams(1));
  ASSERT_NE(machine, nullptr);
  EXPECT_EQ(machine->ChipFile(), 0x600F);
  EXPECT_EQ(machine->PatternFile(), 0x6010);
  bench->StartEffects();
  const int before = bench->packedReads();
  bench->PrepareEffects();
  EXPECT_EQ(bench->packedReads() - before, 4);
  EXPECT_NE(machine->Chips(), flame->Chips());
}

// Message 0 is answered only through the game's own query, for the same two files, and only
// once the effect holds its set.
TEST(ActorChipAnimEffect, OnlyAMatchingQueryIsAnswered) {
  auto bench = MakeAnimBench();
  ActorChipAnimEffect* effect = AddAnim(*bench, AnimParams(0));
  ASSERT_NE(effect, nullptr);
  const auto ask = [&](std::int32_t chipFile, std::int32_t patternFile) {
    ChipSetQuery query{chipFile, patternFile, nullptr};
    EffectPayload payload(query);
    EffectMessageData data{};
    data.word[0] = chipFile;
    data.word[1] = patternFile;
    data.payload = &payload;
    const bool passed = effect->Message(kChipSetQueryMessage, data);
    return std::make_pair(passed, query.answer);
  };
  EXPECT_EQ(ask(0x6000, 0x6001), std::make_pair(true, static_cast<ChipSet*>(nullptr)));
  bench->StartAndPrepare();
  EXPECT_EQ(ask(0x6000, 0x6001), std::make_pair(false, effect->Chips()));
  EXPECT_EQ(ask(0x6000, 0x6010), std::make_pair(true, static_cast<ChipSet*>(nullptr)));
  EXPECT_EQ(ask(0x600F, 0x6010), std::make_pair(true, static_cast<ChipSet*>(nullptr)));
  // A script's message 0 carries words only: it is passed on and its words stay.
  std::int32_t word0 = 0;
  EXPECT_TRUE(bench->SendMessage(0, 0x6000, 0x6001, 0, 0, &word0));
  EXPECT_EQ(word0, 0x6000);
}

TEST(ActorChipAnimEffect, FramesStepWithTheClockAndTheLastIsHeld) {
  struct Case {
    const char* what;
    std::int32_t frames, frameTime, hold, phase;
    std::vector<std::int32_t> shown;  // from pattern 40
  } const cases[] = {
      {"hold 1: a plain loop", 4, 1, 1, 0, {0, 1, 2, 3, 0, 1, 2, 3, 0}},
      {"hold 3: the last frame three steps", 4, 1, 3, 0, {0, 1, 2, 3, 3, 3, 0, 1, 2}},
      {"two frames a step", 4, 2, 1, 0, {0, 0, 1, 1, 2, 2, 3, 3, 0}},
      {"phase 2", 4, 1, 1, 2, {2, 3, 0, 1, 2, 3, 0, 1, 2}},
      {"negative phase", 4, 1, 1, -1, {3, 0, 1, 2, 3, 0, 1, 2, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto bench = MakeAnimBench();
    ActorChipAnimEffect* effect =
        AddAnim(*bench, AnimParams(0, c.frames, c.frameTime, c.hold, c.phase));
    ASSERT_NE(effect, nullptr);
    bench->StartAndPrepare();
    // The first entry is the pattern before any frame: the descriptor's 0.
    std::vector<std::int32_t> shown = ShownPatterns(*bench, *effect, 10);
    shown.erase(shown.begin());
    std::vector<std::int32_t> expected;
    for (const std::int32_t b : c.shown) expected.push_back(40 + b);
    EXPECT_EQ(shown, expected);
  }
}

// On the layered map the game draws the added actor from the effect's chips: pattern 1 at clock
// 1 frame is chip 1 at the pattern's anchor, in both screen layouts.
TEST(ActorChipAnimEffect, TheGameDrawsTheActorFromTheEffectsChips) {
  for (const bool rgb565 : {true, false}) {
    SCOPED_TRACE(rgb565 ? "565" : "555");
    auto bench = MakeAnimBench(0, rgb565);
    SceneEffectParams params = AnimParams();
    // Open cell (20, 15) at level 2, clear of the ground's cover; patterns from 0.
    params.value[0] = 20;
    params.value[1] = 15;
    params.value[2] = 2;
    params.value[5] = 0;
    ActorChipAnimEffect* effect = AddAnim(*bench, params);
    ASSERT_NE(effect, nullptr);
    bench->StartAndPrepare();
    bench->RunFrames(1);
    EXPECT_EQ(bench->game().actors[effect->ActorIndex()]->DispPtnNo, 1);
    // Map (320, 240) at scroll (0, 0) is screen (336, 256).
    const std::vector<std::uint16_t> pixels = bench->BackPixels(RECT{336, 256, 352, 272});
    const std::uint16_t expected = pixel_model::FromRgb555(
        rgb565 ? pixel_model::Layout::kRgb565 : pixel_model::Layout::kRgb555, AnimColour(1));
    ASSERT_EQ(pixels.size(), 256u);
    for (const std::uint16_t pixel : pixels) ASSERT_EQ(pixel, expected);
  }
}

// A script's AddEffect gives zeros; maps may hold anything. No division by zero: a step of
// under one frame counts as one, a loop of under one step as one, no frames shows the first.
TEST(ActorChipAnimEffect, ZeroAndNegativeParametersShowAFramePattern) {
  struct Case {
    const char* what;
    std::int32_t frames, frameTime, hold;
    std::int32_t shownAfter5;  // pattern at clock 5 frames
  } const cases[] = {
      {"frame time 0", 4, 0, 1, 40 + 1},
      {"negative frame time", 4, -7, 1, 40 + 1},
      {"no frames", 0, 1, 1, 40},
      {"negative frames", -3, 1, 1, 40},
      {"one frame, hold 0: a loop of no steps", 1, 1, 0, 40},
      {"negative hold", 4, 1, -9, 40},
      {"all zero", 0, 0, 0, 40},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto bench = MakeAnimBench();
    ActorChipAnimEffect* effect = AddAnim(*bench, AnimParams(0, c.frames, c.frameTime, c.hold));
    ASSERT_NE(effect, nullptr);
    bench->StartAndPrepare();
    EXPECT_EQ(effect->PatternAt(5 * 256), c.shownAfter5);
    bench->RunFrames(120);
    const std::int32_t shown = bench->game().actors[effect->ActorIndex()]->DispPtnNo;
    EXPECT_GE(shown, 40 + std::min(c.frames - 1, 0));
    EXPECT_LE(shown, 40 + std::max(c.frames - 1, 0));
  }
}

TEST(ActorChipAnimEffect, SixteenZerosMakeTheFlameShowingItsFirstPattern) {
  auto bench = MakeAnimBench();
  ActorChipAnimEffect* effect = AddAnim(*bench, SceneEffectParams{});
  ASSERT_NE(effect, nullptr);
  bench->StartAndPrepare();
  ASSERT_TRUE(effect->Ready());
  EXPECT_EQ(effect->ChipFile(), 0x6000);
  bench->RunFrames(120);
  EXPECT_EQ(bench->game().actors[effect->ActorIndex()]->DispPtnNo, 0);
}

// Only sets 0 and 1 exist: another number names no files, so nothing is read or added.
TEST(ActorChipAnimEffect, AnUnknownChipSetAddsNothing) {
  for (const std::int32_t set : {2, -1, 1000}) {
    SCOPED_TRACE(set);
    auto bench = MakeAnimBench();
    ActorChipAnimEffect* effect = AddAnim(*bench, AnimParams(set));
    ASSERT_NE(effect, nullptr);
    const std::int32_t actors = bench->game().actorCount;
    const int reads = bench->packedReads();
    bench->StartAndPrepare();
    bench->RunFrames(3);
    EXPECT_FALSE(effect->Ready());
    EXPECT_EQ(bench->game().actorCount, actors);
    EXPECT_EQ(bench->packedReads(), reads);
  }
}

TEST(ActorChipAnimEffect, WithoutPrepareNoActorIsTouched) {
  auto bench = MakeAnimBench();
  const std::int32_t leader = bench->AddActor(3, 3, 0, 0, 17);
  ActorChipAnimEffect* effect = AddAnim(*bench, AnimParams());
  ASSERT_NE(effect, nullptr);
  bench->RunFrames(5);
  EXPECT_FALSE(effect->Ready());
  EXPECT_EQ(bench->game().actorCount, 1);
  EXPECT_EQ(bench->game().actors[leader]->DispPtnNo, 17);
}

// The table cut back below the effect's actor: the frame skips it.
TEST(ActorChipAnimEffect, AnActorThatNoLongerExistsIsSkipped) {
  auto bench = MakeAnimBench();
  ActorChipAnimEffect* effect = AddAnim(*bench, AnimParams());
  ASSERT_NE(effect, nullptr);
  bench->StartAndPrepare();
  Game& game = bench->game();
  const std::int32_t index = effect->ActorIndex();
  game.actors[index]->DispPtnNo = -5;
  game.actorCount = index;
  bench->RunFrames(3);
  EXPECT_EQ(game.state->Actor[index].DispPtnNo, -5);
}

// The chips are prepared for the screen (in its layout) when the scene kind is 0 and left as
// read otherwise.
TEST(ActorChipAnimEffect, ChipsArePreparedOnlyInSceneKindZero) {
  struct Case {
    std::int32_t kind;
    bool rgb565;
  } const cases[] = {{0, true}, {0, false}, {1, true}, {2, true}, {2, false}, {3, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "kind " << c.kind << (c.rgb565 ? " 565" : " 555"));
    auto bench = MakeAnimBench(c.kind, c.rgb565);
    ActorChipAnimEffect* effect = AddAnim(*bench, AnimParams());
    ASSERT_NE(effect, nullptr);
    bench->StartAndPrepare();
    ASSERT_NE(effect->Chips(), nullptr);
    EXPECT_EQ(effect->Chips()->convertedChips.IsConverted(0), c.kind == 0);
    const std::uint16_t expected =
        c.kind == 0 ? pixel_model::FromRgb555(
                          c.rgb565 ? pixel_model::Layout::kRgb565 : pixel_model::Layout::kRgb555,
                          AnimColour(1))
                    : AnimColour(1);
    EXPECT_EQ(effect->Chips()->chips[1].rows[3].pixels[5], expected);
    bench->RunFrames(2);
  }
}

}  // namespace
}  // namespace actoranimtest
