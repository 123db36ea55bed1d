/*
 * Keeps the settings in one shared record and moves them between it and the current user's
 * settings key. The frame rate is stored as a single number but used as a sync flag with a
 * divisor, so it is converted on each read and write. ReadSettings fills only the configured pair;
 * ApplyConfiguredFrame must follow to put it in effect.
 */
#include "game/core/data/settings.h"

#include "game/core/base/reg_key.h"

SettingsRecord Settings;

FramePair FramePairFromFrameRate(std::int32_t frameRate) {
  switch (frameRate) {
    case 0:
      return {true, 1};
    case 1:
      return {true, 2};
    case 2:
      return {true, 4};
    // Unknown numbers are not preserved: a stored 7 becomes sync off and is written back as 3.
    default:
      return {false, 1};
  }
}

std::int32_t FrameRateFromFramePair(const FramePair& pair) {
  if (!pair.sync) return 3;
  if (pair.divisor <= 1) return 0;
  // A divisor of 3 would be saved as 2 and come back as 4.
  return pair.divisor == 2 ? 1 : 2;
}

void ApplyConfiguredFrame() { Settings.frame = Settings.configuredFrame; }

namespace {

void ReadFlag(const RegKey& key, const char* name, bool& field) {
  // Any nonzero number counts as true, so a stored 2 is written back as 1.
  field = key.ReadDword(name, field ? 1 : 0) != 0;
}

}  // namespace

bool ReadSettings(std::string* whyNot) {
  RegKey key;
  if (!key.Create(host::RegistryRoot::kCurrentUser, kSettingsKey, host::RegistryAccess::kFull)) {
    if (whyNot != nullptr) *whyNot = key.Error();
    return false;
  }
  SettingsRecord& s = Settings;
  ReadFlag(key, "ScreenMode", s.ScreenMode);
  ReadFlag(key, "HardwareAcceleration", s.HardwareAcceleration);
  ReadFlag(key, "OnVideo", s.OnVideo);
  ReadFlag(key, "IgnoreDirect3D", s.IgnoreDirect3D);
  ReadFlag(key, "EnableDirect3D", s.EnableDirect3D);
  ReadFlag(key, "EnableMovie", s.EnableMovie);
  ReadFlag(key, "EnablePad", s.EnablePad);
  ReadFlag(key, "EnableDirectInput", s.EnableDirectInput);
  s.SaveNumber = key.ReadDword("SaveNumber", s.SaveNumber);
  s.MessageWait = key.ReadDword("MessageWait", s.MessageWait);
  s.BGM = key.ReadDword("BGM", s.BGM);
  s.BGMVolume = key.ReadDword("BGMVolume", s.BGMVolume);
  s.SEVolume = key.ReadDword("SEVolume", s.SEVolume);
  s.PixelFormat = key.ReadDword("PixelFormat", s.PixelFormat);
  // Unlike the other values, this one passes a fixed 3, which means sync off, instead of the pair
  // now in the record.
  const std::int32_t frameRate = key.ReadDword("FrameRate", 3);
  key.Close();
  s.configuredFrame = FramePairFromFrameRate(frameRate);
  return true;
}

bool WriteSettings() {
  const SettingsRecord& s = Settings;
  // Taken from the configured pair, not the one in effect, so temporary changes to the latter stay
  // out of the key.
  const std::int32_t frameRate = FrameRateFromFramePair(s.configuredFrame);
  RegKey key;
  if (!key.Create(host::RegistryRoot::kCurrentUser, kSettingsKey, host::RegistryAccess::kFull)) {
    return false;
  }
  // A failing write does not stop the others; all of them reach the file at Close.
  key.WriteDword("FrameRate", frameRate);
  key.WriteDword("ScreenMode", s.ScreenMode ? 1 : 0);
  key.WriteDword("SaveNumber", s.SaveNumber);
  key.WriteDword("MessageWait", s.MessageWait);
  key.WriteDword("BGM", s.BGM);
  key.WriteDword("BGMVolume", s.BGMVolume);
  key.WriteDword("SEVolume", s.SEVolume);
  key.WriteDword("HardwareAcceleration", s.HardwareAcceleration ? 1 : 0);
  key.WriteDword("PixelFormat", s.PixelFormat);
  key.WriteDword("OnVideo", s.OnVideo ? 1 : 0);
  key.WriteDword("IgnoreDirect3D", s.IgnoreDirect3D ? 1 : 0);
  key.WriteDword("EnableDirect3D", s.EnableDirect3D ? 1 : 0);
  key.WriteDword("EnableMovie", s.EnableMovie ? 1 : 0);
  key.WriteDword("EnablePad", s.EnablePad ? 1 : 0);
  key.WriteDword("EnableDirectInput", s.EnableDirectInput ? 1 : 0);
  return key.Close();
}
