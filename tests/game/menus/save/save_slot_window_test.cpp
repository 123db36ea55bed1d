// The slot list: what each row says about its slot file (missing, unreadable header, good with
// its file time), the page it starts on, the messages to and from its owner, and the save
// page's constant texts.
#include "game/menus/save/save_slot_window.h"

#include <gtest/gtest.h>

#include <string>

#include "game/core/data/settings.h"
#include "game/menus/save/save_texts.h"
#include "host/text.h"
#include "tests/game/menus/save/save_fixture.h"

namespace savemenutest {
namespace {

// 2026-03-04 05:06:07 UTC, a Wednesday, day 62 of the year.
constexpr std::time_t kMarch4 = 1772600767;

using SlotListTest = SaveMenuTest;

TEST_F(SlotListTest, EachRowSaysWhatItsFileHolds) {
  SaveGame(8, 7, 1);
  // The file time is set by hand because the nine time values compared at the end need a known
  // moment, not the time of the save.
  SetSlotTime(8, kMarch4);
  PutUnreadableHeader(10);
  SaveGame(11, 12, 2);
  DamageBody(11);
  struct Case {
    const char* name;
    int slot;
    bool exists;
    bool error;
    int level;
  };
  const Case cases[] = {{"good, its time set", 8, true, false, 7},
                        {"missing", 9, false, false, 1},
                        {"header unreadable", 10, true, true, 1},
                        // The list reads headers only: a damaged body shows as a good slot.
                        {"damaged body", 11, true, false, 12}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SaveSlotRow row;
    // A value no case expects is planted first, so the missing and unreadable rows pass only if
    // ReadSlotRow itself puts the level back to 1.
    row.level = 99;
    ReadSlotRow(row, c.slot);
    EXPECT_EQ(row.slot, c.slot);
    EXPECT_EQ(row.exists, c.exists);
    EXPECT_EQ(row.error, c.error);
    EXPECT_EQ(row.level, c.level);
  }
  SaveSlotRow good;
  ReadSlotRow(good, 8);
  // The order is that of std::tm: second 7, minute 6, hour 5, day 4, month 2 (March, counted from
  // 0), year 126 (2026 less 1900), weekday 3 (Wednesday, Sunday being 0), day 62 of the year
  // counted from 0, and no daylight saving time.
  const std::int32_t expected[9] = {7, 6, 5, 4, 2, 126, 3, 62, 0};
  EXPECT_TRUE(std::equal(std::begin(expected), std::end(expected), good.fileTime));
}

TEST_F(SlotListTest, TheTimeIsTheProcesssZones) {
  SaveGame(8, 7, 1);
  SetSlotTime(8, kMarch4);
  // POSIX zone strings count westward, so "JST-9" is nine hours ahead of UTC: hour 5 becomes 14
  // and the day stays the 4th.
  const ScopedEnvValue tokyo("TZ", "JST-9");
  SaveSlotRow row;
  ReadSlotRow(row, 8);
  EXPECT_EQ(row.fileTime[2], 14);
  EXPECT_EQ(row.fileTime[3], 4);
}

TEST_F(SlotListTest, ThePageOfASlotStaysWithinOneToTen) {
  const struct {
    int slot;
    // A page holds eight slots, so the page is slot / 8 held to 1..10: 15 gives 1 and 16 gives 2,
    // while 7 would give 0 and is raised to 1, and 88 would give 11 and is lowered to 10.
    int page;
  } cases[] = {{-5, 1}, {0, 1}, {7, 1}, {8, 1}, {15, 1}, {16, 2}, {87, 10}, {88, 10}, {1000, 10}};
  for (const auto& c : cases) EXPECT_EQ(SlotPage(c.slot), c.page) << c.slot;
}

TEST_F(SlotListTest, TalksToItsOwnerAndRereadsOnRequest) {
  const std::int32_t owner = OpenLog("owner");
  auto* list = NewWindow<SaveSlotWindow>(owner, 3, 2, 40, 60);
  ASSERT_NE(list, nullptr);
  OpenWindow(list);
  EXPECT_EQ(list->client.left, 40);
  EXPECT_EQ(list->client.bottom, 60 + 160);
  // Page 3 starts at slot 3 * 8 = 24, which makes rows[2] slot 26, the one saved below.
  EXPECT_EQ(list->rows[0].slot, 24);
  EXPECT_FALSE(list->rows[2].exists);
  SaveGame(26, 5, 0);
  // Nothing is read again until the owner asks.
  EXPECT_FALSE(list->rows[2].exists);
  manager->SendMessage(owner, list->Slot(), kSlotListReread, 0);
  EXPECT_TRUE(list->rows[2].exists);
  EXPECT_EQ(list->rows[2].level, 5);

  log.clear();
  list->MoveLeft();
  list->MoveRight();
  list->Decide(true);
  list->Cancel(true);
  list->Cancel(false);
  const std::string from = std::to_string(list->Slot());
  // The decide message carries the address of the list's own row as an integer, so the owner may
  // use it only while the list exists.
  const std::string row = std::to_string(reinterpret_cast<std::intptr_t>(&list->rows[2]));
  EXPECT_EQ(Only({"owner msg"}),
            (menutest::Calls{"owner msg " + from + ",25,0", "owner msg " + from + ",26,0",
                             "owner msg " + from + ",27," + row, "owner msg " + from + ",28,1",
                             "owner msg " + from + ",28,0"}));

  const struct {
    std::intptr_t asked;
    std::int32_t page;
  } pages[] = {{0, 1}, {11, 10}, {4, 4}};
  // A page asked for from outside is clamped as well: 0 becomes 1 and 11 becomes 10. The last row
  // then shows that the slots followed, as with page 4, where it is 4 * 8 + 7 = 39.
  for (const auto& p : pages) {
    manager->SendMessage(owner, list->Slot(), kSlotListSetPage, p.asked);
    EXPECT_EQ(list->page, p.page);
    EXPECT_EQ(list->rows[7].slot, p.page * 8 + 7);
  }
  CloseWindow(list);
  CloseWindow(At(owner));
}

TEST(SaveTextsTest, EveryConstantIsItsTextInGbk) {
  struct Case {
    const char* bytes;
    const char* utf8;
  };
  const Case cases[] = {
      {kChooseModeText, "            模式选择"}, {kReadErrorText, "        读取错误"},
      {kNoDataText, "      未存储数据"},         {kEndCommandTexts[0], "游戏结束"},
      {kEndCommandTexts[1], "返回主题界面"},
  };
  for (const Case& c : cases) {
    // The expected text is converted from UTF-8 at run time and compared byte for byte, so the
    // leading spaces count too.
    EXPECT_EQ(host::FromUtf8(c.utf8, host::TextEncoding::kGbk), std::string(c.bytes)) << c.utf8;
  }
}

}  // namespace
}  // namespace savemenutest
