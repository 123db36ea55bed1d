// The enemy rows and the CP gauges of the battle's status strip.
#include "game/battle/hud/party_status_panel.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "game/battle/control/battle.h"
#include "game/battle/hud/battle_hud.h"
#include "game/battle/turns/battle_turns.h"
#include "game/battle/units/battle_unit.h"
#include "game/core/devices/plugin_host.h"
#include "game/core/devices/screen_handles.h"
#include "game/core/graphics/chip_set.h"
#include "game/core/graphics/sync_rects.h"
#include "game/core/text/font_setup.h"
#include "game/core/text/text_draw.h"
#include "game/core/world/game.h"
#include "game/menus/status_panel.h"

namespace {

constexpr std::int32_t kRowsPictureFile = 8627;
constexpr std::int32_t kRowsFirstEnemySlot = 8;
// The gauge bar is 48 pixels; a fill of 47 is a full bar.
constexpr std::int32_t kRowsFullFill = 47;
constexpr std::int32_t kRowsBarWidth = 48;
constexpr std::int32_t kRowsDigitWidth = 6;
constexpr std::int32_t kRowsDigitHeight = 10;
// Distance between the digit sets of two colours; ten glyphs of 6 pixels take 60 of the 64.
constexpr std::int32_t kRowsDigitColourWidth = 64;
constexpr std::int32_t kRowsNoWeakness = 9;
constexpr std::int32_t kRowsElementIconBase = 80;
constexpr std::int32_t kRowsCardTop = 368;
// The looks of the cards are stacked 80 pixels apart in the card picture, and a card's mark value
// picks one.
constexpr std::int32_t kRowsCardLookHeight = 80;
constexpr std::int32_t kRowsCardPictureLeft = 16;
constexpr std::int32_t kRowsNameFontSize = 12;
constexpr std::int32_t kRowsNormalFontSize = 16;

// Draws `source` of `picture` with its corner at (x, y); parts outside the picture are left
// out, so no picture is read past its end whatever the data.
void DrawRowPiece(const Bitmap& picture, LockInfo* surface, std::int32_t x, std::int32_t y,
                  const RECT& source) {
  if (source.right <= source.left || source.bottom <= source.top) return;
  // DrawRect takes the picture's origin on the surface plus the surface area to fill, so the
  // origin is shifted back by the source corner. A source starting at column 48 drawn at x = 538
  // puts the origin at 490.
  const RECT target{x, y, x + source.right - source.left, y + source.bottom - source.top};
  picture.DrawRect(surface, x - source.left, y - source.top, &target);
}

// Null for an empty slot, an absent unit, a slot out of range or no battle, so callers need one
// test.
BattleUnit* RowUnit(std::int32_t slot) {
  if (CurrentBattle == nullptr || slot < 0 || slot >= kBattleSlots) return nullptr;
  BattleUnit* unit = CurrentBattle->units[slot];
  if (unit == nullptr || (unit->flags & kUnitAbsent) != 0) return nullptr;
  return unit;
}

// Cuts at the top only: 123 gives 12 and 900 gives 35. Callers turn negative waits away first.
std::int32_t RowShownAt(std::int32_t wait) {
  return std::min(wait, PartyStatusPanel::kLargestAt) / 10;
}

// When the lock fails the body is skipped, so the drawn values stay old and the next Tick tries
// again. A return inside the body still reaches the unlock.
template <typename Body>
void WithRowsLocked(Body body) {
  LockInfo back;
  if (ScreenHandles.back == nullptr || !ScreenTable.Lock(ScreenHandles.back, &back)) return;
  body(&back);
  ScreenTable.Unlock(&back);
}

}  // namespace

// Rows touch without a gap: row 0 covers y 16..69 and row 5 covers 281..334, both ends exclusive.
RECT PartyStatusPanel::EnemyRowRect(int row) {
  return RECT{kRowLeft, kRowTop + kRowHeight * row, kRowRight, kRowTop + kRowHeight * (row + 1)};
}

// Highlights start at 0 but their drawn copies at -1, so the first Tick finds a difference in each
// present row and draws it whole.
void PartyStatusPanel::Init(StatusPanel* statusPanel) {
  panel = statusPanel;
  picture.Load(kRowsPictureFile, true);
  std::fill_n(highlight, kEnemyRows, 0);
  std::fill_n(drawnHighlight, kEnemyRows, -1);
  std::fill_n(drawnHp, kEnemyRows, -1);
  std::fill_n(drawnAt, kEnemyRows, -1);
  std::fill_n(drawnPartyAt, kPartyRows, -1);
}

