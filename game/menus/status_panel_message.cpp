// The panel's message mode: the typewriter, the speaker line and the waiting mark.
#include <algorithm>
#include <cstring>
#include <span>

#include "game/core/audio/sound_mixer.h"
#include "game/core/data/settings.h"
#include "game/core/devices/plugin_host.h"
#include "game/core/devices/screen_handles.h"
#include "game/core/graphics/chip_set.h"
#include "game/core/graphics/sync_rects.h"
#include "game/core/input/input_state.h"
#include "game/core/input/key_mask.h"
#include "game/core/world/game.h"
#include "game/menus/layer_clip.h"
#include "game/menus/status_panel.h"
#include "game/menus/system_sounds.h"

namespace {

constexpr RECT kScreenRect{0, 0, 640, 480};
constexpr std::int32_t kPanelTop = 368;
constexpr std::int32_t kPanelBottom = 448;
constexpr std::int32_t kMessageLineHeight = 20;
constexpr std::int32_t kFullWidthSpace = 0x8140;
constexpr std::int32_t kTickFrames = 6;
constexpr std::int32_t kFirstMoreMarkChip = 32;
// The two message-skip keys of the first trigger mask.
constexpr KeyMask kSkipKeys = KeyMask{1} << 18 | KeyMask{1} << 26;
// Movement and the keys that ended the message (bits 0-3 and 23) wait for their release.
constexpr KeyMask kEndMessageKeys = KeyMask{0xF} | KeyMask{1} << 23;
// A message is finite; this only bounds a damaged one.
constexpr int kMaxSteps = 1 << 20;
constexpr char kLineBreak[] = "\x01";

}  // namespace

// offsetX can push the message area partly or wholly off the screen, so callers must expect an
// empty rectangle.
RECT StatusPanel::MessageOnScreen() const { return IntersectRect(messageRect, kScreenRect); }

// With the panel's picture this draws through the caller's lock. Without it the fill works on the
// surface itself, so callers hold no lock then and may pass null.
void StatusPanel::PaintMessageBackground(LockInfo* back, const RECT& area) {
  if (IsEmptyRect(area)) return;
  if (Available()) {
    messagePicture.DrawRect(back, messageRect.left, messageRect.top, &area);
  } else {
    ScreenTable.FillScreen(ScreenHandles.back, 0, &area);
  }
}

void StatusPanel::ResetMessageWriter() {
  writer.Reset();
  writer.SetOrigin(offsetX + 24, 370);
  writer.lineHeight = kMessageLineHeight;
  speaker = nullptr;
  messageStart = nullptr;
  messagePosition = nullptr;
  typedSteps = 0;
  tickFlag = true;
}

// offsetX must be set before the call, since the rectangle and the writer's origin are taken from
// it here. Answers false and changes nothing when a message is already being shown.
bool StatusPanel::BeginMessage() {
  if (mode == kMessageMode) return false;
  messageRect = RECT{16 + offsetX, kPanelTop, 528 + offsetX, kPanelBottom};
  ResetMessageWriter();
  ClearMessage(true);
  mode = kMessageMode;
  forcedDelay = -1;
  Input.steerWithoutButton = false;
  Input.menuKeyLatch = 0;
  Game* game = Game::Instance();
  if (game != nullptr) --game->state->CursorDispLevel;
  return true;
}

void StatusPanel::EndMessage() {
  if (mode != kMessageMode) return;
  mode = kStatusMode;
  // The mode and the shift go back first, so that Redraw works from the status state.
  offsetX = 0;
  Redraw();
  Input.SuppressKeys(kEndMessageKeys);
  Input.steerWithoutButton = false;
  Game* game = Game::Instance();
  if (game != nullptr) game->state->CursorDispLevel = 0;
}

void StatusPanel::ClearMessage(bool forget) {
  messageSync = MessageOnScreen();
  if (!IsEmptyRect(messageSync)) {
    if (Available()) {
      LockInfo back;
      if (ScreenHandles.back != nullptr && ScreenTable.Lock(ScreenHandles.back, &back)) {
        PaintMessageBackground(&back, messageSync);
        ScreenTable.Unlock(&back);
      }
    } else {
      PaintMessageBackground(nullptr, messageSync);
    }
    AddSyncRect(&messageSync);
  }
  // Without forget the text and the step count stay, which lets RedrawMessage type them again.
  if (forget) {
    messageStart = nullptr;
    messagePosition = nullptr;
    typedSteps = 0;
    tickFlag = true;
  }
}

void StatusPanel::DrawSpeaker(LockInfo* back) {
  if (speaker == nullptr) return;
  // The name is drawn with a copy so that the real writer's cursor stays put; one line break then
  // moves it to the line under the name. With no speaker the text starts on the first line.
  TextWriter copy = writer;
  copy.Draw(back, speaker);
  writer.Step(back, kLineBreak, std::span<char>(insertScratch), nullptr);
}

