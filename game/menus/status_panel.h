#pragma once

#include <cstdint>

#include "drivers/contracts/screen_records.h"
#include "game/core/data/character_status.h"
#include "game/core/graphics/bitmap.h"
#include "game/core/text/text_writer.h"

class ChipSet;

// The strip below the field view: four party cards, the money counters and three menu buttons,
// or in message mode the event scripts' typed text. It is not a window: it draws straight onto
// the back surface and registers what it changed with AddSyncRect. Made in the arena by the
// field and world-map set-ups; never deleted.
class StatusPanel {
 public:
  static constexpr int kCards = 4;
  static constexpr int kCacheWords = 14;
  static constexpr int kButtons = 3;
  static constexpr std::int32_t kStatusMode = 0;
  static constexpr std::int32_t kMessageMode = 1;
  static constexpr std::int32_t kBattleMode = 2;

  // Draws the battle's CP gauge of party slot `slot` at (x, y); filled in by the battle.
  using CpGaugeHook = void (*)(LockInfo* surface, std::int32_t slot, std::int32_t x,
                               std::int32_t y);

  StatusPanel();
  StatusPanel(const StatusPanel&) = delete;
  StatusPanel& operator=(const StatusPanel&) = delete;

  // The per-frame update: changed cards (or the typewriter), money, buttons.
  virtual void Update();
  // Draws the whole panel again.
  virtual void Redraw();
  // Back to status mode with every cached card and counter forgotten.
  virtual void Reset();

  // The message area's horizontal shift; every scene reset puts it back to 0.
  void SetHorizontalOffset(std::int32_t offset) { offsetX = offset; }
  // False when a message is already open.
  bool BeginMessage();
  void EndMessage();
  void ResetMessageWriter();
  void ClearMessage(bool forget);
  // The text must stay valid until the message ends.
  void SetMessage(const char* text);
  void SetSpeaker(const char* text) { speaker = text; }
  bool IsMessageDone() const;
  void DrawMoreMark();
  // Battle mode with these statuses shown instead of the party's (null: the party's).
  bool BeginSelect(const CharacterStatus* s0, const CharacterStatus* s1, const CharacterStatus* s2,
                   const CharacterStatus* s3);
  // Hover, clicks and F1-F3 raise the game's menu page requests; true on a click.
  bool PollMenuButtons();

  // ---- The record ----
  bool tickFlag = true;
  std::int32_t mode = kStatusMode;
  std::int32_t cardMarks[kCards] = {};
  std::int32_t cardExtras[kCards][2] = {};
  // Character id, mark, two extras and the 40 status bytes last drawn.
  std::int32_t cardCaches[kCards][kCacheWords] = {};
  std::int32_t offsetX = 0;
  const CharacterStatus* overrides[kCards] = {};
  std::int32_t moneyCaches[2] = {-1, -1};
  TextWriter writer;
  TextWriter savedWriter;
  const char* speaker = nullptr;
  const char* messageStart = nullptr;
  const char* messagePosition = nullptr;
  // Writer steps typed of the message, so that a redraw can type them again.
  std::int32_t typedSteps = 0;
  char insertScratch[256] = {};
  std::int32_t delay = 0;
  std::int32_t forcedDelay = -1;
  std::int32_t buttonStates[kButtons] = {2, 2, 2};
  std::int32_t drawnButtonStates[kButtons] = {-1, -1, -1};
  Bitmap cardPicture;
  Bitmap messagePicture;
  Bitmap gaugePicture;
  Bitmap moneyPicture;
  Bitmap buttonPicture;
  ChipSet* extraChips = nullptr;
  CpGaugeHook cpGauge = nullptr;

  // Rectangles handed to AddSyncRect, which keeps the pointers until the present.
  RECT panelRect{16, 368, 528, 448};
  RECT messageRect{16, 368, 528, 448};
  RECT messageSync{16, 368, 528, 448};
  RECT moreMarkSync{};
  RECT moneyRect{560, 368, 624, 448};
  RECT buttonRect{0, 448, 160, 480};

 protected:
  // For doubles: no pictures are read.
  struct Unloaded {};
  explicit StatusPanel(Unloaded) {}
  ~StatusPanel() = default;

 private:
  bool Available() const;
  // The status card i shows: the override in battle mode, else the party's record; null for
  // an empty slot or a character outside the table.
  const CharacterStatus* CardStatus(int card, std::int32_t* charId) const;
  bool CardChanged(int card) const;
  void DrawCards(unsigned mask);
  void DrawCard(LockInfo* back, int card);
  void DrawGauge(LockInfo* back, std::int32_t x, std::int32_t y, std::int32_t value,
                 std::int32_t maximum, int type);
  void DrawNumber(LockInfo* back, std::int32_t x, std::int32_t y, std::int32_t value,
                  std::int32_t colour);
  void DrawMoney();
  void DrawButtons();
  void UpdateButtons();
  void AdvanceMessage();
  void RedrawMessage();
  // The message area cut to the screen.
  RECT MessageOnScreen() const;
  // Repaints `area` (screen coordinates, already cut to the screen) of the message background.
  void PaintMessageBackground(LockInfo* back, const RECT& area);
  void DrawSpeaker(LockInfo* back);
};
