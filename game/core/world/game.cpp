/*
 * Builds the game object, switches its modes and answers the hooks other systems call.
 * Construction publishes the object through process-wide pointers, then puts what lasts for the
 * whole game into the arena and marks the end of it. SetMode releases the arena back to that mark,
 * and the entry method of the new mode allocates its own objects from there. Pointers to a mode's
 * objects are null while that mode lacks them, and the forwarding methods that need one test it
 * first.
 */
#include "game/core/world/game.h"

#include <algorithm>

#include "game/core/audio/music.h"
#include "game/core/base/arena.h"
#include "game/core/base/constants.h"
#include "game/core/data/settings.h"
#include "game/core/devices/plugin_host.h"
#include "game/core/devices/screen_handles.h"
#include "game/core/graphics/bitmap.h"
#include "game/core/graphics/chip_set.h"
#include "game/core/graphics/graphics_hooks.h"
#include "game/core/graphics/sync_rects.h"
#include "game/core/program/run_pass.h"
#include "game/core/save/load_and_apply.h"
#include "game/core/save/save_validation.h"
#include "game/core/text/text_draw.h"
#include "game/core/text/text_inserts.h"
#include "game/core/world/game_files.h"
#include "game/field/maps/map.h"
#include "game/field/script/scene_data.h"
#include "game/field/script/script_engine.h"
#include "game/menus/shop/shop_window.h"
#include "game/menus/status_panel.h"
#include "game/menus/window_manager.h"

namespace {

// Left, top, right and bottom: 528 - 16 by 336 - 16 makes a view of 512 by 320 pixels.
constexpr RECT kFieldView = {16, 16, 528, 336};

Game* installedGame = nullptr;

}  // namespace

Game* Game::Instance() { return installedGame; }

void Game::SetInstance(Game* game) { installedGame = game; }

std::uint32_t Game::Graphics::FrameCounterA() const { return game_.frameCounterA; }

std::int32_t Game::Graphics::ActorCount() const { return game_.actorCount; }

bool Game::Graphics::MapToScreen(std::int32_t x, std::int32_t y, POINT* out) const {
  // Without a scene there is no scroll position to convert with; the caller's point stays
  // unwritten.
  if (game_.scene == nullptr) return false;
  *out = ::MapToScreen(x, y, game_.scene->scrollX, game_.scene->scrollY);
  return true;
}

void Game::Graphics::DrawActor(LockInfo* target, Actor* actor) { game_.DrawActor(target, *actor); }

// Built as a member, before the body of Game's constructor runs, so it reads the earlier pointers
// while they are still installed. Moving any of the replacing calls ahead of it would make the
// game save itself.
Game::Installation::Installation()
    : instance_(Game::Instance()),
      hooks_(CurrentGameHooks()),
      graphicsHooks_(CurrentGraphicsHooks()),
      tables_(DataTables::Current()),
      glyphColourChips_(GlyphColourChips()),
      textInserts_(CurrentTextInserts()),
      windowManager_(WindowManager::Instance()),
      shopWindowOpener_(CurrentShopWindowOpener()) {}

// These are plain pointers without ownership, so with nested games the inner one has to end first;
// otherwise a pointer to a dead game would be put back.
Game::Installation::~Installation() {
  Game::SetInstance(instance_);
  SetGameHooks(hooks_);
  SetGraphicsHooks(graphicsHooks_);
  DataTables::SetCurrent(tables_);
  SetGlyphColourChips(glyphColourChips_);
  SetTextInserts(textInserts_);
  WindowManager::SetInstance(windowManager_);
  SetShopWindowOpener(shopWindowOpener_);
}

