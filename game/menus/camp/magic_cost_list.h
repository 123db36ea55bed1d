#pragma once

#include <cstddef>
#include <cstdint>

#include "game/menus/list_control.h"

// Questions and reports of MagicCostList to its parent, which owns the rows and decides.
inline constexpr std::int32_t kMagicListLeft = 33;    // result nonzero: handled
inline constexpr std::int32_t kMagicListRight = 34;   // result nonzero: handled
inline constexpr std::int32_t kMagicListDecide = 35;  // param: magic id
inline constexpr std::int32_t kMagicListCancelByKey = 36;
inline constexpr std::int32_t kMagicListCancelByPointer = 37;
inline constexpr std::int32_t kMagicListRowCount = 38;  // result: rows
inline constexpr std::int32_t kMagicListRowMagic = 39;  // param: row; result: id or < 0
inline constexpr std::int32_t kMagicListUsable = 40;    // param: id; result nonzero: usable
// param: a CharacterStats the list owns for the call; the parent fills it with the stats of the
// character whose magic is listed and answers nonzero (an answer cannot carry a pointer).
inline constexpr std::int32_t kMagicListOwner = 41;

// "魔法が使えません": kept in Shift-JIS as the data has it.
extern const char kNoMagicTextSjis[17];
// The same text converted once to GBK, which is what the glyph path draws.
const char* NoMagicText();

// Magic cost shown when costs are halved: half rounded up (0.99 keeps an exact half).
std::int32_t HalfMagicCost(std::int32_t cost);

// The scrolling list of magic with icon, name and cost; greyed rows are the parent's
// unusable ones. The description of the cursor row goes to a text panel of the parent.
class MagicCostList : public ListControl {
 public:
  static constexpr std::int32_t kRowHeight = 20;
  static constexpr std::size_t kDescriptionSize = 512;

  // descriptionPanel: slot of a TextPanel, or -1 for none.
  MagicCostList(std::int32_t parentSlot, const RECT& rect, std::int32_t descriptionPanel,
                bool halfCost);

  void Open() override;
  void Layout() override;
  void DrawRows(LockInfo* layer) override;
  void DrawRow(LockInfo* layer, std::int32_t row, std::int32_t x, std::int32_t y) override;
  std::int32_t RowCount() override;
  void Decide(bool byKey) override;
  void Cancel(bool byKey) override;
  void MoveLeft() override;
  void MoveRight() override;
  void OnHighlight(bool on) override;
  void Update() override;

  void ShowDescription(bool show);
  // Magic id of a row as the parent answers it; negative for none.
  std::int32_t RowMagic(std::int32_t row);

  RECT rect;
  std::int32_t descriptionPanel;
  std::int32_t lastDescribed = -1;
  bool halfCost;
  char description[kDescriptionSize] = {};

 private:
  std::int32_t Ask(std::int32_t message, std::intptr_t param);
};
static_assert(sizeof(MagicCostList) <= 1024);
