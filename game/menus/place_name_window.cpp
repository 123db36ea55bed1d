/*
 * Shows the name of the current place in a caption that closes by itself. OpenPlaceNameCaption
 * looks the name up and hands it to a new window, which copies it, sizes its frame to it and takes
 * the focus. Holding the focus matters: losing it closes the caption. The game's placeNameMode
 * decides whether time closes it too.
 */
#include "game/menus/place_name_window.h"

#include <cstring>

#include "game/core/data/data_tables.h"
#include "game/core/text/text_writer.h"
#include "game/core/world/game.h"
#include "game/menus/window_manager.h"
#include "game/menus/window_messages.h"

namespace {

// Three seconds of game time at 256 units a frame.
constexpr std::uint32_t kCaptionTime = 46080;
constexpr std::int32_t kLayerWidth = 512;
constexpr std::int32_t kNameTop = 80;
constexpr std::int32_t kNameBottom = 100;
constexpr std::int32_t kPlaceNameLineHeight = 20;

}  // namespace

PlaceNameWindow::PlaceNameWindow(const char* placeName) : FramedWindow(-1) {
  frameStyle = WindowManager::Instance()->frameStyle;
  // Copies at most 16 bytes into a zeroed array of 17, so the last byte stays NUL; a null name
  // leaves the caption empty.
  if (placeName != nullptr) std::strncpy(name, placeName, sizeof name - 1);
}

void PlaceNameWindow::Open() {
  opaque = false;
  FramedWindow::Open();
  openedAt = Game::Instance()->state->Time;
  WindowManager::Instance()->SetFocus(Slot());
}

void PlaceNameWindow::Layout() {
  // Each byte counts as 8 pixels: a name of 10 bytes is 80 wide and starts at (512 - 80) / 2 =
  // 216.
  const auto w = static_cast<std::int32_t>(8 * std::strlen(name));
  const std::int32_t x = (kLayerWidth - w) / 2;
  client = RECT{x, kNameTop, x + w, kNameBottom};
  outer = RECT{x - 8, kNameTop, x + w + 8, kNameBottom};
  InflateFrame();
}

void PlaceNameWindow::Draw(LockInfo* layer) {
  FramedWindow::Draw(layer);
  TextWriter writer;
  writer.SetOrigin(client.left, client.top + 2);
  writer.lineHeight = kPlaceNameLineHeight;
  writer.Draw(layer, name);
}

void PlaceNameWindow::FocusTick() {
  const Game& game = *Game::Instance();
  // Mode 0 closes after the caption time and mode 2 at once; in other modes the caption waits for
  // a lost focus or the close message.
  switch (game.placeNameMode) {
    case 0:
      if (game.state->Time - openedAt >= kCaptionTime) CloseWindow(this);
      break;
    case 2:
      CloseWindow(this);
      break;
    default:
      break;
  }
}

void PlaceNameWindow::OnFocus(bool gained) {
  if (!gained) CloseWindow(this);
}

std::int32_t PlaceNameWindow::OnMessage(std::int32_t from, std::int32_t message,
                                        std::intptr_t param) {
  if (message == kMsgCloseCaption) {
    CloseWindow(this);
    return 0;
  }
  return Window::OnMessage(from, message, param);
}

void OpenPlaceNameCaption() {
  const Game& game = *Game::Instance();
  const DataTables* tables = DataTables::Current();
  const std::int32_t town = game.state->TownNo;
  // The table is tested first because the range check already reads from it.
  if (tables == nullptr || town < 0 || town >= tables->PlaceCount()) return;
  const PlaceRecord* place = tables->GetPlace(town);
  if (place == nullptr) return;
  // One byte longer than the record's field and zeroed, so a name that fills the whole field still
  // ends in a NUL.
  char placeName[sizeof place->name + 1] = {};
  std::memcpy(placeName, place->name, sizeof place->name);
  PlaceNameWindow* window = NewWindow<PlaceNameWindow>(placeName);
  if (window != nullptr) OpenWindow(window, -1);
}
