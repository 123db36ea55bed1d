// The battle's set-up: the enemy kinds, the fourteen units, the markers and the enlarged actor
// table; the spirits' summon; the command skill rows.
#include "game/battle/setup/battle_setup.h"

#include <algorithm>
#include <cstring>

#include "game/battle/control/battle.h"
#include "game/battle/effects/battle_effects.h"
#include "game/battle/hud/battle_gauge.h"
#include "game/battle/turns/turn_support.h"
#include "game/core/base/arena.h"
#include "game/core/data/data_records.h"
#include "game/core/graphics/chip_set.h"
#include "game/core/state/actor.h"
#include "game/core/state/characters.h"
#include "game/core/state/game_state.h"
#include "game/core/state/party.h"
#include "game/core/world/actor_links.h"
#include "game/core/world/game.h"

namespace {

constexpr std::int32_t kEmptySlotStatus = 0x80B1;
constexpr std::int32_t kMemberStatus = 0x8031;
constexpr std::int32_t kPlacedUnitStatus = 0x8091;
constexpr std::int32_t kSummonedStatus = 0x8011;
constexpr std::int32_t kMarkerStatus = 0xA0;

// An empty spirit sheet, which the summon fills from the spirit's own files.
constexpr std::int32_t kSpiritChips = 80;
constexpr std::int32_t kSpiritPatterns = 24;

// A file number of a stats record; 0xFFFF names no file.
std::int32_t FileOf(const CharacterStats& stats, int word) {
  const std::uint16_t file = stats.Word(word);
  return file == kRecordNone ? -1 : file;
}

// The sorted tile map of scene kind 1 composes its sprites from unprepared chips.
bool PreparesSheets(const Game& game) { return game.sceneKind != 1; }

// A sprite sheet of the battle's own: toned like the field's sheets, and prepared for drawing
// unless the scene composes its sprites unprepared.
ChipSet* LoadSheet(Game& game, std::int32_t chipFile, std::int32_t patternFile) {
  ChipSet* sheet = ArenaNew<ChipSet>();
  sheet->Load(chipFile, patternFile, false);
  game.ApplyTone(sheet, 0, sheet->chipCount);
  if (PreparesSheets(game)) {
    sheet->PremultiplyAlpha(0, sheet->chipCount);
    sheet->ConvertPixels(0, sheet->chipCount);
  }
  return sheet;
}

// The sheet a stats record names for its sprites.
ChipSet* LoadUnitSheet(Game& game, const CharacterStats& stats) {
  return LoadSheet(game, FileOf(stats, CharacterStats::kChipFileWord),
                   FileOf(stats, CharacterStats::kPatternFileWord));
}

// The link buffers of the layered map's cover drawing; other scene kinds draw without them.
// A spirit summoned again keeps the buffers it has.
void GiveLinkBuffers(Game& game, Actor& actor) {
  if (game.sceneKind == 0) {
    if (actor.spriteCover == nullptr) actor.spriteCover = ArenaNew<SpriteCoverCache>();
    if (actor.shadowStrip == nullptr) actor.shadowStrip = ArenaNew<ShadowStripCache>();
  } else {
    actor.spriteCover = nullptr;
    actor.shadowStrip = nullptr;
  }
  game.ResetActorLink(actor);
}

// A unit's actor starts from a blank record: arena storage holds what earlier users left.
BattleUnit* NewUnit(std::int32_t slot, std::int32_t kind) {
  BattleUnit* unit = CreateBattleUnit(slot, kind);
  std::memset(static_cast<void*>(&unit->actor), 0, sizeof unit->actor);
  return unit;
}

// Party members and spirits keep their HP gauge shown; an enemy's shows only after a hit.
void GiveGauges(BattleUnit& unit) {
  unit.gauge = ArenaNew<BattleGauge>();
  unit.gauge->Init(&unit, (unit.flags & kUnitPlayerSide) != 0);
  unit.atGauge = ArenaNew<AtGauge>();
  unit.atGauge->Init(&unit);
}

}  // namespace

