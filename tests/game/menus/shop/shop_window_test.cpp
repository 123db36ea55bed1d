// The shop: its modes and the events it writes, the goods list, the count window and the member
// panel, on the menu fixture.
#include "game/menus/shop/shop_window.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "game/core/base/arena.h"
#include "game/core/data/data_tables.h"
#include "game/core/devices/plugin_host.h"
#include "game/core/devices/screen_handles.h"
#include "game/core/input/input_state.h"
#include "game/field/commands/shop_event_queue.h"
#include "game/menus/camp/equip_menu.h"
#include "game/menus/camp/item_category_table.h"
#include "game/menus/camp/item_window.h"
#include "game/menus/shop/goods_list.h"
#include "game/menus/shop/quantity_window.h"
#include "game/menus/shop/shop_member_panel.h"
#include "game/menus/shop/shop_texts.h"
#include "game/menus/text_panel.h"
#include "host/text.h"
#include "tests/game/core/graphics/graphics_fixture.h"
#include "tests/game/core/table_fixture.h"
#include "tests/game/menus/support/menu_fixture.h"
#include "tools/data_tables/table_writers.h"
#include "tools/window_resources/shop_pictures.h"

namespace shoptest {
namespace {

using menutest::Calls;

// Items by key. Bonus kinds: 0 attack, 1 defence.
constexpr int kHerb = 200;    // category 0, price 31, may be sold
constexpr int kSword = 210;   // weapon, attack +5, price 100
constexpr int kClub = 211;    // weapon, attack +3 (character 0 wears one), price 60
constexpr int kDagger = 212;  // weapon, attack +1, price 40
constexpr int kMail = 220;    // armour, defence +4, price 80
constexpr int kCharm = 230;   // accessory, price 0
constexpr int kStone = 240;   // category 4, nobody wears it, price 10
// ShopTables writes no item under this key. The tests use it for goods that the item table cannot
// resolve.
constexpr int kMissing = 999;

// Each character starts with these four types, one per equipment slot, and they are matched
// against an item's category. Category 8 (sword, club, dagger) meets slot 0, 14 (mail) meets slot
// 1 and 16 (charm) meets slot 3. The stone's category 4 meets none, which is why nobody can wear
// it.
constexpr std::int16_t kEquipTypes[4] = {8, 14, 10, 16};

// Starts from the sample tables and replaces the item and character tables whole, so the keys,
// prices and bonuses the tests calculate with all come from this function. A changed number here
// changes the expected money, counts and marks in the tests below.
qrvtools::TableSet ShopTables() {
  qrvtools::TableSet files = qrvtools::SampleTables();
  // The price is field8 and bit 0 of flags is the bit the sell list filters on. The charm sets
  // neither field8 nor a bonus, which makes it both the free good and the one that leaves the
  // wearer's values unchanged.
  std::vector<qrvtools::ItemSpec> items = {
      {.key = kHerb,
       .flags = 1,
       .category = 0,
       .field8 = 31,
       .name = "Herb",
       .description = "HERB"},
      {.key = kStone,
       .flags = 1,
       .category = 4,
       .field8 = 10,
       .name = "Stone",
       .description = "ST"},
      {.key = kSword,
       .flags = 0x101,
       .category = 8,
       .field8 = 100,
       .bonus = {{{0, 5}}},
       .name = "Sword",
       .description = "SWORD"},
      {.key = kClub,
       .flags = 0x101,
       .category = 8,
       .field8 = 60,
       .bonus = {{{0, 3}}},
       .name = "Club",
       .description = "CLUB"},
      {.key = kDagger,
       .flags = 0x101,
       .category = 8,
       .field8 = 40,
       .bonus = {{{0, 1}}},
       .name = "Dagger",
       .description = "DAGGER"},
      {.key = kMail,
       .flags = 0x201,
       .category = 14,
       .field8 = 80,
       .bonus = {{{1, 4}}},
       .name = "Mail",
       .description = "MAIL"},
      {.key = kCharm, .flags = 0x801, .category = 16, .name = "Charm", .description = "CHARM"},
  };
  files.items = qrvtools::WriteItemTable(items);
  std::vector<qrvtools::CharacterSpec> characters(kCharacterCount);
  for (int c = 0; c < kCharacterCount; ++c) {
    qrvtools::CharacterSpec& spec = characters[c];
    spec.status.Level = 3;
    for (int i = 0; i < 4; ++i) spec.status.EquipType[i] = kEquipTypes[i];
    // Low and high are equal and the same for every character, so a difference between two members
    // in the member panel comes from what they wear or may wear, not from their stats.
    for (int i = 0; i < 9; ++i) spec.statLow[i] = spec.statHigh[i] = 10;
    spec.name = "C" + std::to_string(c);
    spec.skills = {0};
  }
  // This is the yardstick for the weapon marks: against the club's +3 the sword's +5 is better,
  // the dagger's +1 is worse and another club is equal.
  characters[0].status.Equipment[0] = kClub;
  // Character 1 wears no weapons.
  characters[1].status.EquipType[0] = 9;
  files.characters = qrvtools::WriteCharacterTable(characters);
  return files;
}

// The goods as the script code holds them: u16 little-endian keys, then 0xFFFF.
std::vector<std::uint8_t> Goods(const std::vector<int>& keys) {
  // Goods({200, 999}) gives C8 00 E7 03 FF FF. An empty key list still gives the two closing
  // bytes, so a reader finds an end in every case.
  std::vector<std::uint8_t> bytes;
  for (const int key : keys) {
    bytes.push_back(static_cast<std::uint8_t>(key & 0xFF));
    bytes.push_back(static_cast<std::uint8_t>(key >> 8 & 0xFF));
  }
  bytes.push_back(0xFF);
  bytes.push_back(0xFF);
  return bytes;
}

// The test game with the tables above, characters 0 and 1 in the party, 500 money.
class ShopWorld {
 public:
  // The body runs after the game member is built, so the tables set as current here replace
  // whatever the game's construction left current. The inventory counts are allocated before they
  // are cleared, and the tables are attached before GetCharacter reads them.
  ShopWorld() {
    qrvtest::AttachAll(tables_, files_);
    DataTables::SetCurrent(&tables_);
    GameState& state = *game_.state;
    state.Inventory.AllocCounts();
    state.Inventory.Clear();
    Party& party = state.Party;
    for (int c = 0; c < kCharacterCount; ++c) {
      // The party works on its own status, so the table's level, equipment types and worn club
      // have to be put there. Without this step member 0 would not be wearing the club that the
      // marks are measured against.
      party.CharacterStatus[c] = tables_.GetCharacter(c)->status;
    }
    party.Who[0] = 0;
    party.Who[1] = 1;
    party.Who[2] = Party::kEmptySlot;
    party.Who[3] = Party::kEmptySlot;
    state.Dalm = 500;
    state.Turel = 0;
  }
  // Points the current tables back at the game's own before any member is destroyed. Otherwise the
  // current pointer would still name tables_ after its end, while game_ is also yet to be torn
  // down at this point.
  ~ShopWorld() { DataTables::SetCurrent(&game_.tables); }
  ShopWorld(const ShopWorld&) = delete;
  ShopWorld& operator=(const ShopWorld&) = delete;

