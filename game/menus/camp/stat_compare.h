#pragma once

#include <cstdint>

#include "game/menus/window.h"

class CharacterStats;

// The equipment page's comparison of a member's eight fighting values as they are and as they
// would be with a candidate item, with the experience and the next level's threshold. It has
// no input; message 59 (CompareParam) recomputes it.
class StatCompare final : public Window {
 public:
  static constexpr int kValues = 8;
  static constexpr int kWaitValue = 4;

  StatCompare(std::int32_t parentSlot, const RECT& rect) : Window(parentSlot), rect_(rect) {}

  void Open() override;
  void Layout() override;
  void Draw(LockInfo* layer) override;
  std::int32_t OnMessage(std::int32_t from, std::int32_t message, std::intptr_t param) override;

  void Compute(std::int32_t character, std::int32_t itemKey);

  bool candidateShown = false;
  std::int32_t current[kValues] = {};
  std::int32_t candidate[kValues] = {};
  std::int32_t experience = 0;
  std::int32_t nextExp = 0;

 private:
  RECT rect_;
};

// The eight values in label order (attack, defence, hit, evasion, wait, magic power, magic
// defence, speed) read from a stats record.
void ReadCompareValues(const CharacterStats& stats, std::int32_t (&out)[StatCompare::kValues]);

// The line of value i as the text writer reads it, with its byte length; the colour operand
// of code 3 may be 0, so the line is bytes, not a C string. Returns the arrow chip, or 0 when
// the candidate is not shown.
struct CompareLine {
  char bytes[48];
  std::int32_t length;
  std::int32_t chip;
};
CompareLine FormatCompareLine(int i, std::int32_t a, std::int32_t b, bool shown);
