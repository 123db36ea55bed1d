// Dropping the scene state and making the next scene's map object.
#include <algorithm>
#include <cstring>
#include <string>

#include "game/core/base/arena.h"
#include "game/core/base/data_error.h"
#include "game/core/devices/screen_handles.h"
#include "game/core/graphics/chip_set.h"
#include "game/core/graphics/sync_rects.h"
#include "game/core/state/script_thread.h"
#include "game/core/world/game.h"
#include "game/core/world/game_files.h"
#include "game/field/maps/map.h"
#include "game/field/maps/scene_maps.h"
#include "game/field/script/script_engine.h"
#include "game/menus/camp_menu_request.h"
#include "game/menus/status_panel.h"
#include "game/menus/window_manager.h"

namespace {

constexpr std::int32_t kResetMessage = 87;
constexpr std::int32_t kActorChipCapacity = 2048;
constexpr std::int32_t kActorPatternCapacity = 512;

}  // namespace

// Needs state and windowManager to exist; the script engine and status panel may be null. It also
// wipes fields of the saved state, which is why RunWorldMapScreen copies the state aside before
// the call and puts it back afterwards.
void Game::ResetScene() {
  // Sent before the arena is released, while the old scene's objects still exist.
  windowManager->SendMessage(-1, -1, kResetMessage, 0);
  // Frees the previous scene's map, effects, chip sets and actor caches.
  if (sceneMark != nullptr) ArenaRelease(sceneMark);
  // Releasing the arena does not clear pointers into it, so those have to be reset by hand.
  scene = nullptr;
  // A picture view opened in the scene (an event scene's flight, a battle's spotlight) lay in
  // the blocks just given back: the next scene draws its own live view.
  pictureView = nullptr;
  pictureViewMark = nullptr;
  pictureViewEnd = nullptr;
  // In these requests -1 stands for none, since 0 can be a real value.
  pendingMap = -1;
  pendingEntry = -1;
  pendingKind = -1;
  pendingLoadSlot = -1;
  pendingSave = false;
  actorCount = 0;
  effectCount = 0;
  effectListFullReported = false;
  hotActor = -1;
  mapEffectFlags = 0;
  tintOn = false;
  multiplyOn = false;
  screenFlash = 0;
  screenFlashColour = 0;
  std::fill(std::begin(layerPictures), std::end(layerPictures), -1);
  ClearOverlays();
  state->SEVCCount = 0;
  if (scriptEngine != nullptr) scriptEngine->Reset();
  state->ActorCount = 0;
  std::fill(std::begin(state->EventChr), std::end(state->EventChr), -1);
  std::fill(std::begin(state->EventPtn), std::end(state->EventPtn), -1);
  ScriptThread::Init(&state->EventScript, 0, 0, 0);
  std::fill(std::begin(state->SE), std::end(state->SE), -1);
  std::fill(std::begin(state->SEVolume), std::end(state->SEVolume), 65536);
  // All bits set, so no entry is masked out.
  CampMenuEntryMask = -1;
  // The chip sets from here on must be allocated after the release above, or they would be given
  // back with the old scene.
  LoadCommonChips();
  actorChips = ArenaNew<ChipSet>();
  auto* chips = static_cast<SpriteChip*>(ArenaAlloc(sizeof(SpriteChip) * kActorChipCapacity));
  std::memset(static_cast<void*>(chips), 0, sizeof(SpriteChip) * kActorChipCapacity);
  auto* patterns =
      static_cast<ChipPattern*>(ArenaAlloc(sizeof(ChipPattern) * kActorPatternCapacity));
  // Filling every byte with 0xFF makes signed integer fields read -1, whereas the chips above
  // start at zero.
  std::memset(static_cast<void*>(patterns), 0xFF, sizeof(ChipPattern) * kActorPatternCapacity);
  // The set starts out on these blank tables, with room for 2048 chips and 512 patterns, and no
  // file is loaded into it here.
  actorChips->Attach(chips, patterns, kActorChipCapacity, kActorPatternCapacity);
  markChips = ArenaNew<ChipSet>();
  markChips->Load(static_cast<std::int32_t>(kMarkChipFile),
                  static_cast<std::int32_t>(kMarkPatternFile), false);
  if (statusPanel != nullptr) statusPanel->offsetX = 0;
}

// Overwrites commonChips without freeing the old set, whose memory goes back with the arena, so
// call it only after the release in ResetScene.
void Game::LoadCommonChips() {
  commonChips = ArenaNew<ChipSet>();
  commonChips->Load(static_cast<std::int32_t>(kCommonChipFile),
                    static_cast<std::int32_t>(kCommonPatternFile), false);
}

void Game::CreateScene(const std::uint8_t* sceneHeader, const std::uint8_t* entry) {
  // The kind is a little-endian 16-bit value: bytes 01 00 give 1.
  const std::int32_t kind = sceneHeader[0] | (sceneHeader[1] << 8);
  sceneKind = static_cast<std::uint32_t>(kind);
  // The sorted tile map of kind 1 draws actors relative to the view as it stands now.
  const POINT offset = kind == 1 ? POINT{-ViewRect.left, -ViewRect.top} : POINT{0, 0};
  Map* map = NewSceneMap(kind, offset);
  if (map == nullptr) {
    // Picks the file that the error names: the scene file being loaded if there is one, otherwise
    // the state's current scenario file.
    const std::int32_t file = loadingSceneFile >= 0 ? loadingSceneFile : state->ScenarioFileNo;
    ThrowDataError(static_cast<FileId>(file),
                   "scene kind " + std::to_string(kind) + " has no map class");
  }
  // Assigned only after the null test, so an unknown kind leaves scene as it was, although
  // sceneKind already holds the new number. Init and Load then run with the map reachable through
  // the game.
  scene = map;
  scene->Init();
  scene->Load(sceneHeader, entry);
  // Set after Load, so these handles replace any that Init or Load put there.
  scene->viewSurface = ScreenHandles.view;
  scene->backSurface = ScreenHandles.back;
}
