/*
 * Turns a packed scene file into a live scene. ReadFiles loads it with three companion files and
 * checks it through view_; the map, chips and patterns are then built from it. Load enters a scene
 * by file and entry number and records both in the game state, while Reload rebuilds from those
 * recorded numbers and keeps the actors the state already holds. Both mark the arena first, and on
 * a data error they forget all file pointers, release to the mark and rethrow. The script runners
 * take their offsets from the current entry or the state.
 */
#include "game/field/script/scene_data.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "game/core/base/arena.h"
#include "game/core/base/data_error.h"
#include "game/core/data/archive.h"
#include "game/core/data/data_records.h"
#include "game/core/state/characters.h"
#include "game/core/state/game_state.h"
#include "game/core/world/actor_links.h"
#include "game/core/world/game.h"
#include "game/field/maps/map.h"
#include "game/field/script/script_engine.h"

namespace {

constexpr FileId kCompanionFiles[3] = {0x1025, 0x1026, 0x2169};
constexpr std::uint16_t kRelative = 0x8000;
constexpr std::int32_t kBattleMusic = 12;
constexpr std::int32_t kWinMusic = 32;
constexpr std::int32_t kLoseMusic = 30;
constexpr std::int32_t kDefaultPatternFile = 70;

// The scene's name into MapName: whole characters only (a GBK lead byte takes its trail byte
// along), at most 15 bytes, then a 0.
void CopySceneName(char (&out)[16], std::string_view name) {
  std::size_t used = 0;
  for (std::size_t i = 0; i < name.size();) {
    const auto lead = static_cast<std::uint8_t>(name[i]);
    const std::size_t n = lead >= 0x81 && lead <= 0xFE ? 2 : 1;
    // Stops before a character that would not fit whole: with 14 bytes used, a two-byte character
    // would need 16 of the 15 allowed. A lead byte that ends the name without its trail byte is
    // dropped too.
    if (i + n > name.size() || used + n > sizeof(out) - 1) break;
    for (std::size_t k = 0; k < n; ++k) out[used++] = name[i + k];
    i += n;
  }
  // Clears the whole rest of the field, so nothing of a longer earlier name stays behind the end.
  std::fill(std::begin(out) + static_cast<std::ptrdiff_t>(used), std::end(out), '\0');
}

}  // namespace

const std::uint8_t* SceneData::SceneFile() { return sceneFile_; }

// The companion's distance in bytes from the scene file's start, which scripts use as a code
// offset. For -1 the engine's CallThread starts nothing.
std::int32_t SceneData::CompanionOffset(int i) const {
  if (i < 0 || i > 2 || companions_[i] == nullptr || sceneFile_ == nullptr) return -1;
  return static_cast<std::int32_t>(Address(companions_[i]) - Address(sceneFile_));
}

// Points at the raw record: entry 2 starts at byte 28 + 2 * 26 = 80.
const std::uint8_t* SceneData::GetEntry(std::int32_t index) const {
  if (sceneFile_ == nullptr || !view_.HasEntry(index)) return nullptr;
  return sceneFile_ + kSceneHeaderSize + static_cast<std::size_t>(index) * kSceneEntrySize;
}

// Without a usable entry all fields are 0, and a script offset of 0 makes a run that ends at once.
SceneEntry SceneData::CurrentEntry() const {
  const Game* game = Game::Instance();
  if (sceneFile_ == nullptr || game == nullptr || !view_.HasEntry(game->state->EntryNo)) {
    return SceneEntry{};
  }
  return view_.Entry(game->state->EntryNo);
}

std::string_view SceneData::GetString(std::int32_t n) const {
  return sceneFile_ == nullptr ? std::string_view{} : view_.String(n);
}

// Drops the pointers but frees nothing; the memory goes back when Load or Reload releases its
// arena mark.
void SceneData::Forget() {
  sceneFile_ = nullptr;
  codeSize_ = 0;
  std::fill(std::begin(companions_), std::end(companions_), nullptr);
  triggerList_ = nullptr;
  zoneList_ = nullptr;
  view_ = SceneFileView{};
}

