/*
 * Holds the tables that tie each stored value to its control ids, range and default, and builds
 * the page descriptions from them. The page builders look rows up by value name and pass their ids
 * on, while the load and save routines walk the same rows through the spans. An id therefore has
 * one source, and a changed row affects both layout and storage.
 */
#include "settings/settings_tables.h"

#include <string>
#include <string_view>

namespace qrvconf {
namespace {

// The labels are GBK bytes written as escapes, so they do not depend on the encoding of this
// source file.
constexpr char kFullScreen[] = "\xc8\xab\xc6\xc1\xc4\xa3\xca\xbd";
constexpr char kWindowed[] = "\xb4\xb0\xbf\xda\xc4\xa3\xca\xbd";
constexpr char kShow[] = "\xcf\xd4\xca\xbe";
constexpr char kSystem[] = "\xcf\xb5\xcd\xb3";
constexpr char kOn[] = "\xbf\xaa\xc6\xf4";
constexpr char kOff[] = "\xb9\xd8\xb1\xd5";
constexpr char kEngine2d[] = "2D\xd2\xfd\xc7\xe6";
constexpr char kEngine3d[] = "3D\xd2\xfd\xc7\xe6";

// Columns are value name, on id, off id and default. The on button is the one that stands for 1,
// whatever its label says.
constexpr RadioSetting kRadios[] = {
    {"ScreenMode", 1002, 1003, 1},
    {"OnVideo", 1024, 1025, 1},
    {"EnableDirect3D", 1028, 1029, 1},
    {"HardwareAcceleration", 1034, 1035, 1},
    // Shown as turning the 3-D engine on or off: the value 1 checks "off".
    {"IgnoreDirect3D", 1037, 1036, 0},
    {"EnableMovie", 1038, 1039, 1},
    {"EnableDirectInput", 1043, 1044, 1},
    {"EnablePad", 1040, 1041, 1},
};

// Columns are value name, edit, spin and slider id, value range, slider range and default. One
// step of a volume slider is 65536 / 256 = 256 in the stored value; MessageWait maps one to one.
constexpr SliderSetting kSliders[] = {
    {"BGMVolume", 1015, 1032, 1027, 0, 65536, 0, 256, 65536},
    {"SEVolume", 1016, 1033, 1030, 0, 65536, 0, 256, 65536},
    {"MessageWait", 1014, 1017, 1021, 0, 8, 0, 8, 4},
};

// What is stored is the index into the list, so reordering the choices changes the meaning of
// values already saved. The default 3 selects "Fix" and 0 selects "WAVE".
constexpr ComboSetting kCombos[] = {
    {"FrameRate", 1026, "x1,x2,x4,Fix", 3},
    {"BGM", 1022, "WAVE,MIDI,\xce\xde", 0},
};

// Names are matched exactly, and a name that is not in the table yields the first row. The
// reference stays valid because the table has static storage.
const RadioSetting& Radio(std::string_view name) {
  for (const RadioSetting& row : kRadios) {
    if (name == row.valueName) return row;
  }
  return kRadios[0];
}

const SliderSetting& Slider(std::string_view name) {
  for (const SliderSetting& row : kSliders) {
    if (name == row.valueName) return row;
  }
  return kSliders[0];
}

const ComboSetting& Combo(std::string_view name) {
  for (const ComboSetting& row : kCombos) {
    if (name == row.valueName) return row;
  }
  return kCombos[0];
}

// A radio row framed under `label`; the buttons stand in the order of their ids.
host::dialog::ControlSpec RadioControl(std::string_view name, std::string label, const char* onText,
                                       const char* offText) {
  const RadioSetting& row = Radio(name);
  // IgnoreDirect3D has on id 1037 and off id 1036, so its off button comes first. Each text moves
  // together with its id, which keeps the labels on the right buttons.
  if (row.onId < row.offId) {
    return host::dialog::RadioPair{std::move(label), row.onId, onText, row.offId, offText};
  }
  return host::dialog::RadioPair{std::move(label), row.offId, offText, row.onId, onText};
}

host::dialog::ControlSpec SliderControl(std::string_view name) {
  const SliderSetting& row = Slider(name);
  // The order here is slider, edit, spin, while the table row lists edit, spin, slider. The value
  // name doubles as the label.
  return host::dialog::SliderTrio{row.valueName, row.sliderId, row.editId, row.spinId};
}

host::dialog::ControlSpec ComboControl(std::string_view name) {
  const ComboSetting& row = Combo(name);
  return host::dialog::ComboBox{row.valueName, row.comboId};
}

// Each page gets this button with the same id, so one check in the click handler serves them all.
host::dialog::ControlSpec DefaultsButton() {
  return host::dialog::PushButton{kDefaultsButton, kDefaultsButtonText};
}

}  // namespace

// The spans view the static tables and own nothing, so callers may keep them.
std::span<const RadioSetting> RadioSettings() { return kRadios; }
std::span<const SliderSetting> SliderSettings() { return kSliders; }
std::span<const ComboSetting> ComboSettings() { return kCombos; }

host::dialog::PageSpec DisplayPage() {
  return {kDisplayTitle,
          {RadioControl("ScreenMode", "ScreenMode", kFullScreen, kWindowed),
           RadioControl("OnVideo", "OnVideo", kShow, kSystem),
           RadioControl("EnableDirect3D", "EnableDirect3D", "ON", "OFF"), ComboControl("FrameRate"),
           SliderControl("MessageWait"), DefaultsButton()}};
}

host::dialog::PageSpec SoundPage() {
  return {kSoundTitle,
          {ComboControl("BGM"), SliderControl("BGMVolume"), SliderControl("SEVolume"),
           DefaultsButton()}};
}

host::dialog::PageSpec TroubleshootingPage() {
  return {kTroubleshootingTitle,
          {RadioControl("HardwareAcceleration", kEngine2d, kOn, kOff),
           RadioControl("IgnoreDirect3D", kEngine3d, kOff, kOn),
           RadioControl("EnableMovie", "EnableMovie", kOn, kOff),
           RadioControl("EnableDirectInput", "EnableDirectInput", kOn, kOff),
           RadioControl("EnablePad", "EnablePad", kOn, kOff), DefaultsButton()}};
}

host::dialog::SheetSpec SettingsSheet() {
  return {kCaption, {DisplayPage(), SoundPage(), TroubleshootingPage()}};
}

}  // namespace qrvconf
