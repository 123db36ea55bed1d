#pragma once

#include <cstdint>

#include "game/menus/camp/camp_menu_base.h"

class ChipSet;

// The equipment page: the chosen member's four parts, the candidates for the chosen part, the
// comparison, the member faces and the description. Its own slot never takes the focus; its
// children do. Without a parent it is the camp page; with one (the shop) it is the 256 x 256
// square at the bottom-right of the parent's client rectangle.
class EquipMenu final : public CampMenuBase {
 public:
  static constexpr std::int32_t kBasePicture = 4114;
  static constexpr std::int32_t kHighlightPicture = 4115;
  static constexpr std::int32_t kSize = 256;
  static constexpr std::int32_t kParts = 4;

  EquipMenu(std::int32_t parentSlot, ChipSet* chips)
      : CampMenuBase(parentSlot, 0), menuChips(chips) {}

  void Open() override;
  void Close() override;
  void Layout() override;
  void OnShow(bool visible) override;
  std::int32_t OnMessage(std::int32_t from, std::int32_t message, std::intptr_t param) override;
  std::int32_t RowCount() override { return 0; }
  bool RowRect(RECT*, std::int32_t) override { return false; }
  void Decide(bool) override {}

  void SelectMember(std::int32_t m, bool refresh);

  std::int32_t member = 0;
  std::int32_t part = 0;
  std::int32_t partList = -1;
  std::int32_t candidateList = -1;
  std::int32_t compare = -1;
  std::int32_t faceGrid = -1;
  std::int32_t panel = -1;
  ChipSet* menuChips;

 private:
  std::int32_t Character() const;
  void DrawPartRow(LockInfo* layer, std::int32_t row, std::int32_t x, std::int32_t y);
  void ChoosePart(bool byKey, std::int32_t row);
  void StepMember(std::int32_t direction);
  void EquipOrUnequip(std::int32_t itemIndex);
  void SendList();
  // The description of the item worn in the part, or none for -1.
  void DescribePart(std::int32_t row);
  void Focus(std::int32_t slot);
  std::int32_t To(std::int32_t slot, std::int32_t message, std::intptr_t param);
};
