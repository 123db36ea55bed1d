#pragma once

#include <cstdint>

#include "game/menus/camp/item_window.h"
#include "game/menus/camp/magic_cost_list.h"
#include "game/menus/camp/magic_lists.h"
#include "game/menus/framed_window.h"

class Bitmap;

// The magic dialog answers its list's question for the value of an entry too (param: the id).
inline constexpr std::int32_t kMsgMagicListValue = 50;

// The list dialogs of the command input: a magic, craft or item list over the battle view with
// a description panel below it. The list asks the dialog for its rows by message and reports
// the choice the same way; the dialog writes the chosen id (or -1 on cancel) into the caller's
// result word and, on a choice, remembers the list cursor in the caller's cursor word.
//
// Each dialog runs modally through its static Run, which answers the result:
//   const std::int32_t id = BattleMagicDialog::Run(slot, &battle.listCursor[slot], ids, values,
//                                                  enabledMask);
template <class List>
class BattleListDialog : public FramedWindow {
 public:
  // The dialog's place on the layer.
  static constexpr RECT kRect{128, 32, 384, 288};
  // The list's height above the description background.
  static constexpr std::int32_t kListHeight = 188;
  static constexpr std::int32_t kPanelHeight = 54;
  static constexpr std::int32_t kPanelWidth = 256;
  static constexpr std::int32_t kPanelStyle = 14;
  static constexpr std::int32_t kRowGlyph = 16;
  static constexpr std::int32_t kBackgroundFile = 4123;

  BattleListDialog(std::int32_t* resultWord, std::int32_t* cursorWord)
      : FramedWindow(-1), result(resultWord), cursorSaved(cursorWord) {}

  void Layout() override;
  void Open() override;
  void Close() override;
  void Draw(LockInfo* layer) override;

  // The list child, null when it could not be made.
  List* ListWindow() const;

  std::int32_t* result;
  std::int32_t* cursorSaved;
  POINT savedPointer{};
  void* arenaMark = nullptr;
  Bitmap* background = nullptr;
  std::int32_t panelSlot = -1;
  std::int32_t listSlot = -1;

 protected:
  // Makes the dialog's list in `rect`, describing into `panel`.
  virtual List* NewList(const RECT& rect, std::int32_t panel) = 0;
  // The list's choice: result and remembered cursor, then the dialog closes.
  void Choose(std::intptr_t id);
  // Cancel: -1, the remembered cursor kept.
  void CancelDialog();
};

extern template class BattleListDialog<MagicListWindow>;
extern template class BattleListDialog<MagicCostList>;
extern template class BattleListDialog<ItemWindow>;

// The unit's magic: the default action first, then its learned magic (messages 44-50).
class BattleMagicDialog final : public BattleListDialog<MagicListWindow> {
 public:
  // `ids` is -1 terminated, `values` holds one value per id, bit i of `enabledMask` enables
  // entry i; the caller keeps all of them alive while the dialog runs.
  BattleMagicDialog(std::int32_t* resultWord, std::int32_t unitSlot, std::int32_t* cursorWord,
                    const std::int32_t* idList, const std::int32_t* valueList,
                    std::uint32_t enabledMask)
      : BattleListDialog(resultWord, cursorWord),
        slot(unitSlot),
        ids(idList),
        values(valueList),
        enabled(enabledMask) {}

  // Opens the dialog, runs it modally and answers the chosen id, -1 when cancelled (or when no
  // window slot was free).
  static std::int32_t Run(std::int32_t unitSlot, std::int32_t* cursorWord,
                          const std::int32_t* idList, const std::int32_t* valueList,
                          std::uint32_t enabledMask);

  std::int32_t OnMessage(std::int32_t from, std::int32_t message, std::intptr_t param) override;

  std::int32_t slot;
  const std::int32_t* ids;
  const std::int32_t* values;
  std::uint32_t enabled;

 protected:
  MagicListWindow* NewList(const RECT& rect, std::int32_t panel) override;
};
static_assert(sizeof(BattleMagicDialog) <= 1024);

// One group of the unit's crafts, with their costs (messages 35-41); a spirit's costs are
// halved.
class BattleCraftDialog final : public BattleListDialog<MagicCostList> {
 public:
  BattleCraftDialog(std::int32_t* resultWord, std::int32_t unitSlot, std::int32_t* cursorWord,
                    const std::int32_t* idList, std::uint32_t enabledMask)
      : BattleListDialog(resultWord, cursorWord),
        slot(unitSlot),
        ids(idList),
        enabled(enabledMask) {}

  static std::int32_t Run(std::int32_t unitSlot, std::int32_t* cursorWord,
                          const std::int32_t* idList, std::uint32_t enabledMask);

  std::int32_t OnMessage(std::int32_t from, std::int32_t message, std::intptr_t param) override;

  std::int32_t slot;
  const std::int32_t* ids;
  std::uint32_t enabled;

 protected:
  MagicCostList* NewList(const RECT& rect, std::int32_t panel) override;
};
static_assert(sizeof(BattleCraftDialog) <= 1024);

// The party's items that may be used in battle (messages 51-54); the answer is an item key.
class BattleItemDialog final : public BattleListDialog<ItemWindow> {
 public:
  // The items whose flags have this bit are the battle's.
  static constexpr std::int32_t kBattleItemFilter = 2;

  BattleItemDialog(std::int32_t* resultWord, std::int32_t* cursorWord)
      : BattleListDialog(resultWord, cursorWord) {}

  static std::int32_t Run(std::int32_t* cursorWord);

  std::int32_t OnMessage(std::int32_t from, std::int32_t message, std::intptr_t param) override;

 protected:
  ItemWindow* NewList(const RECT& rect, std::int32_t panel) override;
};
static_assert(sizeof(BattleItemDialog) <= 1024);

// Opens `dialog` (made by the caller in a window slot; null: none) and runs frames with the
// world frozen until it closes, then answers `result`, which the dialog wrote (-1 without a
// dialog). The modal count of a loop around it is put back, and the arena returns to where it
// stood.
std::int32_t RunBattleDialog(Window* dialog, std::int32_t& result);

// The position of `id` in a -1 terminated list (ids before the first negative one); -1 when
// it is not there.
std::int32_t BattleListPosition(const std::int32_t* ids, std::int32_t id);
// The number of ids before the first negative one.
std::int32_t BattleListRowCount(const std::int32_t* ids);