void PartyStatusPanel::DrawAll() {
  WithRowsLocked([this](LockInfo* back) {
    for (int row = 0; row < kEnemyRows; ++row) DrawEnemyRow(back, row);
  });
}

// Collects the changed rows as bit masks before locking, so the back buffer stays unlocked when
// nothing needs drawing. A present party unit is enough to need it.
void PartyStatusPanel::Tick() {
  unsigned whole = 0;
  unsigned atOnly = 0;
  for (int row = 0; row < kEnemyRows; ++row) {
    const BattleUnit* unit = RowUnit(kRowsFirstEnemySlot + row);
    if (unit == nullptr) continue;
    // A whole redraw includes the AT gauge, so a row lands in one mask or the other. Comparing
    // tenths skips changes that would show the same number: 120 to 129 draws nothing, 130 does.
    if (unit->Hp() != drawnHp[row] || highlight[row] != drawnHighlight[row]) {
      whole |= 1u << row;
    } else if (unit->atWait / 10 != drawnAt[row] / 10) {
      atOnly |= 1u << row;
    }
  }
  bool party = false;
  for (std::int32_t slot = 0; slot < kPartyRows; ++slot) party |= RowUnit(slot) != nullptr;
  if (whole == 0 && atOnly == 0 && !party) return;
  WithRowsLocked([&](LockInfo* back) {
    for (int row = 0; row < kEnemyRows; ++row) {
      if ((whole >> row & 1) != 0) DrawEnemyRow(back, row);
      if ((atOnly >> row & 1) != 0) {
        DrawRowAtGauge(back, row);
        // DrawRowAtGauge leaves the sync rectangle to its caller; DrawEnemyRow adds its own.
        AddSyncRect(&columnSync);
      }
    }
    for (std::int32_t slot = 0; slot < kPartyRows; ++slot) {
      // The same card corner as BattleHud::PartyRowRect, 130 pixels a slot.
      DrawPartyCp(back, slot, kRowsCardPictureLeft + 130 * slot, kRowsCardTop);
    }
  });
}

// Draws from back to front: the background wipes the old row, then come name, gauges and element
// icon. The surface must already be locked.
void PartyStatusPanel::DrawEnemyRow(LockInfo* surface, int row) {
  BattleUnit* unit = RowUnit(kRowsFirstEnemySlot + row);
  if (unit == nullptr) return;
  const Game* game = Game::Instance();
  const RECT area = EnemyRowRect(row);
  const std::int32_t y = EnemyRowLine(row);
  // The highlight mask is used as a number that shifts the picture: with 0 the row shows the
  // picture at its own screen position, with 1 the part 53 pixels further down.
  picture.DrawRect(surface, 0, -kRowHeight * highlight[row], &area);

  const std::string_view name = unit->stats.Name();
  char text[32];
  // The name is a view with its own length, so it is copied and terminated for DrawText, cut to 31
  // bytes.
  const std::size_t length = std::min(name.size(), sizeof text - 1);
  std::memcpy(text, name.data(), length);
  text[length] = '\0';
  SetFontSize(kRowsNameFontSize);
  // Centres the name at 6 pixels a byte: 10 bytes start at (532 + 640 - 60) / 2 = 556.
  DrawText(surface,
           (kRowLeft + kRowRight - kRowsDigitWidth * static_cast<std::int32_t>(length)) / 2, y, 0,
           text);
  // Puts the normal size back, since the size set above would otherwise carry over to later text.
  SetFontSize(kRowsNormalFontSize);

  DrawRowAtGauge(surface, row);
  Gauge(surface, kRowLeft + 8, y + 14, unit->Hp(), unit->MaxHp(), kHpStyle);
  const std::int32_t element = unit->WeakestElement();
  if (element != kRowsNoWeakness && game != nullptr && game->systemChips != nullptr) {
    game->systemChips->Draw(surface, 618, y + 27, kRowsElementIconBase + element, nullptr, 0, 0, 0);
  }
  // Remembered after drawing so that Tick sees the row as current; DrawRowAtGauge has recorded the
  // AT wait itself.
  drawnHighlight[row] = highlight[row];
  drawnHp[row] = unit->Hp();
  AddSyncRect(&columnSync);
}

