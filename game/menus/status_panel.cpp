/*
 * Keeps the strip below the field view current by redrawing what differs from the last drawing.
 * Update compares cards, money and button states with cached copies and calls the matching draw
 * method, which paints on the back surface and registers the changed rectangle. PollMenuButtons
 * belongs before Update in a frame: it sets the button states that Update draws and then resets.
 */
#include "game/menus/status_panel.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "game/core/data/settings.h"
#include "game/core/devices/plugin_host.h"
#include "game/core/devices/screen_handles.h"
#include "game/core/graphics/sync_rects.h"
#include "game/core/input/input_state.h"
#include "game/core/input/key_mask.h"
#include "game/core/text/font_setup.h"
#include "game/core/text/text_draw.h"
#include "game/core/world/game.h"
#include "host/input_records.h"

namespace {

constexpr std::int32_t kCardPictureFile = 4097;
constexpr std::int32_t kMessagePictureFile = 4135;
constexpr std::int32_t kGaugePictureFile = 4098;
constexpr std::int32_t kMoneyPictureFile = 4099;
constexpr std::int32_t kButtonPictureFile = 4145;

constexpr std::int32_t kButtonBarTop = 448;
constexpr std::int32_t kPointerOverButtons = 24;
constexpr int kClickBit = 32;
// F1, F2, F3 in the keyboard state.
constexpr int kFunctionKeys[3] = {0x3B, 0x3C, 0x3D};

// Picture 4145 by button and state.
constexpr RECT kButtonParts[3][3] = {
    {{0, 0, 64, 32}, {0, 32, 64, 64}, {0, 64, 64, 96}},
    {{64, 0, 112, 32}, {64, 32, 112, 64}, {64, 64, 112, 96}},
    {{112, 0, 160, 32}, {112, 32, 160, 64}, {112, 64, 160, 96}},
};

}  // namespace

StatusPanel::StatusPanel() {
  cardPicture.Load(kCardPictureFile, true);
  messagePicture.Load(kMessagePictureFile, true);
  gaugePicture.Load(kGaugePictureFile, true);
  moneyPicture.Load(kMoneyPictureFile, true);
  buttonPicture.Load(kButtonPictureFile, true);
  // Reset leaves the button states and the horizontal offset alone, so both are set separately.
  Reset();
  std::fill_n(buttonStates, kButtons, 2);
  offsetX = 0;
}

bool StatusPanel::Available() const {
  const Game* game = Game::Instance();
  return game != nullptr && game->backgroundPicture >= 0;
}

void StatusPanel::Reset() {
  mode = kStatusMode;
  std::fill_n(cardMarks, kCards, 0);
  for (auto& extras : cardExtras) std::fill_n(extras, 2, -1);
  std::fill_n(overrides, kCards, nullptr);
  // Filling with 0xFF makes each 32-bit word -1, the same unset value the money caches get. A
  // counter of 0 or more then differs from its cache and is drawn by the next Update.
  std::memset(cardCaches, 0xFF, sizeof cardCaches);
  std::fill_n(moneyCaches, 2, -1);
  ResetMessageWriter();
}

void StatusPanel::Redraw() {
  if (mode == kMessageMode) {
    RedrawMessage();
  } else {
    // Bits 0 to 3 stand for the four cards, so 0xF draws them all.
    DrawCards(0xF);
  }
  DrawMoney();
  DrawButtons();
}

void StatusPanel::Update() {
  if (mode == kMessageMode) {
    AdvanceMessage();
  } else {
    unsigned mask = 0;
    for (int i = 0; i < kCards; ++i) {
      // If cards 0 and 2 changed, the mask is 1 + 4 = 5 and the other two are left as they are.
      if (CardChanged(i)) mask |= 1u << i;
    }
    if (mask != 0) DrawCards(mask);
  }
  const Game* game = Game::Instance();
  if (game != nullptr &&
      (game->state->Dalm != moneyCaches[0] || game->state->Turel != moneyCaches[1])) {
    DrawMoney();
  }
  UpdateButtons();
}

