// The party cards and their gauges.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "game/core/data/data_tables.h"
#include "game/core/devices/plugin_host.h"
#include "game/core/devices/screen_handles.h"
#include "game/core/graphics/chip_set.h"
#include "game/core/graphics/sync_rects.h"
#include "game/core/state/characters.h"
#include "game/core/text/text_draw.h"
#include "game/core/world/game.h"
#include "game/menus/status_panel.h"

namespace {

constexpr std::int32_t kCardTop = 368;
constexpr std::int32_t kCardHeight = 80;
constexpr RECT kCardRects[StatusPanel::kCards] = {
    {16, 368, 142, 448}, {142, 368, 272, 448}, {272, 368, 402, 448}, {402, 368, 528, 448}};
// The gauge bar is 48 pixels; a fill of 47 is a full bar.
constexpr std::int32_t kFullFill = 47;
constexpr std::int32_t kLargestShown = 999;

// The contents of the cards start at 21, 151, 281 and 411: an even pitch of 130 pixels, unlike the
// slightly uneven card edges above.
std::int32_t CardX(int card) { return 21 + 130 * card; }

void DrawPart(const Bitmap& picture, LockInfo* back, std::int32_t x, std::int32_t y,
              std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom) {
  const RECT part{left, top, right, bottom};
  // An empty part is skipped; DrawGauge relies on this when a full bar leaves nothing to draw
  // after the fill.
  if (right > left && bottom > top) picture.DrawPart(back, x, y, &part);
}

}  // namespace

const CharacterStatus* StatusPanel::CardStatus(int card, std::int32_t* charId) const {
  const Game* game = Game::Instance();
  *charId = -1;
  if (game == nullptr) return nullptr;
  const Party& party = game->state->Party;
  const int who = party.Who[card];
  // An empty slot, or a character number from a damaged save, shows an empty card.
  if (who >= kCharacterCount) return nullptr;
  *charId = who;
  // In battle an override replaces only the status: charId still holds the party member's number,
  // so the card keeps that member's name.
  if (mode == kBattleMode && overrides[card] != nullptr) return overrides[card];
  return &party.CharacterStatus[who];
}

bool StatusPanel::CardChanged(int card) const {
  std::int32_t charId = -1;
  const CharacterStatus* status = CardStatus(card, &charId);
  // The cache holds what DrawCard last drew: character number, mark, the two extras, then a byte
  // copy of the status from index 4. An empty card has no status, so only the first four entries
  // count for it.
  const std::int32_t* cache = cardCaches[card];
  if (cache[0] != charId || cache[1] != cardMarks[card] || cache[2] != cardExtras[card][0] ||
      cache[3] != cardExtras[card][1]) {
    return true;
  }
  return status != nullptr && std::memcmp(cache + 4, status, sizeof(CharacterStatus)) != 0;
}

void StatusPanel::DrawCards(unsigned mask) {
  if (!Available()) return;
  LockInfo back;
  if (ScreenHandles.back == nullptr || !ScreenTable.Lock(ScreenHandles.back, &back)) return;
  for (int i = 0; i < kCards; ++i) {
    // Bit i stands for card i: a mask of 5 draws cards 0 and 2 under one lock.
    if ((mask >> i & 1) != 0) DrawCard(&back, i);
  }
  AddSyncRect(&panelRect);
  ScreenTable.Unlock(&back);
}

