#pragma once

// Attacks and result displays on a battle of hand-made units: a magic table whose attack runs
// the attack row and whose result displays run the defeat rows, an engine that traces every
// call of the handlers a test starts (phase, wait, pose), the sprite pool, silent sounds and
// a list of the sounds played.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <map>
#include <new>
#include <optional>
#include <stdexcept>
#include <vector>

#include "game/battle/control/battle.h"
#include "game/battle/control/battle_test_hooks.h"
#include "game/battle/effects/battle_effects.h"
#include "game/battle/effects/effect_handler_table.h"
#include "game/battle/fx/fx_texture_page.h"
#include "game/battle/grid/battle_grid.h"
#include "game/battle/pool/sprite_effect_pool.h"
#include "game/battle/units/battle_unit.h"
#include "game/core/audio/sound_mixer.h"
#include "game/core/base/arena.h"
#include "game/core/base/sine_table.h"
#include "game/core/data/archive.h"
#include "game/core/data/settings.h"
#include "game/core/state/game_state.h"
#include "game/core/world/game.h"
#include "host/random.h"
#include "tests/game/battle/effects/effect_fixture_parts.h"
#include "tests/game/battle/turns/turn_fixture.h"
#include "tools/battle_writers/battle_sheets.h"
#include "tools/battle_writers/fx_texture_pages.h"

namespace attacktest {

// Records of the test's magic table.
enum AttackRecord : std::uint16_t {
  kStrike = 0,         // the plain attack: the attack row
  kVenom = 1,          // a weapon's added effect: sleep, on the traced row
  kRestRecords = 2,    // 2..99 end at once
  kFallDisplay = 100,  // the collapse
  kDismissDisplay = 101,
  kFadeDisplay = 102,
  kMagicRecords = 106,
};

// The row the added effect runs on, taken over by a tracing handler.
inline constexpr std::int32_t kAddedEffectRow = 9;
// A weapon whose added effect is kVenom, and one without.
inline constexpr std::int16_t kVenomBlade = 44;

inline std::vector<qrvtools::MagicSpec> AttackMagic() {
  std::vector<qrvtools::MagicSpec> magic(kMagicRecords);
  const auto make = [&magic](std::uint16_t record, std::uint16_t kind, std::uint16_t row) {
    qrvtools::MagicSpec& entry = magic[record];
    entry = turntest::Magic(turntest::kFoe, kind, 1, "attack");
    entry.words[2] = row;
    entry.words[10] = 1;
    entry.words[19] = 0xFFFF;
    entry.words[20] = 0xFFFF;
  };
  for (std::uint16_t record = 0; record < kMagicRecords; ++record) make(record, 0, 36);
  make(kStrike, 0, 3);
  make(kVenom, 14, kAddedEffectRow);
  make(kFallDisplay, 0, 70);
  make(kDismissDisplay, 0, 71);
  make(kFadeDisplay, 0, 58);
  return magic;
}

// A unit whose size, result display and attack kind a test sets.
class AttackUnit : public turntest::TestUnit {
 public:
  std::int32_t Width() const override { return width; }
  std::int32_t ResultEffectId() const override { return resultId; }
  // The unit turns as battle units do (the turn tests' unit only notes it).
  void Face(std::int32_t direction) override { BattleUnit::Face(direction); }
  std::int32_t width = 2;
  std::int32_t resultId = kFallDisplay;
};

// One call of a traced handler: the frame, the phase before and after, the wait it set (-1
// none), the watched unit's pattern after the call and whether the handler ended.
struct TracedCall {
  int frame;
  std::int32_t phase;
  std::int32_t after;
  std::int32_t wait;
  std::int32_t pose;
  bool ended;
  bool operator==(const TracedCall&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const TracedCall& call) {
  return out << "{f" << call.frame << " p" << call.phase << "->" << call.after << " w" << call.wait
             << " pose " << call.pose << (call.ended ? " end}" : "}");
}

class TraceEngine : public BattleEffects {
 public:
  explicit TraceEngine(Battle* owner) : BattleEffects(owner) {}