Game::Game() {
  // Everything the construction calls may already reach the game through the pointer.
  SetInstance(this);
  // Until the constructor returns, virtual calls through this pointer reach Game's own methods,
  // not the overrides of a class derived from it.
  SetGameHooks(this);
  SetGraphicsHooks(&graphics_);
  DataTables::SetCurrent(&tables);
  SetSceneEntryCheck(&IsSceneFileEntry);
  SetShopWindowOpener(&OpenShopWindow);
  settings = &Settings;
  tables.Load();
  state = AllocState();
  state->Actor[0].Status = 1;
  state->Actor[0].ChipLine = 0;
  ClearOverlays();
  windowManager = ArenaNew<WindowManager>();
  systemChips = ArenaNew<ChipSet>();
  systemChips->Load(static_cast<std::int32_t>(kSystemChipFile), -1, true);
  // Text takes its colours from the system chips and its inserts from the live state.
  SetGlyphColourChips({systemChips->chips, static_cast<std::size_t>(systemChips->chipCount)});
  SetTextInserts(ArenaNew<StateTextInserts>(state));
  // A request for zero bytes yields the current arena position. State, window manager, system
  // chips and text inserts lie before it and survive each mode change, so anything meant to last
  // as long must be allocated above this line.
  modeMark = ArenaAlloc(0);
}

// The arena and the screen belong to the thread, which is ending or being torn down by a
// test; only the process-wide pointers go back (Installation), and the save check of scene
// entries, which reads through this game's archives.
Game::~Game() { SetSceneEntryCheck(nullptr); }

// ---- Modes ----------------------------------------------------------------------------------

void Game::SetMode(std::int32_t newMode) {
  // The pointers into the old mode's memory are cleared before the release below, so that a null
  // test cannot let through an object whose block has been given back.
  backgroundPicture = -1;
  commonChips = nullptr;
  actorChips = nullptr;
  markChips = nullptr;
  actors = nullptr;
  drawList = nullptr;
  statusPanel = nullptr;
  sceneData = nullptr;
  scriptEngine = nullptr;
  scene = nullptr;
  worldMap = nullptr;
  std::fill(std::begin(layerPictures), std::end(layerPictures), -1);
  pictureView = nullptr;
  pictureViewMark = nullptr;
  pictureViewEnd = nullptr;
  fillMode = false;
  tintOn = false;
  multiplyOn = false;
  ClearOverlays();
  ArenaRelease(modeMark);
  // World map mode narrows this clip to ViewRect; the next mode starts from the whole screen
  // again.
  ScreenTable.SetCurClip(ScreenHandles.screen, &kWholeScreen);
  FreeViewSurfaces();
  windowManager->frameStyle = 0;
  switch (newMode) {
    case kModeTitle:
      EnterTitleMode();
      break;
    case kModeField:
      EnterFieldMode();
      break;
    case kModeWorldMap:
      EnterWorldMapMode();
      break;
    default:
      // The camp menu, the staff roll and the opening movie draw without view surfaces.
      break;
  }
  // Written after the entry method, so CurrentMode still answers the old mode while the new one is
  // being set up, and keeps it if the entry throws.
  mode = static_cast<std::uint32_t>(newMode);
}

void Game::EnterTitleMode() {
  CreateViewSurfaces(kModeTitle);
  // What loading the picture takes from the arena is needed only until SetBackground returns. The
  // view surfaces are created before the mark and are not covered by the release.
  void* const mark = ArenaAlloc(0);
  Bitmap picture;
  picture.Load(static_cast<std::int32_t>(kTitlePictureFile), true);
  windowManager->SetBackground(picture);
  ArenaRelease(mark);
  ScreenTable.SetViewPort(ScreenHandles.screen, &kWholeScreen);
}

void Game::EnterFieldMode() {
  // SetMode does not clear these requests, so any left from before the change are dropped here.
  menuRequest = false;
  std::fill(std::begin(menuPageRequest), std::end(menuPageRequest), false);
  staffRollRequest = false;
  glideActor = -1;
  scene = nullptr;
  // The arena does not clear its blocks: stale pointers of an earlier scene must not look like
  // registered actors.
  actors = static_cast<Actor**>(ArenaAlloc(sizeof(Actor*) * kMaxSceneActors));
  drawList = static_cast<Actor**>(ArenaAlloc(sizeof(Actor*) * kMaxSceneActors));
  std::fill_n(actors, kMaxSceneActors, nullptr);
  std::fill_n(drawList, kMaxSceneActors, nullptr);
  // Set before the calls that depend on it. EnterWorldMapMode reads ViewRect too but does not set
  // it, so it uses the value already there.
  ViewRect = kFieldView;
  CreateViewSurfaces(kModeField);
  backgroundPicture = static_cast<std::int32_t>(kFieldBackgroundFile);
  statusPanel = ArenaNew<StatusPanel>();
  sceneData = ArenaNew<SceneData>();
  scriptEngine = ArenaNew<ScriptEngine>();
  // Slot 0 points into the live state, not the arena, so this actor's data outlasts the mode; the
  // other slots stay null until actors are registered.
  actors[0] = &state->Actor[0];
  ScreenTable.SetViewPort(ScreenHandles.screen, &ViewRect);
  // Taken after the tables, panel, scene data and script engine, so a release to this mark frees a
  // scene's memory and keeps them.
  sceneMark = ArenaAlloc(0);
}