void StatusPanel::DrawCard(LockInfo* back, int card) {
  const Game& game = *Game::Instance();
  const std::int32_t x0 = CardX(card);
  const std::int32_t mark = cardMarks[card];
  // A higher mark moves the picture up by whole card heights, so another strip of it falls into
  // the card: mark 2 starts it at 368 - 160 = 208.
  cardPicture.DrawRect(back, 16, kCardTop - kCardHeight * mark, &kCardRects[card]);
  std::int32_t charId = -1;
  const CharacterStatus* status = CardStatus(card, &charId);
  std::int32_t* cache = cardCaches[card];
  // The first four entries are stored before the test for an empty card; otherwise CardChanged
  // would go on reporting an empty card as changed.
  cache[0] = charId;
  cache[1] = mark;
  cache[2] = cardExtras[card][0];
  cache[3] = cardExtras[card][1];
  if (status == nullptr) return;
  std::memcpy(cache + 4, status, sizeof(CharacterStatus));

  const std::string_view name = GetCharacterName(charId);
  char text[32];
  const std::size_t length = std::min(name.size(), sizeof text - 1);
  std::memcpy(text, name.data(), length);
  text[length] = '\0';
  // Centres the name on x0 + 58 by moving left 4 pixels a byte: six bytes start at x0 + 34.
  DrawText(back, x0 + 58 - 4 * static_cast<std::int32_t>(length), 372, 0, text);
  if (game.systemChips != nullptr) {
    game.systemChips->Draw(back, x0, 390, GetMagicKindCode(status->EquipType[0]), nullptr, 0, 0, 0);
  }
  DrawPart(gaugePicture, back, x0 + 18, 397, 80, 16, 96, 25);
  std::snprintf(text, sizeof text, "%2hd", static_cast<short>(status->Level));
  DrawText(back, x0 + 37, 391, 0, text);
  DrawGauge(back, x0 - 1, 410, status->HP, status->MaxHP, 0);
  DrawGauge(back, x0 - 1, 422, status->MP, status->MaxMP, 1);
  if (mode == kBattleMode && cpGauge != nullptr) cpGauge(back, card, x0 - 5, kCardTop);
  if (extraChips != nullptr) {
    for (int e = 0; e < 2; ++e) {
      if (cardExtras[card][e] >= 0) {
        extraChips->Draw(back, x0 + 75 + 20 * e, 390, cardExtras[card][e], nullptr, 0, 0, 0);
      }
    }
  } else {
    // With no chips to show them the extras are dropped. The cache took the old values above and
    // must follow, or CardChanged would see a difference.
    cardExtras[card][0] = cardExtras[card][1] = -1;
    cache[2] = cache[3] = -1;
  }
}

void StatusPanel::DrawGauge(LockInfo* back, std::int32_t x, std::int32_t y, std::int32_t value,
                            std::int32_t maximum, int type) {
  std::int32_t fill = maximum > 0 ? value * kFullFill / maximum : 0;
  // A value above zero keeps at least one step: 1 of 999 divides to 0 and is raised to 1.
  if (value > 0) fill = std::max(fill, 1);
  // A value above its maximum shows a full bar, never one longer than the picture's.
  fill = std::clamp(fill, 0, kFullFill);
  std::int32_t look = 0;
  std::int32_t digitColour = 0;
  std::int32_t row = 0;
  bool digits = true;
  switch (type) {
    case 0:
      // The look follows the fill, not the value: 22 of 100 fills 10 and keeps look 0, 21 of 100
      // fills 9 and takes look 1, an empty gauge takes look 2.
      look = fill >= 10 ? 0 : fill == 0 ? 2 : 1;
      digitColour = look;
      row = 1;
      break;
    case 1:
      look = 3;
      row = 2;
      break;
    default:
      look = 4;
      digits = false;
      row = fill == kFullFill ? 4 : 3;
      break;
  }
  DrawPart(gaugePicture, back, x, y + 1, 16 * look, 16, 16 * look + 16, 25);
  // The filled piece is fill + 1 columns wide and the next call supplies the rest from row 0: a
  // fill of 11 draws 12 columns, then 36, together 48.
  DrawPart(gaugePicture, back, x + 19, y + 2, 48 * row, 32, 48 * row + fill + 1, 38);
  DrawPart(gaugePicture, back, x + 19 + fill + 1, y + 2, fill + 1, 32, 48, 38);
  if (!digits) return;
  DrawNumber(back, x + 70, y, value, digitColour);
  DrawPart(gaugePicture, back, x + 89, y, 96, 16, 102, 26);
  DrawNumber(back, x + 96, y, maximum, 0);
}

void StatusPanel::DrawNumber(LockInfo* back, std::int32_t x, std::int32_t y, std::int32_t value,
                             std::int32_t colour) {
  // Three places: larger numbers show 999, so no digit is read outside the picture.
  const std::int32_t shown = std::clamp(value, 0, kLargestShown);
  const std::int32_t places[3] = {shown / 100, shown / 10 % 10, shown % 10};
  for (int p = 0; p < 3; ++p) {
    // Leading zeros of the hundreds and tens places stay blank.
    if ((p == 0 && shown < 100) || (p == 1 && shown < 10)) continue;
    // Digits are 6 pixels wide and the colour sets 64 apart: a 7 in colour 1 starts at 64 + 42 =
    // 106.
    const std::int32_t left = 64 * colour + 6 * places[p];
    DrawPart(gaugePicture, back, x + 6 * p, y, left, 0, left + 6, 10);
  }
}