  // The order of these three matters. They are built from top to bottom and destroyed from bottom
  // to top, so the game goes first, then the tables, then the file bytes that the tables were
  // attached to.
  qrvtools::TableSet files_ = ShopTables();
  DataTables tables_;
  worldtest::TestGame game_;
};

// A key for one frame of a modal loop: pressed, or (the cancel key) released.
struct Press {
  KeyMask key;
  // Left out, it means a press: {key} presses and {key, true} releases. The shop's windows act on
  // the cancel key when it is let go, so the cancel entries in the tests set it.
  bool release = false;
};

// A test opens the shop with OpenShop, acts on it by keys or by the messages its child lists would
// send, reads the queue with Events and ends with CloseShop. Choosing a good runs a modal loop
// inside the call, so the keys for that loop have to be arranged with Keys before the choice is
// made.
class ShopTest : public menutest::MenuTest {
 protected:
  ShopTest() {
    // This body runs after world_ has been built, so the fixture's manager is the current instance
    // when the test starts, whatever the test game set up.
    WindowManager::SetInstance(manager);
    manager->layerRect = RECT{16, 16, 528, 336};
    // Keys drive these tests. The pointer is parked at (600, 460), outside the layer, which ends
    // at (528, 336), so it does not rest on a window.
    Input.mouseMode = false;
    Input.pointer = POINT{600, 460};
    queue_.Reset();
  }
  // Input is global and the frame callback may hold references to a finished test's locals, so
  // both are cleared here even when a test stopped early and did not reach CloseShop.
  ~ShopTest() override {
    frame.onFrame = nullptr;
    Input.pressed = 0;
    Input.released = 0;
  }

  GameState& State() { return *world_.game_.state; }
  Inventory& Held() { return State().Inventory; }

  // The goods bytes go into a member before the window is made, because the shop gets a bare
  // pointer to them and they must last as long as it does. Without a queue the shop gets null and
  // has to work all the same.
  ShopWindow* OpenShop(const std::vector<int>& keys, bool withQueue = true) {
    goods_ = Goods(keys);
    shop_ = NewWindow<ShopWindow>(withQueue ? &queue_ : nullptr, goods_.data());
    EXPECT_NE(shop_, nullptr);
    OpenWindow(shop_);
    // A window takes input from the frame after it opened.
    manager->Tick();
    return shop_;
  }
  // The pointer alone does not tell whether the shop is open, since it stays set after a close.
  // The slot must still hold this window and must not be marked as closing.
  bool ShopOpen() const {
    return shop_ != nullptr && manager->WindowAt(shopSlot()) == shop_ &&
           manager->slots[shopSlot()].closing == 0;
  }
  std::int32_t shopSlot() const { return manager->SlotOf(shop_); }
  // The cast is unchecked, so the caller must know which class lives in the slot. Mode window 0 is
  // the goods list, 1 the sell list and 2 the equipment menu. An empty slot gives null if WindowAt
  // does.
  template <class T>
  T* Child(std::int32_t slot) const {
    return static_cast<T*>(manager->WindowAt(slot));
  }
  GoodsList* List() const { return Child<GoodsList>(shop_->modeWindows[0]); }
  // Reading empties the queue, so a second call returns just what was written since the first. The
  // tests use this to show that a later step wrote nothing.
  std::vector<int> Events() {
    std::vector<int> events;
    while (!queue_.IsEmpty()) events.push_back(queue_.Pop());
    return events;
  }
  // The next modal loop gets one key a frame from its second frame on, then nothing.
  void Keys(std::vector<Press> keys) {
    // Frames are counted from the moment of this call, since the fixture's counter runs on through
    // the whole test.
    const int start = frame.frames;
    frame.onFrame = [this, start, keys = std::move(keys)](int n) {
      // Both masks are cleared on each frame before a key is set, so a key lasts exactly one frame
      // and the frames after the last entry see none.
      Input.pressed = 0;
      Input.released = 0;
      // With start 10, frame 12 takes entry 0 and frame 13 entry 1. On frames 10 and 11 the
      // subtraction is negative and the cast wraps to a huge number; the test on the next line
      // returns on those frames before the index is used.
      const auto i = static_cast<std::size_t>(n - start - 2);
      if (n - start < 2 || i >= keys.size()) return;
      (keys[i].release ? Input.released : Input.pressed) = keys[i].key;
      // The count window exists only while the modal loop runs, so its maximum has to be noted
      // from inside the loop. This point is reached only on frames that send a key, so at least
      // one key is needed for the maximum to be recorded.
      for (std::int32_t slot = 0; slot < kWindowSlots; ++slot) {
        if (auto* q = dynamic_cast<QuantityWindow*>(manager->WindowAt(slot))) {
          shownMaximum = q->maximum;
        }
      }
    };
  }
  // Works whether or not the test has already closed the shop. The tick lets the manager finish
  // the close before the windows are counted, and the count of 0 also catches a child window that
  // outlived its shop.
  void CloseShop() {
    if (ShopOpen()) CloseWindow(shop_);
    manager->Tick();
    frame.onFrame = nullptr;
    EXPECT_EQ(manager->OpenWindowCount(), 0);
  }
  // From the goods list, as its decide does.
  void Choose(int key) { manager->SendMessage(shop_->modeWindows[0], shopSlot(), 63, key); }
  // The counterpart for the sell list, which reports a chosen item with message 51 where the goods
  // list uses 63. The shop goes on to the count window from here, so the keys must be queued
  // first.
  void SellChosen(int key) { manager->SendMessage(shop_->modeWindows[1], shopSlot(), 51, key); }

