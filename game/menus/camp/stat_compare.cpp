/*
 * Works out a member's fighting values with the present equipment and with a candidate item
 * swapped in, then draws them side by side. A kEquipCompare message runs Compute, which works on
 * copies of the stats and leaves the party unchanged. Draw uses the stored results, so it shows
 * the state at the last message until another arrives.
 */
#include "game/menus/camp/stat_compare.h"

#include <algorithm>
#include <cstdio>

#include "game/core/data/data_tables.h"
#include "game/core/data/level_rules.h"
#include "game/core/state/character_stats.h"
#include "game/core/text/text_writer.h"
#include "game/core/world/game.h"
#include "game/menus/camp/equip_messages.h"
#include "game/menus/camp/equip_texts.h"
#include "game/menus/layer_clip.h"
#include "game/menus/window_manager.h"

namespace {

// Stat(i) of each value in label order.
constexpr int kCompareStat[StatCompare::kValues] = {0, 1, 5, 6, 7, 2, 3, 4};

// The %c after \x03 is a raw byte holding the colour number, not a digit.
constexpr char kCompareLineFormat[] = "%s %3d   \x03%c%3d\x01";
constexpr char kPlainLineFormat[] = "%s %3d\x01";
constexpr char kExpFormat[] = " %6d/%6d";

constexpr std::int32_t kEqualChip = 27;
constexpr std::int32_t kBetterChip = 28;
constexpr std::int32_t kWorseChip = 29;
constexpr std::int32_t kBetterColour = 5;
constexpr std::int32_t kWorseColour = 6;

constexpr std::int32_t kFontSize = 12;
constexpr std::int32_t kLineStep = 14;
constexpr std::int32_t kSecondColumn = 96;
constexpr std::int32_t kChipOffsetX = 48;

}  // namespace

void ReadCompareValues(const CharacterStats& stats, std::int32_t (&out)[StatCompare::kValues]) {
  // Label order differs from Stat order: value 2 is read from Stat(5).
  for (int i = 0; i < StatCompare::kValues; ++i) out[i] = stats.Stat(kCompareStat[i]);
}

CompareLine FormatCompareLine(int i, std::int32_t a, std::int32_t b, bool shown) {
  CompareLine line{};
  const char* label = i >= 0 && i < StatCompare::kValues ? kStatLabels[i] : "";
  int n;
  if (shown) {
    // Less wait is better.
    const std::int32_t gain = i == StatCompare::kWaitValue ? a - b : b - a;
    // For attack, 30 to 25 is a gain of -5 and gets the worse colour; for wait the same change is
    // a gain of 5 and gets the better one. Equal values still get a chip, so chip 0 means that no
    // candidate is shown.
    const std::int32_t colour = gain > 0 ? kBetterColour : gain < 0 ? kWorseColour : 0;
    line.chip = gain > 0 ? kBetterChip : gain < 0 ? kWorseChip : kEqualChip;
    n = std::snprintf(line.bytes, sizeof line.bytes, kCompareLineFormat, label, a, colour, b);
  } else {
    n = std::snprintf(line.bytes, sizeof line.bytes, kPlainLineFormat, label, a);
  }
  // snprintf returns the length it wanted, or a negative number on failure, so the result is held
  // to 0..47. strlen would stop at the zero byte that colour 0 puts into the line.
  line.length = std::clamp(n, 0, static_cast<int>(sizeof line.bytes) - 1);
  return line;
}

void StatCompare::Open() {
  Window::Open();
  WindowManager::Instance()->SetNoFocus(Slot());
}

void StatCompare::Layout() {
  client = rect_;
  outer = rect_;
}

std::int32_t StatCompare::OnMessage(std::int32_t from, std::int32_t message, std::intptr_t param) {
  if (message != kEquipCompare) return Window::OnMessage(from, message, param);
  const auto* compare = reinterpret_cast<const CompareParam*>(param);
  // A null param skips the calculation but still repaints.
  if (compare != nullptr) Compute(compare->character, compare->itemKey);
  WindowManager::Instance()->MarkDirty(Slot());
  return 0;
}

void StatCompare::Compute(std::int32_t character, std::int32_t itemKey) {
  const Game* game = Game::Instance();
  // Cleared first, so a bad character or an unknown item leaves the plain one-column look; stale
  // candidate values are then ignored.
  candidateShown = false;
  if (game == nullptr || game->state == nullptr || character < 0 || character >= kCharacterCount) {
    std::fill(std::begin(current), std::end(current), 0);
    experience = 0;
    nextExp = 0;
    return;
  }
  const Party& party = game->state->Party;
  CharacterStats stats;
  party.GetMemberStats(stats, character);
  Party::ApplyEquipment(stats);
  ReadCompareValues(stats, current);

  const ItemRecord* item = itemKey >= 0 ? DataTables::Current()->GetItemRecord(itemKey) : nullptr;
  if (item != nullptr) {
    // Starts from a second copy, because the first already has the equipment applied.
    CharacterStats with;
    party.GetMemberStats(with, character);
    CharacterStatus status = with.Status();
    for (int p = 0; p < 4; ++p) {
      // An item that fits no slot changes nothing, and the comparison then shows equal values.
      if (status.EquipType[p] != item->category) continue;
      // Choosing the item already worn previews taking it off: a slot holding 12 with itemKey 12
      // becomes -1.
      status.Equipment[p] =
          static_cast<std::int16_t>(status.Equipment[p] == itemKey ? -1 : itemKey);
    }
    // The changed status must be back in the record before ApplyEquipment, or the old equipment
    // would be counted.
    with.SetStatus(status);
    Party::ApplyEquipment(with);
    ReadCompareValues(with, candidate);
    candidateShown = true;
  }
  const CharacterStatus& status = party.CharacterStatus[character];
  experience = status.EXP;
  nextExp = GetLevelExp(status.Level);
}

void StatCompare::Draw(LockInfo* layer) {
  const Game* game = Game::Instance();
  TextWriter writer;
  writer.SetOrigin(client.left, client.top);
  writer.size = kFontSize;
  writer.lineHeight = kLineStep;
  for (int i = 0; i < kValues; ++i) {
    const bool wait = i == kWaitValue;
    // Wait is shown in tenths of its stored value and compared after the division, so 125 and 121
    // both read 12 and count as equal.
    const std::int32_t a = wait ? current[i] / 10 : current[i];
    const std::int32_t b = wait ? candidate[i] / 10 : candidate[i];
    const CompareLine line = FormatCompareLine(i, a, b, candidateShown);
    writer.SetColour(0);
    // The chip is placed from the writer's cursor, so it has to be drawn before the text moves
    // that cursor.
    if (line.chip != 0 && game != nullptr && game->systemChips != nullptr) {
      DrawLayerChip(*game->systemChips, layer, writer.cursorX + kChipOffsetX, writer.cursorY - 1,
                    line.chip);
    }
    writer.Draw(layer, line.bytes);
    // Wait ends the first column; the last three values and the experience follow in the second,
    // starting again at the top.
    if (i == kWaitValue) writer.SetOrigin(client.left + kSecondColumn, client.top);
  }
  writer.SetColour(0);
  writer.Draw(layer, kExpLabel);
  writer.Draw(layer, "\x01");
  // Two int values of up to 11 characters, the space and the slash need at most 24 characters plus
  // the terminator.
  char text[32];
  std::snprintf(text, sizeof text, kExpFormat, experience, nextExp);
  writer.Draw(layer, text);
}
