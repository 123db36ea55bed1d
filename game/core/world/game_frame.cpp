// The game object's frame operations: clocks, surface repair, pointer and camera, scripts and
// windows, drawing, the present, the screen clear and the colour state of the chip sets.
#include <algorithm>
#include <cstring>

#include "game/battle/control/battle.h"
#include "game/core/base/arena.h"
#include "game/core/base/constants.h"
#include "game/core/data/settings.h"
#include "game/core/devices/plugin_host.h"
#include "game/core/devices/screen_handles.h"
#include "game/core/graphics/bitmap.h"
#include "game/core/graphics/chip_set.h"
#include "game/core/graphics/sync_rects.h"
#include "game/core/input/cursor_images.h"
#include "game/core/input/input_state.h"
#include "game/core/program/game_thread.h"
#include "game/core/state/actor.h"
#include "game/core/state/game_state.h"
#include "game/core/state/pass_state.h"
#include "game/core/world/game.h"
#include "game/effects/base/scene_effect.h"
#include "game/field/maps/map.h"
#include "game/field/maps/world_map_view.h"
#include "game/field/script/script_engine.h"
#include "game/menus/camp_menu_request.h"
#include "game/menus/status_panel.h"
#include "game/menus/window_manager.h"
#include "host/thread.h"

namespace {

// SystemFlag bits the frame reads.
constexpr std::uint32_t kScriptedCamera = 1;

// All chips of the actor set.
constexpr std::int32_t kActorChipCount = 2048;
// The camp-menu pages the three page requests open, and the root entry they leave enabled.
constexpr std::int32_t kRequestPages[3] = {0, 1, 3};
// The value 16 is 1 << 4, the bit whose index is kPageRootSelect. UpdateWindows writes both for a
// page request, so a change to one has to be matched in the other.
constexpr std::int32_t kPageEntryMask = 16;
constexpr std::int32_t kPageRootSelect = 4;

// Guards each lookup by actor index in this file's pointer and camera code. A negative index, such
// as the -1 that GlidePointer leaves in glideActor, fails here and means no actor.
bool IsSceneActorIndex(std::int32_t index) { return index >= 0 && index < kMaxSceneActors; }

// The colour bytes blue, green, red of a 0x00RRGGBB word.
void ColourBytes(std::uint32_t rgb, std::uint8_t out[3]) {
  // The casts keep the low eight bits of each shifted value, so 0x00123456 gives 0x56, 0x34, 0x12,
  // and the top byte is ignored.
  out[0] = static_cast<std::uint8_t>(rgb);
  out[1] = static_cast<std::uint8_t>(rgb >> 8);
  out[2] = static_cast<std::uint8_t>(rgb >> 16);
}

void FillBlack(SurfaceHandle* surface) { ScreenTable.FillScreen(surface, 0, &kWholeScreen); }

void DrawPicture(SurfaceHandle* surface, const Bitmap& picture) {
  LockInfo lock{};
  // A failed lock leaves the surface as it was. The caller is not told and simply carries on.
  if (!ScreenTable.Lock(surface, &lock)) return;
  // A picture larger than the screen is cut to it.
  picture.DrawRect(&lock, 0, 0, &kWholeScreen);
  ScreenTable.Unlock(&lock);
}

}  // namespace

// ---- Clocks ---------------------------------------------------------------------------------

std::uint32_t Game::NextFrameStep(std::uint32_t v) {
  const auto step = static_cast<std::uint32_t>(Settings.FrameStep());
  // Gives the next multiple of the step that is strictly greater than v, so a clock that starts
  // off the grid falls onto it. With a step of 4, 10 becomes 10 + 4 - 2 = 12, and 12 becomes 16.
  // The step must not be zero, since it divides.
  return v + step - v % step;
}

void Game::AdvanceFrameA() { frameCounterA = NextFrameStep(frameCounterA); }

void Game::AdvanceFrameB() { frameCounterB = NextFrameStep(frameCounterB); }

void Game::AdvanceClock() { state->Time = NextFrameStep(state->Time); }

// True when Time is a whole multiple of n frames' worth of clock units, which includes Time 0. The
// test needs an exact hit, so it relies on AdvanceClock keeping Time on multiples of the frame
// step.
bool Game::EveryFrames(std::int32_t n) const {
  // A period of zero counts as every frame and must leave here, before the remainder below would
  // divide by zero.
  if (n == 0) return true;
  // The product is formed in 64 bits so that a large n cannot overflow.
  const std::int64_t period = std::int64_t{n} * kClockUnitsPerFrame;
  return std::int64_t{state->Time} % period == 0;
}