  ShopWorld world_;
  ShopEventQueue queue_;
  // Owns the bytes behind the shop's goods pointer. Assigning to it while a shop is open leaves
  // the list pointing at the old buffer unless its pointer is renewed too.
  std::vector<std::uint8_t> goods_;
  ShopWindow* shop_ = nullptr;
  // Holds -1 as long as no count window has been seen. Tests that open several shops set it back
  // themselves, or a stale value from an earlier round could pass.
  std::int32_t shownMaximum = -1;
};

// ---- Texts ------------------------------------------------------------------------------------

TEST(ShopTexts, EveryStoredTextIsItsUnicodeTextInGbk) {
  const struct {
    const char* stored;
    const char* utf8;
  } cases[] = {
      {kShopNoMoneyText, "银币不足!"},
      {kShopInventoryFullText, "所持道具已满!"},
      {kShopCountLabel, "个数 ："},
      {kShopTotalFormat, "%6dDALM"},
  };
  // The comparison is byte for byte. The format's ASCII part, %6d, is the same in GBK and UTF-8,
  // so the placeholder has to survive unchanged as well.
  for (const auto& c : cases) {
    EXPECT_EQ(std::string(c.stored), host::FromUtf8(c.utf8, host::TextEncoding::kGbk)) << c.utf8;
  }
}

// ---- Events -----------------------------------------------------------------------------------

TEST_F(ShopTest, EveryStepIsWrittenForTheShopkeepersScript) {
  // The numbers can be read off the cases: 1 and 5 mean that buying or selling is entered or
  // returned to, 2 and 6 that its list was left, 3 and 7 that an item was chosen, 4 and 8 that the
  // deal was made, 9 and 10 an exchange with and without anything to exchange, and 0 the close. A
  // cancelled count therefore gives 3, 1 when buying and 7, 5 when selling.
  const struct {
    const char* name;
    std::function<void()> act;
    std::vector<int> events;
  } cases[] = {
      {"buy mode entered", [&] { menutest::TapKey(*manager, menutest::kKeyDecide); }, {1}},
      {"bought",
       [&] {
         Keys({{menutest::kKeyRight}, {menutest::kKeyDecide}});
         Choose(kHerb);
       },
       {3, 4}},
      {"count cancelled",
       [&] {
         Keys({{menutest::kKeyCancel, true}});
         Choose(kHerb);
       },
       {3, 1}},
      {"refused: no money",
       [&] {
         // One short of the sword's price of 100. Choose sends the message directly and so skips
         // the list's own check. That is why 3 is written before the refusal, while deciding a
         // greyed row in the list writes nothing at all.
         State().Dalm = 99;
         Choose(kSword);
       },
       {3, 1}},
      {"goods list left by the cancel key",
       [&] {
         manager->SetFocus(shop_->modeWindows[0]);
         manager->Tick();
         menutest::TapKey(*manager, menutest::kKeyCancel, true);
       },
       {2}},
      {"sold",
       [&] {
         // Cursor 1 is the selling mode, and deciding it writes the 5. The single decide key
         // queued next accepts the count the window opens with, so 7 and 8 follow.
         shop_->cursor = 1;
         menutest::TapKey(*manager, menutest::kKeyDecide);
         Keys({{menutest::kKeyDecide}});
         SellChosen(kHerb);
       },
       {5, 7, 8}},
      {"sale cancelled",
       [&] {
         Keys({{menutest::kKeyCancel, true}});
         SellChosen(kHerb);
       },
       {7, 5}},
      {"sell list left by the cancel key",
       [&] {
         shop_->cursor = 1;
         menutest::TapKey(*manager, menutest::kKeyDecide);
         menutest::TapKey(*manager, menutest::kKeyCancel, true);
       },
       {5, 6}},
      {"exchanged",
       [&] {
         // A second currency of 2 is enough for event 9. The next case leaves it at the 0 set
         // before each round and gets 10.
         State().Turel = 2;
         shop_->cursor = 3;
         menutest::TapKey(*manager, menutest::kKeyDecide);
       },
       {9}},
      {"nothing to exchange",
       [&] {
         shop_->cursor = 3;
         menutest::TapKey(*manager, menutest::kKeyDecide);
       },
       {10}},
      {"closed", [&] { menutest::TapKey(*manager, menutest::kKeyCancel, true); }, {0}},
      {"closed by the goods list's pointer cancel",
       [&] { manager->SendMessage(shop_->modeWindows[0], shopSlot(), 65, 0); },
       {0}},
      {"closed by the sell list's pointer cancel",
       [&] { manager->SendMessage(shop_->modeWindows[1], shopSlot(), 53, 0); },
       {0}},
      {"closed by message 62", [&] { manager->SendMessage(-1, shopSlot(), 62, 0); }, {}},
  };
  // All cases share one fixture, so bag, money and second currency are put back before each one.
  // Three herbs are held so that the selling cases have something to sell.
  for (const auto& c : cases) {
    Held().Clear();
    Held().Add(kHerb, 3, true);
    State().Dalm = 500;
    State().Turel = 0;
    OpenShop({kHerb, kSword});
    c.act();
    EXPECT_EQ(Events(), c.events) << c.name;
    CloseShop();
    // Closing the window from outside writes no event, and neither does message 62. The 0 comes
    // from the cancel paths, so a script sees it just when the player left.
    EXPECT_TRUE(Events().empty()) << c.name;
  }
}

TEST_F(ShopTest, AFullQueueKeepsTheFirstFifteenAndTheShopWorksWithoutOne) {
  OpenShop({kHerb});
  // The cursor alternates between buying and selling, so the decisions write 1, 5, 1, 5 and so on.
  // The sixteenth, a 5 at i = 15, finds fifteen unread events and is dropped; the last one kept is
  // the 1 from i = 14.
  for (int i = 0; i < 16; ++i) {
    shop_->cursor = i % 2;
    shop_->Decide(true);
  }
  const std::vector<int> events = Events();
  ASSERT_EQ(events.size(), 15u);
  for (int i = 0; i < 15; ++i) EXPECT_EQ(events[i], i % 2 == 0 ? 1 : 5) << i;
  CloseShop();

  // No queue: the same purchase, nobody told.
  OpenShop({kHerb}, false);
  // One step right raises the count from 1 to 2, so two herbs at 31 cost 62.
  Keys({{menutest::kKeyRight}, {menutest::kKeyDecide}});
  Choose(kHerb);
  EXPECT_EQ(Held().Count(kHerb), 2);
  EXPECT_EQ(State().Dalm, 500 - 62);
  CloseShop();
  EXPECT_TRUE(queue_.IsEmpty());
}

// ---- Buying -----------------------------------------------------------------------------------

TEST_F(ShopTest, BuyingTakesTheCountTimesThePriceAndTheCountIsLimitedByMoneyAndRoom) {
  // The maximum is the smaller of what the purse pays for and the room left under ten pieces. 250
  // / 100 gives 2 swords; 500 would pay for 16 herbs, but with 8 held there is room for 2; 310 /
  // 31 and an empty bag both give 10.
  const struct {
    const char* name;
    int key;
    int money;
    int held;
    int maximum;
  } cases[] = {
      {"money for two swords", kSword, 250, 0, 2},
      {"room for two herbs", kHerb, 500, 8, 2},
      {"both", kHerb, 31 * 10, 0, 10},
  };
  for (const auto& c : cases) {
    Held().Clear();
    // The key held is the one being bought, because the limit of ten counts per item and not for
    // the bag as a whole.
    if (c.held > 0) Held().Add(c.key, c.held, true);
    State().Dalm = c.money;
    OpenShop({kHerb, kSword});
    shownMaximum = -1;
    sounds.clear();
    // Down takes the largest count.
    Keys({{menutest::kKeyDown}, {menutest::kKeyDecide}});
    Choose(c.key);
    EXPECT_EQ(shownMaximum, c.maximum) << c.name;
    EXPECT_EQ(Held().Count(c.key), c.held + c.maximum) << c.name;
    EXPECT_EQ(State().Dalm, c.money - c.maximum * ItemPrice(c.key)) << c.name;
    EXPECT_EQ(Events(), (std::vector<int>{3, 4})) << c.name;
    // Pick, the cursor moving in the count window, decide.
    EXPECT_EQ(sounds, (Calls{"0x700D", "0x7004", "0x7000"})) << c.name;
    CloseShop();
  }
}

TEST_F(ShopTest, GreyedGoodsBuzzAndTellWhyMoneyFirst) {
  // 30 is one short of the herb's 31 and 10 pieces are a full stock. The middle case fails on both
  // counts and fixes the order of the checks: the money is named first.
  const struct {
    const char* name;
    int money;
    int held;
    int refusal;
    const char* notice;
  } cases[] = {
      {"no money", 30, 0, GoodsList::kNoMoney, kShopNoMoneyText},
      {"no money and no room", 30, 10, GoodsList::kNoMoney, kShopNoMoneyText},
      {"no room", 500, 10, GoodsList::kNoRoom, kShopInventoryFullText},
  };
  for (const auto& c : cases) {
    Held().Clear();
    if (c.held > 0) Held().Add(kHerb, c.held, true);
    State().Dalm = c.money;
    OpenShop({kHerb});
    manager->SetFocus(shop_->modeWindows[0]);
    manager->Tick();
    EXPECT_EQ(GoodsList::CanBuy(kHerb), c.refusal) << c.name;
    std::string shown;
    const int start = frame.frames;
    // The notice is a text panel that lives only inside the modal loop Decide starts, so its text
    // is copied from within. The shop's own description panel is skipped because it is the same
    // class. The decide key on the second frame dismisses the notice and lets Decide return.
    frame.onFrame = [&, start](int n) {
      n -= start;
      Input.pressed = 0;
      for (std::int32_t slot = 0; slot < kWindowSlots; ++slot) {
        auto* panel = dynamic_cast<TextPanel*>(manager->WindowAt(slot));
        if (panel != nullptr && slot != shop_->descriptionPanel && panel->Text() != nullptr) {
          shown = panel->Text();
        }
      }
      if (n == 2) Input.pressed = menutest::kKeyDecide;
    };
    sounds.clear();
    List()->Decide(true);
    frame.onFrame = nullptr;
    EXPECT_EQ(shown, c.notice) << c.name;
    // The buzzer; the notice opens silently and closes with the decide sound.
    EXPECT_EQ(sounds.front(), "0x7002") << c.name;
    // The list refuses before it tells the shop, so the script hears nothing of the attempt, and
    // focus, bag and money stay as they were.
    EXPECT_TRUE(Events().empty()) << c.name;
    EXPECT_EQ(manager->focus, shop_->modeWindows[0]) << c.name;
    EXPECT_EQ(Held().Count(kHerb), c.held) << c.name;
    EXPECT_EQ(State().Dalm, c.money) << c.name;
    CloseShop();
  }
}

// F4: a free good is limited by the room alone and costs nothing.
TEST_F(ShopTest, AFreeGoodBuysUpToTheRoomWithoutMoney) {
  State().Dalm = 0;
  // Three held leave room for 10 - 3 = 7. With a price of 0 the empty purse sets no limit, so 7 is
  // the maximum expected below.
  Held().Add(kCharm, 3, true);
  OpenShop({kCharm});
  EXPECT_EQ(GoodsList::CanBuy(kCharm), GoodsList::kCanBuy);
  Keys({{menutest::kKeyDown}, {menutest::kKeyDecide}});
  Choose(kCharm);
  EXPECT_EQ(shownMaximum, 7);
  EXPECT_EQ(Held().Count(kCharm), 10);
  EXPECT_EQ(State().Dalm, 0);
  EXPECT_EQ(Events(), (std::vector<int>{3, 4}));
  // Full now: greyed for the room, not the money.
  EXPECT_EQ(GoodsList::CanBuy(kCharm), GoodsList::kNoRoom);
  CloseShop();
}

// F5: the shopkeeper's script runs while the count is chosen; money it takes away meanwhile is
// checked again before anything changes hands.
TEST_F(ShopTest, MoneyTakenWhileTheCountIsChosenRefusesThePurchase) {
  // The count window's maximum was worked out before these changes. Two herbs are then asked for:
  // with the money gone 62 cannot be paid, and with nine held there is room for one. The whole
  // purchase is refused in both cases, not cut down to what would still fit.
  const struct {
    const char* name;
    std::function<void()> script;
  } cases[] = {
      {"money gone", [&] { State().Dalm = 0; }},
      {"room gone", [&] { Held().Add(kHerb, 9, true); }},
  };
  for (const auto& c : cases) {
    Held().Clear();
    State().Dalm = 500;
    OpenShop({kHerb});
    menutest::TapKey(*manager, menutest::kKeyDecide);
    const int start = frame.frames;
    // Written out here and not through Keys, because the script has to act between the opening of
    // the count window and the decision. It runs on the second frame, the count goes to 2 on the
    // third and the decision falls on the fourth.
    frame.onFrame = [&, start](int n) {
      n -= start;
      Input.pressed = 0;
      if (n == 2) c.script();
      if (n == 3) Input.pressed = menutest::kKeyRight;
      if (n == 4) Input.pressed = menutest::kKeyDecide;
    };
    const int before = State().Dalm;
    sounds.clear();
    Choose(kHerb);
    // The 1 at the front comes from entering buy mode with the key. The choice writes 3, and the
    // refusal writes 1 again where a purchase would have written 4.
    EXPECT_EQ(Events(), (std::vector<int>{1, 3, 1})) << c.name;
    EXPECT_EQ(sounds.back(), "0x7001") << c.name;
    if (std::string(c.name) == "money gone") {
      EXPECT_EQ(State().Dalm, 0);
      EXPECT_EQ(Held().Count(kHerb), 0);
    } else {
      EXPECT_EQ(State().Dalm, before);
      EXPECT_EQ(Held().Count(kHerb), 9);
    }
    CloseShop();
  }
}

// F6: keys the item table does not know are no goods.
TEST_F(ShopTest, GoodsMissingFromTheItemTableAreLeftOut) {
  OpenShop({kMissing, kHerb, kMissing, kMail, kSword});
  GoodsList* list = List();
  // The raw count still includes the unknown keys, while the rows count just the goods that can be
  // shown. Rows and positions in the goods data therefore differ: row 1 is the mail, which is the
  // fourth key given. Past the last row the key is -1.
  EXPECT_EQ(list->goodsCount, 5);
  ASSERT_EQ(list->RowCount(), 3);
  EXPECT_EQ(list->KeyAt(0), kHerb);
  EXPECT_EQ(list->KeyAt(1), kMail);
  EXPECT_EQ(list->KeyAt(2), kSword);
  EXPECT_EQ(list->KeyAt(3), -1);
  // The second row through the keys buys the mail.
  menutest::TapKey(*manager, menutest::kKeyDecide);
  menutest::TapKey(*manager, menutest::kKeyDown);
  // Queued before the tap, because the tap that decides the row stays in the count window's loop
  // until that window closes.
  Keys({{menutest::kKeyDecide}});
  menutest::TapKey(*manager, menutest::kKeyDecide);
  EXPECT_EQ(Held().Count(kMail), 1);
  EXPECT_EQ(State().Dalm, 500 - 80);
  EXPECT_EQ(Events(), (std::vector<int>{1, 3, 4}));
  CloseShop();
}

TEST_F(ShopTest, AnEmptyGoodsListDecidesNothing) {
  // Two ways to have no rows: goods that hold nothing but the end mark, and goods whose one key is
  // unknown. The first decide still moves the focus to the list and writes 1; the second finds no
  // row and stays silent.
  for (const std::vector<int>& keys : {std::vector<int>{}, std::vector<int>{kMissing}}) {
    OpenShop(keys);
    menutest::TapKey(*manager, menutest::kKeyDecide);
    EXPECT_EQ(manager->focus, shop_->modeWindows[0]);
    EXPECT_EQ(List()->RowCount(), 0);
    sounds.clear();
    menutest::TapKey(*manager, menutest::kKeyDecide);
    EXPECT_TRUE(sounds.empty());
    EXPECT_EQ(Events(), (std::vector<int>{1}));
    CloseShop();
  }
}

// ---- Selling and exchange ---------------------------------------------------------------------

TEST_F(ShopTest, SellingPaysHalfThePricePerPieceRoundedDown) {
  Held().Add(kHerb, 5, true);
  OpenShop({kSword});
  auto* sell = Child<ItemWindow>(shop_->modeWindows[1]);
  ASSERT_NE(sell, nullptr);
  // Only what may be sold, and the shop allows all of it.
  EXPECT_EQ(sell->filterValue, 1);
  EXPECT_EQ(sell->filterMask, 1);
  EXPECT_EQ(manager->SendMessage(sell->Slot(), shopSlot(), 54, kHerb), 1);
  // Two steps right take the count from 1 to 3, which leaves 2 of the 5 herbs.
  Keys({{menutest::kKeyRight}, {menutest::kKeyRight}, {menutest::kKeyDecide}});
  sounds.clear();
  SellChosen(kHerb);
  EXPECT_EQ(shownMaximum, 5);
  EXPECT_EQ(Held().Count(kHerb), 2);
  // The rounding is done per piece and not on the total: 31 / 2 gives 15, and three of them 45.
  // Halving 3 * 31 = 93 would have given 46.
  EXPECT_EQ(State().Dalm, 500 + 3 * 15);
  EXPECT_EQ(sounds.back(), "0x7007");
  EXPECT_EQ(Events(), (std::vector<int>{7, 8}));
  CloseShop();
}

TEST_F(ShopTest, ExchangeTurnsTheWholeSecondCurrencyIntoCappedMoney) {
  // One unit of the second currency is worth 5: 3 of them turn 500 into 515. In the second case
  // 999990 + 50 would be 1000040, so the money stops at 999999 and the second currency is still
  // used up whole.
  const struct {
    int money;
    int turel;
    int after;
    std::vector<int> events;
    const char* sound;
  } cases[] = {
      {500, 3, 515, {9}, "0x7007"},
      {999990, 10, 999999, {9}, "0x7007"},
      {500, 0, 500, {10}, "0x7002"},
  };
  for (const auto& c : cases) {
    State().Dalm = c.money;
    State().Turel = c.turel;
    OpenShop({kHerb});
    shop_->cursor = 3;
    sounds.clear();
    menutest::TapKey(*manager, menutest::kKeyDecide);
    EXPECT_EQ(State().Dalm, c.after) << c.turel;
    EXPECT_EQ(State().Turel, 0) << c.turel;
    EXPECT_EQ(sounds, (Calls{c.sound})) << c.turel;
    EXPECT_EQ(Events(), c.events) << c.turel;
    // The shown mode stays.
    EXPECT_EQ(shop_->shownMode, 0);
    CloseShop();
  }
}

// ---- Equipment mode ---------------------------------------------------------------------------

TEST_F(ShopTest, EquipmentModeHidesTheDescriptionAndItsCancelKeyReturnsToTheModes) {
  OpenShop({kHerb});
  shop_->cursor = 2;
  sounds.clear();
  menutest::TapKey(*manager, menutest::kKeyDecide);
  auto* equip = Child<EquipMenu>(shop_->modeWindows[2]);
  ASSERT_NE(equip, nullptr);
  EXPECT_EQ(shop_->shownMode, 2);
  EXPECT_EQ(manager->slots[equip->Slot()].visible, 1);
  EXPECT_EQ(manager->slots[shop_->descriptionPanel].visible, 0);
  EXPECT_EQ(manager->slots[shop_->modeWindows[0]].visible, 0);
  EXPECT_EQ(manager->slots[shop_->modeWindows[1]].visible, 0);
  EXPECT_EQ(manager->focus, equip->partList);
  // The square at the shop's bottom-right.
  EXPECT_EQ(equip->client.left, 424 - 256);
  // The menu is 256 by 256 and ends at the shop's bottom-right corner (424, 288), so its top-left
  // is (168, 32).
  EXPECT_EQ(equip->client.top, 288 - 256);
  EXPECT_EQ(sounds, (Calls{"0x700D"}));
  // Unlike buying and selling, entering the equipment mode is not reported to the script.
  EXPECT_TRUE(Events().empty());

  sounds.clear();
  menutest::TapKey(*manager, menutest::kKeyCancel, true);
  EXPECT_EQ(manager->focus, shopSlot());
  EXPECT_EQ(sounds, (Calls{"0x7001"}));
  EXPECT_TRUE(ShopOpen());

  // The pointer cancel in the equipment menu closes the shop.
  menutest::TapKey(*manager, menutest::kKeyDecide);
  EXPECT_EQ(manager->focus, equip->partList);
  // The message carries the address of this struct as an integer, so it has to live until
  // SendMessage returns. It makes the menu's cancel count as one by pointer, which closes the shop
  // and writes 0, where the cancel key above just gave the focus back.
  DecideParam byPointer{0, -1};
  manager->SendMessage(equip->partList, equip->Slot(), kMsgCancel,
                       reinterpret_cast<std::intptr_t>(&byPointer));
  EXPECT_FALSE(ShopOpen());
  EXPECT_EQ(Events(), (std::vector<int>{0}));
  CloseShop();
}

// ---- Open and close ---------------------------------------------------------------------------

TEST_F(ShopTest, OpenRaisesTheCursorLevelAndModalCountAndCloseGivesThemAndTheArenaBack) {
  State().CursorDispLevel = 2;
  // Taken before the shop allocates anything. The same value after the close shows that the shop
  // and its children gave back all they took from the arena.
  void* const bottom = ArenaBottom();
  sounds.clear();
  // The goods are stored in the member within the call, so the pointer handed over stays valid
  // after this statement; a temporary's bytes would be gone.
  ASSERT_TRUE(OpenShopWindow(queue_, (goods_ = Goods({kHerb})).data()));
  // OpenShopWindow reports just success or failure, so the window itself has to be found by its
  // type among the slots.
  for (std::int32_t slot = 0; slot < kWindowSlots && shop_ == nullptr; ++slot) {
    shop_ = dynamic_cast<ShopWindow*>(manager->WindowAt(slot));
  }
  ASSERT_NE(shop_, nullptr);
  manager->Tick();
  EXPECT_EQ(sounds.front(), "0x7000");
  EXPECT_EQ(State().CursorDispLevel, 3);
  // The shop and the equipment menu inside it.
  EXPECT_EQ(manager->modalCount, startModalCount + 2);
  EXPECT_EQ(manager->focus, shopSlot());
  EXPECT_EQ(shop_->client.left, 88);
  // The frame is 4 pixels wide: 88 - 4 = 84 on the left and 288 + 4 = 292 at the bottom.
  EXPECT_EQ(shop_->outer.left, 84);
  EXPECT_EQ(shop_->outer.bottom, 292);
  // The goods list fills whole rows of the list's place.
  EXPECT_EQ(List()->client.top, 36);
  EXPECT_EQ(List()->client.bottom, 216);
  EXPECT_EQ(List()->client.left, 424 - 256);
  EXPECT_EQ(manager->slots[shop_->modeWindows[0]].visible, 1);
  EXPECT_EQ(manager->slots[shop_->modeWindows[1]].visible, 0);
  EXPECT_EQ(manager->slots[shop_->modeWindows[2]].visible, 0);
  menutest::TapKey(*manager, menutest::kKeyCancel, true);
  EXPECT_FALSE(ShopOpen());
  EXPECT_EQ(State().CursorDispLevel, 2);
  EXPECT_EQ(ArenaBottom(), bottom);
  EXPECT_TRUE(Input.pointerChanged);
  EXPECT_EQ(Events(), (std::vector<int>{0}));
  CloseShop();
}

// A pool too full for the shop opens nothing; one too full for its children gives a shop that
// still answers every key.
TEST_F(ShopTest, AFullWindowPoolOpensNoShopOrAShopWithoutItsChildren) {
  // The number of free slots decides how much of the shop fits. With 0 not even the shop opens;
  // with 1 it stands alone; 2 and 4 leave it with part of its children.
  for (const int free : {0, 1, 2, 4}) {
    std::vector<std::int32_t> fillers;
    while (manager->freeHead >= 0) fillers.push_back(OpenLog("filler"));
    for (int i = 0; i < free; ++i) {
      CloseWindow(At(fillers.back()));
      fillers.pop_back();
    }
    // The tick completes the closes, so the freed slots are available again before the shop asks
    // for them.
    manager->Tick();
    goods_ = Goods({kHerb});
    const int level = State().CursorDispLevel;
    const bool opened = OpenShopWindow(queue_, goods_.data());
    EXPECT_EQ(opened, free > 0) << free;
    shop_ = nullptr;
    for (std::int32_t slot = 0; slot < kWindowSlots && shop_ == nullptr; ++slot) {
      shop_ = dynamic_cast<ShopWindow*>(manager->WindowAt(slot));
    }
    if (shop_ != nullptr) {
      manager->Tick();
      // Each mode is decided and a purchase and a sale are tried although the windows behind them
      // may be absent, so each of these paths has to cope with a child slot that was not filled.
      for (const std::int32_t mode : {0, 1, 2, 3}) {
        shop_->cursor = mode;
        shop_->Decide(true);
        manager->Tick();
      }
      shop_->Buy(kHerb);
      shop_->Sell(kHerb);
      // The decisions above may have moved the focus into a child. The cancel key has to reach the
      // shop itself to close it.
      manager->SetFocus(shopSlot());
      manager->Tick();
      menutest::TapKey(*manager, menutest::kKeyCancel, true);
      EXPECT_FALSE(ShopOpen()) << free;
    }
    // Holds for a failed opening too: a shop that did not open must not leave the cursor level
    // raised.
    EXPECT_EQ(State().CursorDispLevel, level) << free;
    for (const std::int32_t slot : fillers) CloseWindow(At(slot));
    manager->Tick();
    EXPECT_EQ(manager->OpenWindowCount(), 0) << free;
    // What was written depends on how many children existed, so it is thrown away and the next
    // round starts with an empty queue.
    Events();
  }
}

TEST_F(ShopTest, TheGameInstallsTheShopOpenerWhileItLives) {
  EXPECT_EQ(CurrentShopWindowOpener(), &OpenShopWindow);
}

TEST_F(ShopTest, LeftAndRightJumpToTheFirstAndLastMode) {
  OpenShop({kHerb});
  sounds.clear();
  menutest::TapKey(*manager, menutest::kKeyRight);
  EXPECT_EQ(shop_->cursor, 3);
  // The cursor is already on the last mode, so this press neither moves it nor makes a sound. That
  // is why three taps give two sounds.
  menutest::TapKey(*manager, menutest::kKeyRight);
  menutest::TapKey(*manager, menutest::kKeyLeft);
  EXPECT_EQ(shop_->cursor, 0);
  EXPECT_EQ(sounds, (Calls{"0x7004", "0x7004"}));
  // A click on the shown mode does nothing.
  shop_->Decide(false);
  EXPECT_TRUE(Events().empty());
  CloseShop();
}

// ---- Member panel -----------------------------------------------------------------------------

TEST_F(ShopTest, TheMemberPanelMarksWhoCouldWearTheHighlightedGoodAndWhetherItIsBetter) {
  OpenShop({kHerb});
  auto* panel = Child<ShopMemberPanel>(shop_->memberPanel);
  ASSERT_NE(panel, nullptr);
  EXPECT_EQ(panel->client.left, 88);
  EXPECT_EQ(panel->client.top, 32 + 160);
  EXPECT_EQ(panel->client.right, 88 + 68);
  EXPECT_EQ(panel->client.bottom, 32 + 160 + 96);
  EXPECT_EQ(manager->slots[panel->Slot()].noFocus, 1);
  using M = ShopMemberPanel::Mark;
  // A mark compares the good with what the member now wears in that slot. The mail is better for
  // both because neither wears armour, +4 against nothing. The charm changes no value and gives
  // kCanEquip. Character 1 gets no mark for weapons because its first equipment type is 9 and not
  // 8. The empty party slots 2 and 3 stay without marks, and key -1 clears all four.
  const struct {
    int key;
    std::vector<int> marks;
  } cases[] = {
      // Character 0 wears the club (attack +3); character 1 no weapons.
      {kSword, {M::kBetter, M::kNone, M::kNone, M::kNone}},
      {kDagger, {M::kWorse, M::kNone, M::kNone, M::kNone}},
      {kClub, {M::kCanEquip, M::kNone, M::kNone, M::kNone}},
      {kMail, {M::kBetter, M::kBetter, M::kNone, M::kNone}},
      {kCharm, {M::kCanEquip, M::kCanEquip, M::kNone, M::kNone}},
      {kStone, {M::kNone, M::kNone, M::kNone, M::kNone}},
      {-1, {M::kNone, M::kNone, M::kNone, M::kNone}},
  };
  for (const auto& c : cases) {
    manager->SendMessage(shop_->modeWindows[0], panel->Slot(), kShopMemberMarks, c.key);
    EXPECT_EQ(std::vector<int>(panel->marks, panel->marks + 4), c.marks) << c.key;
  }
  // The goods list tells the panel about its highlighted row only.
  manager->SetFocus(shop_->modeWindows[0]);
  // The new bytes replace the buffer the open list points to, so its pointer and count are renewed
  // before the next tick reads them.
  goods_ = Goods({kSword});
  List()->goods = goods_.data();
  List()->goodsCount = 1;
  manager->Tick();
  EXPECT_EQ(panel->marks[0], M::kBetter);
  auto* description = Child<TextPanel>(shop_->descriptionPanel);
  ASSERT_NE(description->Text(), nullptr);
  EXPECT_STREQ(description->Text(), "SWORD");
  // With the focus back on the shop no good is highlighted, and the tick makes the list clear both
  // the marks and the description.
  manager->SetFocus(shopSlot());
  manager->Tick();
  EXPECT_EQ(panel->marks[0], M::kNone);
  EXPECT_EQ(description->Text(), nullptr);
  CloseShop();
}

// ---- The count window -------------------------------------------------------------------------

TEST_F(ShopTest, TheCountWindowStepsJumpsAndTakesTheCountNearestThePointer) {
  const std::int32_t parent = OpenLog("parent", -1, RECT{0, 0, 400, 300});
  // The window reads its first count from here and writes the result back, so the variable must
  // outlive it. The cursor counts from 0, so a count of 3 opens on cursor 2.
  std::int32_t count = 3;
  auto* window = NewWindow<QuantityWindow>(parent, POINT{100, 200}, &count, 10, 7);
  OpenWindow(window);
  manager->Tick();
  EXPECT_EQ(window->cursor, 2);
  EXPECT_EQ(manager->focus, window->Slot());
  EXPECT_EQ(manager->modalCount, startModalCount + 1);
  RECT rect;
  // The counts stand 16 pixels apart: the tenth begins at 160 + 9 * 16 = 304. It is 24 wide and
  // not 16.
  ASSERT_TRUE(window->RowRect(&rect, 0));
  EXPECT_EQ(rect.left, 160);
  EXPECT_EQ(rect.right, 176);
  EXPECT_EQ(rect.bottom, 220);
  ASSERT_TRUE(window->RowRect(&rect, 9));
  EXPECT_EQ(rect.left, 160 + 144);
  EXPECT_EQ(rect.right, 160 + 144 + 24);
  EXPECT_FALSE(window->RowRect(&rect, 10));

  // Each move starts from where the one before ended, beginning at 2. Left and right step by one
  // and stop at the ends without wrapping; up and down jump to the first and the last count.
  const struct {
    KeyMask key;
    int cursor;
  } moves[] = {{menutest::kKeyLeft, 1},  {menutest::kKeyRight, 2}, {menutest::kKeyDown, 9},
               {menutest::kKeyRight, 9}, {menutest::kKeyUp, 0},    {menutest::kKeyLeft, 0}};
  for (const auto& m : moves) {
    menutest::TapKey(*manager, m.key);
    EXPECT_EQ(window->cursor, m.cursor);
  }
  // The pointer: nearest centre, anywhere in the layer; the first of two equally near wins.
  Input.mouseMode = true;
  // Centres lie at 168 + 16 * row, so x = 193 is 9 away from row 1 at 184 and 7 from row 2 at 200,
  // and row 2 wins. Points far outside the window still pick the row at the nearer end.
  const struct {
    POINT at;
    int cursor;
  } points[] = {{{0, 0}, 0}, {{500, 290}, 9}, {{193, 210}, 2}, {{200, 230}, 2}, {{184, 10}, 1}};
  for (const auto& p : points) {
    Input.pointer = manager->ToScreen(p.at.x, p.at.y);
    window->OnPointerMove();
    EXPECT_EQ(window->cursor, p.cursor) << p.at.x << "," << p.at.y;
  }
  // The cursor count always holds the click highlight.
  manager->clickHighlight = false;
  EXPECT_TRUE(window->OnClick());
  EXPECT_TRUE(manager->clickHighlight);
  // Row 1 is where the last pointer case above left the cursor.
  ASSERT_TRUE(window->RowRect(&rect, 1));
  EXPECT_EQ(manager->clickRect.left, rect.left);
  // A click anywhere decides the count nearest to it.
  Input.pointer = manager->ToScreen(360, 20);
  window->OnPointerMove();
  EXPECT_TRUE(window->OnPointerClick());
  EXPECT_EQ(count, 10);
  manager->Tick();
  EXPECT_EQ(manager->modalCount, startModalCount);
  Input.mouseMode = false;

  // Cancel gives 0.
  count = 1;
  // The count is 1 going in, so the 0 read afterwards can only have been written by the cancel.
  window = NewWindow<QuantityWindow>(parent, POINT{100, 200}, &count, 4, 7);
  OpenWindow(window);
  manager->Tick();
  menutest::TapKey(*manager, menutest::kKeyCancel, true);
  EXPECT_EQ(count, 0);
  CloseWindow(At(parent));
  manager->Tick();
}

}  // namespace
}  // namespace shoptest