void PartyStatusPanel::DrawRowAtGauge(LockInfo* surface, int row) {
  const BattleUnit* unit = RowUnit(kRowsFirstEnemySlot + row);
  if (unit == nullptr) return;
  // Recorded before the negative test; otherwise a negative wait could differ from the old drawn
  // value on each Tick and ask for the row again.
  drawnAt[row] = unit->atWait;
  if (unit->atWait < 0) return;
  const std::int32_t x = kRowLeft;
  // Taking 7 off the text line gives the top of the row, 16 for row 0.
  const std::int32_t y = EnemyRowLine(row) - 7;
  // Wipes the 12 pixels of the two digits at x + 63, so that going from 10 to 9 leaves no old
  // digit behind.
  const RECT background{x + 63, y + 35, x + 75, y + 47};
  picture.DrawRect(surface, 0, 0, &background);
  const std::int32_t style = (unit->flags & kUnitChanting) != 0 ? kChantingStyle : kAtStyle;
  // Value and maximum are both in tenths: a wait of 175 shows 17 of 35, which fills 17 * 47 / 35 =
  // 22 pixels.
  Gauge(surface, x + 8, y + 35, RowShownAt(unit->atWait), kLargestAt / 10, style);
}

// Reached from Tick and, through DrawCpGauge, from the status panel's own card drawing. RowUnit
// accepts enemy slots too, so the slot is limited to the party before it indexes the four-entry
// arrays.
void PartyStatusPanel::DrawPartyCp(LockInfo* surface, std::int32_t slot, std::int32_t x,
                                   std::int32_t y) {
  const BattleUnit* unit = RowUnit(slot);
  if (unit == nullptr || panel == nullptr || slot < 0 || slot >= kPartyRows) return;
  drawnPartyAt[slot] = unit->atWait;
  if (unit->atWait < 0) return;
  // The card's own background behind the digits, in the card's current look.
  const RECT background{x + 78, y + 64, x + 92, y + 76};
  // One picture holds the cards side by side, so its origin stays at x = 16 for each slot. A mark
  // of 1 moves the origin up to y = 288, which brings the second look under the card.
  panel->cardPicture.DrawRect(surface, kRowsCardPictureLeft,
                              kRowsCardTop - kRowsCardLookHeight * panel->cardMarks[slot],
                              &background);
  // Chanting wins when the unit is also flagged AT stopped.
  std::int32_t style = kAtStyle;
  if ((unit->flags & kUnitChanting) != 0) {
    style = kChantingStyle;
  } else if ((unit->flags & kUnitAtStopped) != 0) {
    style = kAtStoppedStyle;
  }
  SmallGauge(surface, x + 25, y + 63, RowShownAt(unit->atWait), kLargestAt / 10, style);
  AddSyncRect(&panel->panelRect);
}

// A static function can serve as the panel's plain hook; it finds the live instance through the
// current battle's HUD and does nothing when there is none.
void PartyStatusPanel::DrawCpGauge(LockInfo* surface, std::int32_t slot, std::int32_t x,
                                   std::int32_t y) {
  if (CurrentBattle == nullptr || CurrentBattle->hud == nullptr) return;
  CurrentBattle->hud->status.DrawPartyCp(surface, slot, x, y);
}

namespace {

// Where a gauge's parts lie in the picture: fill is 0..47 pixels, frame counts 10-pixel cells, bar
// counts 48-pixel bars with bar 0 the empty one, and colour picks the digit set.
struct RowGaugeLook {
  std::int32_t fill;
  std::int32_t frame;
  std::int32_t bar;
  std::int32_t colour;
};

RowGaugeLook RowGaugeLookOf(std::int32_t value, std::int32_t maximum, std::int32_t style) {
  RowGaugeLook look{};
  // A zero or negative maximum shows the empty bar.
  if (maximum > 0) {
    // Multiplies in 64 bits because a large value times 47 would overflow 32. 50 of 200 gives 11.
    look.fill =
        static_cast<std::int32_t>(std::int64_t{std::max(value, 0)} * kRowsFullFill / maximum);
    // Anything above zero shows at least one pixel: 1 of 1000 would round down to 0.
    if (value > 0) look.fill = std::max(look.fill, 1);
    // A value above its maximum shows a full bar, never one longer than the picture's.
    look.fill = std::min(look.fill, kRowsFullFill);
  }
  if (style == PartyStatusPanel::kHpStyle) {
    // HP changes look by filled pixels, not by points: 22 of 100 fills 10 and keeps look 0, 21 of
    // 100 fills 9 and takes look 1, and an empty bar takes look 2. The digits follow the same
    // choice.
    look.frame = look.fill == 0 ? 2 : look.fill < 10 ? 1 : 0;
    look.colour = look.frame;
    look.bar = 1;
  } else {
    look.frame = 3;
    // Bar 0 is the empty bar, hence the step of one: AT uses bar 3, AT stopped 4 and chanting 5.
    look.bar = style + 1;
    look.colour = 0;
  }
  return look;
}

}  // namespace