void StatusPanel::SetMessage(const char* text) {
  writer.SetCursor(0, 0);
  messageStart = text;
  messagePosition = text;
  typedSteps = 0;
  // Saved before the speaker line moves the cursor: RedrawMessage returns to this state and draws
  // the speaker again. The text is kept by pointer, so it must outlive the message.
  savedWriter = writer;
  delay = std::max(0, Settings.MessageWait);
  LockInfo back;
  if (ScreenHandles.back != nullptr && ScreenTable.Lock(ScreenHandles.back, &back)) {
    DrawSpeaker(&back);
    ScreenTable.Unlock(&back);
  }
  messageSync = MessageOnScreen();
  if (!IsEmptyRect(messageSync)) AddSyncRect(&messageSync);
}

bool StatusPanel::IsMessageDone() const {
  // A terminator is the end only when the writer has no text to return to; otherwise it closes an
  // inserted piece and typing goes on.
  return messagePosition == nullptr || (*messagePosition == '\0' && writer.returnText == nullptr);
}

void StatusPanel::AdvanceMessage() {
  if (messagePosition == nullptr || IsMessageDone()) return;
  Game* game = Game::Instance();
  // The skip lasts for the rest of the message, because delay is a member that SetMessage sets
  // anew. A forced delay still wins over it.
  if ((Input.pressed & kSkipKeys) != 0) delay = 0;
  if (forcedDelay != -1) delay = forcedDelay;
  if (game == nullptr || game->EveryFrames(delay)) {
    LockInfo back;
    if (ScreenHandles.back != nullptr && ScreenTable.Lock(ScreenHandles.back, &back)) {
      for (int n = 0; n < kMaxSteps && !IsMessageDone(); ++n) {
        std::int32_t code = 0;
        const char* next =
            writer.Step(&back, messagePosition, std::span<char>(insertScratch), &code);
        // Counted for RedrawMessage, which repeats this many steps.
        ++typedSteps;
        // The end of the text: the position rests on its terminator.
        messagePosition = next != nullptr ? next : messageStart + std::strlen(messageStart);
        tickFlag = code != kFullWidthSpace;
        // A delay other than 0 types one step per due frame; 0 runs to the end of the text under
        // this one lock.
        if (delay != 0) break;
      }
      ScreenTable.Unlock(&back);
    }
    messageSync = MessageOnScreen();
    if (!IsEmptyRect(messageSync)) AddSyncRect(&messageSync);
  }
  // Without the game's clock there is no tick to keep.
  if (tickFlag && delay != 0 && game != nullptr && game->EveryFrames(kTickFrames)) {
    // There is no tick after a full-width space, nor when the delay is 0.
    Mixer.Play(kTypeSound, false);
  }
}

void StatusPanel::RedrawMessage() {
  ClearMessage(false);
  if (messageStart == nullptr) return;
  writer = savedWriter;
  // Replaying the same number of steps from the saved writer brings the cursor, and any inserted
  // text being typed, back to where messagePosition expects them; messagePosition itself is not
  // touched.
  const int steps = typedSteps;
  LockInfo back;
  if (ScreenHandles.back == nullptr || !ScreenTable.Lock(ScreenHandles.back, &back)) return;
  DrawSpeaker(&back);
  const char* position = messageStart;
  for (int n = 0; n < steps && position != nullptr; ++n) {
    position = writer.Step(&back, position, std::span<char>(insertScratch), nullptr);
  }
  ScreenTable.Unlock(&back);
}

void StatusPanel::DrawMoreMark() {
  const Game* game = Game::Instance();
  if (game == nullptr) return;
  const std::int32_t x = messageRect.right - 24;
  const std::int32_t y = writer.cursorY;
  moreMarkSync = IntersectRect(RECT{x, y, x + 16, y + 16}, kScreenRect);
  if (IsEmptyRect(moreMarkSync)) return;
  if (!Available()) PaintMessageBackground(nullptr, moreMarkSync);
  LockInfo back;
  if (ScreenHandles.back == nullptr || !ScreenTable.Lock(ScreenHandles.back, &back)) return;
  if (Available()) PaintMessageBackground(&back, moreMarkSync);
  ChipSet* chips = game->systemChips;
  if (chips != nullptr) {
    // One of chips 32 to 39, changing every 768 counts: a count of 2304 gives 3, so chip 35.
    const std::int32_t chip =
        kFirstMoreMarkChip + static_cast<std::int32_t>(game->frameCounterA / 768 % 8);
    // The message area may be shifted off the screen: the mark is clipped to it.
    const RECT saved{chips->clipLeft, chips->clipTop, chips->clipRight, chips->clipBottom};
    chips->clipLeft = moreMarkSync.left;
    chips->clipTop = moreMarkSync.top;
    chips->clipRight = moreMarkSync.right;
    chips->clipBottom = moreMarkSync.bottom;
    chips->DrawClipped(&back, x, y, chip, nullptr, 0, 0, 0);
    // The chip set belongs to the game and is used elsewhere, as on the cards, so its own clip
    // goes back.
    chips->clipLeft = saved.left;
    chips->clipTop = saved.top;
    chips->clipRight = saved.right;
    chips->clipBottom = saved.bottom;
  }
  ScreenTable.Unlock(&back);
  AddSyncRect(&moreMarkSync);
}