void SceneData::ReadFiles(std::int32_t fileId, std::int32_t entry) {
  Forget();
  std::uint32_t size = 0;
  auto* scene =
      static_cast<const std::uint8_t*>(LoadPackedFile(static_cast<FileId>(fileId), &size));
  const std::size_t sceneSize = size;
  const std::uint8_t* end = scene + sceneSize;
  // end is replaced on each pass and finishes behind the third companion. The code size therefore
  // spans the scene file and all companions, which lets one offset from the scene's first byte
  // reach companion code.
  for (int i = 0; i < 3; ++i) {
    companions_[i] = static_cast<const std::uint8_t*>(LoadPackedFile(kCompanionFiles[i], &size));
    end = companions_[i] + size;
  }
  if (!view_.Open(scene, sceneSize) || !view_.CheckEntry(entry)) {
    // The reason is copied before Forget, which replaces view_ and with it the buffer that Error
    // points into.
    const std::string reason = view_.Error();
    Forget();
    ThrowDataError(static_cast<FileId>(fileId), reason);
  }
  sceneFile_ = scene;
  codeSize_ = Address(end) - Address(scene);
  triggerList_ = scene + view_.Header().triggerList;
  zoneList_ = scene + view_.Header().zoneList;
}

void SceneData::LoadLists(Game& game, const SceneEntry& entry) {
  const GameState& state = *game.state;
  for (const SceneLoadItem& item : view_.ChipLoadItems(entry)) {
    std::int32_t file = item.file;
    // File -1 gives party slot 0 and -4 gives slot 3; CheckEntry has already refused lower
    // numbers.
    if (file < 0) {
      // A party slot: its member's chips, character 0's for an empty slot.
      const auto who = static_cast<std::int8_t>(state.Party.Who[-file - 1]);
      const int portrait = GetCharacterPortrait(who < 0 ? 0 : who);
      file = portrait >= 0 ? portrait : GetCharacterPortrait(0);
    }
    // Group g starts at chip slot 16 * g, and below at pattern slot 8 * g: group 3 loads at 48 and
    // 24.
    game.LoadChips(16 * item.group, file);
  }
  for (const SceneLoadItem& item : view_.PatternLoadItems(entry)) {
    // Negative numbers name no party slot here, so the word is taken as unsigned; 0 to 3 give the
    // default pattern file.
    const std::uint16_t file = static_cast<std::uint16_t>(item.file);
    game.LoadIndex(8 * item.group, file < 4 ? kDefaultPatternFile : file);
  }
}

void SceneData::Load(std::int32_t fileId, std::int32_t entryNo) {
  Game& game = *Game::Instance();
  GameState& state = *game.state;
  // A zero-size allocation marks the arena's present top, so a failed load can give back what it
  // took.
  void* const mark = ArenaAlloc(0);
  try {
    ReadFiles(fileId, entryNo);
    const SceneEntry entry = view_.Entry(entryNo);
    game.CreateScene(sceneFile_, GetEntry(entryNo));
    LoadLists(game, entry);

    // A reference into the live actor table, not a copy: all that the new leader takes from it
    // must be read before the first AddActor.
    const Actor& previous = state.Actor[0];
    ActorDescriptor leader{entry.x,
                           entry.y,
                           entry.z,
                           entry.direction,
                           static_cast<std::uint16_t>(previous.ChipLine),
                           static_cast<std::uint16_t>(previous.Status),
                           entry.moveScript,
                           0};
    const bool relativeX = (entry.left & kRelative) != 0;
    const bool relativeY = (entry.top & kRelative) != 0;
    // The sum wraps at 16 bits, so an entry can also step back: x = 0xFFFF with a previous X of 40
    // gives 39.
    if (relativeX) leader.x = static_cast<std::uint16_t>(leader.x + previous.X);
    if (relativeY) leader.y = static_cast<std::uint16_t>(leader.y + previous.Y);
    if (relativeX || relativeY) leader.z = static_cast<std::uint16_t>(leader.z + previous.Z);
    game.AddActor(leader, false);
    for (std::int32_t i = 0; i < view_.DescriptorCount(); ++i) {
      game.AddActor(view_.Descriptor(i), false);
    }
    if (game.scene != nullptr) game.scene->ScrollToActorCell(state.Actor[0]);
  } catch (const DataError&) {
    Forget();
    game.scene = nullptr;
    ArenaRelease(mark);
    throw;
  }

  // The scene's numbers are written only after everything has loaded, so a data error leaves the
  // state naming the earlier scene.
  const SceneHeader& header = view_.Header();
  state.ScenarioFileNo = fileId;
  state.EntryNo = entryNo;
  state.BGMNo = header.music;
  state.BattleBGMNo = kBattleMusic;
  state.WinBGMNo = kWinMusic;
  state.LoseBGMNo = kLoseMusic;
  state.TownNo = header.town;
  state.AbortScript = 0;
  CopySceneName(state.MapName, view_.String(0));
  // A place outside the table leaves the world-map position as it was.
  if (const PlaceRecord* place = game.tables.GetPlace(state.TownNo)) {
    state.WorldMapX = place->worldMapX;
    state.WorldMapY = place->worldMapY;
  }
}

