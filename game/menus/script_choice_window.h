#pragma once

#include <cstdint>

#include "game/menus/framed_window.h"

// Where a script places its choice window: x, y in 16-pixel cells, columns of 8 pixels,
// lines of 20.
struct ChoicePlacement {
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t columns = 0;
  std::int32_t lines = 0;
};

// An event script's choice: rows of control-coded text in a framed window; the chosen row is
// written into MenuSelect. No modal loop of its own: the script waits for it to close.
class ScriptChoiceWindow : public FramedWindow {
 public:
  static constexpr std::int32_t kMaxRows = 32;

  ScriptChoiceWindow(std::int32_t cancel, const ChoicePlacement& where)
      : FramedWindow(-1), cancelRow(cancel), placement(where) {}

  // Rows beyond the 32nd are ignored.
  void AddItem(const char* text);

  void Open() override;
  void Close() override;
  void Layout() override;
  void Tick() override;
  std::int32_t OnMessage(std::int32_t from, std::int32_t message, std::intptr_t param) override;

  std::int32_t listSlot = -1;
  std::int32_t cancelRow;
  std::int32_t rowCount = 0;
  ChoicePlacement placement;
  RECT area{};
  const char* rows[kMaxRows] = {};
};
static_assert(sizeof(ScriptChoiceWindow) <= 1024);

// Consecutive choice windows between these keep the pointer where the player left it.
void BeginChoiceSeries();
void EndChoiceSeries();
// -1 outside a series.
extern std::int32_t ChoiceSeriesCounter;
extern POINT ChoiceSavedPointer;
