#pragma once

// The effect engine on a battle of hand-made units (the turn tests' game and tables), with a
// magic table of its own and a few chip sheets, and an engine that adds a recording handler.

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include "game/battle/effects/battle_effects.h"
#include "game/battle/effects/effect_handler_table.h"
#include "game/core/base/sine_table.h"
#include "game/core/data/archive.h"
#include "game/core/data/settings.h"
#include "tests/game/battle/effects/effect_fixture_parts.h"
#include "tests/game/battle/turns/turn_fixture.h"

namespace effecttest {

// What the recording handler saw on one call.
struct HandlerCall {
  std::int32_t index;
  std::int32_t phase;
  std::uint32_t clock;
  std::int32_t paramA;
};

// The engine with a handler that records its calls and does what the test asks.
class RecordingEngine : public BattleEffects {
 public:
  explicit RecordingEngine(Battle* owner) : BattleEffects(owner) {}

  std::int32_t Record(EffectActor& actor, std::int32_t a, std::int32_t) {
    const std::int32_t index = IndexOf(actor);
    calls.push_back({index, actor.phase, actor.clock, a});
    if (actor.phase >= kPhaseInterrupt) return 0;
    if (waitFrames >= 0) Wait(actor, waitFrames);
    const int count = CallsOf(index);
    if (count == 1 && index == displayFrom) {
      EffectActor* display = AllocResultDisplay();
      if (display != nullptr) {
        EffectStart start;
        start.actor = display;
        start.owner = actor.owner;
        start.magic = actor.magic;
        start.flags = kEffectTopLevel;
        start.handler = Handler();
        StartActor(start);
        endAfter[IndexOf(*display)] = displayCalls;
      }
    }
    const auto end = endAfter.find(index);
    if (end != endAfter.end() && count >= end->second) {
      lingerFrames = lingerOnEnd;
      return 0;
    }
    return index == endIndex && count >= endOnCall ? 0 : 1;
  }
  int CallsOf(std::int32_t index) const {
    int count = 0;
    for (const HandlerCall& call : calls) count += call.index == index ? 1 : 0;
    return count;
  }

  static EffectHandler Handler() { return static_cast<EffectHandler>(&RecordingEngine::Record); }