void Battle::ReadEnemyKinds(const BattleRecord& record) {
  Game& game = *Game::Instance();
  const std::int32_t expected = record.words[kRecordPartySize];
  const std::int32_t members = game.state->Party.Count();
  for (int k = 0; k < kEnemyKinds; ++k) {
    CharacterStats& kind = enemyKinds[k];
    std::memset(kind.Bytes(), 0, CharacterStats::kSize);
    enemySheets[k] = nullptr;
    const std::uint16_t file = record.words[kRecordKindFiles + k];
    if (file == kRecordNone) continue;
    ReadBattleRecordEntry(kind.Bytes(), CharacterStats::kSize, file);
    const std::int32_t level =
        LoweredEnemyLevel(record.words[kRecordKindLevels + k], expected, members);
    kind.SetWord(CharacterStats::kLevelWord, static_cast<std::uint16_t>(level));
    enemySheets[k] = LoadUnitSheet(game, kind);
  }
}

void Battle::CreateUnits(const BattleRecord& record) {
  Game& game = *Game::Instance();
  GameState& state = *game.state;
  const Actor& leader = state.Actor[0];
  actorBase = std::clamp(game.actorCount, 0, kMaxActors);

  // The engine's hold on units from an earlier battle.
  if (effects != nullptr) effects->ResetActors();

  // The party.
  for (std::int32_t slot = 0; slot < Party::kSlots; ++slot) {
    const std::uint8_t who = state.Party.Who[slot];
    if (who == Party::kEmptySlot) {
      BattleUnit* unit = NewUnit(slot, kPartyUnitKind);
      units[slot] = unit;
      std::memset(unit->stats.Bytes(), 0, CharacterStats::kSize);
      unit->baseStats = unit->stats;
      game.InitActor(unit->actor.actor, 0, 0, 0, 0, 0, kEmptySlotStatus);
      unit->flags = kUnitAbsent | kUnitPlayerSide;
      unit->commandSkill = 0;
      continue;
    }
    // A character number the table does not hold reads as an all-zero record.
    CharacterStats stats;
    std::memset(stats.Bytes(), 0, CharacterStats::kSize);
    state.Party.GetMemberStats(stats, who);
    BattleUnit* unit = NewUnit(slot, stats.Word(CharacterStats::kUnitKindWord));
    units[slot] = unit;
    unit->SetStats(stats.Word(CharacterStats::kLevelWord), stats);
    Party::ApplyEquipment(unit->stats);
    unit->baseStats = unit->stats;
    Actor& actor = unit->actor.actor;
    game.InitActor(actor, leader.X, leader.Y, leader.Z, leader.PtnNo & 7, 0, kMemberStatus);
    unit->flags = kUnitPlayerSide;
    unit->stats.SetWord32(CharacterStats::kMagicUseFlagWord, unit->stats.MagicUseFlag() | 1u);
    GiveGauges(*unit);
    actor.actorChips = LoadUnitSheet(game, stats);
    unit->commandSkill = state.Party.GetCommand(who);
    CreateBattleAI(slot, stats.Word(CharacterStats::kAiTypeWord));
    // The hero stands in for the party on the field; the others enter from it.
    if (who != 0) actor.Status |= kHiddenStatus;
  }

  // The spirits, out of play until summoned again.
  for (std::int32_t slot = 4; slot < 8; ++slot) {
    BattleUnit* unit = NewUnit(slot, kSpiritUnitKind);
    units[slot] = unit;
    ChipSet* sheet = ArenaNew<ChipSet>();
    auto* chips = static_cast<SpriteChip*>(ArenaAlloc(kSpiritChips * sizeof(SpriteChip)));
    auto* patterns = static_cast<ChipPattern*>(ArenaAlloc(kSpiritPatterns * sizeof(ChipPattern)));
    std::memset(static_cast<void*>(chips), 0, kSpiritChips * sizeof(SpriteChip));
    std::memset(static_cast<void*>(patterns), 0xFF, kSpiritPatterns * sizeof(ChipPattern));
    sheet->Attach(chips, patterns, kSpiritChips, kSpiritPatterns);
    unit->actor.actor.actorChips = sheet;
    unit->commandSkill = 0;
    SummonSpirit(slot, kSpiritRecordFile);
    const Actor& first = units[0]->actor.actor;
    game.InitActor(unit->actor.actor, first.X, first.Y, first.Z, 2, 0, kPlacedUnitStatus);
    unit->flags = kUnitAbsent | kUnitPlayerSide | kUnitSpirit;
    GiveGauges(*unit);
    CreateBattleAI(slot, unit->stats.Word(CharacterStats::kAiTypeWord));
  }

  // The enemies of the six placements.
  for (std::int32_t slot = 8; slot < kBattleSlots; ++slot) {
    const std::int32_t k = slot - 8;
    const std::int32_t kind = PlacementKind(record, k);
    if (kind < 0) {
      BattleUnit* unit = NewUnit(slot, kEnemyUnitKind);
      units[slot] = unit;
      std::memset(unit->stats.Bytes(), 0, CharacterStats::kSize);
      unit->baseStats = unit->stats;
      game.InitActor(unit->actor.actor, 0, 0, 0, 0, 0, kEmptySlotStatus);
      unit->flags = kUnitAbsent | kUnitEnemySide;
      unit->commandSkill = 0;
      continue;
    }
    const CharacterStats& kindRecord = enemyKinds[kind];
    BattleUnit* unit = NewUnit(slot, kindRecord.Word(CharacterStats::kUnitKindWord));
    units[slot] = unit;
    unit->stats = kindRecord;
    Actor& actor = unit->actor.actor;
    actor.actorChips = enemySheets[kind];
    unit->SetStats(kindRecord.Word(CharacterStats::kLevelWord), kindRecord);
    Party::ApplyEquipment(unit->stats);
    unit->baseStats = unit->stats;
    const std::uint16_t* placement = &record.words[kRecordPlacements + k * kPlacementWords];
    game.InitActor(actor, placement[0], placement[1], placement[2], placement[3] & 7, 0,
                   kPlacedUnitStatus);
    unit->flags = kUnitEnemySide;
    unit->stats.SetWord32(CharacterStats::kMagicUseFlagWord, 0xFFFFFFFFu);
    GiveGauges(*unit);
    unit->commandSkill = 0;
    CreateBattleAI(slot, unit->stats.Word(CharacterStats::kAiTypeWord));
  }

  // Link buffers and a clear state for the party and the enemies.
  for (std::int32_t slot = 0; slot < kBattleSlots; ++slot) {
    if (slot >= 4 && slot < 8) continue;
    GiveLinkBuffers(game, units[slot]->actor.actor);
    ResetUnitState(slot);
  }

  // The markers.
  for (BattleActor& marker : markers) {
    std::memset(static_cast<void*>(&marker), 0, sizeof marker);
    game.InitActor(marker.actor, 0, 0, 0, 0, 0, kMarkerStatus);
    std::fill(std::begin(marker.actor.Vector), std::end(marker.actor.Vector), 0);
    GiveLinkBuffers(game, marker.actor);
    marker.actor.actorChips = markerSheet;
  }

  // The enlarged actor table: the field's actors, the units, the markers, then the effect
  // actors, which the engine fills in as it takes them.
  const std::int32_t size = actorBase + kBattleActors;
  auto** table = static_cast<Actor**>(ArenaAlloc(sizeof(Actor*) * size));
  auto** drawList = static_cast<Actor**>(ArenaAlloc(sizeof(Actor*) * size));
  std::fill(table, table + size, nullptr);
  std::fill(drawList, drawList + size, nullptr);
  for (std::int32_t i = 0; i < actorBase; ++i) {
    table[i] = game.actors != nullptr ? game.actors[i] : &state.Actor[i];
  }
  for (std::int32_t slot = 0; slot < kBattleSlots; ++slot) {
    table[actorBase + slot] = &units[slot]->actor.actor;
  }
  for (int k = 0; k < kBattleMarkers; ++k) {
    table[actorBase + kBattleSlots + k] = &markers[k].actor;
  }
  savedActorTable = game.SwapActorTable(table, size);
  savedDrawList = game.SwapDrawList(drawList);
  game.actorCount = size;
  state.ActorCount = size;
  state.Actor[0].Status |= kHiddenStatus;
  game.BuildDrawList();
}

