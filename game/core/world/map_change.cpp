// Leaving one scene and entering another at the end of a frame, and carrying out a pending load
// of a save slot the same way.
#include "game/core/audio/music.h"
#include "game/core/base/exceptions.h"
#include "game/core/devices/plugin_host.h"
#include "game/core/devices/screen_handles.h"
#include "game/core/graphics/sync_rects.h"
#include "game/core/input/input_state.h"
#include "game/core/save/save_file.h"
#include "game/core/state/game_state.h"
#include "game/core/world/effect_messages.h"
#include "game/core/world/game.h"
#include "game/core/world/game_files.h"
#include "game/field/maps/map.h"
#include "game/field/script/scene_data.h"
#include "game/field/script/script_engine.h"
#include "game/menus/window_manager.h"

namespace {

// Sent to the window manager after a scene change, and also when a save is loaded, just before its
// state is applied.
constexpr std::int32_t kSceneEnteredMessage = 88;
constexpr std::uint32_t kMapGlideMs = 400;
constexpr std::int32_t kStaffRollMode = 4;

bool FieldHidden(const Game& game) { return (game.state->SystemFlag & kFieldHidden) != 0; }

void SetView(const RECT& view) {
  // An unchanged rectangle skips the device call. Otherwise ViewRect is updated first, because the
  // call is given its address.
  if (view.left == ViewRect.left && view.top == ViewRect.top && view.right == ViewRect.right &&
      view.bottom == ViewRect.bottom) {
    return;
  }
  ViewRect = view;
  ScreenTable.SetViewPort(ScreenHandles.screen, &ViewRect);
}

// The first step of kinds 16, 17 and 18: the view goes to black, unless it is hidden already.
void OutToBlack(Game& game) {
  if (FieldHidden(game)) {
    game.RestoreAmbientSe();
  } else {
    game.TransitionOut(8, 0, 20, -1);
  }
}

// The last step of kinds 16, 17 and 18: the new view comes in from black.
void InFromBlack(Game& game) {
  if (FieldHidden(game)) {
    game.UpdateCamera(1);
  } else {
    game.TransitionCross(8, 0, 20, -1);
  }
}

// What each transition kind does before the new scene is loaded and after.
struct KindSteps {
  // Only the last row of the table uses the kind passed to `after`; the others ignore it.
  std::int32_t kind;
  void (*before)(Game& game);
  void (*after)(Game& game, std::int32_t kind);
};

constexpr std::int32_t kOtherKinds = -1;

// StepsOf falls back to the last row, so the row for other kinds must stay at the end.
const KindSteps kKindSteps[] = {
    {16,
     [](Game& game) {
       OutToBlack(game);
       game.FadeScreen(nullptr, 0, 0);
       // The views of kinds 16, 17 and 18 are all 512 by 320 and differ only in position: here 576
       // - 64 and 336 - 16.
       SetView(RECT{64, 16, 576, 336});
       game.backgroundPicture = -1;
       game.SaveAmbientSe(true);
     },
     [](Game& game, std::int32_t) { InFromBlack(game); }},
    {17,
     [](Game& game) {
       OutToBlack(game);
       SetView(RECT{16, 16, 528, 336});
       game.backgroundPicture = static_cast<std::int32_t>(kFieldBackgroundFile);
     },
     [](Game& game, std::int32_t) {
       game.ClearScreen(false);
       game.FadeInScreen();
       game.ClearScreen(false);
       InFromBlack(game);
     }},
    {18,
     [](Game& game) {
       OutToBlack(game);
       game.FadeScreen(nullptr, 0, 0);
       SetView(RECT{64, 80, 576, 400});
       game.backgroundPicture = -1;
     },
     [](Game& game, std::int32_t) { InFromBlack(game); }},
    {19, [](Game&) {}, [](Game& game, std::int32_t) { game.UpdateCamera(1); }},
    {20,
     [](Game& game) {
       game.SaveAmbientSe(true);
       game.DrawFrame(0, 0x82);
     },
     [](Game& game, std::int32_t) {
       if (FieldHidden(game)) {
         game.UpdateCamera(1);
       } else {
         game.RippleTransition(20, -1);
       }
     }},
    {kOtherKinds, [](Game& game) { game.SaveAmbientSe(true); },
     [](Game& game, std::int32_t kind) {
       if (FieldHidden(game)) {
         game.UpdateCamera(1);
       } else {
         game.TransitionIn(kind, 1, 20, -1, 1);
       }
     }},
};

// A kind without its own row, such as 5, gets the last row, which passes 5 on to TransitionIn.
const KindSteps& StepsOf(std::int32_t kind) {
  for (const KindSteps& steps : kKindSteps) {
    if (steps.kind == kind) return steps;
  }
  return kKindSteps[std::size(kKindSteps) - 1];
}

}  // namespace

// Only notes the request; ChangeMap carries it out. A second request before then replaces the
// first.
void Game::RequestMapChange(std::int32_t map, std::int32_t entry, std::int32_t kind, bool save) {
  pendingMap = map;
  pendingEntry = entry;
  pendingKind = kind;
  pendingSave = save;
}

