#pragma once

#include <cstdint>

#include "drivers/contracts/screen_records.h"
#include "game/menus/framed_window.h"

class Bitmap;
struct GameState;

// The title's load screen: the page tabs over the slot list in a 256 x 192 frame centred in the
// layer. A decision writes the chosen slot (or -1 for a cancel) and ends the modal run; the
// dialog stays open so that a failed load can run it again.
class LoadDialog : public FramedWindow {
 public:
  static constexpr std::int32_t kWidth = 256;
  static constexpr std::int32_t kHeight = 192;

  // tabPicture: the tab strip picture, kept by the caller while the dialog is open.
  LoadDialog(std::int32_t* resultSlot, const Bitmap* tabPicture, bool requireExisting);

  void Layout() override;
  void Open() override;
  void Close() override;
  std::int32_t OnMessage(std::int32_t from, std::int32_t message, std::intptr_t param) override;

  // Unlike the camp page, the pick sound plays even when the page stays.
  void SetPage(std::int32_t newPage);

  std::int32_t* result;
  bool requireExisting;
  std::int32_t page = 1;
  const Bitmap* tabPicture;
  std::int32_t tabsSlot = -1;
  std::int32_t slotListSlot = -1;
  POINT savedPointer{};
};
static_assert(sizeof(LoadDialog) <= 1024);

// Runs the load dialog with the world frozen until a slot was loaded into `state` or the player
// cancelled. The chosen file is loaded first and only then copied onto slots 1 and 0, so a
// damaged file never replaces the game to continue; a failed load shows its notice and asks
// again. True when `state` holds the loaded game.
bool RunLoadDialog(GameState& state);
