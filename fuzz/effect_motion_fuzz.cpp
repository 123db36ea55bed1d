// effect_motion: an effect-motion file and a motion number. The file goes through its checked
// view from a block of exactly its size (so that a read past it is seen by the address
// sanitizer): every group of every motion the header can hold is listed and each of their
// scripts parsed, to at most 30 commands ending in an end command, with finite path points,
// and parsed again into a room of a size the file's length picks, never past it.
// Then the file is served as the battle archive's entry and the motion is played on the
// boss (its arms in slots 8 and 9, its body in slot 10) of a battle built by hand on a game
// standing on a small field, for 600 frames of a fake clock: every script parses within its
// block, the paths that write positions are finite, and the frames end. (Inputs whose timing
// curves are very long run fewer frames, so that each stays within the time an input has.)
//   byte 0   the motion number
//   byte 1   bit 0: the motion's root runs deferred (it reads game time); bit 1: game time
//            stands still on every other frame; bit 2: the map scroll is (-4000, 3000)
//   byte 2   the arms' claw opening at the start
//   then the file
// A sound id outside the sound archive is the game's data error, which ends the input.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <vector>

#include "fuzz/battle_fuzz_setup.h"
#include "fuzz/quiet_stderr.h"
#include "fuzz/require.h"
#include "game/battle/control/battle.h"
#include "game/battle/effects/battle_effects.h"
#include "game/battle/effects/effect_motion_file.h"
#include "game/battle/units/arm_unit.h"
#include "game/battle/units/battle_unit.h"
#include "game/core/base/arena.h"
#include "game/core/base/data_error.h"
#include "game/core/base/file_id.h"
#include "game/core/data/archive.h"
#include "game/core/state/game_state.h"
#include "game/core/world/game.h"
#include "game/field/maps/map.h"
#include "tools/archive/archive_writer.h"
#include "tools/archive/packer.h"
#include "tools/battle_writers/battle_archive_set.h"

