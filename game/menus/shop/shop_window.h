#pragma once

#include <cstdint>

#include "game/core/graphics/bitmap.h"
#include "game/menus/list_widget.h"

class ChipSet;
class ShopEventQueue;

// What the shop tells the shopkeeper's script, in the order the player acts.
enum ShopEvent : std::int32_t {
  kShopClosed = 0,
  kShopBuyMode = 1,  // also a purchase cancelled or refused
  kShopGoodsLeft = 2,
  kShopGoodChosen = 3,
  kShopBought = 4,
  kShopSellMode = 5,  // also a sale cancelled or refused
  kShopSellLeft = 6,
  kShopSellChosen = 7,
  kShopSold = 8,
  kShopExchanged = 9,
  kShopExchangeRefused = 10,
};

// The shop an event script opens: four modes on the left (buy, sell, equipment, exchange), the
// list of the shown mode on the right, and every step written into the script's event queue.
// It runs in the field's own frames while the script waits for it to close.
class ShopWindow final : public FramedMenu {
 public:
  static constexpr std::int32_t kModes = 4;
  static constexpr std::int32_t kLowerPanelPicture = 4123;
  static constexpr std::int32_t kTitlePicture = 4124;
  static constexpr std::int32_t kRowsPicture = 4125;
  static constexpr std::int32_t kRowsHighlightPicture = 4126;
  static constexpr std::int32_t kDecorationPicture = 4127;

  // Messages from the shop's children.
  static constexpr std::int32_t kMsgEquipCancelled = 16;
  static constexpr std::int32_t kMsgCloseAll = 18;
  static constexpr std::int32_t kMsgSellChosen = 51;
  static constexpr std::int32_t kMsgSellLeft = 52;
  static constexpr std::int32_t kMsgSellCancelled = 53;
  static constexpr std::int32_t kMsgSellAllowed = 54;
  static constexpr std::int32_t kMsgCloseShop = 62;
  static constexpr std::int32_t kMsgGoodChosen = 63;
  static constexpr std::int32_t kMsgGoodsLeft = 64;
  static constexpr std::int32_t kMsgGoodsCancelled = 65;

  // queue may be null: the shop then tells nobody. goods: u16 little-endian item keys ended by
  // 0xFFFF, owned by the caller for the window's life.
  ShopWindow(ShopEventQueue* queue, const std::uint8_t* goods);

  void Open() override;
  void Close() override;
  void Layout() override;
  void Draw(LockInfo* layer) override;
  void DrawRow(LockInfo* layer, std::int32_t row, std::int32_t x, std::int32_t y) override;
  std::int32_t OnMessage(std::int32_t from, std::int32_t message, std::intptr_t param) override;
  std::int32_t RowCount() override { return kModes; }
  bool RowRect(RECT* out, std::int32_t row) override;
  bool IsCursorRow(std::int32_t row) override { return row == shownMode; }
  void MoveLeft() override;
  void MoveRight() override;
  void Decide(bool byKey) override;
  void Cancel(bool byKey) override;

  void Buy(std::int32_t key);
  void Sell(std::int32_t key);
  void ExchangeTurel();

  std::int32_t shownMode = 0;
  // Goods list, sell list, equipment menu, none.
  std::int32_t modeWindows[kModes] = {-1, -1, -1, -1};
  std::int32_t descriptionPanel = -1;
  std::int32_t memberPanel = -1;
  POINT savedPointer{};
  const std::uint8_t* goods;
  ShopEventQueue* queue;
  void* arenaMark = nullptr;
  ChipSet* menuChips = nullptr;
  // Normal rows, highlighted rows, lower panel, title, decoration; null when missing.
  enum Picture { kRows, kRowsHighlight, kLowerPanel, kTitle, kDecoration, kPictures };
  Bitmap* pictures[kPictures] = {};

 private:
  void Event(std::int32_t code);
  void ShowMode(std::int32_t mode, bool byKey);
  void Show(std::int32_t slot, bool visible);
  void Focus(std::int32_t slot);
  // Runs the count window over the description panel; the count chosen, 0 when cancelled.
  std::int32_t ChooseCount(std::int32_t maximum, std::int32_t unitPrice, std::int32_t focusAfter);
  std::int32_t To(std::int32_t slot, std::int32_t message, std::intptr_t param);
  void DrawPicture(LockInfo* layer, const Bitmap* picture, std::int32_t x, std::int32_t y,
                   const RECT& clip);
};

// The game's shop opener: makes the shop over the queue and the goods and opens it in front;
// false when no window slot was free.
bool OpenShopWindow(ShopEventQueue& queue, const std::uint8_t* goods);