  std::int32_t TraceAttack(EffectActor& actor, std::int32_t a, std::int32_t b) {
    return Trace(actor, &BattleEffects::AttackHandler, a, b);
  }
  std::int32_t TraceFall(EffectActor& actor, std::int32_t a, std::int32_t b) {
    return Trace(actor, &BattleEffects::FallResultHandler, a, b);
  }
  std::int32_t TraceDismiss(EffectActor& actor, std::int32_t a, std::int32_t b) {
    return Trace(actor, &BattleEffects::DismissResultHandler, a, b);
  }
  std::int32_t TraceFade(EffectActor& actor, std::int32_t a, std::int32_t b) {
    return Trace(actor, &BattleEffects::FadeResultHandler, a, b);
  }
  // The added effect: its frame, mode and notification, then it ends.
  std::int32_t TraceAdded(EffectActor& actor, std::int32_t, std::int32_t) {
    added.push_back({actor.clock, actor.mode, actor.notifyOwner, actor.targets[1]});
    return 0;
  }

  std::int32_t Trace(EffectActor& actor, EffectHandler handler, std::int32_t a, std::int32_t b) {
    const std::int32_t before = actor.phase;
    const std::int32_t result = (this->*handler)(actor, a, b);
    const bool waited = actor.waitStart == actor.clock && actor.waitLength != 0;
    const BattleUnit* unit = battle->units[poseSlot];
    calls.push_back({frame, before, actor.phase,
                     waited ? static_cast<std::int32_t>(actor.waitLength / 256) : -1,
                     unit != nullptr ? unit->Pattern() : -1, result == 0});
    return result;
  }

  struct Added {
    // The actor's own clock at its first call.
    std::uint32_t clock;
    std::int32_t mode;
    std::int32_t notifyOwner;
    std::int32_t target;
    bool operator==(const Added&) const = default;
  };

  std::vector<TracedCall> calls;
  std::vector<Added> added;
  int frame = 0;
  // The unit whose pattern the trace shows.
  std::int32_t poseSlot = 0;
};

inline std::vector<std::int32_t>& PlayedSounds() {
  static std::vector<std::int32_t> sounds;
  return sounds;
}
inline void RecordPlayedSound(std::int32_t id, bool) { PlayedSounds().push_back(id); }

// The motions the battle played, with the actor each played on.
struct PlayedMotion {
  const Actor* actor;
  std::int32_t motion;
  bool operator==(const PlayedMotion&) const = default;
};
inline std::vector<PlayedMotion>& PlayedMotions() {
  static std::vector<PlayedMotion> motions;
  return motions;
}
inline void RecordPlayedMotion(void*, const Actor& actor, std::int32_t motion) {
  PlayedMotions().push_back({&actor, motion});
}

struct ResultSeen {
  std::int32_t target;
  std::int32_t base;
  std::int32_t amount;
};
inline std::vector<ResultSeen>& SeenResults() {
  static std::vector<ResultSeen> results;
  return results;
}
inline void RecordResult(void*, std::int32_t target, std::int32_t base, std::int32_t amount) {
  SeenResults().push_back({target, base, amount});
}

// Every battle sound the engine plays, silent, so that a test hears them through the mixer.
inline void AddSilentBattleSounds(std::map<FileId, qrvtools::ArchiveEntry>& entries) {
  const qrvtools::ArchiveEntry silent = qrvtools::ArchiveEntry::Raw(qrvtools::SilentSound());
  for (std::uint32_t i = 0; i <= qrvtools::kLastBattleSound; ++i) {
    entries[static_cast<FileId>(0x7000 + i)] = silent;
  }
}

// A battle of hand-made units with an effect engine of type `Engine`: the turn fixture's
// battle over archives that hold every battle sound, silent, and the parts every effect
// fixture starts and puts back.
template <typename Engine>
class EffectBattleTest : public turntest::TurnTest {
 protected:
  // The battle of `magic` over the turn archives of files_, silent sounds and `extra`, with the
  // sine table and the engine.
  void StartEngineBattle(const std::vector<qrvtools::MagicSpec>& magic,
                         const std::map<FileId, qrvtools::ArchiveEntry>& extra = {}) {
    files_.magic = qrvtools::WriteMagicTable(magic);
    std::map<FileId, qrvtools::ArchiveEntry> entries = turntest::TurnEntries(files_);
    AddSilentBattleSounds(entries);
    for (const auto& [id, entry] : extra) entries[id] = entry;
    StartWith(entries);
    BuildSineTable();
    engine_.emplace(battle_);
    battle_->effects = &*engine_;
  }
  // A flat field and the sprite pool.
  void LayField() {
    fxfixture::LayFlatField(*battle_, cells_);
    pool_ = fxfixture::GiveSpritePool(*battle_);
  }
  // The sounds played go to PlayedSounds() from now on.
  void ListenToSounds() {
    PlayedSounds().clear();
    previousObserver_ = Mixer.SetPlayObserver(&RecordPlayedSound);
    listening_ = true;
  }
  // The game clocks move on by one frame's step.
  static void StepClocks() {
    Game& game = *Game::Instance();
    const auto step = static_cast<std::uint32_t>(Settings.FrameStep());
    game.frameCounterA += step;
    game.state->Time += step;
  }
  // One battle frame of the engine: the clocks move on and every root ticks once, the
  // background after the roots.
  void TickFrame() {
    StepClocks();
    engine_->Tick();
    engine_->TickDeferred();
  }
  // What every effect battle puts back: the test hooks, the sound observer and the engine.
  void EndEngineBattle() {
    BattleTesting = BattleTestHooks{};
    if (listening_) Mixer.SetPlayObserver(previousObserver_);
    engine_.reset();
    TurnTest::TearDown();
  }