namespace shoptest {
namespace {

// ---- Pixels -----------------------------------------------------------------------------------

template <class Layout>
class ShopPixels : public menutest::PixelMenuTest<Layout> {
 protected:
  // The shop's client (88, 32) of the layer lies at (104, 48) of the screen, its frame around
  // (100, 44)-(444, 308); the sample's mark patterns put the marks 16 pixels left of the faces,
  // over the frame.
  static constexpr RECT kShopArea{84, 28, 460, 324};

  ShopPixels() {
    WindowManager::SetInstance(this->manager);
    Input.mouseMode = false;
    Input.pointer = POINT{600, 460};
    // The click highlight's lines clip to the view, as in the field; the pulse at its brightest.
    const RECT view{16, 16, 528, 336};
    ScreenTable.SetViewPort(ScreenHandles.screen, &view);
    world_.game_.frameCounterA = 16 * 64;
    // The better mark's picture depends on this clock, so it is fixed at its first pattern for the
    // golden images.
    State().Time = 0;
    queue_.Reset();
  }
  ~ShopPixels() override {
    this->frame.onFrame = nullptr;
    Input.pressed = 0;
    Input.released = 0;
  }

  GameState& State() { return *world_.game_.state; }
  ShopWindow* Open(const std::vector<int>& keys) {
    goods_ = Goods(keys);
    shop_ = NewWindow<ShopWindow>(&queue_, goods_.data());
    EXPECT_NE(shop_, nullptr);
    OpenWindow(shop_);
    this->manager->Tick();
    return shop_;
  }
  // Expects the shop to be open still; unlike ShopTest's CloseShop it does not check first.
  void Close() {
    CloseWindow(shop_);
    this->manager->Tick();
    EXPECT_EQ(this->manager->OpenWindowCount(), 0);
  }
  // The goods list focused with the cursor on `row`.
  void FocusGoods(std::int32_t row) {
    // The row is set after the focus and before the ticks, because it is during a tick that the
    // focused list reports its highlighted good to the member panel and the description.
    this->manager->SetFocus(shop_->modeWindows[0]);
    static_cast<GoodsList*>(this->manager->WindowAt(shop_->modeWindows[0]))->cursor = row;
    this->manager->Tick();
    this->manager->Tick();
  }