// ---- Surfaces and redraw --------------------------------------------------------------------

void Game::RestoreSurfaces() {
  // Reads and clears the request in one operation, so a request raised after this point stays set
  // for the next call. It is consumed on both paths below, since the path for a lost surface ends
  // in RedrawAll anyway.
  const bool repaint = RepaintRequested.exchange(false);
  if (ScreenTable.IsSurfaceLost(ScreenHandles.front)) {
    // The answer is true while the surface is intact.
    if (repaint) RedrawAll();
    return;
  }
  // The surfaces are restored first, because the picture loads and RedrawAll further down write
  // their contents again.
  ScreenTable.Restore(ScreenHandles.front);
  ScreenTable.Restore(ScreenHandles.back);
  for (SurfaceHandle* texture : ScreenHandles.textures) {
    if (texture != nullptr) ScreenTable.Restore(texture);
  }
  ScreenTable.RestoreTexture(ScreenHandles.screen);
  for (int i = 0; i < 4; ++i) {
    // A negative entry in layerPictures means that the layer has no picture to load again.
    if (ScreenHandles.textures[i] != nullptr && layerPictures[i] >= 0) {
      LoadPicture(i, layerPictures[i]);
    }
  }
  if (ScreenHandles.view != nullptr) ScreenTable.Restore(ScreenHandles.view);
  if (ScreenHandles.layer != nullptr) ScreenTable.Restore(ScreenHandles.layer);
  if (ScreenHandles.effectScratch != nullptr) ScreenTable.Restore(ScreenHandles.effectScratch);
  RedrawAll();
}

void Game::RedrawAll() {
  // The switch only prepares the background. Title mode skips that step but still gets the frame,
  // window and cursor work below.
  switch (mode) {
    case kModeTitle:
      break;
    case kModeField:
      if (scene != nullptr) scene->Refresh();
      ClearScreen(true);
      break;
    case kModeWorldMap:
      // The clear covers the whole screen, so it has to come before the map is drawn.
      ClearScreen(true);
      if (worldMap != nullptr) worldMap->Draw();
      break;
    case kModeCampMenu:
      ClearScreen(true);
      break;
    default:
      FillBlack(ScreenHandles.back);
      if (ScreenTable.IsFullScreen()) FillBlack(ScreenHandles.front);
      break;
  }
  if ((state->SystemFlag & kFieldHidden) == 0) DrawFrame(0, 0x82);
  windowManager->fullRedraw = true;
  if (statusPanel != nullptr) statusPanel->Redraw();
  if (CurrentBattle != nullptr) DrawBattlePanels();
  // Makes the shown grey level differ from a real one, so that the next DrawFrame with a picture
  // view runs RedrawPictureGrey again instead of taking the picture as up to date.
  pictureGreyShown = -1;
  // This comes last because the drawing above has replaced what lay under the cursor, and records
  // taken before it no longer match the surfaces.
  Input.ResetCursorRecords();
}

// ---- Pointer and camera ---------------------------------------------------------------------

void Game::UpdatePointer() {
  // Without a scene or a valid target the reference stays at the origin, and Input receives (16,
  // 0).
  POINT reference{0, 0};
  // ScrollTarget comes from scripts and saves unchecked.
  if (scene != nullptr && IsSceneActorIndex(state->ScrollTarget)) {
    const Actor& actor = state->Actor[state->ScrollTarget];
    reference = MapToScreen(actor.DispPosX, actor.DispPosY, scene->scrollX, scene->scrollY);
  }
  // The result is only stored here. PointerCursor applies it later, if nothing else has chosen a
  // cursor.
  pointerCursor = Input.UpdatePointer(reference.x + 16, reference.y);
}

void Game::PointerCursor() {
  // A negative cursorId means no cursor has been chosen, so the stored one is a fallback and does
  // not replace, for example, the kActivePointer that RunActorScripts sets.
  if (Input.cursorId < 0) Input.SetCursor(pointerCursor);
}

// Records where the actor stands on the screen under the current scroll. GlidePointer later
// measures from this point, so the call belongs before the move or scroll that the pointer is to
// follow.
void Game::SetLeader(std::int32_t index) {
  if (scene != nullptr && IsSceneActorIndex(index) && actors != nullptr &&
      actors[index] != nullptr) {
    const Actor& actor = *actors[index];
    const POINT origin =
        MapToScreen(actor.DispPosX, actor.DispPosY, scene->scrollX, scene->scrollY);
    glideOrigin[0] = origin.x;
    glideOrigin[1] = origin.y;
  }
  // Stored even when the index is not usable. GlidePointer repeats the checks before it uses the
  // index, so such a value leads to no glide.
  glideActor = index;
}