  std::vector<HandlerCall> calls;
  // The actor whose handler ends on its endOnCall-th call; -1 none.
  std::int32_t endIndex = -1;
  int endOnCall = 1;
  // >= 0: each call waits this many frames.
  std::int32_t waitFrames = -1;
  // Actors that end on their n-th call, and the frames they then ask the battle to linger.
  std::map<std::int32_t, int> endAfter;
  std::int32_t lingerOnEnd = 0;
  // The actor whose first call shows a result display that ends on its displayCalls-th call.
  std::int32_t displayFrom = -1;
  int displayCalls = 1;
};

// The row the recording handler takes over.
inline constexpr std::int32_t kRecordingRow = 9;

// Sheets of the archive: chip files of 8, 8, 8 and 300 chips, one pattern file.
inline constexpr FileId kSheetA = static_cast<FileId>(0x5101);
inline constexpr FileId kSheetB = static_cast<FileId>(0x5102);
inline constexpr FileId kSheetC = static_cast<FileId>(0x5103);
inline constexpr FileId kLongSheet = static_cast<FileId>(0x5104);
inline constexpr FileId kPatterns = static_cast<FileId>(0x5110);

// Actions of the engine's magic table.
enum EngineAction : std::uint16_t {
  kRecorded,   // the recording row, wait 50
  kIndex82,    // effect index 82
  kIndexFFFF,  // effect index 0xFFFF
  kRow46,      // the empty row 46
  kRow49,      // the idle row
  kRow16,      // the cut scene's row
  kOwnA,       // own sheet A
  kOwnB,       // own sheet B
  kOwnC,       // own sheet C
  kSharedA,    // shared sheet A over 2 slots
  kStay,       // row 33
  kAnnounced,  // row 36, its name announced
  kEngineActionCount,
  // The caption of an announced action's name, on row 74.
  kCaptionAction = 104,
};

inline constexpr std::uint16_t kEngineWait = 50;

inline std::vector<qrvtools::MagicSpec> EngineMagic() {
  std::vector<qrvtools::MagicSpec> magic(kCaptionAction + 1);
  const auto make = [&magic](EngineAction action, std::uint16_t row, const char* name) {
    qrvtools::MagicSpec& record = magic[action];
    record = turntest::Magic(turntest::kFoe, 1, 1, name);
    record.words[kMagicEffectIndexWord] = row;
    record.words[qrvtools::kMagicWaitWord] = kEngineWait;
    record.words[kMagicChipFileWord] = kNoSheetFile;
    record.words[kMagicPatternFileWord] = kNoSheetFile;
  };
  make(kRecorded, kRecordingRow, "recorded");
  make(kIndex82, 82, "index 82");
  make(kIndexFFFF, 0xFFFF, "index ffff");
  make(kRow46, 46, "row 46");
  make(kRow49, 49, "row 49");
  make(kRow16, 16, "row 16");
  make(kOwnA, 36, "own a");
  make(kOwnB, 36, "own b");
  make(kOwnC, 36, "own c");
  make(kSharedA, 36, "shared a");
  make(kStay, 33, "stay");
  make(kAnnounced, 36, "big news");
  magic[kAnnounced].words[0] |= kTargetAnnounce;
  for (int unused = kEngineActionCount; unused < kCaptionAction; ++unused) {
    make(static_cast<EngineAction>(unused), 36, "unused");
  }
  make(kCaptionAction, 74, "caption");
  const auto sheet = [&magic](EngineAction action, FileId chips) {
    magic[action].words[kMagicChipFileWord] = static_cast<std::uint16_t>(chips);
    magic[action].words[kMagicPatternFileWord] = static_cast<std::uint16_t>(kPatterns);
  };
  sheet(kOwnA, kSheetA);
  sheet(kOwnB, kSheetB);
  sheet(kOwnC, kSheetC);
  sheet(kSharedA, kSheetA);
  magic[kSharedA].words[0] |= kMagicSharedSheet;
  magic[kSharedA].words[kMagicSheetSlotsWord] = 2;
  return magic;
}

// `count` chips whose bytes all hold `fill`.
inline qrvtools::ArchiveEntry ChipFile(int count, std::uint8_t fill) {
  return qrvtools::ArchiveEntry::Packed(std::vector<std::uint8_t>(kChipSize * count, fill));
}

class EffectsTest : public turntest::TurnTest {
 protected:
  void SetUp() override {
    files_.magic = qrvtools::WriteMagicTable(EngineMagic());
    std::map<FileId, qrvtools::ArchiveEntry> entries = turntest::TurnEntries(files_);
    entries[kSheetA] = ChipFile(8, 0x11);
    entries[kSheetB] = ChipFile(8, 0x22);
    entries[kSheetC] = ChipFile(8, 0x33);
    entries[kLongSheet] = ChipFile(300, 0x44);
    entries[kPatterns] =
        qrvtools::ArchiveEntry::Packed(std::vector<std::uint8_t>(sizeof(ChipPattern) * 4, 0));
    StartWith(entries);
    BuildSineTable();
    engine_.emplace(battle_);
    battle_->effects = &*engine_;
    OverrideEffectRow(kRecordingRow, RecordingEngine::Handler());
    AddUnit(4, kUnitPlayerSide, 10, 10);
    AddUnit(8, kUnitEnemySide, 11, 10);
    ArchiveHooks hooks;
    hooks.feed = [this] { ++archiveReads_; };
    SetArchiveHooks(hooks);
  }
  void TearDown() override {
    SetArchiveHooks({});
    OverrideEffectRow(kRecordingRow, nullptr);
    for (int row = 0; row < kInterruptRows; ++row) OverrideInterruptRow(row, nullptr);
    engine_.reset();
    TurnTest::TearDown();
  }

  RecordingEngine& Engine() { return *engine_; }

  // A started top-level actor of the recording row owned by slot 4, aimed at `target`.
  EffectActor& StartRecorded(std::uint32_t flags = kEffectTopLevel, std::int32_t target = 8) {
    return fxfixture::StartRoot(
        Engine(),
        {.owner = 4, .targets = {target}, .magic = kRecorded, .flags = flags, .paramA = kRecorded});
  }

  std::optional<RecordingEngine> engine_;
  int archiveReads_ = 0;
};

}  // namespace effecttest
