#pragma once

// Status effects, the chant indicator and the spotlight on a battle of hand-made units: a magic
// table with one record per status handler, units whose width and chant style a test sets, the
// real engine, silent sounds with a list of the sounds played, and a motion engine whose
// threads never run, so that every motion it starts goes on until it is stopped.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <map>
#include <new>
#include <optional>
#include <utility>
#include <vector>

#include "game/battle/control/battle.h"
#include "game/battle/control/battle_test_hooks.h"
#include "game/battle/effects/battle_effects.h"
#include "game/battle/effects/effect_handler_table.h"
#include "game/battle/effects/status_handlers.h"
#include "game/battle/units/battle_unit.h"
#include "game/core/audio/sound_mixer.h"
#include "game/core/base/arena.h"
#include "game/core/base/sine_table.h"
#include "game/core/data/archive.h"
#include "game/core/data/settings.h"
#include "game/core/state/game_state.h"
#include "game/core/world/game.h"
#include "game/field/script/script_engine.h"
#include "host/random.h"
#include "tests/game/battle/effects/attack_fixture.h"
#include "tests/game/battle/effects/effect_fixture_parts.h"
#include "tests/game/battle/turns/turn_fixture.h"
#include "tools/battle_writers/battle_sheets.h"

namespace statustest {

// Records of the test's magic table, each on the row of its handler.
enum StatusRecord : std::uint16_t {
  kChant = 0,  // the chant indicator
  kStop,
  kConfuse,
  kPoison,
  kCureAll,
  kCurePoison,
  kHaste,
  kResist,
  kWard,
  kAreaSpell,    // range kind 5, area 1: a chant's ring on the target cell
  kCentreSpell,  // range kind 4, area 2: a chant's ring on the unit
  kSingleSpell,  // range kind 1: no ring
  kPoisonOwn,    // poison and confusion with sheets of their own
  kConfuseOwn,
  kExpose,      // a status that stands for the later handlers' marks: the stay row
  kLongPoison,  // poison of 1,200 frames
  kStatusRecords,
};

inline constexpr std::uint16_t kStatusFrames = 300;
inline constexpr FileId kPoisonSheet = static_cast<FileId>(0x5201);
inline constexpr FileId kConfuseSheet = static_cast<FileId>(0x5202);
inline constexpr FileId kStatusPatterns = static_cast<FileId>(0x5210);

inline std::vector<qrvtools::MagicSpec> StatusMagic() {
  std::vector<qrvtools::MagicSpec> magic(kStatusRecords);
  const auto make = [&magic](StatusRecord record, std::uint16_t row, std::uint16_t range) {
    qrvtools::MagicSpec& entry = magic[record];
    entry = turntest::Magic(turntest::kFoe, 0, range, "status");
    entry.words[kMagicEffectIndexWord] = row;
    entry.words[5] = kStatusFrames;
    entry.words[qrvtools::kMagicReachWord] = 8;
    entry.words[kMagicChipFileWord] = kNoSheetFile;
    entry.words[kMagicPatternFileWord] = kNoSheetFile;
  };
  make(kChant, 0, 1);
  make(kStop, 4, 1);
  make(kConfuse, 5, 1);
  make(kPoison, 15, 1);
  make(kCureAll, 6, 1);
  make(kCurePoison, 7, 1);
  make(kHaste, 8, 1);
  make(kResist, 13, 1);
  make(kWard, 1, 1);
  make(kAreaSpell, 36, 5);
  make(kCentreSpell, 36, 4);
  make(kSingleSpell, 36, 1);
  make(kPoisonOwn, 15, 1);
  make(kConfuseOwn, 5, 1);
  make(kExpose, 33, 1);
  make(kLongPoison, 15, 1);
  // The raises last the target's maximum HP times 2 frames.
  for (const StatusRecord raise : {kHaste, kResist, kWard}) {
    magic[raise].words[qrvtools::kMagicKindWord] = 6;
    magic[raise].words[qrvtools::kMagicPowerWord] = 200;
  }
  magic[kLongPoison].words[5] = 1200;
  const auto sheet = [&magic](StatusRecord record, FileId chips) {
    magic[record].words[kMagicChipFileWord] = static_cast<std::uint16_t>(chips);
    magic[record].words[kMagicPatternFileWord] = static_cast<std::uint16_t>(kStatusPatterns);
  };
  sheet(kPoisonOwn, kPoisonSheet);
  sheet(kConfuseOwn, kConfuseSheet);
  return magic;
}

// A unit whose size and chant style a test sets.
class StatusUnit : public turntest::TestUnit {
 public:
  std::int32_t Width() const override { return width; }
  std::int32_t ChantStyle() const override { return chantStyle; }
  std::int32_t width = 2;
  std::int32_t chantStyle = 0;
};

// A script engine nobody runs: a motion started on it never ends by itself.
class StillMotions final : public ScriptEngine {};

class StatusTest : public attacktest::EffectBattleTest<BattleEffects> {
 protected:
  void SetUp() override {
    std::map<FileId, qrvtools::ArchiveEntry> entries;
    const auto chips = [](std::uint8_t fill) {
      return qrvtools::ArchiveEntry::Packed(std::vector<std::uint8_t>(kChipSize * 8, fill));
    };
    entries[kPoisonSheet] = chips(0x21);
    entries[kConfuseSheet] = chips(0x42);
    entries[kStatusPatterns] =
        qrvtools::ArchiveEntry::Packed(std::vector<std::uint8_t>(sizeof(ChipPattern) * 4, 0));
    StartEngineBattle(StatusMagic(), entries);
    fxfixture::AttachIdleMotions(motions_, *battle_, game_->state, motionActors_, &motionFrame_);
    ListenToSounds();
    attacktest::PlayedMotions().clear();
    BattleTesting.onMotion = &attacktest::RecordPlayedMotion;
  }
  void TearDown() override { EndEngineBattle(); }