// True when a save was loaded or a scene entered. A pending load is tried first; if its file
// cannot be read, a pending map change still goes ahead.
bool Game::ChangeMap() {
  // Nothing pending changes nothing, not even the glide origin.
  if (pendingLoadSlot < 0 && pendingMap < 0) return false;
  // Entering a scene can change the state, so the old music, town and event status are kept here
  // for the comparisons below.
  const std::int32_t bgm = state->BGMNo;
  const std::int32_t town = state->TownNo;
  const bool eventRunning = state->EventScript.Offset != 0;
  const std::int32_t kind = pendingKind;
  Input.menuKeyLatch = 0;
  glideOrigin[0] = 0;
  glideOrigin[1] = 0;
  // Taken while the old scene and its scroll position are still there; without a scene or a leader
  // the origin stays 0, 0.
  if (scene != nullptr && actors != nullptr && actors[0] != nullptr) {
    const POINT origin =
        MapToScreen(actors[0]->DispPosX, actors[0]->DispPosY, scene->scrollX, scene->scrollY);
    glideOrigin[0] = origin.x;
    glideOrigin[1] = origin.y;
  }

  if (pendingLoadSlot >= 0) {
    const std::int32_t slot = pendingLoadSlot;
    bool loaded = false;
    {
      // The file is read into a temporary state, so a failed read leaves the running game's state
      // untouched.
      TempState loadedState;
      try {
        LoadSaveFile(loadedState.Get(), slot);
        loaded = true;
      } catch (const FileException&) {
        // A slot that cannot be read cancels the load silently.
        pendingLoadSlot = -1;
      }
      if (loaded) {
        windowManager->SendMessage(-1, -1, kSceneEnteredMessage, 0);
        MusicManager.FadeOut(kMusicFadeMs, true);
        ApplyLoadedState(loadedState.Get(), true);
        CopySaveFile(0, slot);
        Input.steerWithoutButton = false;
      }
    }
    // A successful load also drops any map change requested alongside it, since that belonged to
    // the state just replaced.
    if (loaded) {
      glideActor = -1;
      pendingMap = -1;
      pendingEntry = -1;
      pendingKind = -1;
      pendingLoadSlot = -1;
      pendingSave = false;
      return true;
    }
  }
  if (pendingMap < 0) return false;

  const std::int32_t map = pendingMap;
  const std::int32_t entry = pendingEntry;
  // The leave message and abort script must come before EnterScene, while the old scene's data is
  // still loaded.
  SendPlainEffectMessage(*this, kLeaveSceneMessage);
  if (sceneData != nullptr) sceneData->RunAbortScript();
  // Saved after the abort script but before the new scene loads, so slot 0 holds the state from
  // before the move.
  if (pendingSave) {
    try {
      WriteSaveFile(0, *state);
    } catch (const FileException&) {
      // The change goes ahead without the save.
    }
  }
  if (staffRollRequest) {
    FadeScreen(nullptr, 0, 0);
    SetMode(kStaffRollMode);
    StaffRoll();
    // Field mode is back before the new scene is loaded.
    SetMode(kModeField);
    backgroundPicture = -1;
    staffRollRequest = false;
  }
  // Cleared before EnterScene, so the mode tested below can only come from this entry, not from an
  // earlier one.
  placeNameMode = 0;
  const KindSteps& steps = StepsOf(kind);
  steps.before(*this);
  EnterScene(map, entry);
  windowManager->SendMessage(-1, -1, kSceneEnteredMessage, 0);
  // A place outside the table has no name to show.
  if (tables.GetPlace(state->TownNo) != nullptr) {
    // Modes 1 and 3 open the caption regardless, and mode 2 suppresses it. Any other mode,
    // including the 0 set above, opens it only when the town changed and no event script is
    // present.
    const bool open = placeNameMode == 1 || placeNameMode == 3 ||
                      (placeNameMode != 2 && state->TownNo != town &&
                       (scriptEngine == nullptr || !scriptEngine->HasEventScript()));
    if (open) OpenPlaceNameCaption();
  }
  // The old tune fades during the transition and the new one starts after it; when the number is
  // unchanged, the music plays on without a break.
  if (state->BGMNo != bgm) MusicManager.FadeOut(kMusicFadeMs, true);
  // Uses the event status from before the change, so an event started by the entry scripts does
  // not stop the glide.
  if (!eventRunning) {
    glideActor = 0;
    GlidePointer(true, kMapGlideMs);
  }
  steps.after(*this, kind);
  RestoreAmbientSe();
  if (state->BGMNo != bgm) MusicManager.Play(state->BGMNo, true);

  // Cleared last, so a request made while the new scene is being entered does not outlive this
  // call.
  glideActor = -1;
  pendingMap = -1;
  pendingEntry = -1;
  pendingKind = -1;
  pendingLoadSlot = -1;
  pendingSave = false;
  return true;
}

void Game::LoadScene(std::int32_t map, std::int32_t entry) {
  ResetScene();
  // Names the file only while Load runs; -1 means no scene is loading.
  loadingSceneFile = map;
  if (sceneData != nullptr) sceneData->Load(map, entry);
  loadingSceneFile = -1;
  if (scriptEngine != nullptr && sceneData != nullptr) {
    // Must follow Load and precede the init and entry scripts that EnterScene runs.
    scriptEngine->SetCodeBase(sceneData->SceneFile());
  }
  const PlaceRecord* place = tables.GetPlace(state->TownNo);
  windowManager->frameStyle = place != nullptr ? place->frameStyle : 0;
}

void Game::EnterScene(std::int32_t map, std::int32_t entry) {
  // The scripts run before the pixels are prepared and the draw list is built, so both reflect
  // what the scripts set up.
  LoadScene(map, entry);
  if (sceneData != nullptr) {
    sceneData->RunInitScript();
    sceneData->RunEntryScript();
  }
  SceneAfterLoad();
  PrepareEffects();
  BuildDrawList();
  if (scene != nullptr) {
    // Done last, so nothing cached before the pixels were converted is drawn in the first frame.
    scene->redrawAll = 1;
    scene->ResetCaches();
  }
}

void Game::SceneAfterLoad() {
  if (scene == nullptr) return;
  // Premultiplying comes first, because ConvertPixels changes the pixels it works on.
  scene->PremultiplyAlpha();
  scene->ConvertPixels();
}
