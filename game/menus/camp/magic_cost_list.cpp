/*
 * Draws a scrolling magic list whose content belongs to the parent window. Row count, ids,
 * usability and the character's stats are asked by message whenever they are needed, all through
 * Ask, which answers 0 without a parent and so yields an empty list. The cursor row's description
 * is formatted into a buffer of the window and sent to the text panel when the magic or the
 * highlight changes.
 */
#include "game/menus/camp/magic_cost_list.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "game/core/graphics/chip_set.h"
#include "game/core/text/text_draw.h"
#include "game/core/world/game.h"
#include "game/core/world/magic_rules.h"
#include "game/menus/menu_metrics.h"
#include "host/text.h"

// "魔法が使えません"
const char kNoMagicTextSjis[17] =
    "\x96\x82\x96\x40\x82\xAA\x8E\x67\x82\xA6\x82\xDC\x82\xB9\x82\xF1";

const char* NoMagicText() {
  // Shift-JIS bytes read as GBK would draw other characters, so the text goes through once.
  static const std::string converted = host::FromUtf8(
      host::ToUtf8(kNoMagicTextSjis, host::TextEncoding::kShiftJis), host::TextEncoding::kGbk);
  return converted.c_str();
}

// The cast cuts off the fraction: 5 gives 2.5 + 0.99 = 3.49, so 3; 4 gives 2.99, so 2; and 1 still
// costs 1.
std::int32_t HalfMagicCost(std::int32_t cost) {
  return static_cast<std::int32_t>(cost * 0.5 + 0.99);
}

namespace {

constexpr std::int32_t kMagicIconChip = 80;
constexpr std::int32_t kCostRoom = 4;
constexpr std::int32_t kCostRoomWithBar = 20;

}  // namespace

MagicCostList::MagicCostList(std::int32_t parentSlot, const RECT& area, std::int32_t panel,
                             bool half)
    : ListControl(parentSlot, 0, 0, false, false, kRowHeight),
      rect(area),
      descriptionPanel(panel),
      halfCost(half) {}

std::int32_t MagicCostList::Ask(std::int32_t message, std::intptr_t param) {
  // A slot of -1 would broadcast the question.
  if (parent < 0) return 0;
  return WindowManager::Instance()->SendMessage(Slot(), parent, message, param);
}

std::int32_t MagicCostList::RowCount() {
  const std::int32_t n = Ask(kMagicListRowCount, 0);
  // A negative answer counts as no rows.
  return n > 0 ? n : 0;
}

std::int32_t MagicCostList::RowMagic(std::int32_t row) {
  // Keeps rows outside the list from the parent, at the price of a row count question for each
  // lookup.
  if (row < 0 || row >= RowCount()) return -1;
  return Ask(kMagicListRowMagic, row);
}

void MagicCostList::Open() {
  ListControl::Open();
  Update();
}

void MagicCostList::Layout() {
  client = rect;
  outer = rect;
}

void MagicCostList::DrawRows(LockInfo* layer) {
  if (RowCount() > 0) {
    ListControl::DrawRows(layer);
    return;
  }
  const char* text = NoMagicText();
  const auto length = static_cast<std::int32_t>(std::strlen(text));
  // Each byte is 8 wide, half a double-byte glyph: 16 bytes make 128, which starts at 64 in a
  // client from 0 to 256.
  DrawText(layer, (client.left + client.right - 8 * length) / 2,
           (client.top + client.bottom - 16) / 2, kGreyColour, text);
}

void MagicCostList::DrawRow(LockInfo* layer, std::int32_t row, std::int32_t x, std::int32_t y) {
  const std::int32_t id = RowMagic(row);
  const Game* game = Game::Instance();
  if (id < 0 || game == nullptr) return;
  MagicCopy magic;
  game->GetMagic(magic, id);
  // Elements 0 to 9 use chips 80 to 89; above that the row has no icon but keeps the name at the
  // same place.
  if (magic.Element() <= 9 && game->systemChips != nullptr) {
    DrawLayerChip(*game->systemChips, layer, x, y, kMagicIconChip + magic.Element());
  }
  const bool usable = Ask(kMagicListUsable, id) != 0;
  DrawText(layer, x + 24, y, usable ? 0 : kGreyColour, magic.name);
  const std::int32_t cost = halfCost ? HalfMagicCost(magic.MpCost()) : magic.MpCost();
  char text[16];
  const int length = std::snprintf(text, sizeof text, "%d", cost);
  const std::int32_t right = client.right - (ScrollBarShown() ? kCostRoomWithBar : kCostRoom);
  DrawText(layer, right - 8 * length, y, 0, text);
}

void MagicCostList::Decide(bool) {
  const std::int32_t id = RowMagic(cursor);
  if (Ask(kMagicListUsable, id) == 0) {
    PlayBuzzerSound();
    return;
  }
  // On an empty list the id is -1, and the question above has already gone out with it; this test
  // keeps it from being reported as a choice.
  if (id >= 0) Ask(kMagicListDecide, id);
}

// The parent decides whether the list closes.
void MagicCostList::Cancel(bool byKey) {
  Ask(byKey ? kMagicListCancelByKey : kMagicListCancelByPointer, 0);
}

// The parent may take the key for itself; only an answer of 0 lets the list move.
void MagicCostList::MoveLeft() {
  if (Ask(kMagicListLeft, 0) == 0) ListControl::MoveLeft();
}

void MagicCostList::MoveRight() {
  if (Ask(kMagicListRight, 0) == 0) ListControl::MoveRight();
}

void MagicCostList::OnHighlight(bool on) { ShowDescription(on); }

void MagicCostList::Update() {
  ListControl::Update();
  const std::int32_t id = RowMagic(cursor);
  if (id != lastDescribed) {
    ShowDescription(id >= 0 && highlighted);
    lastDescribed = id;
  }
}

void MagicCostList::ShowDescription(bool show) {
  if (descriptionPanel < 0) return;
  WindowManager& manager = *WindowManager::Instance();
  const std::int32_t id = RowMagic(cursor);
  const Game* game = Game::Instance();
  CharacterStats owner{};
  // Each failed condition clears the panel, so no text of an earlier magic stays.
  if (!show || id < 0 || game == nullptr ||
      Ask(kMagicListOwner, reinterpret_cast<std::intptr_t>(&owner)) == 0) {
    manager.SendMessage(Slot(), descriptionPanel, kMsgSetText, 0);
    return;
  }
  MagicCopy magic;
  game->GetMagic(magic, id);
  FormatMagicInfo(description, sizeof description, magic, owner);
  // The same buffer again: the empty text first makes the panel draw it anew.
  manager.SendMessage(Slot(), descriptionPanel, kMsgSetText, 0);
  manager.SendMessage(Slot(), descriptionPanel, kMsgSetText,
                      reinterpret_cast<std::intptr_t>(description));
}
