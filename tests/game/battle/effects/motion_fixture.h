#pragma once

// Effect-motion scripts on a battle of hand-made units: the boss's arms (kinds 6 and 7) in
// slots 8 and 9 and its body (kind 8) in slot 10, a map scrolled to (32, 16), the attack fixture's
// magic table with the motion player and the shield phase in two records, and an effect-motion
// file written by the motion builder, served as the battle archive's entry.

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <vector>

#include "game/battle/effects/effect_motion_file.h"
#include "game/battle/units/arm_unit.h"
#include "game/battle/units/battle_unit.h"
#include "tests/game/battle/effects/attack_fixture.h"
#include "tests/game/battle/effects/effect_fixture_parts.h"
#include "tests/support/fake_map.h"
#include "tools/battle_writers/effect_motion_builder.h"

namespace motiontest {

enum MotionRecord : std::uint16_t {
  kMotionPlayer = 2,
  kShield = 3,
};

inline constexpr std::int32_t kScrollX = 32;
inline constexpr std::int32_t kScrollY = 16;
// The motion the player's record names.
inline constexpr std::uint16_t kPlayedMotion = 3;

inline std::vector<qrvtools::MagicSpec> MotionMagic() {
  std::vector<qrvtools::MagicSpec> magic = attacktest::AttackMagic();
  magic[kMotionPlayer].words[2] = 63;
  magic[kMotionPlayer].words[5] = kPlayedMotion;
  magic[kShield].words[2] = 65;
  return magic;
}

class MotionTest : public attacktest::EffectBattleTest<BattleEffects> {
 protected:
  void TearDown() override {
    if (!started_) return;
    Game::Instance()->scene = nullptr;
    EndEngineBattle();
  }

  // The battle over `file` as the effect-motion file, with the boss's parts standing.
  void Start(const std::vector<std::uint8_t>& file) {
    std::map<FileId, qrvtools::ArchiveEntry> extra;
    extra[kEffectMotionFileId] = qrvtools::ArchiveEntry::Packed(file);
    StartEngineBattle(MotionMagic(), extra);
    started_ = true;
    LayField();
    ListenToSounds();
    map_.SetScroll(kScrollX, kScrollY);
    Game::Instance()->scene = &map_;
    // Slot 8 holds kind 6, slot 9 kind 7, slot 10 kind 8.
    for (const std::int32_t slot : {8, 9, 10}) {
      BattleUnit* part = CreateBattleUnit(slot, slot - 2);
      part->flags = kUnitEnemySide;
      battle_->units[slot] = part;
    }
    for (const std::int32_t slot : {8, 9, 10}) {
      BattleUnit& unit = *battle_->units[slot];
      unit.actor.actor.DispPosX = 300 + slot;
      unit.actor.actor.DispPosY = 100 + slot;
      unit.stats.SetWord(CharacterStats::kDefenceWord, static_cast<std::uint16_t>(40 + slot));
      unit.stats.SetWord(CharacterStats::kMagicDefenceWord, static_cast<std::uint16_t>(50 + slot));
      unit.baseStats = unit.stats;
    }
  }

  // Ends the battle of one case of a table, so that the next case starts its own.
  void EndCase() {
    TearDown();
    started_ = false;
  }

  BattleEffects& Engine() { return *engine_; }
  ArmUnit& Arm(std::int32_t slot) { return *static_cast<ArmUnit*>(battle_->units[slot]); }
  Actor& UnitActor(std::int32_t slot) { return battle_->units[slot]->actor.actor; }

  // A motion set started as a root of its own on the first target `slot`.
  EffectActor& StartMotion(std::int32_t motion, bool deferred = false) {
    EffectActor& root = fxfixture::StartRoot(Engine(), {.owner = 10,
                                                        .targets = {10},
                                                        .handler = &BattleEffects::MotionSetChild,
                                                        .paramA = motion});
    if (deferred) Engine().SetDeferred(&root);
    return root;
  }
  EffectActor& StartRecord(MotionRecord record) {
    return fxfixture::StartRoot(Engine(), {.owner = 10, .targets = {10}, .magic = record});
  }

  // One battle frame: both game clocks move on, the roots tick.
  void Frame() { TickFrame(); }
  // A frame in which only the frame clock moves on (game time stands, as it does while the
  // battle runs another action's frames).
  void FrameWithTimeStill() {
    Game::Instance()->frameCounterA += 256;
    engine_->Tick();
    engine_->TickDeferred();
  }
  int RunWhileLive(const EffectActor& actor, int limit) {
    return fxfixture::RunFramesWhile([&actor] { return (actor.flags & kEffectFree) == 0; },
                                     [this] { Frame(); }, limit);
  }

  // The live script children running on `slot`.
  std::vector<EffectActor*> ScriptsOn(std::int32_t slot) {
    std::vector<EffectActor*> scripts;
    for (EffectActor& actor : Engine().actors) {
      if ((actor.flags & kEffectFree) == 0 && actor.handler == &BattleEffects::MotionScriptChild &&
          actor.targets[1] == slot) {
        scripts.push_back(&actor);
      }
    }
    return scripts;
  }

  // Runs frames (game time standing when `timeStill`) until `sound` has played once; the number
  // of that frame, or -1 when it has not within `limit` frames.
  int FrameSoundIsHeard(std::int32_t sound, int limit, bool timeStill = false) {
    for (int frame = 1; frame <= limit; ++frame) {
      timeStill ? FrameWithTimeStill() : Frame();
      if (SoundCount(sound) == 1) return frame;
    }
    return -1;
  }

  static int SoundCount(std::int32_t id) {
    return fxfixture::CountOf(attacktest::PlayedSounds(), id);
  }

  qrvtest::FakeMap map_;
  bool started_ = false;
};

}  // namespace motiontest