  ShopWorld world_;
  ShopEventQueue queue_;
  std::vector<std::uint8_t> goods_;
  ShopWindow* shop_ = nullptr;
  menutest::TestGlyphs glyphs_;
};

TYPED_TEST_SUITE(ShopPixels, graphicstest::Layouts, graphicstest::LayoutNames);

// Buy mode: the sword costs more than the purse holds and is greyed; under the cursor it marks
// member 0 better.
TYPED_TEST(ShopPixels, BuyModeWithAGreyedGoodAndMemberMarks) {
  // 60 pays for the herb at 31 but for neither the sword at 100 nor the mail at 80, so two of the
  // three rows are greyed. The member marks do not depend on the purse.
  this->State().Dalm = 60;
  this->Open({kHerb, kSword, kMail});
  this->FocusGoods(1);
  auto* panel = static_cast<ShopMemberPanel*>(this->manager->WindowAt(this->shop_->memberPanel));
  EXPECT_EQ(panel->marks[0], ShopMemberPanel::kBetter);
  EXPECT_TRUE(this->BackMatches("shop_buy", TestFixture::kShopArea));
  this->Close();
}

TYPED_TEST(ShopPixels, TheCountWindowOverTheDescription) {
  this->Open({kHerb, kSword});
  this->FocusGoods(0);
  ::testing::AssertionResult shown = ::testing::AssertionFailure() << "never drawn";
  const int start = this->frame.frames;
  // The picture has to be taken while the modal loop is running. The right key on frame 2 moves to
  // the second count, frame 4 compares the image, and the cancel released on frame 5 ends the
  // loop. If the window does not appear, the result keeps its starting value and the test fails
  // with "never drawn".
  this->frame.onFrame = [&](int n) {
    Input.pressed = 0;
    Input.released = 0;
    if (n - start == 2) Input.pressed = menutest::kKeyRight;
    if (n - start == 4) {
      // The last frame's drawing used up the highlight the window's tick set; set it again.
      for (std::int32_t slot = 0; slot < kWindowSlots; ++slot) {
        if (auto* q = dynamic_cast<QuantityWindow*>(this->manager->WindowAt(slot))) {
          EXPECT_EQ(q->cursor, 1);
          EXPECT_TRUE(q->OnClick());
          // In the description panel's place, which is hidden meanwhile.
          EXPECT_EQ(q->client.left, 424 - 256);
          EXPECT_EQ(q->client.top, 288 - 54);
        }
      }
      EXPECT_EQ(this->manager->slots[this->shop_->descriptionPanel].visible, 0);
      shown = this->BackMatches("shop_count", TestFixture::kShopArea);
    }
    if (n - start == 5) Input.released = menutest::kKeyCancel;
  };
  this->manager->SendMessage(this->shop_->modeWindows[0], this->shop_->Slot(), 63, kHerb);
  EXPECT_TRUE(shown);
  EXPECT_EQ(this->manager->slots[this->shop_->descriptionPanel].visible, 1);
  EXPECT_EQ(this->manager->focus, this->shop_->modeWindows[0]);
  this->Close();
}

// The total under the counts is drawn again as the cursor moves: after two steps right it shows
// what a window opened on the third count shows.
TYPED_TEST(ShopPixels, TheCountWindowsTotalFollowsTheCursor) {
  const std::int32_t parent = this->OpenLog("parent", -1, RECT{0, 0, 400, 300});
  // The total's line, on the screen: the layer lies at (16, 16).
  const RECT line{16 + 100, 16 + 220, 16 + 356, 16 + 240};
  // Draws first and then copies the strip from the back surface, so each call shows the windows as
  // they stand at that moment.
  auto totalLine = [&] {
    this->manager->DrawWindows();
    std::vector<std::uint16_t> pixels;
    for (int y = line.top; y < line.bottom; ++y) {
      for (int x = line.left; x < line.right; ++x) pixels.push_back(TestFixture::BackPixel(x, y));
    }
    return pixels;
  };
  auto open = [&](std::int32_t first) {
    // Static because the window keeps the address of the count after this lambda has returned.
    static std::int32_t count = 0;
    count = first;
    auto* window = NewWindow<QuantityWindow>(parent, POINT{100, 200}, &count, 5, 10);
    EXPECT_NE(window, nullptr);
    OpenWindow(window);
    this->manager->Tick();
    return window;
  };
  QuantityWindow* window = open(3);
  const std::vector<std::uint16_t> three = totalLine();
  CloseWindow(window);
  this->manager->Tick();
  window = open(1);
  const std::vector<std::uint16_t> one = totalLine();
  // Makes sure the strip really depends on the count. Without this check the last comparison would
  // also pass if the total were missing from both pictures.
  EXPECT_NE(one, three);
  menutest::TapKey(*this->manager, menutest::kKeyRight);
  menutest::TapKey(*this->manager, menutest::kKeyRight);
  EXPECT_EQ(window->cursor, 2);
  EXPECT_EQ(totalLine(), three);
  CloseWindow(window);
  this->manager->Tick();
  CloseWindow(this->At(parent));
  this->manager->Tick();
}

TYPED_TEST(ShopPixels, SellMode) {
  GameState& state = this->State();
  state.Inventory.Add(kHerb, 3, true);
  state.Inventory.Add(kSword, 1, true);
  // Opens all six groups, so the herb and the sword appear as rows and not just as the closed
  // headings of their groups.
  for (int group = 0; group < 6; ++group) GroupExpandedFlag(state, group) = 1;
  this->Open({kHerb});
  this->shop_->cursor = 1;
  menutest::TapKey(*this->manager, menutest::kKeyDecide);
  this->manager->Tick();
  EXPECT_EQ(this->manager->focus, this->shop_->modeWindows[1]);
  EXPECT_TRUE(this->BackMatches("shop_sell", TestFixture::kShopArea));
  this->Close();
}

// The lower panel shows under the lists but not under the equipment menu; the decoration shows
// its upper rows only.
TYPED_TEST(ShopPixels, TheLowerPanelOnlyOutsideEquipmentModeAndTheDecorationClipped) {
  this->Open({kHerb});
  this->manager->DrawWindows();
  // The lower panel's top-left at layer (424 - 256, 32 + 188); its frame pixel at (0, 0).
  const std::uint16_t panelCorner = this->BackPixel(16 + 168 + 0, 16 + 220 + 0);
  EXPECT_EQ(panelCorner, menutest::ScreenColour(
                             qrvtools::ShopPictureColour(qrvtools::kShopLowerPanelPicture, 0, 0)));
  // The decoration at (90, 182): its shown rows, never its hidden colour.
  const std::uint16_t hidden = menutest::ScreenColour(qrvtools::kShopDecorationHiddenColour);
  // Starts 4 rows above the decoration and runs to 40 below its top, which covers the place where
  // rows that should be clipped away could show.
  for (int y = 182 - 4; y < 182 + 40; ++y) {
    for (int x = 88; x < 160; ++x) {
      ASSERT_NE(this->BackPixel(16 + x, 16 + y), hidden) << x << "," << y;
    }
  }
  EXPECT_EQ(this->BackPixel(16 + 90, 16 + 182), menutest::ScreenColour(qrvtools::ShopPictureColour(
                                                    qrvtools::kShopDecorationPicture, 0, 0)));
  this->shop_->cursor = 2;
  menutest::TapKey(*this->manager, menutest::kKeyDecide);
  this->manager->DrawWindows();
  // The equipment menu's square begins at layer (168, 32) and reaches over this spot, so the
  // panel's corner pixel must be gone.
  EXPECT_NE(this->BackPixel(16 + 168, 16 + 220), panelCorner);
  this->Close();
}

// The better mark's three patterns follow the clock, 1024 units each.
TYPED_TEST(ShopPixels, TheMarksCycleWithTheClock) {
  this->Open({kSword});
  this->FocusGoods(0);
  const auto markArea = [&] {
    this->manager->DrawWindows();
    // Member 0's cell of the panel at layer (88, 192), and the 16 pixels left of it where the
    // sample's mark patterns lie.
    std::vector<std::uint16_t> pixels;
    // Covers 52 by 48 pixels, from 16 left of the cell to 36 inside it, so a change in the mark
    // shows even where it lies outside the face.
    for (int y = 0; y < 48; ++y) {
      for (int x = -16; x < 36; ++x) pixels.push_back(this->BackPixel(16 + 88 + x, 16 + 192 + y));
    }
    return pixels;
  };
  std::vector<std::vector<std::uint16_t>> frames;
  // 0 and 1023 fall into the first pattern, 1024 starts the second and 2048 the third. 3072 is
  // three full steps and comes round to the first again.
  for (std::uint32_t time : {0u, 1023u, 1024u, 2048u, 3072u}) {
    this->State().Time = time;
    frames.push_back(markArea());
  }
  EXPECT_EQ(frames[0], frames[1]);
  EXPECT_NE(frames[0], frames[2]);
  EXPECT_NE(frames[2], frames[3]);
  EXPECT_NE(frames[0], frames[3]);
  EXPECT_EQ(frames[0], frames[4]);
  // Without a highlighted good: no face at all.
  this->manager->SetFocus(this->shop_->Slot());
  this->manager->Tick();
  EXPECT_NE(markArea(), frames[0]);
  this->Close();
}

}  // namespace
}  // namespace shoptest