namespace {

constexpr std::size_t kMotionHeaderBytes = 3;
constexpr int kMotionFrames = 600;
// Motions the header of a file of this size can name at most.
constexpr std::int32_t kMotionListLimit = 64;
constexpr std::int32_t kMotionBossSlots[] = {8, 9, 10};
constexpr std::int32_t kMotionBossKinds[] = {6, 7, 8};

// Every group's scripts of every motion, parsed from the exact block; returns the point count of
// the longest timing curve.
std::int32_t ParseEveryScript(std::span<const std::uint8_t> file) {
  std::int32_t longest = 0;
  const std::vector<std::uint8_t> exact(file.begin(), file.end());
  const EffectMotionFile view(exact.data(), exact.size());
  const MotionUnitState unit{120.5, -40.25, 24};
  std::vector<MotionCommand> commands(kMotionCommandLimit);
  // A room whose size the file's length picks, from a few bytes to far more than most scripts.
  std::vector<std::uint8_t> roomBlock((file.size() * 24) % 16384);
  void* const mark = ArenaAlloc(0);
  for (std::int32_t motion = -1; motion < kMotionListLimit; ++motion) {
    for (const MotionGroup& group : view.MotionGroups(motion)) {
      Require(group.unitSlot >= kMotionFirstSlot && group.unitSlot <= kMotionLastSlot);
      for (const std::int32_t offset : group.scriptOffsets) {
        Require(offset >= 0 && static_cast<std::size_t>(offset) + 2 <= exact.size());
        const std::int32_t count = view.ParseScript(offset, unit, commands.data());
        Require(count >= 1 && count <= kMotionCommandLimit);
        Require(commands[static_cast<std::size_t>(count) - 1].opcode == kMotionEnd);
        // The same script into a room of exactly its bytes: it fits and parses alike, or it
        // takes nothing.
        MotionRoom room{roomBlock.data(), roomBlock.data() + roomBlock.size()};
        std::vector<MotionCommand> inRoom(kMotionCommandLimit);
        const std::int32_t roomCount = view.ParseScript(offset, unit, inRoom.data(), room);
        Require(room.next >= roomBlock.data() && room.next <= roomBlock.data() + roomBlock.size());
        Require(roomCount == 0 ? room.next == roomBlock.data() : roomCount == count);
        for (std::int32_t i = 0; i < roomCount; ++i) {
          const MotionCommand& a = commands[static_cast<std::size_t>(i)];
          const MotionCommand& b = inRoom[static_cast<std::size_t>(i)];
          Require(a.opcode == b.opcode && std::equal(a.words, a.words + 3, b.words));
        }
        for (std::int32_t i = 0; i < count; ++i) {
          const MotionCommand& command = commands[static_cast<std::size_t>(i)];
          if (command.opcode == kMotionTiming) longest = std::max(longest, command.words[1]);
          if (command.path == nullptr) continue;
          for (const double at : {0.0, 0.5, 1.0}) {
            SplinePoint point{};
            command.path->Eval(point, at);
            Require(std::isfinite(point.x) && std::isfinite(point.y));
          }
        }
      }
    }
    ArenaRelease(mark);
  }
  return longest;
}

// The frames an input runs: 600, or fewer when its curves are so long that every actor of the
// pool running one of them each frame would outrun the time an input is given. Each frame a
// script evaluates its curve's polynomial term by term, the square of its points.
int FramesFor(std::int32_t longestCurve) {
  constexpr std::int64_t kTermBudget = 400'000'000;
  const std::int64_t points = std::max<std::int64_t>(1, longestCurve);
  const std::int64_t perFrame = std::int64_t{kGeneralEffectActors} * points * points;
  return static_cast<int>(std::clamp<std::int64_t>(kTermBudget / perFrame, 1, kMotionFrames));
}

struct MotionSandbox : battlefuzz::FieldSandbox {
  MotionSandbox() {
    qrvtools::BattleArchiveSet set;
    set.Set(kEffectMotionFileId, qrvtools::ArchiveEntry::Packed({0, 0}));
    ServeBattleSet(set, "/qrvfuzz-motion", "/qrvfuzz-motion-saves");
    // The battle archive's entries, packed once: each input only packs its own file.
    const std::map<FileId, qrvtools::ArchiveEntry> entries = set.Entries(
        battlefuzz::FieldEntries(battlefuzz::kPlainFieldScene, battlefuzz::kPlainFieldMap));
    for (const auto& [id, entry] : entries) {
      if (ArchiveOf(id) != ArchiveOf(kEffectMotionFileId)) continue;
      if (battleEntries.size() <= IndexOf(id)) battleEntries.resize(IndexOf(id) + 1);
      qrvtools::ArchiveEntry& stored = battleEntries[IndexOf(id)];
      stored = entry;
      if (entry.kind == qrvtools::ArchiveEntry::Kind::kPacked) {
        stored = qrvtools::ArchiveEntry::Raw(qrvtools::Pack(entry.data, entry.options));
      }
    }
    StartOnField(4, 5);
  }

  // The file as the battle archive's entry.
  void ServeMotionFile(std::span<const std::uint8_t> file) {
    battleEntries[IndexOf(kEffectMotionFileId)] = qrvtools::ArchiveEntry::Raw(
        qrvtools::Pack(std::vector<std::uint8_t>(file.begin(), file.end()), {}));
    const std::uint32_t archive = ArchiveOf(kEffectMotionFileId);
    bytes[archive] = qrvtools::BuildArchive(battleEntries);
    files.Put(battlefuzz::ArchivePath(archive), bytes[archive]);
    Require(LoadArchiveTables());
  }