// Moves the pointer by as much as the actor has moved on the screen since SetLeader. If the actor
// stood at x = 100 then and stands at 132 now, the pointer shifts by 32.
void Game::GlidePointer(bool force, std::uint32_t durationMs) {
  if (scene != nullptr && IsSceneActorIndex(glideActor) && actors != nullptr &&
      actors[glideActor] != nullptr) {
    const Actor& actor = *actors[glideActor];
    POINT scroll{scene->scrollX, scene->scrollY};
    // Without a scripted camera this takes the scroll that centres the actor, the same one
    // UpdateCamera would set, so the result does not depend on whether UpdateCamera has already
    // run. A scripted camera keeps the scene's current scroll.
    if ((state->SystemFlag & kScriptedCamera) == 0)
      scroll = scene->CentreOn(actor.DispPosX, actor.DispPosY);
    const POINT position = MapToScreen(actor.DispPosX, actor.DispPosY, scroll.x, scroll.y);
    if (Input.mouseMode) {
      Input.ShiftPointer(position.x - glideOrigin[0], position.y - glideOrigin[1], force,
                         durationMs);
    }
  }
  // Each SetLeader serves one glide. Present calls this method too, so a glide still pending is
  // used up there at the latest.
  glideActor = -1;
}

void Game::RunActorScripts() {
  // Every actor of the table the game draws, a battle's effect actors among them.
  // A battle's table is mostly empty effect places, and no thread of an empty place runs.
  const std::int32_t count = TableCount(state->ActorCount);
  for (std::int32_t i = 0; i < count; ++i) {
    // The engine pointer is tested again for each actor and each slot, because a script that has
    // just run may have changed it.
    if (scriptEngine == nullptr || scriptEngine->ActorAt(i) == nullptr) continue;
    for (std::int32_t slot = 0; slot < kScriptSlots; ++slot) {
      // A command that asks for a map change or a load keeps the later threads from running.
      if (pendingMap >= 0 || pendingLoadSlot >= 0) break;
      if (scriptEngine != nullptr) scriptEngine->RunActorThread(i, slot);
    }
  }
  if (hotActor >= 0) Input.SetCursor(kActivePointer);
}

void Game::UpdateWindows() {
  // Ticking comes first, so a menu request raised by a window during the tick is handled in this
  // same call.
  windowManager->Tick();
  // Both values are saved before a page request overwrites them, and are put back once the menu
  // returns. The player's own root choice is thus not lost to the request.
  const std::int32_t mask = CampMenuEntryMask;
  const std::int32_t rootSelect = state->RootSelect;
  CampMenuStartPage = -1;
  bool pageRequest = false;
  for (int k = 0; k < 3; ++k) {
    if (!menuPageRequest[k]) continue;
    // Each request is cleared as it is read, but the menu opens once. If several are set, the last
    // one decides: requests 0 and 2 together open page 3.
    menuPageRequest[k] = false;
    pageRequest = true;
    CampMenuEntryMask = kPageEntryMask;
    state->RootSelect = kPageRootSelect;
    CampMenuStartPage = kRequestPages[k];
  }
  if (!menuRequest && !pageRequest) return;
  RunSystemMenu();
  // Cleared after the menu has run, so a plain menu request raised while it was open does not open
  // it a second time.
  menuRequest = false;
  CampMenuStartPage = -1;
  if (pageRequest) {
    CampMenuEntryMask = mask;
    state->RootSelect = rootSelect;
  }
}

void Game::IdleScene() {
  if ((mode == kModeField || mode == kModeWorldMap || mode == kModeCampMenu) &&
      statusPanel != nullptr) {
    statusPanel->Update();
  }
}

void Game::UpdateCamera(std::int32_t snap) {
  if (scene != nullptr) {
    if ((state->SystemFlag & kScriptedCamera) != 0) {
      scene->UpdateScroll();
    } else {
      // The target is read from the state on each call, so a change of ScrollTarget moves the
      // camera on the next update.
      const std::int32_t target = state->ScrollTarget;
      // An actor no scene registered leaves the scroll as it is.
      if (IsSceneActorIndex(target) && actors != nullptr && actors[target] != nullptr) {
        const Actor& actor = *actors[target];
        const POINT scroll = scene->CentreOn(actor.DispPosX, actor.DispPosY);
        scene->SetScroll(scroll.x, scroll.y);
      }
    }
  }
  // Runs after the scroll has been settled, and also when there is no scene.
  UpdateAmbientSe(snap == 0);
}

