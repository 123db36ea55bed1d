/*
 * Runs the shop: opening builds the child windows, the children report choices as messages, and
 * OnMessage turns those into purchases, sales or closing. Decide switches the mode shown on the
 * right or exchanges Turel at once. Steps are also written to the event queue, which a script can
 * follow. Open and Close mirror each other: the arena mark, modalCount, CursorDispLevel, the
 * pointer and the mouse clip taken in one are given back in the other.
 */
#include "game/menus/shop/shop_window.h"

#include <algorithm>

#include "game/core/base/arena.h"
#include "game/core/data/data_tables.h"
#include "game/core/graphics/chip_set.h"
#include "game/core/world/game.h"
#include "game/field/commands/shop_event_queue.h"
#include "game/menus/camp/camp_messages.h"
#include "game/menus/camp/equip_menu.h"
#include "game/menus/camp/item_window.h"
#include "game/menus/layer_clip.h"
#include "game/menus/menu_metrics.h"
#include "game/menus/shop/goods_list.h"
#include "game/menus/shop/quantity_window.h"
#include "game/menus/shop/shop_member_panel.h"
#include "game/menus/text_panel.h"

namespace {

constexpr RECT kShopClient{88, 32, 424, 288};
constexpr std::int32_t kModeWidth = 64;
constexpr std::int32_t kModeHeight = 32;
constexpr std::int32_t kBuyMode = 0;
constexpr std::int32_t kSellMode = 1;
constexpr std::int32_t kEquipMode = 2;
constexpr std::int32_t kExchangeMode = 3;

constexpr std::int32_t kListWidth = 256;
constexpr std::int32_t kListHeight = 188;
constexpr std::int32_t kRowGlyph = 16;
constexpr std::int32_t kShopPanelHeight = 54;
constexpr std::int32_t kMemberPanelTop = 160;
// The sell list offers what may be sold: item flag bit 0.
constexpr std::int32_t kSellFilter = 1;

constexpr std::int32_t kMenuChipFile = 4143;
constexpr std::int32_t kMenuPatternFile = 4144;
constexpr std::int32_t kPictureFiles[ShopWindow::kPictures] = {
    ShopWindow::kRowsPicture, ShopWindow::kRowsHighlightPicture, ShopWindow::kLowerPanelPicture,
    ShopWindow::kTitlePicture, ShopWindow::kDecorationPicture};

GameState* ShopState() {
  Game* game = Game::Instance();
  return game != nullptr ? game->state : nullptr;
}

// A picture or chip set the archive lacks is a data error, as for every other menu.
Bitmap* LoadPicture(std::int32_t fileId) {
  auto* picture = ArenaNew<Bitmap>();
  picture->Load(fileId, true);
  return picture;
}

ChipSet* LoadMenuChips() {
  auto* chips = ArenaNew<ChipSet>();
  chips->Load(kMenuChipFile, kMenuPatternFile, true);
  return chips;
}

}  // namespace

ShopWindow::ShopWindow(ShopEventQueue* eventQueue, const std::uint8_t* goodsKeys)
    : FramedMenu(-1, 0), goods(goodsKeys), queue(eventQueue) {}

void ShopWindow::Layout() {
  client = kShopClient;
  outer = client;
  InflateFrame();
}

// Sends to one child and returns its answer; a missing child answers 0.
std::int32_t ShopWindow::To(std::int32_t slot, std::int32_t message, std::intptr_t param) {
  // A child that could not be made is slot -1, which would broadcast.
  if (slot < 0) return 0;
  return WindowManager::Instance()->SendMessage(Slot(), slot, message, param);
}

void ShopWindow::Show(std::int32_t slot, bool visible) {
  if (slot >= 0) WindowManager::Instance()->Show(slot, visible);
}

void ShopWindow::Focus(std::int32_t slot) {
  if (slot >= 0) WindowManager::Instance()->SetFocus(slot);
}

void ShopWindow::Event(std::int32_t code) {
  if (queue != nullptr) queue->Add(code);
}

