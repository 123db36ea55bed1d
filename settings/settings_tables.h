#pragma once

#include <cstdint>
#include <span>

#include "host/dialog/sheet_spec.h"

namespace qrvconf {

// A value shown as a pair of radio buttons: the on button is checked when the value is non-zero.
struct RadioSetting {
  const char* valueName;
  int onId;
  int offId;
  std::int32_t defaultValue;
};

// A value shown as a slider with an edit box and a spin; the box and the spin show the slider's
// position, the value is converted to and from it.
struct SliderSetting {
  const char* valueName;
  int editId;
  int spinId;
  int sliderId;
  std::int32_t valueMinimum;
  std::int32_t valueMaximum;
  int sliderMinimum;
  int sliderMaximum;
  std::int32_t defaultValue;
};

// A value that is the index of the selected choice of a combo box.
struct ComboSetting {
  const char* valueName;
  int comboId;
  const char* choices;  // comma-separated, GBK
  std::int32_t defaultValue;
};

inline constexpr int kDefaultsButton = 1023;

std::span<const RadioSetting> RadioSettings();
std::span<const SliderSetting> SliderSettings();
std::span<const ComboSetting> ComboSettings();

// Texts, GBK.
inline constexpr char kCaption[] = "TessarineIV for Windows \xbb\xb7\xbe\xb3\xc9\xe8\xb6\xa8";
inline constexpr char kAccessFailed[] =
    "\xb7\xc3\xce\xca\xd7\xa2\xb2\xe1\xb1\xed\xca\xa7\xb0\xdc\xa1\xa3";
inline constexpr char kDefaultsQuestion[] =
    "\xd5\xe2\xb8\xf6\xb2\xd9\xd7\xf7\xce\xde\xb7\xa8\xc8\xa1\xcf\xfb\xa1\xa3\n"
    "\xc8\xb7\xb6\xa8\xd2\xaa\xd6\xb4\xd0\xd0\xc2\xf0\xa3\xbf\n";
inline constexpr char kDefaultsQuestionCaption[] = "\xc8\xb7\xb6\xa8";
inline constexpr char kDefaultsButtonText[] = "\xb1\xea\xd7\xbc\xc9\xe8\xb6\xa8(&R)";
inline constexpr char kDisplayTitle[] = "\xcf\xd4\xca\xbe";
inline constexpr char kSoundTitle[] = "\xc9\xf9\xd2\xf4";
inline constexpr char kTroubleshootingTitle[] = "\xb9\xca\xd5\xcf\xbd\xe2\xbe\xf6";

// The display, sound and troubleshooting pages.
host::dialog::PageSpec DisplayPage();
host::dialog::PageSpec SoundPage();
host::dialog::PageSpec TroubleshootingPage();
host::dialog::SheetSpec SettingsSheet();

}  // namespace qrvconf
