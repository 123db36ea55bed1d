/*
 * Judges what one item would mean for the members of the party and paints the verdict over their
 * faces. A kShopMemberMarks message leads to MarkFor, which stores one ShopEquipMark result per
 * party slot; PostDraw2 reads those marks and draws straight onto the back surface. The verdict
 * compares one stat computed twice, with the equipment worn now and with a trial copy, so the
 * party's own record stays unchanged.
 */
#include "game/menus/shop/shop_member_panel.h"

#include "game/core/data/data_tables.h"
#include "game/core/devices/plugin_host.h"
#include "game/core/devices/screen_handles.h"
#include "game/core/graphics/chip_set.h"
#include "game/core/state/character_stats.h"
#include "game/core/world/game.h"
#include "game/menus/camp/camp_members.h"
#include "game/menus/layer_clip.h"
#include "game/menus/window_manager.h"

namespace {

constexpr std::int32_t kFirstWeapon = 8;
constexpr std::int32_t kLastWeapon = 13;
constexpr std::int32_t kFirstArmour = 14;
constexpr std::int32_t kLastArmour = 15;
constexpr int kAttackStat = 0;
constexpr int kDefenceStat = 1;

// Each mark cycles through three consecutive patterns: 16 to 18 for better, 19 to 21 for worse.
constexpr std::int32_t kBetterPattern = 16;
constexpr std::int32_t kWorsePattern = 19;
constexpr std::int32_t kMarkFrames = 3;
constexpr std::int32_t kFaceDown = 16;
constexpr std::int32_t kMarkDown = 32;
constexpr POINT kCellOffset[Party::kSlots] = {{0, 0}, {36, 0}, {0, 48}, {36, 48}};

GameState* PanelState() {
  Game* game = Game::Instance();
  return game != nullptr ? game->state : nullptr;
}

// Works on a scratch stat block. The status has to be set before ApplyEquipment, which is given
// nothing but that block; in the other order the trial item would not count.
std::int32_t StatWith(const Party& party, std::int32_t character, const CharacterStatus& status,
                      int stat) {
  CharacterStats stats;
  party.GetMemberStats(stats, character);
  stats.SetStatus(status);
  Party::ApplyEquipment(stats);
  return stats.Stat(stat);
}

}  // namespace

std::int32_t ShopEquipMark(std::int32_t character, std::int32_t key) {
  const GameState* state = PanelState();
  const ItemRecord* item = DataTables::Current()->GetItemRecord(key);
  if (state == nullptr || item == nullptr || character < 0 || character >= kCharacterCount) {
    return ShopMemberPanel::kNone;
  }
  const Party& party = state->Party;
  const CharacterStatus& worn = party.CharacterStatus[character];
  // The search stops at the first part that takes the category, so if two parts took it, the
  // earlier one would be compared.
  std::int32_t part = -1;
  for (std::int32_t p = 0; p < 4 && part < 0; ++p) {
    if (worn.EquipType[p] == item->category) part = p;
  }
  if (part < 0) return ShopMemberPanel::kNone;
  // Categories 8 to 13 compare attack, 14 and 15 defence. A wearable item outside both ranges
  // keeps -1 and reports kCanEquip without a comparison.
  int stat = -1;
  if (item->category >= kFirstWeapon && item->category <= kLastWeapon) stat = kAttackStat;
  if (item->category >= kFirstArmour && item->category <= kLastArmour) stat = kDefenceStat;
  if (stat < 0) return ShopMemberPanel::kCanEquip;
  CharacterStatus trial = worn;
  trial.Equipment[part] = static_cast<std::int16_t>(key);
  const std::int32_t now = StatWith(party, character, worn, stat);
  const std::int32_t then = StatWith(party, character, trial, stat);
  // With 40 now and 46 in the trial the mark is kBetter. Equal values, as for the item already
  // worn, fall through to kCanEquip.
  if (then > now) return ShopMemberPanel::kBetter;
  if (then < now) return ShopMemberPanel::kWorse;
  return ShopMemberPanel::kCanEquip;
}

void ShopMemberPanel::Layout() {
  client = RECT{x_, y_, x_ + kWidth, y_ + kHeight};
  outer = client;
}

void ShopMemberPanel::Open() {
  Window::Open();
  for (std::int32_t& mark : marks) mark = kNone;
  WindowManager::Instance()->SetNoFocus(Slot());
}

void ShopMemberPanel::MarkFor(std::int32_t key) {
  // A negative key clears the marks. An empty slot's negative character is turned into kNone by
  // ShopEquipMark's range check.
  for (std::int32_t i = 0; i < Party::kSlots; ++i) {
    marks[i] = key < 0 ? kNone : ShopEquipMark(PartySlotCharacter(i), key);
  }
  WindowManager::Instance()->MarkDirty(Slot());
}

std::int32_t ShopMemberPanel::OnMessage(std::int32_t from, std::int32_t message,
                                        std::intptr_t param) {
  if (message != kShopMemberMarks) return Window::OnMessage(from, message, param);
  MarkFor(static_cast<std::int32_t>(param));
  return 0;
}

void ShopMemberPanel::PostDraw2() {
  const GameState* state = PanelState();
  if (chips == nullptr || state == nullptr || ScreenHandles.back == nullptr) return;
  LockInfo back;
  if (!ScreenTable.Lock(ScreenHandles.back, &back)) return;
  const POINT origin = WindowManager::Instance()->ToScreen(client.left, client.top);
  // The frame steps once per 1024 units of Time: at 5000 the division gives 4, and 4 % 3 selects
  // frame 1.
  const auto frame = static_cast<std::int32_t>(state->Time / 1024 % kMarkFrames);
  // The faces may lie outside the view the set clips to; the back surface bounds them.
  const ChipClipScope scope(*chips, SurfaceBounds(back));
  for (std::int32_t i = 0; i < Party::kSlots; ++i) {
    const std::int32_t character = PartySlotCharacter(i);
    if (marks[i] == kNone || character < 0) continue;
    const std::int32_t x = origin.x + kCellOffset[i].x;
    const std::int32_t y = origin.y + kCellOffset[i].y;
    // The character id doubles as the pattern number of the face. kCanEquip stops at the face,
    // while better and worse add a mark 16 pixels lower.
    chips->DrawPatternClipped(&back, x, y + kFaceDown, character, 0, nullptr, 0, 0, 0, nullptr,
                              nullptr, nullptr, 0, 0);
    if (marks[i] == kBetter || marks[i] == kWorse) {
      const std::int32_t first = marks[i] == kBetter ? kBetterPattern : kWorsePattern;
      chips->DrawPatternClipped(&back, x, y + kMarkDown, first + frame, 0, nullptr, 0, 0, 0,
                                nullptr, nullptr, nullptr, 0, 0);
    }
  }
  ScreenTable.Unlock(&back);
}