void ShopWindow::Open() {
  WindowManager& manager = *WindowManager::Instance();
  // Everything the shop takes from the arena goes when it closes, its backdrop included.
  arenaMark = ArenaAlloc(0);
  PlayDecideSound();
  savedPointer = Input.pointer;
  // This count and modalCount below are raised once per opening and lowered once in Close, so the
  // two methods must stay paired.
  if (GameState* state = ShopState()) ++state->CursorDispLevel;
  FramedMenu::Open();
  shownMode = kBuyMode;
  for (std::int32_t& slot : modeWindows) slot = -1;
  // Pictures and chips load before the children are made, because the member panel and the
  // equipment menu receive menuChips in their constructors.
  for (std::int32_t i = 0; i < kPictures; ++i) pictures[i] = LoadPicture(kPictureFiles[i]);
  menuChips = LoadMenuChips();
  ++manager.modalCount;

  const auto [l, t, r, b] = client;
  // With kShopClient the description covers x 168 to 424 and y 234 to 288, the bottom 54 pixels of
  // the right column. The list rectangle above it spans y 32 to 220 before it is fitted to whole
  // rows.
  if (auto* panel = NewWindow<TextPanel>(Slot(), RECT{r - kListWidth, b - kShopPanelHeight, r, b},
                                         kPanelStyle)) {
    OpenWindow(panel);
    descriptionPanel = panel->Slot();
  }
  if (auto* members = NewWindow<ShopMemberPanel>(Slot(), l, t + kMemberPanelTop, menuChips)) {
    OpenWindow(members);
    memberPanel = members->Slot();
  }
  const RECT listRect = FitRectToRows(RECT{r - kListWidth, t, r, t + kListHeight}, kRowGlyph);
  // The array order is the mode order, buy, sell, equipment, since the loop stores the slot of
  // made[i] in modeWindows[i]. The description and member panels must exist by now, as their slots
  // are passed on; a slot that could not be had is passed as -1.
  Window* const made[] = {
      NewWindow<GoodsList>(Slot(), listRect, goods, descriptionPanel, memberPanel),
      NewWindow<ItemWindow>(Slot(), listRect, descriptionPanel, kSellFilter, kSellFilter),
      NewWindow<EquipMenu>(Slot(), menuChips),
  };
  for (std::int32_t i = 0; i < 3; ++i) {
    if (made[i] == nullptr) continue;
    modeWindows[i] = manager.SlotOf(made[i]);
    OpenWindow(made[i]);
    // The three windows share the right side, so all but the shown mode's are hidden from the
    // start.
    manager.Show(modeWindows[i], i == shownMode);
  }
  // Focus is set after the children have opened, so that the player starts on the mode rows and
  // not in a list.
  manager.SetFocus(Slot());
  MovePointerToCursor(kGlideMs);
  ClipMouse();
}

// The children are closed before the arena is released, because they were given pointers to chips
// that live in it. The slots and pictures are reset as well, so nothing here refers to closed
// windows or released memory.
void ShopWindow::Close() {
  WindowManager& manager = *WindowManager::Instance();
  for (const std::int32_t child :
       {modeWindows[kBuyMode], modeWindows[kSellMode], descriptionPanel, memberPanel}) {
    To(child, kMsgClose, 0);
  }
  // The equipment menu closes on the broadcast, with whatever it opened.
  manager.SendMessage(Slot(), -1, kMsgCloseAll, 0);
  for (std::int32_t& slot : modeWindows) slot = -1;
  descriptionPanel = memberPanel = -1;
  for (Bitmap*& picture : pictures) picture = nullptr;
  menuChips = nullptr;
  ArenaRelease(arenaMark);
  --manager.modalCount;
  if (GameState* state = ShopState()) --state->CursorDispLevel;
  Input.MovePointer(savedPointer, kGlideMs);
  UnclipMouse();
  FramedMenu::Close();
}

// Rows are 64 by 32 and stack down from the client's top left corner: row 2 covers x 88 to 152 and
// y 96 to 128.
bool ShopWindow::RowRect(RECT* out, std::int32_t row) {
  if (row < 0 || row >= kModes) return false;
  *out = RECT{client.left, client.top + kModeHeight * row, client.left + kModeWidth,
              client.top + kModeHeight * (row + 1)};
  return true;
}

void ShopWindow::DrawPicture(LockInfo* layer, const Bitmap* picture, std::int32_t x, std::int32_t y,
                             const RECT& clip) {
  if (picture == nullptr) return;
  // The clip is cut to the layer first, and an empty result draws nothing.
  const RECT cut = ClipToSurface(*layer, clip);
  if (!IsEmptyRect(cut)) picture->DrawRect(layer, x, y, &cut);
}

