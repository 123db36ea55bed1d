/*
 * Captures the view from the back buffer into pictures, puts them back, and renders the new view
 * that a transition leads to. DrawNewView ends in CopyView, so the back buffer itself holds the
 * new view afterwards. A caller that needs the old view must copy it first, and TransitionIn then
 * restores it with DrawView.
 */
#include "game/core/world/view_pictures.h"

#include "game/core/devices/plugin_host.h"
#include "game/core/devices/screen_handles.h"
#include "game/core/graphics/sync_rects.h"
#include "game/core/state/game_state.h"
#include "game/core/world/effect_messages.h"
#include "game/core/world/game.h"
#include "game/core/world/transition_compose.h"
#include "game/field/maps/map.h"
#include "game/menus/window_manager.h"

namespace {

constexpr std::size_t kPictureBytes = std::size_t{kViewWidth} * kViewHeight * 2;

}  // namespace

ViewPicture::ViewPicture() : block_(kPictureBytes) {
  // Done in the body because block_ is declared after bitmap and has no memory before then.
  bitmap.Create(kViewWidth, kViewHeight, false, static_cast<std::uint16_t*>(block_.Get()));
}

std::uint16_t GreyLevel(std::int32_t n) {
  // 1057 is 1024 + 32 + 1, which repeats n in three 5-bit fields: 31 gives 0x7FFF. ConvertPixel
  // then changes it in place to the screen's format.
  auto colour = static_cast<std::uint16_t>(n * 1057);
  ScreenTable.ConvertPixel(ScreenHandles.screen, &colour, 1);
  return colour;
}

void CopyView(Bitmap& picture) {
  LockInfo back{};
  // When the lock fails, the picture keeps its earlier contents.
  if (!ScreenTable.Lock(ScreenHandles.back, &back)) return;
  const RECT view{ViewRect.left, ViewRect.top, ViewRect.left + kViewWidth,
                  ViewRect.top + kViewHeight};
  picture.CopyFrom(0, 0, &back, &view);
  ScreenTable.Unlock(&back);
}

void DrawView(const Bitmap& picture) {
  LockInfo back{};
  if (!ScreenTable.Lock(ScreenHandles.back, &back)) return;
  picture.Draw(&back, ViewRect.left, ViewRect.top);
  ScreenTable.Unlock(&back);
}

void DrawNewView(Game& game, NewViewKind kind, Bitmap& picture) {
  // Undoes the flag that TransitionOut leaves set, before the frame is drawn.
  game.state->SystemFlag &= ~kFieldHidden;
  if (game.mode == kModeField) {
    if (kind == NewViewKind::kIn) {
      game.UpdateCamera(1);
      game.UpdateActors();
    } else if (kind == NewViewKind::kFlash || game.pictureView == nullptr) {
      game.UpdateActors();
      game.UpdateCamera(1);
    }
  }
  if (game.scene != nullptr) {
    if (kind != NewViewKind::kFlash) {
      SendPlainEffectMessage(game, kNewViewMessage);
      game.scene->ResetCaches();
    } else if (game.pictureView == nullptr) {
      game.scene->ResetCaches();
    }
  }
  game.DrawFrame(0, 0x82);
  // Windows go on top of the frame and before the copy, so they are part of the picture.
  game.windowManager->DrawWindows();
  CopyView(picture);
}
