#pragma once

#include <cstdint>

#include "game/battle/select/target_selector.h"

class ChipSet;

// A single unit (range kinds 1 and 3): the cursor walks the candidates.
class UnitSelector : public TargetSelector {
 public:
  void Collect(SelectorCandidates& list) override;
  // False (with the buzzer) when there is no candidate to choose.
  bool Confirm() override;
  void Result(TargetChoice& out) override;
  void Input(std::uint32_t directions) override;
  void Draw() override;
};

// A cell and the units within the action's area of it (range kind 5).
class AreaSelector : public TargetSelector {
 public:
  void Collect(SelectorCandidates& list) override;
  // False (with the buzzer) without a candidate, and off the battle grid.
  bool Confirm() override;
  void Result(TargetChoice& out) override;
  void Input(std::uint32_t directions) override;
  void Draw() override;
};

// The whole field (range kind 6).
class FieldSelector : public TargetSelector {
 public:
  void Collect(SelectorCandidates& list) override;
  bool Confirm() override;
  void Result(TargetChoice& out) override;
  void Input(std::uint32_t directions) override;
  void Draw() override;
};

// The area around the user itself (range kind 4).
class SelfAreaSelector : public TargetSelector {
 public:
  void Collect(SelectorCandidates& list) override;
  bool Confirm() override;
  void Result(TargetChoice& out) override;
  void Input(std::uint32_t directions) override;
  void Draw() override;
};

// A free cell for the user itself (range kind 8), its own sprite previewed at the cursor.
class JumpCellSelector : public TargetSelector {
 public:
  void Collect(SelectorCandidates& list) override;
  bool Confirm() override;
  void Result(TargetChoice& out) override;
  void Input(std::uint32_t directions) override;
  void Draw() override;
};

// The cell of a move command: as the jump cell, but any grid cell will do.
class MoveCommandSelector : public JumpCellSelector {
 public:
  bool Confirm() override;
};

// A free cell for the user's spirit (range kind 7), the spirit previewed at the cursor.
class SummonCellSelector : public TargetSelector {
 public:
  void Collect(SelectorCandidates& list) override;
  bool Confirm() override;
  void Result(TargetChoice& out) override;
  void Input(std::uint32_t directions) override;
  void Draw() override;

  // The spirit's sheet for the preview, from the record the action's power word names; null
  // when the record is too short to be a spirit's.
  static ChipSet* LoadSpiritPreview(std::int32_t recordFile);
};
