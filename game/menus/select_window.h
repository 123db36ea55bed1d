#pragma once

#include <cstdint>

#include "game/menus/framed_window.h"

// The question of AskChoice: the cursor's start row in, the chosen row or the cancel value out.
struct AskParams {
  std::int32_t result = 0;
  std::int32_t cancelValue = 0;
  const char* prompt = nullptr;
  // Null-terminated; null is the built-in yes/no pair.
  const char* const* items = nullptr;
  std::int32_t snapshot = 0;
  std::int32_t openSound = 0;
  std::int32_t decideSound = 0;
  std::int32_t cancelSound = 0;
  // Bit i: row i can be chosen. Rows from 32 on have no bit and cannot.
  std::uint32_t enabledMask = 0xFFFFFFFF;
};

// The dialog of AskChoice: the prompt on the left, the choices in a list on the right.
class SelectWindow : public FramedWindow {
 public:
  SelectWindow(AskParams* askParams, std::int32_t cancel, const char* promptText,
               const char* const* itemTexts, std::uint32_t mask);

  void SetSounds(std::int32_t open, std::int32_t decide, std::int32_t cancel);
  std::int32_t RowCount() const;
  bool IsRowEnabled(std::int32_t row) const;

  void Open() override;
  void Close() override;
  void Draw(LockInfo* layer) override;
  void Layout() override;
  std::int32_t OnMessage(std::int32_t from, std::int32_t message, std::intptr_t param) override;

  std::int32_t panelSlot = -1;
  std::int32_t listSlot = -1;
  AskParams* params;
  std::int32_t cancelValue;
  std::int32_t openSound = 0x7000;
  std::int32_t decideSound = 0x7000;
  std::int32_t cancelSound = 0x7001;
  std::uint32_t enabledMask;
  RECT promptRect{};
  RECT listRect{};
  const char* prompt;
  const char* const* items;
  POINT savedPointer{};
};
static_assert(sizeof(SelectWindow) <= 1024);

// Asks modally with the world frozen; returns the chosen row or the cancel value.
std::int32_t AskChoice(AskParams params);