  std::vector<qrvtools::ArchiveEntry> battleEntries;
  std::optional<BattleEffects> engine;
};

MotionSandbox* motionSandbox = nullptr;

void RequireScriptsBounded(const BattleEffects& engine) {
  for (int i = 0; i < kEffectActors; ++i) {
    const EffectActor& actor = engine.actors[i];
    if ((actor.flags & kEffectFree) != 0 || actor.handler != &BattleEffects::MotionScriptChild) {
      continue;
    }
    const MotionCommand* commands = engine.motionScripts[i].commands;
    if (commands == nullptr) continue;
    Require(actor.phase >= 0 && actor.phase < kMotionCommandLimit);
    int end = 0;
    while (end < kMotionCommandLimit && commands[end].opcode != kMotionEnd) ++end;
    Require(end < kMotionCommandLimit);
    // The positions a path writes come from its spline: finite wherever it is evaluated.
    for (int c = 0; c < end; ++c) {
      if (commands[c].path == nullptr) continue;
      SplinePoint point{};
      commands[c].path->Eval(point, 0.37);
      Require(std::isfinite(point.x) && std::isfinite(point.y));
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  QuietStderr(argc, argv);
  static MotionSandbox instance;
  motionSandbox = &instance;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < kMotionHeaderBytes) return 0;
  MotionSandbox& sandbox = *motionSandbox;
  const std::span<const std::uint8_t> file(data + kMotionHeaderBytes, size - kMotionHeaderBytes);
  const int frames = FramesFor(ParseEveryScript(file));
  sandbox.ServeMotionFile(file);

  Game& game = *sandbox.game;
  const std::int32_t motion = data[0];
  const bool deferred = (data[1] & 1) != 0;
  const bool timeHalts = (data[1] & 2) != 0;
  Map* map = game.scene;
  const std::int32_t scrollX = map != nullptr ? map->scrollX : 0;
  const std::int32_t scrollY = map != nullptr ? map->scrollY : 0;
  if (map != nullptr && (data[1] & 4) != 0) map->SetScroll(-4000, 3000);

  sandbox.clock.StartInput();
  void* const mark = ArenaAlloc(0);
  auto* battle = new (ArenaAlloc(sizeof(Battle))) Battle;
  battle->actorBase = game.actorCount;
  for (std::size_t k = 0; k < std::size(kMotionBossSlots); ++k) {
    BattleUnit* unit = CreateBattleUnit(kMotionBossSlots[k], kMotionBossKinds[k]);
    unit->flags = kUnitEnemySide;
    unit->actor.actor.DispPosX = 200 + 60 * static_cast<std::int32_t>(k);
    unit->actor.actor.DispPosY = 150;
    if (auto* arm = dynamic_cast<ArmUnitBase*>(unit)) arm->clawOpen = data[2];
    battle->units[kMotionBossSlots[k]] = unit;
  }
  sandbox.engine.emplace(battle);
  BattleEffects& engine = *sandbox.engine;
  battle->effects = &engine;

  EffectActor* root = engine.AllocActor(10, -1);
  Require(root != nullptr);
  EffectStart start;
  start.actor = root;
  start.owner = 10;
  start.flags = kEffectTopLevel;
  start.handler = &BattleEffects::MotionSetChild;
  start.paramA = motion;
  engine.StartActor(start);
  if (deferred) engine.SetDeferred(root);

  try {
    for (int frame = 0; frame < frames && (root->flags & kEffectFree) == 0; ++frame) {
      game.frameCounterA += 256;
      if (!timeHalts || frame % 2 == 0) game.state->Time += 256;
      engine.Tick();
      engine.TickDeferred();
      RequireScriptsBounded(engine);
    }
  } catch (const DataError&) {
    // A sound the file names that the archives do not hold: the game's data error.
  } catch (const GameTimeOver&) {
  }

  for (EffectActor& actor : engine.actors) {
    if ((actor.flags & kEffectFree) == 0 && actor.parent == nullptr) engine.FreeTree(&actor);
  }
  sandbox.engine.reset();
  CurrentBattle = nullptr;
  if (map != nullptr) map->SetScroll(scrollX, scrollY);
  ArenaRelease(mark);
  return 0;
}
