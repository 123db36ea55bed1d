#pragma once

#include <cstdint>

#include "game/menus/camp/camp_menu_base.h"

class ChipSet;

// The tactics page: row 0 edits the battle formation, row 1 each member's battle command.
// The pointer highlights a row by hovering; only the keys decide a row, a click focuses the
// child under it.
class TacticsMenu final : public CampMenuBase {
 public:
  static constexpr std::int32_t kBasePicture = 4118;
  static constexpr std::int32_t kHighlightPicture = 4119;

  TacticsMenu(ChipSet* const* portraits, ChipSet* chips)
      : CampMenuBase(-1, 0), memberPortraits(portraits), menuChips(chips) {}

  void Open() override;
  void Close() override;
  void Layout() override;
  void Tick() override;
  void OnShow(bool visible) override;
  std::int32_t OnMessage(std::int32_t from, std::int32_t message, std::intptr_t param) override;
  std::int32_t RowCount() override { return 2; }
  bool RowRect(RECT* out, std::int32_t row) override;
  bool IsCursorRow(std::int32_t row) override { return row == select; }
  bool OnClick() override;
  void Decide(bool byKey) override;
  void MoveLeft() override { MoveTo(0); }
  void MoveRight() override { MoveTo(RowCount() - 1); }

  void SelectMember(std::int32_t m);

  std::int32_t select = 0;
  std::int32_t member = 0;
  std::int32_t formationGrid = -1;
  std::int32_t skillList = -1;
  std::int32_t faceGrid = -1;
  ChipSet* const* memberPortraits;
  ChipSet* menuChips;

 private:
  std::int32_t Character() const;
  void MoveTo(std::int32_t row);
  void StepMember(std::int32_t direction);
  void SetCommand(std::int32_t row);
  void Focus(std::int32_t slot);
  std::int32_t To(std::int32_t slot, std::int32_t message, std::intptr_t param);
};
