#pragma once

// Shared set-up of the actor tests: a game in field mode on the fake map, small chip sets whose
// pattern p is the single chip p (drawn at x - 16, y), and the recording screen with the chip
// sets and cover arrays named, so that each chip call says which set, chip and cover it used.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "game/core/graphics/chip_set.h"
#include "game/core/program/run_pass.h"
#include "game/core/state/actor.h"
#include "game/core/state/game_state.h"
#include "game/core/world/actor_links.h"
#include "game/core/world/game.h"
#include "tests/game/core/world/world_fixture.h"
#include "tests/support/fake_map.h"
#include "tests/support/recording_screen.h"

namespace actortest {

using qrvtest::CallArg;
using qrvtest::RecordedCall;

// Pattern p draws chip p in its bottom-left cell and nothing else.
struct TestChipSet {
  explicit TestChipSet(int chipCount = 256, int patternCount = 128)
      : chips(static_cast<std::size_t>(chipCount)),
        patterns(static_cast<std::size_t>(patternCount)) {
    for (int p = 0; p < patternCount; ++p) {
      for (std::uint16_t& cell : patterns[static_cast<std::size_t>(p)].cells) cell = kEmptyCell;
      patterns[static_cast<std::size_t>(p)].cells[0] = static_cast<std::uint16_t>(p);
    }
    set.Attach(chips.data(), patterns.data(), chipCount, patternCount);
  }

  std::vector<SpriteChip> chips;
  std::vector<ChipPattern> patterns;
  ChipSet set;
};

// One chip call as the tests read it.
struct ChipDraw {
  std::string entry;  // DrawChip, DrawChipF, ...
  std::string set;    // the named chip set
  std::int64_t chip = -1;
  std::int32_t x = 0;
  std::int32_t y = 0;
  CallArg cover;
  std::int32_t shift = 0;
  std::vector<CallArg> rest;  // alpha, fill, overlays, mask chip as the entry takes them
};

class ActorTest : public ::testing::Test {
 protected:
  ActorTest() {
    game_.SetMode(kModeField);
    game_.scene = &map_;
    game_.actorChips = &actorSet_.set;
    game_.markChips = &markSet_.set;
    game_.commonChips = &commonSet_.set;
    game_.sceneKind = 0;
    game_.actorCount = 0;
    State().ActorCount = 0;
    State().Time = 0;
    ScreenTable = recorder_.Table();
    recorder_.AddBase("actor", actorSet_.chips.data(), actorSet_.chips.size() * sizeof(SpriteChip));
    recorder_.AddBase("mark", markSet_.chips.data(), markSet_.chips.size() * sizeof(SpriteChip));
    recorder_.AddBase("common", commonSet_.chips.data(),
                      commonSet_.chips.size() * sizeof(SpriteChip));
    recorder_.AddBase("texture", textureSet_.chips.data(),
                      textureSet_.chips.size() * sizeof(SpriteChip));
    recorder_.AddBase("colours", game_.coverColours, sizeof game_.coverColours);
    recorder_.AddBase("weights", game_.coverWeights, sizeof game_.coverWeights);
  }
  ~ActorTest() override {
    // The field's view surfaces are the thread's to free; here the test's.
    ScreenTable = qrvtest::FakeScreen::Table();
    FreeViewSurfaces();
  }

  GameState& State() { return *game_.state; }

  // A new actor from a descriptor, as a scene adds it.
  Actor& Add(std::uint16_t x, std::uint16_t y, std::uint16_t z, std::uint16_t status = 0,
             std::uint16_t pattern = 0) {
    const ActorDescriptor descriptor{x, y, z, pattern, 0, status, 0, 0};
    const std::int32_t index = game_.AddActor(descriptor, false);
    return State().Actor[index - 1];
  }

  // Names the actor's caches for the recorder.
  void NameCaches(const Actor& actor, const std::string& name) {
    if (actor.spriteCover != nullptr) {
      recorder_.AddBase(name + ".sprite", actor.spriteCover->rows, sizeof actor.spriteCover->rows);
    }
  }

  // The chip calls recorded since the last Clear, decoded.
  std::vector<ChipDraw> Draws() const {
    std::vector<ChipDraw> draws;
    for (const RecordedCall& call : recorder_.Calls()) {
      if (!call.name.starts_with("DrawChip")) continue;
      ChipDraw draw;
      draw.entry = call.name;
      draw.x = static_cast<std::int32_t>(call.args[1].value);
      draw.y = static_cast<std::int32_t>(call.args[2].value);
      draw.set = call.args[3].base;
      draw.chip = call.args[3].value / static_cast<std::int64_t>(sizeof(SpriteChip));
      draw.cover = call.args[4];
      draw.shift = static_cast<std::int32_t>(call.args[5].value);
      draw.rest.assign(call.args.begin() + 6, call.args.end());
      draws.push_back(draw);
    }
    return draws;
  }

  worldtest::WorldGlobals globals_;
  qrvtest::RecordingScreen recorder_;
  qrvtest::FakeMap map_;
  qrvtest::FakeCoverSource cover_;
  TestChipSet actorSet_;
  TestChipSet markSet_;
  TestChipSet commonSet_;
  TestChipSet textureSet_;
  Game game_;
  LockInfo dc_{};
};

}  // namespace actortest