// ---- Drawing --------------------------------------------------------------------------------

void Game::DrawFrame(std::int32_t statusValue, std::int32_t statusMask) {
  // The cases are tried in a fixed order: solid fill, flash, picture view, then the ordinary
  // scene. The fill is the only one that returns without DrawBattleLayers, so it hides the battle
  // as well.
  if (fillMode) {
    // The driver converts in place, so it gets a copy.
    std::uint16_t colour = fillColour;
    ScreenTable.ConvertPixel(ScreenHandles.screen, &colour, 1);
    ScreenTable.FillScreen(ScreenHandles.back, colour, &ViewRect);
    return;
  }
  if (screenFlash != 0) {
    // The flash takes the place of the map and its actors only: the battle's layers, windows
    // and panels still draw over it.
    static constexpr RECT kFlashView = {16, 16, 528, 336};
    std::uint16_t colour = screenFlashColour;
    if (ScreenTable.ConvertPixel != nullptr)
      ScreenTable.ConvertPixel(ScreenHandles.screen, &colour, 1);
    // The colour fills 512 by 320 pixels, from (16, 16) up to but not including (528, 336), and
    // leaves the border around it untouched.
    ScreenTable.FillScreen(ScreenHandles.back, colour, &kFlashView);
    DrawBattleLayers();
    return;
  }
  if (pictureView == nullptr) {
    DrawScene(statusValue, statusMask);
  } else {
    // The grey picture is redrawn when its level changes, not on each frame. RedrawAll resets
    // pictureGreyShown to force it.
    if (pictureGrey != pictureGreyShown && sceneKind != 1) {
      RedrawPictureGrey();
      pictureGreyShown = pictureGrey;
    }
    if (scene != nullptr) scene->DrawFrameZoomed(pictureViewValue, pictureViewMask);
  }
  DrawBattleLayers();
}

void Game::DrawScene(std::int32_t statusValue, std::int32_t statusMask) {
  // Modes other than the field and the world map draw nothing here.
  if (mode == kModeField) {
    if (scene == nullptr) return;
    scene->PrepareFrame();
    scene->DrawFrame(statusValue, statusMask);
  } else if (mode == kModeWorldMap) {
    if (worldMap == nullptr) return;
    worldMap->Scroll();
    worldMap->DrawMarks();
  }
}

// Puts the cursor on the back surface just for the flip and takes it off again afterwards, so the
// next frame is drawn over a picture without it. The result tells whether the frame kept to its
// budget.
bool Game::Present(std::uint32_t budget, bool sync) {
  ScreenRecord* screen = ScreenHandles.screen;
  const auto divisor = static_cast<std::uint32_t>(Settings.frame.divisor);
  // Flip receives the address of FrameClock and may change it, so the old value is kept here for
  // the difference passed to CheckFrameFall. Unsigned subtraction keeps that difference right
  // across a wrap of the clock.
  const std::uint32_t before = FrameClock;
  // A pending glide is applied before the cursor is drawn, so the pointer moves in the same frame
  // as its actor.
  GlidePointer(false, 0);
  LockInfo lock{};
  if (ScreenTable.Lock(ScreenHandles.back, &lock)) {
    Input.DrawCursor(&lock, state->CursorDispLevel >= 0);
    ScreenTable.Unlock(&lock);
  }
  host::SetCurrentThreadPriority(host::ThreadPriority::kNormal);
  ScreenTable.Flip(screen, &FrameClock, budget, divisor, sync);
  // Sets a fixed priority and does not restore the earlier one, so the calling thread leaves
  // Present above normal whatever it had before.
  host::SetCurrentThreadPriority(host::ThreadPriority::kAboveNormal);
  const bool inTime =
      ScreenTable.CheckFrameFall(screen, FrameClock - before, budget, divisor, sync);
  // The swap must come before the erasing below, which picks a cursor record by number.
  if (sync) Input.SwapCursorRecords();
  if (ScreenTable.Lock(ScreenHandles.back, &lock)) {
    Input.EraseCursor(&lock, 0, &kWholeScreen);
    ScreenTable.Unlock(&lock);
  }
  if (sync) {
    for (std::int32_t i = 0; i < SyncRectList.count; ++i) {
      const RECT* rect = SyncRectList.rects[i];
      ScreenTable.SyncPrevFrame(screen, rect);
      // Locked only after SyncPrevFrame has finished with the rectangle. The erase then uses the
      // other cursor record and is limited to that rectangle.
      if (ScreenTable.Lock(ScreenHandles.back, &lock)) {
        Input.EraseCursor(&lock, 1, rect);
        ScreenTable.Unlock(&lock);
      }
    }
  }
  // Emptied even without sync, so no rectangle carries over to the next frame. The list holds
  // pointers, so the rectangles must stay alive until this point.
  SyncRectList.count = 0;
  return inTime;
}