void ShopWindow::Draw(LockInfo* layer) {
  FramedMenu::Draw(layer);
  const auto [l, t, r, b] = client;
  const RECT whole = SurfaceBounds(*layer);
  // The equipment menu takes the place of the list and description, so the picture beneath the
  // list is left out in that mode.
  if (shownMode != kEquipMode) {
    DrawPicture(layer, pictures[kLowerPanel], r - kListWidth, t + kListHeight, whole);
  }
  DrawPicture(layer, pictures[kTitle], l + 70, t, whole);
  // The clip shows just a 64 by 16 strip of the decoration, whatever the size of the picture.
  DrawPicture(layer, pictures[kDecoration], l + 2, b - 106, RECT{l + 2, b - 106, l + 66, b - 90});
}

void ShopWindow::DrawRow(LockInfo* layer, std::int32_t row, std::int32_t, std::int32_t) {
  RECT rect;
  if (!RowRect(&rect, row)) return;
  // Each rows picture holds all the rows. It is placed at the client corner every time and the
  // row's rectangle cuts out the matching strip. The highlight follows the shown mode, not the
  // cursor.
  DrawPicture(layer, pictures[row == shownMode ? kRowsHighlight : kRows], client.left, client.top,
              rect);
}

// The modes form a single column, so left and right jump to its first and last row.
void ShopWindow::MoveLeft() { SetCursor(0); }

void ShopWindow::MoveRight() { SetCursor(kModes - 1); }

std::int32_t ShopWindow::OnMessage(std::int32_t from, std::int32_t message, std::intptr_t param) {
  WindowManager& manager = *WindowManager::Instance();
  switch (message) {
    case kMsgEquipCancelled:
      // The number is honoured from the equipment menu alone; from another sender it goes to the
      // base class.
      if (from != modeWindows[kEquipMode]) break;
      PlayCancelSound();
      manager.SetFocus(Slot());
      return 0;
    case kMsgCloseAll:
      // Close broadcasts this same message. If the shop's own copy comes back, it is swallowed, so
      // that Cancel does not start a second close from within the first.
      if (from != Slot()) Cancel(true);
      return 0;
    case kMsgSellChosen:
      Sell(static_cast<std::int32_t>(param));
      return 0;
    case kMsgSellLeft:
      Event(kShopSellLeft);
      manager.SetFocus(Slot());
      PlayCancelSound();
      return 0;
    case kMsgSellCancelled:
    case kMsgGoodsCancelled:
      Cancel(false);
      return 0;
    case kMsgSellAllowed:
      return 1;
    case kMsgCloseShop:
      CloseWindow(this);
      return 0;
    case kMsgGoodChosen:
      Buy(static_cast<std::int32_t>(param));
      return 0;
    case kMsgGoodsLeft:
      Event(kShopGoodsLeft);
      manager.SetFocus(Slot());
      PlayCancelSound();
      return 0;
    default:
      break;
  }
  return FramedMenu::OnMessage(from, message, param);
}

// Switches the visible window. Focus moves into a list just when a key made the choice, so
// pointing at a mode leaves it on the rows; the equipment menu is told to take focus either way.
void ShopWindow::ShowMode(std::int32_t mode, bool byKey) {
  shownMode = mode;
  for (std::int32_t i = 0; i < 3; ++i) Show(modeWindows[i], i == mode);
  Show(descriptionPanel, mode != kEquipMode);
  if (mode == kEquipMode) {
    To(modeWindows[kEquipMode], kCampTakeFocus, 0);
  } else if (byKey) {
    Focus(modeWindows[mode]);
  }
}

void ShopWindow::Decide(bool byKey) {
  // A click on the mode already shown does nothing, while a key goes on, since that is how focus
  // moves from the rows into the list. Exchange is not stored in shownMode here, so clicking it
  // works each time.
  if (cursor == shownMode && !byKey) return;
  switch (cursor) {
    case kBuyMode:
      Event(kShopBuyMode);
      PlayPickSound();
      ShowMode(kBuyMode, byKey);
      break;
    case kSellMode:
      Event(kShopSellMode);
      PlayPickSound();
      ShowMode(kSellMode, byKey);
      break;
    case kEquipMode:
      PlayPickSound();
      ShowMode(kEquipMode, byKey);
      break;
    case kExchangeMode:
      ExchangeTurel();
      break;
    default:
      return;
  }
  WindowManager::Instance()->MarkDirty(Slot());
}

// The closing event is queued before the window goes. The byKey argument makes no difference here.
void ShopWindow::Cancel(bool) {
  Event(kShopClosed);
  PlayCancelSound();
  Input.MovePointer(savedPointer, kGlideMs);
  Input.pointerChanged = true;
  CloseWindow(this);
}