// Builds the bar from two pieces that meet exactly: the coloured part is fill + 1 wide from x - 2,
// and the empty part starts at x + fill - 1. A fill of 22 gives 23 coloured and 25 empty columns.
void PartyStatusPanel::Gauge(LockInfo* surface, std::int32_t x, std::int32_t y, std::int32_t value,
                             std::int32_t maximum, std::int32_t style) const {
  if (panel == nullptr) return;
  const Bitmap& parts = panel->gaugePicture;
  const RowGaugeLook look = RowGaugeLookOf(value, maximum, style);
  DrawRowPiece(parts, surface, x, y + 1, RECT{look.frame * 10, 48, look.frame * 10 + 10, 53});
  DrawRowPiece(parts, surface, x - 2, y + 7,
               RECT{look.bar * kRowsBarWidth, 32, look.bar * kRowsBarWidth + look.fill + 1, 38});
  // A full bar has used all 48 columns, so no empty piece remains.
  if (look.fill + 1 < kRowsBarWidth) {
    DrawRowPiece(parts, surface, x + look.fill - 1, y + 7,
                 RECT{look.fill + 1, 32, kRowsBarWidth, 38});
  }
  Digits(surface, x + 55, y + 3, value, look.colour, 4);
}

// The card version of Gauge: the bar sits two pixels higher, an extra 16 x 9 piece stands to its
// left, and the number is right-aligned in three columns.
void PartyStatusPanel::SmallGauge(LockInfo* surface, std::int32_t x, std::int32_t y,
                                  std::int32_t value, std::int32_t maximum,
                                  std::int32_t style) const {
  if (panel == nullptr) return;
  const Bitmap& parts = panel->gaugePicture;
  const RowGaugeLook look = RowGaugeLookOf(value, maximum, style);
  DrawRowPiece(parts, surface, x, y + 1, RECT{look.frame * 10, 48, look.frame * 10 + 10, 53});
  DrawRowPiece(parts, surface, x - 21, y + 4, RECT{64, 16, 80, 25});
  DrawRowPiece(parts, surface, x - 2, y + 5,
               RECT{look.bar * kRowsBarWidth, 32, look.bar * kRowsBarWidth + look.fill + 1, 38});
  if (look.fill + 1 < kRowsBarWidth) {
    DrawRowPiece(parts, surface, x + look.fill - 1, y + 5,
                 RECT{look.fill + 1, 32, kRowsBarWidth, 38});
  }
  Digits(surface, x + 49, y + 3, value, look.colour, 3);
}

// With three places 42 starts one glyph in, at x + 6, and ends at x + 18; with four it starts at
// x.
void PartyStatusPanel::Digits(LockInfo* surface, std::int32_t x, std::int32_t y, std::int32_t value,
                              std::int32_t colour, int places) const {
  if (panel == nullptr) return;
  // Larger numbers show the largest that fits, so no glyph is read outside the picture.
  const std::int32_t largest = places >= 4 ? 9999 : 999;
  // Negative values show as 0.
  const std::int32_t shown = std::clamp(value, 0, largest);
  char text[8];
  int count = 0;
  // Peels digits off from the lowest, so 305 is stored as 5, 0, 3. Testing count lets zero produce
  // one digit.
  for (std::int32_t rest = shown; count == 0 || rest > 0; rest /= 10) {
    text[count++] = static_cast<char>(rest % 10);
  }
  // Four places start at x; three keep their columns, so the number ends at the third.
  const std::int32_t left = places >= 4 ? x : x + kRowsDigitWidth * (3 - count);
  for (int i = 0; i < count; ++i) {
    // Read backwards to put the highest digit first; these are numbers 0..9, not characters.
    const std::int32_t d = text[count - 1 - i];
    // Colour 2 and digit 7 start at 128 + 42 = 170.
    const std::int32_t source = colour * kRowsDigitColourWidth + kRowsDigitWidth * d;
    DrawRowPiece(panel->gaugePicture, surface, left + kRowsDigitWidth * i, y,
                 RECT{source, 0, source + kRowsDigitWidth, kRowsDigitHeight});
  }
}