void Battle::ResetUnitState(std::int32_t slot) {
  if (slot < 0 || slot >= kBattleSlots || units[slot] == nullptr) return;
  Game& game = *Game::Instance();
  BattleUnit& unit = *units[slot];
  unit.atWait = 0;
  unit.atSaved = 0;
  unit.readiness = 0;
  unit.actor.actor.markChips = game.markChips;
  unit.actor.tail[BattleActor::kColour] = 0;
  unit.actor.tail[BattleActor::kColourFrames] = 0;
  unit.actor.tail[BattleActor::kColourPriority] = -1;
  turns::MakeDue(unit);
  std::fill(std::begin(unit.actor.actor.Vector), std::end(unit.actor.actor.Vector), 0);
  unit.command = BattleCommand{};
  unit.command.kind = IsAuto(slot) ? kCommandAuto : kCommandNone;
}

void Battle::SummonSpirit(std::int32_t slot, std::int32_t file) {
  if (slot < 4 || slot >= 8 || units[slot] == nullptr) return;
  Game& game = *Game::Instance();
  BattleUnit& unit = *units[slot];
  std::uint8_t bytes[kSpiritRecordSize];
  ReadBattleRecordEntry(bytes, sizeof bytes, file);
  CharacterStats record;
  std::memcpy(record.Bytes(), bytes, CharacterStats::kSize);
  const BattleUnit* owner = units[slot - 4];
  unit.SetStats(owner != nullptr ? owner->stats.Word(CharacterStats::kLevelWord) : 0, record);

  ReloadUnitSheet(slot);
  Actor& actor = unit.actor.actor;
  Party::ApplyEquipment(unit.stats);
  unit.baseStats = unit.stats;
  game.InitActor(actor, 0, 0, 0, -1, 0, kSummonedStatus);
  GiveLinkBuffers(game, actor);
  ResetUnitState(slot);
  unit.flags &= ~(kUnitAbsent | kUnitFallen);
  unit.ClearMagicUses();
  unit.stats.SetWord32(CharacterStats::kMagicUseFlagWord, 0xFFFFFFFFu);
}

