#pragma once

#include <cstdint>

#include "drivers/contracts/screen_records.h"
#include "game/core/graphics/bitmap.h"

class StatusPanel;

// The battle's additions to the status strip: six enemy rows down the right edge (name, HP
// gauge, AT gauge, weakest element) and a CP gauge in every party card. Rows are redrawn only
// where a drawn value changed; the CP gauges every tick.
class PartyStatusPanel {
 public:
  static constexpr int kEnemyRows = 6;
  static constexpr int kPartyRows = 4;
  static constexpr std::int32_t kRowLeft = 532;
  static constexpr std::int32_t kRowRight = 640;
  static constexpr std::int32_t kRowTop = 16;
  static constexpr std::int32_t kRowHeight = 53;
  // Gauge styles.
  static constexpr std::int32_t kHpStyle = 0;
  static constexpr std::int32_t kAtStyle = 2;
  static constexpr std::int32_t kAtStoppedStyle = 3;
  static constexpr std::int32_t kChantingStyle = 4;
  // AT waits show in tenths up to this value.
  static constexpr std::int32_t kLargestAt = 350;

  // Loads the row picture (file 8627, prepared) and forgets every drawn value.
  void Init(StatusPanel* statusPanel);
  // Every present enemy row, whole.
  void DrawAll();
  // Rows whose HP or highlight changed whole, rows whose AT wait / 10 changed their AT gauge,
  // every present party unit's CP gauge.
  void Tick();
  void DrawEnemyRow(LockInfo* surface, int row);
  void DrawRowAtGauge(LockInfo* surface, int row);
  void DrawPartyCp(LockInfo* surface, std::int32_t slot, std::int32_t x, std::int32_t y);

  // The status panel's hook for the cards: the CP gauge of party slot `slot` at (x, y).
  static void DrawCpGauge(LockInfo* surface, std::int32_t slot, std::int32_t x, std::int32_t y);

  // The pieces, from the status panel's gauge picture (its bar rows and digits).
  void Gauge(LockInfo* surface, std::int32_t x, std::int32_t y, std::int32_t value,
             std::int32_t maximum, std::int32_t style) const;
  void SmallGauge(LockInfo* surface, std::int32_t x, std::int32_t y, std::int32_t value,
                  std::int32_t maximum, std::int32_t style) const;
  // Up to four digits from x (left-aligned), or three in fixed columns (right-aligned).
  void Digits(LockInfo* surface, std::int32_t x, std::int32_t y, std::int32_t value,
              std::int32_t colour, int places) const;

  // The screen rectangle of enemy row `row`.
  static RECT EnemyRowRect(int row);
  // The line the enemy row's text sits on.
  static std::int32_t EnemyRowLine(int row) { return 23 + kRowHeight * row; }

  StatusPanel* panel = nullptr;
  Bitmap picture;
  std::int32_t highlight[kEnemyRows] = {};
  std::int32_t drawnHighlight[kEnemyRows] = {-1, -1, -1, -1, -1, -1};
  std::int32_t drawnHp[kEnemyRows] = {-1, -1, -1, -1, -1, -1};
  std::int32_t drawnAt[kEnemyRows] = {-1, -1, -1, -1, -1, -1};
  std::int32_t drawnPartyAt[kPartyRows] = {-1, -1, -1, -1};
  // Handed to AddSyncRect, which keeps the pointer until the present: one rectangle for the
  // whole column, since the frame's list of sync rectangles is short (the CP gauges use the
  // status panel's own rectangle).
  RECT columnSync{kRowLeft, kRowTop, kRowRight, kRowTop + kEnemyRows* kRowHeight};
};