// Puts the count window where the description stands and hides that panel meanwhile. The position
// is read beforehand, with the same corner worked out from the client if the panel is missing.
// Focus goes to focusAfter whether or not a count was chosen.
std::int32_t ShopWindow::ChooseCount(std::int32_t maximum, std::int32_t unitPrice,
                                     std::int32_t focusAfter) {
  const WindowManager& manager = *WindowManager::Instance();
  const Window* panel = manager.WindowAt(descriptionPanel);
  const POINT at = panel != nullptr
                       ? POINT{panel->client.left, panel->client.top}
                       : POINT{client.right - kListWidth, client.bottom - kShopPanelHeight};
  Show(descriptionPanel, false);
  const std::int32_t count = RunQuantityWindow(Slot(), at, maximum, unitPrice);
  Focus(focusAfter);
  Show(descriptionPanel, true);
  return count;
}

void ShopWindow::Buy(std::int32_t key) {
  GameState* state = ShopState();
  Game* game = Game::Instance();
  if (state == nullptr || game == nullptr) return;
  Event(kShopGoodChosen);
  PlayPickSound();
  const std::int32_t price = ItemPrice(key);
  // A free good is limited by the room only.
  const std::int32_t room = state->Inventory.Room(key);
  // With 250 Dalm, a price of 60 and room for 9, the limit is min(4, 9) = 4. Testing the price
  // first also avoids a division by zero.
  const std::int32_t maximum = price > 0 ? std::min(state->Dalm / price, room) : room;
  if (maximum > 0) {
    const std::int32_t count = ChooseCount(maximum, price, modeWindows[kBuyMode]);
    if (count < 1) {
      Event(kShopBuyMode);
      PlayCancelSound();
      return;
    }
    // The shopkeeper's script ran while the count was chosen and may have taken money or
    // given items: what was offered must still be affordable and fit.
    const std::int32_t cost = price * count;
    // Add comes last in the chain, so nothing enters the inventory unless both checks hold, and
    // money is spent only once Add has succeeded.
    if (state->Dalm >= cost && state->Inventory.Room(key) >= count &&
        state->Inventory.Add(key, count, true)) {
      Event(kShopBought);
      PlayDecideSound();
      game->SpendMoney(static_cast<std::uint32_t>(cost), false);
      WindowManager::Instance()->MarkDirty(Slot());
      return;
    }
  }
  // Reached when nothing can be bought or the second check fails; the script gets the same event
  // as for a cancelled count.
  Event(kShopBuyMode);
  PlayCancelSound();
}

void ShopWindow::Sell(std::int32_t key) {
  GameState* state = ShopState();
  Game* game = Game::Instance();
  if (state == nullptr || game == nullptr) return;
  Event(kShopSellChosen);
  PlayPickSound();
  // Goods sell for half their price, rounded down: three items priced 25 bring 12 each, 36 in all,
  // and an item priced 1 brings nothing.
  const std::int32_t unitPrice = ItemPrice(key) / 2;
  const std::int32_t count =
      ChooseCount(state->Inventory.Count(key), unitPrice, modeWindows[kSellMode]);
  // The count offered was read before the count window ran, so payment depends on Remove still
  // succeeding. A cancelled count or a failed removal ends in the shared refusal below.
  if (count > 0 && state->Inventory.Remove(key, count)) {
    Event(kShopSold);
    PlayCoinSound();
    game->AddMoney(static_cast<std::uint32_t>(unitPrice * count));
    WindowManager::Instance()->MarkDirty(Slot());
    return;
  }
  Event(kShopSellMode);
  PlayCancelSound();
}

void ShopWindow::ExchangeTurel() {
  GameState* state = ShopState();
  Game* game = Game::Instance();
  // The value is taken while Turel still holds its amount; the whole amount is then exchanged and
  // set to 0. A value of 0, also used when there is no game or state, is refused.
  const std::int32_t value = game != nullptr && state != nullptr ? game->TurelValue() : 0;
  if (value == 0) {
    Event(kShopExchangeRefused);
    PlayBuzzerSound();
    return;
  }
  game->AddMoney(static_cast<std::uint32_t>(value));
  state->Turel = 0;
  Event(kShopExchanged);
  PlayCoinSound();
}

// Returns once the shop is open, not when it closes, so the queue and the goods must outlive this
// call.
bool OpenShopWindow(ShopEventQueue& queue, const std::uint8_t* goods) {
  auto* shop = NewWindow<ShopWindow>(&queue, goods);
  if (shop == nullptr) return false;
  OpenWindow(shop);
  return true;
}