void Battle::ReloadUnitSheet(std::int32_t slot) {
  if (slot < 0 || slot >= kBattleSlots || units[slot] == nullptr) return;
  ChipSet* sheet = units[slot]->actor.actor.actorChips;
  if (sheet == nullptr) return;
  Game& game = *Game::Instance();
  const CharacterStats& stats = units[slot]->stats;
  std::int32_t chips = 0;
  const std::int32_t chipFile = FileOf(stats, CharacterStats::kChipFileWord);
  const std::int32_t patternFile = FileOf(stats, CharacterStats::kPatternFileWord);
  // The sheet keeps its size: a larger file gives only what fits.
  if (chipFile >= 0) chips = sheet->LoadAtMost(0, chipFile, false);
  if (patternFile >= 0) sheet->LoadPatternsAtMost(0, patternFile);
  game.ApplyTone(sheet, 0, chips);
  if (PreparesSheets(game)) {
    sheet->PremultiplyAlpha(0, chips);
    sheet->ConvertPixels(0, chips);
  }
}

void Battle::SetCommandSkill(std::int32_t slot, std::int32_t index) {
  if (slot < 0 || slot >= kBattleSlots || units[slot] == nullptr) return;
  units[slot]->commandSkill = index;
}

std::int32_t Battle::GetCommandSkill(std::int32_t slot) const {
  if (slot < 0 || slot >= kBattleSlots || units[slot] == nullptr) return 0;
  return units[slot]->commandSkill;
}

bool Battle::IsAuto(std::int32_t slot) const {
  if (slot < 0 || slot >= kBattleSlots || units[slot] == nullptr) return false;
  if (slot >= 8) return true;
  const std::int32_t row = units[slot]->commandSkill;
  if (slot >= 4) return SpiritIsAuto(row);
  // A row past the end of the member's skill list selects no skill: the player commands.
  const std::uint8_t who = Game::Instance()->state->Party.Who[slot];
  if (row < 0 || row >= CountCharacterSkills(who)) return false;
  return GetCharacterSkill(who, row) != 0;
}