// A second call in battle mode returns false and keeps the first set of overrides. The pointers
// are stored, not the records, so these must stay valid until Reset drops them.
bool StatusPanel::BeginSelect(const CharacterStatus* s0, const CharacterStatus* s1,
                              const CharacterStatus* s2, const CharacterStatus* s3) {
  if (mode == kBattleMode) return false;
  mode = kBattleMode;
  overrides[0] = s0;
  overrides[1] = s1;
  overrides[2] = s2;
  overrides[3] = s3;
  return true;
}

// ---- Money and buttons ----------------------------------------------------------------------

void StatusPanel::DrawMoney() {
  const Game* game = Game::Instance();
  if (game == nullptr) return;
  LockInfo back;
  // Leaving here skips the cache update at the end, so Update finds the same difference next time
  // and tries again.
  if (ScreenHandles.back == nullptr || !ScreenTable.Lock(ScreenHandles.back, &back)) return;
  // The background is repainted first to wipe the old digits.
  moneyPicture.DrawRect(&back, moneyRect.left, moneyRect.top, &moneyRect);
  SetFontSize(12);
  char text[16];
  std::snprintf(text, sizeof text, "%6u", static_cast<unsigned>(game->state->Dalm));
  DrawText(&back, 574, 384, 0, text);
  std::snprintf(text, sizeof text, "%6u", static_cast<unsigned>(game->state->Turel));
  DrawText(&back, 574, 414, 0, text);
  // Back to size 16, so that text drawn later does not inherit the counters' 12.
  SetFontSize(16);
  ScreenTable.Unlock(&back);
  AddSyncRect(&moneyRect);
  moneyCaches[0] = game->state->Dalm;
  moneyCaches[1] = game->state->Turel;
}

bool StatusPanel::PollMenuButtons() {
  Game* game = Game::Instance();
  bool clicked = false;
  // State 0 is polled but not pointed at, 1 is under the pointer and 2 is not polled.
  std::fill_n(buttonStates, kButtons, 0);
  const POINT p = Input.pointer;
  if (p.x >= buttonRect.left && p.x < buttonRect.right && p.y >= buttonRect.top &&
      p.y < buttonRect.bottom) {
    Input.SetCursor(kPointerOverButtons);
    for (int b = 0; b < kButtons; ++b) {
      // The bar starts at screen x 0, so a part's horizontal range in the picture is also its
      // range on screen. A pointer at (100, 460) falls in 64 to 112 and selects button 1.
      const RECT& part = kButtonParts[b][0];
      if (p.x < part.left || p.x >= part.right || p.y < kButtonBarTop ||
          p.y >= kButtonBarTop + (part.bottom - part.top)) {
        continue;
      }
      buttonStates[b] = 1;
      if (((Input.pressed >> kClickBit) & 1) != 0) {
        if (game != nullptr) game->menuPageRequest[b] = true;
        clicked = true;
      }
    }
  }
  if (game != nullptr) {
    for (int b = 0; b < kButtons; ++b) {
      // Function keys work wherever the pointer is but do not affect the return value. The loop
      // ends at the first held key, so F1 wins over F2.
      if ((Input.keyStates[kFunctionKeys[b]] & kKeyHeld) != 0) {
        game->menuPageRequest[b] = true;
        break;
      }
    }
  }
  return clicked;
}

void StatusPanel::DrawButtons() {
  LockInfo back;
  if (ScreenHandles.back == nullptr || !ScreenTable.Lock(ScreenHandles.back, &back)) return;
  for (int b = 0; b < kButtons; ++b) {
    // The state picks the row of the picture, and the clamp keeps it inside the table.
    const RECT& part = kButtonParts[b][std::clamp(buttonStates[b], 0, 2)];
    buttonPicture.DrawPart(&back, part.left, kButtonBarTop, &part);
  }
  ScreenTable.Unlock(&back);
  AddSyncRect(&buttonRect);
  // Copied after a successful draw, so a failed lock leaves the difference for UpdateButtons to
  // find again.
  std::copy_n(buttonStates, kButtons, drawnButtonStates);
}

void StatusPanel::UpdateButtons() {
  // Drawing must come before the reset below, or the polled states would be lost unseen.
  if (!std::equal(buttonStates, buttonStates + kButtons, drawnButtonStates)) DrawButtons();
  // Buttons that are not polled in the next frame show the inactive look.
  std::fill_n(buttonStates, kButtons, 2);
}