// Makes no actor tables, scene data or script engine; those pointers stay null from SetMode, and
// code shared with the field has to test them.
void Game::EnterWorldMapMode() {
  CreateViewSurfaces(kModeWorldMap);
  backgroundPicture = static_cast<std::int32_t>(kFieldBackgroundFile);
  statusPanel = ArenaNew<StatusPanel>();
  ScreenTable.SetCurClip(ScreenHandles.screen, &ViewRect);
}

// Only the counts and pointers are reset; the sprite arrays they referred to are not touched.
void Game::ClearOverlays() {
  std::fill(std::begin(overlayCounts1), std::end(overlayCounts1), 0);
  std::fill(std::begin(overlayLists1), std::end(overlayLists1), nullptr);
  std::fill(std::begin(overlayCounts2), std::end(overlayCounts2), 0);
  std::fill(std::begin(overlayLists2), std::end(overlayLists2), nullptr);
}

// ---- Tables ---------------------------------------------------------------------------------

const ItemRecord* Game::GetItemRecord(int key) const { return tables.GetItemRecord(key); }

int Game::FindItemIndex(int key) const { return tables.FindItemIndex(key); }

bool Game::GetItem(ItemCopy& out, int key) const { return tables.GetItem(out, key); }

bool Game::GetItemAt(ItemCopy& out, int index) const { return tables.GetItemAt(out, index); }

void Game::GetMagic(MagicCopy& out, int magicNumber) const { tables.GetMagic(out, magicNumber); }

void Game::GetSkill(SkillCopy& out, int skillNumber) const { tables.GetSkill(out, skillNumber); }

const BattleRecord* Game::GetBattleRecord(int battleNumber) const {
  return tables.GetBattleRecord(battleNumber);
}

// The leading :: picks the global function; without it this method would call itself without end.
void Game::CopyState(GameState& dst, const GameState& src) { ::CopyState(dst, src); }

// Neither SetMode nor the mode entries supply actorChips, so a load asked for before the set
// exists is dropped silently.
void Game::LoadChips(std::int32_t firstChip, std::int32_t fileId) {
  if (actorChips != nullptr) actorChips->LoadAt(firstChip, fileId, false);
}

void Game::LoadIndex(std::int32_t firstPattern, std::int32_t fileId) {
  if (actorChips != nullptr) actorChips->LoadPatternsAt(firstPattern, fileId);
}

// ---- Game hooks -----------------------------------------------------------------------------

int Game::CurrentMode() const { return static_cast<int>(mode); }

int Game::SceneKind() const { return static_cast<int>(sceneKind); }

// The count is copied, and Graphics::ActorCount answers from the copy. After the live state is
// overwritten, this call brings the copy and the scene data back in line with it.
void Game::SyncActorCount() {
  actorCount = state->ActorCount;
  if (sceneData != nullptr) sceneData->Reload();
}

void Game::ResetMapCaches() {
  if (scene != nullptr) scene->ResetCaches();
}

void Game::ResetStatusPanel() {
  if (statusPanel != nullptr) statusPanel->Reset();
}

void Game::PlayMusic(std::int32_t track, bool loop) { MusicManager.Play(track, loop); }

void Game::LoadAndApply(int slot, bool withTransition) {
  ::LoadAndApply(*this, *state, slot, withTransition);
}

void Game::ApplyLoadedState(const GameState& loaded, bool withTransition) {
  ::ApplyLoadedState(*this, *state, loaded, withTransition);
}