void SceneData::Reload() {
  Game& game = *Game::Instance();
  GameState& state = *game.state;
  // A game that has not entered a scene yet has none to rebuild.
  if (state.ScenarioFileNo < 0) return;
  void* const mark = ArenaAlloc(0);
  try {
    ReadFiles(state.ScenarioFileNo, state.EntryNo);
    game.CreateScene(sceneFile_, GetEntry(state.EntryNo));
    LoadLists(game, view_.Entry(state.EntryNo));
    if (game.scene != nullptr) game.scene->ScrollToActorCell(state.Actor[0]);
    // The files may now lie elsewhere, so the engine needs the new region and offsets before the
    // entry script runs below.
    if (game.scriptEngine != nullptr) {
      game.scriptEngine->SetCodeRegion(sceneFile_, codeSize_);
      game.scriptEngine->SetCompanionOffsets(CompanionOffset(0), CompanionOffset(1));
    }
    for (std::int32_t i = 0; i < state.ActorCount; ++i) game.BindActor(i);
  } catch (const DataError&) {
    Forget();
    game.scene = nullptr;
    ArenaRelease(mark);
    throw;
  }
  // RunInitScript is not called here, as it would zero LocalFlag and Work, which the state carries
  // over.
  RunEntryScript();
  game.UpdateAmbientSe(true);
  game.SceneAfterLoad();
  game.PrepareEffects();
  if (game.scene != nullptr) {
    game.scene->redrawAll = 1;
    game.scene->ResetCaches();
  }
}

void SceneData::RunInitScript() {
  Game* game = Game::Instance();
  if (game == nullptr) return;
  GameState& state = *game->state;
  std::fill(std::begin(state.LocalFlag), std::end(state.LocalFlag), std::uint8_t{0});
  std::fill(std::begin(state.Work), std::end(state.Work), 0);
  if (game->scriptEngine != nullptr) game->scriptEngine->Run(CurrentEntry().initScript, 1);
}

// Floors are checked after the script, so that they see the places and the actor count it leaves
// behind.
void SceneData::RunEntryScript() {
  Game* game = Game::Instance();
  if (game == nullptr) return;
  if (game->scriptEngine != nullptr) game->scriptEngine->Run(CurrentEntry().entryScript, 1);
  GameState& state = *game->state;
  const std::int32_t count = std::clamp(state.ActorCount, 0, kMaxActors);
  for (std::int32_t i = 0; i < count; ++i) game->CheckFloor(state.Actor[i]);
}

// Load sets AbortScript to 0, so this has to run before the next scene is loaded.
void SceneData::RunAbortScript() {
  Game* game = Game::Instance();
  if (game == nullptr || game->scriptEngine == nullptr) return;
  if (game->state->AbortScript != 0) game->scriptEngine->Run(game->state->AbortScript, 0);
}

// Returns false only for a file that loads but fails its checks. When the load itself throws,
// accepted keeps its initial true. The arena is released to the mark in both cases.
bool IsSceneFileEntry(std::int32_t fileId, std::int32_t entry) {
  std::uint32_t size = 0;
  void* const mark = ArenaAlloc(0);
  bool accepted = true;
  try {
    const auto* bytes =
        static_cast<const std::uint8_t*>(LoadPackedFile(static_cast<FileId>(fileId), &size));
    SceneFileView view;
    accepted = view.Open(bytes, size) && view.CheckEntry(entry);
  } catch (const DataError&) {
    // The load reports an unreadable file with the game's data error.
  }
  ArenaRelease(mark);
  return accepted;
}
