#pragma once

#include <cstdint>
#include <string>

#include "game/core/base/constants.h"
#include "game/core/base/reg_key.h"

// The frame sync flag and frame divisor (1, 2 or 4) a present uses.
struct FramePair {
  bool sync = false;
  std::int32_t divisor = 1;

  bool operator==(const FramePair&) const = default;
};

// The game's fifteen settings, kept in the current user's key "SOFTWARE\VANTOR\QRV_WIN".
// Values are not range-checked.
struct SettingsRecord {
  bool ScreenMode = true;
  bool HardwareAcceleration = true;
  bool OnVideo = true;
  bool IgnoreDirect3D = false;
  bool EnableDirect3D = true;
  bool EnableMovie = true;
  bool EnablePad = true;
  bool EnableDirectInput = true;
  std::int32_t SaveNumber = 8;
  std::int32_t MessageWait = 4;
  std::int32_t BGM = 0;
  std::int32_t BGMVolume = 0x10000;
  std::int32_t SEVolume = 0x10000;
  std::int32_t PixelFormat = 0;
  // Saved as FrameRate; the options menu sets it.
  FramePair configuredFrame;
  // What every present uses; script commands change only this pair, so their change is
  // never saved.
  FramePair frame;

  // Clock units per frame of the pair in effect.
  std::int32_t FrameStep() const { return kClockUnitsPerFrame / frame.divisor; }
};

extern SettingsRecord Settings;

// FrameRate 0, 1, 2: sync on with divisor 1, 2, 4; any other value: sync off, divisor 1.
FramePair FramePairFromFrameRate(std::int32_t frameRate);
// Sync off: 3; sync on: 0 for a divisor of 1 or less, 1 for 2, 2 above.
std::int32_t FrameRateFromFramePair(const FramePair& pair);

// Puts the configured pair in effect (once, after ReadSettings).
void ApplyConfiguredFrame();

// False only when the key cannot be opened or created; every field then keeps its value and
// `whyNot` (when given) names the file or folder and the cause.
bool ReadSettings(std::string* whyNot = nullptr);
// False when the key cannot be opened or created, or the values could not be committed.
bool WriteSettings();