  static constexpr std::int32_t kGridRows = fxfixture::kFieldRows;

  std::optional<Engine> engine_;
  std::vector<GridCell> cells_;
  SpriteEffectPool* pool_ = nullptr;
  SoundMixer::PlayObserver previousObserver_ = nullptr;
  bool listening_ = false;
};

class AttackTest : public EffectBattleTest<TraceEngine> {
 protected:
  void SetUp() override {
    std::vector<qrvtools::ItemSpec> items = turntest::TestItems();
    items.push_back({.key = static_cast<std::uint16_t>(kVenomBlade),
                     .effect = kVenom,
                     .category = 8,
                     .name = "venom blade",
                     .description = ""});
    StartEffectBattle(items);
    OverrideEffectRow(kAddedEffectRow, static_cast<EffectHandler>(&TraceEngine::TraceAdded));
    ListenToSounds();
    PlayedMotions().clear();
    SeenResults().clear();
    BattleTesting.onResult = &RecordResult;
    BattleTesting.onMotion = &RecordPlayedMotion;
  }
  // The battle's magic table; fixtures of other actions add their records.
  virtual std::vector<qrvtools::MagicSpec> MagicTable() const { return AttackMagic(); }

  // The battle of MagicTable() and `items` over the turn archives, silent sounds and `extra`:
  // the sine table, the traced engine, a flat field, the sprite pool, and archives that fail
  // loudly on a missing entry.
  void StartEffectBattle(const std::vector<qrvtools::ItemSpec>& items,
                         const std::map<FileId, qrvtools::ArchiveEntry>& extra = {}) {
    files_.items = qrvtools::WriteItemTable(items);
    StartEngineBattle(MagicTable(), extra);
    LayField();
    ArchiveHooks hooks;
    hooks.wait = [](std::uint32_t) { throw std::runtime_error("an archive entry is missing"); };
    SetArchiveHooks(hooks);
  }
  // The two effect texture pages, as archive entries.
  static std::map<FileId, qrvtools::ArchiveEntry> EffectTexturePageEntries() {
    std::map<FileId, qrvtools::ArchiveEntry> entries;
    for (int page = 0; page < 2; ++page) {
      entries[qrvtools::kBattleTexturePageFiles[page]] =
          qrvtools::ArchiveEntry::Packed(qrvtools::EffectTexturePagePicture(page));
    }
    return entries;
  }
  // The common page and a fresh shape heap, as a battle starts them.
  void StartOverlays() {
    CurrentBattle = battle_;
    EffectTexturePage.Init();
    battle_->ClearOverlays();
  }