void Game::ClearScreen(bool bothPages) {
  // The front surface is touched only in full screen. In a window, passing true has the same
  // effect as passing false.
  const bool bothShown = bothPages && ScreenTable.IsFullScreen();
  if (backgroundPicture < 0) {
    if (statusPanel != nullptr) statusPanel->Redraw();
    FillBlack(ScreenHandles.back);
    if (bothShown) {
      FillBlack(ScreenHandles.front);
      Input.ResetCursorRecords();
    }
    return;
  }
  // A request for zero bytes marks the current top of the arena. ArenaRelease below gives back
  // what was taken after it, so the picture must not be used beyond that call.
  void* const mark = ArenaAlloc(0);
  Bitmap picture;
  picture.Load(backgroundPicture, true);
  DrawPicture(ScreenHandles.back, picture);
  if (bothShown) {
    DrawPicture(ScreenHandles.front, picture);
    Input.ResetCursorRecords();
  }
  ArenaRelease(mark);
  if (statusPanel != nullptr) statusPanel->Redraw();
}

// ---- Colour state ---------------------------------------------------------------------------

std::int32_t Game::RecolouredChips() const {
  std::int32_t chips = 0;
  // The actor set is recoloured only when it holds all kActorChipCount chips.
  if (actorChips != nullptr && actorChips->chipCapacity >= kActorChipCount) {
    // A smaller actor set adds nothing, not its own size. A full set and 256 mark chips give 2048
    // + 256 = 2304.
    chips += kActorChipCount;
  }
  if (markChips != nullptr) chips += std::max(markChips->chipCapacity, 0);
  return chips;
}

std::int32_t Game::SetTint(std::uint32_t rgb) {
  // The tint is kept as well as applied, so that ApplyTone can give it to chip sets that are
  // handed over later.
  tintOn = true;
  tint = rgb;
  std::uint8_t colour[3];
  ColourBytes(rgb, colour);
  if (actorChips != nullptr) actorChips->Tint(0, kActorChipCount, colour);
  if (markChips != nullptr) markChips->Tint(0, markChips->chipCapacity, colour);
  if (scene != nullptr) scene->Tint(rgb);
  EffectMessageData data{};
  data.word[0] = static_cast<std::int32_t>(rgb);
  SendEffectMessage(kTintMessage, data);
  return RecolouredChips();
}

std::int32_t Game::SetChannelMultiply(std::int32_t red, std::int32_t green, std::int32_t blue) {
  multiplyOn = true;
  // The fields keep the low byte of each factor, while the calls below get the full values.
  // ApplyTone therefore repeats the same multiply only for factors from 0 to 255.
  multiplyBlue = static_cast<std::uint8_t>(blue);
  multiplyGreen = static_cast<std::uint8_t>(green);
  multiplyRed = static_cast<std::uint8_t>(red);
  if (actorChips != nullptr) actorChips->MultiplyChannels(0, kActorChipCount, red, green, blue);
  if (markChips != nullptr) {
    markChips->MultiplyChannels(0, markChips->chipCapacity, red, green, blue);
  }
  if (scene != nullptr) scene->ScaleColours(red, green, blue);
  EffectMessageData data{};
  data.word[0] = red;
  data.word[1] = green;
  data.word[2] = blue;
  SendEffectMessage(kMultiplyMessage, data);
  return RecolouredChips();
}

void Game::ApplyTone(ChipSet* set, std::int32_t first, std::int32_t n) {
  if (set == nullptr) return;
  // A negative n means all chips from first to the end: a capacity of 300 with first = 100 gives
  // 200.
  if (n < 0) n = set->chipCapacity - first;
  if (tintOn) {
    std::uint8_t colour[3];
    ColourBytes(tint, colour);
    set->Tint(first, n, colour);
  }
  // The multiply always follows the tint here, whichever of SetTint and SetChannelMultiply was
  // called first.
  if (multiplyOn) set->MultiplyChannels(first, n, multiplyRed, multiplyGreen, multiplyBlue);
}

void Game::GoToTitle() {
  // Only marks the return to the title. Until the flag is cleared, RedrawAll draws no frame, and
  // the negative backgroundPicture makes ClearScreen fill with black.
  state->SystemFlag |= kFieldHidden;
  ReturnToTitle = true;
  backgroundPicture = -1;
}