  // A unit of the slot's side at cell (x, y, 2) with `hp` of `maxHp` HP and base stats equal
  // to its working ones.
  StatusUnit& Place(std::int32_t slot, std::int32_t x, std::int32_t y, std::int32_t hp = 100,
                    std::int32_t maxHp = 100) {
    StatusUnit* unit =
        &NewUnit<StatusUnit>(slot, slot >= 8 ? kUnitEnemySide : kUnitPlayerSide, x, y);
    unit->stats.SetWord(CharacterStats::kMaxHpWord, static_cast<std::uint16_t>(maxHp));
    unit->stats.SetWord(CharacterStats::kHpWord, static_cast<std::uint16_t>(hp));
    unit->stats.SetWord(CharacterStats::kSpeedWord, 50);
    unit->stats.SetWord(CharacterStats::kMagicDefenceWord, 40);
    unit->stats.SetWord(CharacterStats::kStatusAffinityWord, 2);
    unit->baseStats = unit->stats;
    fxfixture::PutOnCell(*unit, x, y).Priority = 40;
    fxfixture::KeepOwnColours(*unit);
    return *unit;
  }
  StatusUnit& At(std::int32_t slot) { return *static_cast<StatusUnit*>(battle_->units[slot]); }

  BattleEffects& Engine() { return *engine_; }

  // A started top-level actor of `record`'s own handler, `owner`'s, on `targets`.
  EffectActor& StartStatus(StatusRecord record, std::int32_t owner,
                           std::vector<std::int32_t> targets,
                           std::uint32_t flags = kEffectTopLevel) {
    return fxfixture::StartRoot(
        Engine(), {.owner = owner, .targets = std::move(targets), .magic = record, .flags = flags});
  }

  // One battle frame of the engine: the game clocks move on and every root ticks once.
  void Frame() { TickFrame(); }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) Frame();
  }
  // Frames until the actor is free again (at most `limit`); the frames run.
  int RunUntilFree(const EffectActor& actor, int limit = 2000) {
    return fxfixture::RunFramesWhile([&actor] { return (actor.flags & kEffectFree) == 0; },
                                     [this] { Frame(); }, limit);
  }
  bool MotionRuns(const Actor& actor) { return motions_.IsActorThreadRunning(actor, 0); }
  // The argument at `depth` of the motion thread of the actor (0 the routine).
  std::int32_t MotionArg(Actor& actor, int depth) {
    return motions_.GetStackValue(actor.Script[0], depth);
  }
  static int SoundCount(std::int32_t id) {
    return fxfixture::CountOf(attacktest::PlayedSounds(), id);
  }

  StillMotions motions_;
  Actor* motionActors_[128] = {};
  std::uint32_t motionFrame_ = 0;
};

}  // namespace statustest
