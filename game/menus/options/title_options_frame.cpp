#include "game/menus/options/title_options_frame.h"

#include "game/core/input/input_state.h"
#include "game/menus/camp/camp_messages.h"
#include "game/menus/menu_metrics.h"
#include "game/menus/options/options_menu.h"
#include "game/menus/system_sounds.h"
#include "game/menus/window_manager.h"
#include "game/menus/window_messages.h"

void TitleOptionsFrame::Layout() {
  const RECT& layer = WindowManager::Instance()->layerRect;
  const std::int32_t left = (layer.right - layer.left - kSide) / 2;
  const std::int32_t top = (layer.bottom - layer.top - kSide) / 2;
  client = RECT{left, top, left + kSide, top + kSide};
  outer = client;
  InflateFrame();
}

void TitleOptionsFrame::Open() {
  WindowManager& manager = *WindowManager::Instance();
  PlayDecideSound();
  savedPointer = Input.pointer;
  FramedWindow::Open();
  ++manager.modalCount;
  auto* menu = NewWindow<OptionsMenu>(Slot());
  if (menu == nullptr) {
    // Nothing to change without the menu: the dialog goes as it came.
    CloseWindow(this);
    return;
  }
  OpenWindow(menu, -1);
  menuSlot = menu->Slot();
  menu->MovePointerToCursor(kGlideMs);
  manager.SetFocus(menuSlot);
  manager.SetNoFocus(Slot());
  ClipMouse();
}

void TitleOptionsFrame::Close() {
  WindowManager& manager = *WindowManager::Instance();
  // Without its menu the frame closed inside Open, before it confined the pointer.
  if (menuSlot >= 0) UnclipMouse();
  Input.MovePointer(savedPointer, kGlideMs);
  --manager.modalCount;
  // The menu lives in the frame: closed by the cancel key it would stay open on the title.
  if (menuSlot >= 0) manager.SendMessage(Slot(), menuSlot, kMsgClose, 0);
  menuSlot = -1;
}

std::int32_t TitleOptionsFrame::OnMessage(std::int32_t from, std::int32_t message,
                                          std::intptr_t param) {
  switch (message) {
    case kCampFocusBack:
      WindowManager::Instance()->SendMessage(Slot(), Slot(), kCampCloseAll, 0);
      return 0;
    case kCampCloseAll:
      PlayCancelSound();
      CloseWindow(this);
      return 0;
    default:
      return FramedWindow::OnMessage(from, message, param);
  }
}