  void TearDown() override {
    SetArchiveHooks({});
    OverrideEffectRow(kAddedEffectRow, nullptr);
    EndEngineBattle();
  }

  // A unit of the slot's side at cell (x, y, 2), facing `facing`, with `hp` of 100 HP, a sure
  // hit and no evasion.
  AttackUnit& Place(std::int32_t slot, std::int32_t x, std::int32_t y, std::int32_t facing,
                    std::int32_t hp = 100) {
    AttackUnit* unit =
        &NewUnit<AttackUnit>(slot, slot >= 8 ? kUnitEnemySide : kUnitPlayerSide, x, y);
    unit->stats.SetWord(CharacterStats::kMaxHpWord, 100);
    unit->stats.SetWord(CharacterStats::kHpWord, static_cast<std::uint16_t>(hp));
    unit->stats.SetWord(CharacterStats::kHitWord, 100);
    unit->stats.SetWord(CharacterStats::kEvasionWord, 0);
    for (int e = 0; e < 4; ++e) unit->stats.SetWord(CharacterStats::kAffinityWord + e, 2);
    fxfixture::PutOnCell(*unit, x, y).PtnNo = facing;
    fxfixture::KeepOwnColours(*unit);
    return *unit;
  }
  static void SetAttackKind(BattleUnit& unit, std::int32_t kind) {
    unit.stats.SetWord(CharacterStats::kAttackStyleWord, static_cast<std::uint16_t>(kind));
  }
  static void Equip(BattleUnit& unit, std::int16_t key) {
    CharacterStatus status = unit.stats.Status();
    status.Equipment[0] = key;
    unit.stats.SetStatus(status);
  }

  TraceEngine& Engine() { return *engine_; }

  // Starts a traced root of `owner` on `target` with the handler.
  EffectActor& StartTraced(EffectHandler handler, std::int32_t owner, std::int32_t target,
                           std::int32_t magic, std::int32_t paramA = 0) {
    return fxfixture::StartRoot(Engine(), {.owner = owner,
                                           .targets = {target},
                                           .magic = magic,
                                           .handler = handler,
                                           .paramA = paramA});
  }
  EffectActor& StartAttack(std::int32_t owner, std::int32_t target) {
    Engine().poseSlot = owner;
    return StartTraced(static_cast<EffectHandler>(&TraceEngine::TraceAttack), owner, target,
                       kStrike);
  }

  // One battle frame of the engine: the game clocks move on and every root ticks once.
  void Frame() {
    Game& game = *Game::Instance();
    game.frameCounterA += 256;
    game.state->Time += 256;
    ++Engine().frame;
    Engine().Tick();
    Engine().TickDeferred();
  }
  // Frames until every effect actor is free again (at most `limit`); the frames run.
  int RunToEnd(int limit = 600) {
    int frames = 0;
    while (frames < limit && Engine().CountFree() + FreeDisplays() < kEffectActors) {
      Frame();
      ++frames;
    }
    return frames;
  }
  int FreeDisplays() const {
    int free = 0;
    for (int i = kGeneralEffectActors; i < kEffectActors; ++i) {
      if ((engine_->actors[i].flags & kEffectFree) != 0) ++free;
    }
    return free;
  }
  // The pool's busy slots of a motion.
  int Spawned(SpriteMotion motion) const {
    int count = 0;
    for (std::int32_t i = 0; i < pool_->count; ++i) {
      const SpriteSlot& slot = pool_->slots[i];
      if ((slot.state & SpriteSlot::kFree) == 0 && slot.motion == motion) ++count;
    }
    return count;
  }
  static int CountOf(const std::vector<std::int32_t>& list, std::int32_t value) {
    return fxfixture::CountOf(list, value);
  }
};

}  // namespace attacktest
