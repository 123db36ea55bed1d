/*
 * Plays music by track number through whichever library is bound in MusicTable, acting on the
 * object in Devices.music. LoadDriver must bind a library before Init can make the object, and
 * Shutdown undoes both. The number of the current track is kept apart from the library, which lets
 * SwitchLibrary tear everything down and then resume the same track.
 */
#include "game/core/audio/music.h"

#include "game/core/base/arena.h"
#include "game/core/base/program_folder.h"
#include "game/core/data/settings.h"
#include "game/core/devices/plugin_host.h"
#include "game/core/devices/screen_handles.h"
#include "host/transcript.h"

// A track's number is its position here, so inserting a name renumbers all that follow. Names may
// repeat: QRN35 is both track 62 and track 70.
const char* const MusicTrackTable[kMusicTrackCount] = {
    "QRS00", "QRS01", "QRS02", "QRS03", "QRS04", "QRS05", "QRS06", "QRS07", "QRS08", "QRS09",
    "QRS11", "QRS12", "QRS13", "QRS19", "",      "QRA00", "QRA01", "QRA02", "QRC00", "QRC01",
    "QRG00", "QRD00", "QRB01", "QRE00", "QRS17", "QRG04", "QRG05", "QRG06", "QRS14", "QRS15",
    "QRS24", "QRS28", "QRN99", "QRE01", "QRG03", "QRN80", "QRN81", "QRS29", "QRS23", "QRN00",
    "QRN01", "QRN10", "QRN13", "QRS10", "QRN11", "QRS25", "QRS18", "QRN14", "QRN15", "QRN17",
    "QRN19", "QRN20", "QRN12", "QRN21", "QRN18", "QRN22", "QRN24", "QRN23", "QRN25", "QRC03",
    "QRN26", "QRN27", "QRN35", "QRN28", "QRN29", "QRN30", "QRN31", "QRN32", "QRN33", "QRN34",
    "QRN35", "QRG02", "QRN36",
};

// Recursive because SwitchLibrary holds it while Shutdown, LoadDriver and Init each take it again.
std::recursive_mutex& MusicTableMutex() {
  static std::recursive_mutex mutex;
  return mutex;
}

bool Music::LoadDriver() {
  const std::lock_guard guard(MusicTableMutex());
  switch (Settings.BGM) {
    case 0:
      return BindMusicPlugin("DLL\\Lirra");
    case 1:
      return BindMusicPlugin("DLL\\Canzo");
    default:
      return BindMusicPlugin("DLL\\Mutra");
  }
}

bool Music::Init(char* errorText) {
  std::unique_lock guard(MusicTableMutex());
  Devices.music = nullptr;
  if (MusicTable.InitMusic != nullptr) {
    WindowHandle window = ScreenHandles.screen != nullptr && ScreenTable.GetHWnd != nullptr
                              ? ScreenTable.GetHWnd(ScreenHandles.screen)
                              : nullptr;
    Devices.music =
        MusicTable.InitMusic(window, Devices.sound, &SoundTable, DiscDrive.c_str(), errorText);
  }
  host::Transcript(Devices.music != nullptr ? "create music" : "create music: none");
  // Only the table and object changes need the guard here; within SwitchLibrary the outer guard
  // still holds the mutex.
  guard.unlock();
  SetVolume(Settings.BGMVolume);
  return Devices.music != nullptr;
}

void Music::Shutdown() {
  const std::lock_guard guard(MusicTableMutex());
  if (Devices.music != nullptr && MusicTable.FreeMusic != nullptr) {
    // The object has to go before the library is unloaded, since FreeMusic is the library's own
    // code.
    MusicTable.FreeMusic(Devices.music);
    host::Transcript("free music");
  }
  Devices.music = nullptr;
  UnloadMusicPlugin();
}

void Music::SwitchLibrary(std::int32_t bgm) {
  // Saved first because Stop resets track_ to -1. If nothing was playing, the final Play gets -1
  // and merely stops again.
  const std::int32_t track = track_;
  {
    const std::lock_guard guard(MusicTableMutex());
    Stop();
    Shutdown();
    // LoadDriver reads this setting, so it must change before the call.
    Settings.BGM = bgm;
    LoadDriver();
    char errorText[kMusicErrorTextSize] = {};
    Init(errorText);
  }
  Play(track, true);
}

void Music::Play(std::int32_t track, bool loop) {
  if (track < 0 || track >= kMusicTrackCount) {
    Stop();
    return;
  }
  track_ = -1;
  const char* name = MusicTrackTable[track];
  // An empty entry leaves the music that plays alone.
  if (name[0] == '\0') return;
  // Recorded even with no library bound, so a later SwitchLibrary can start this track.
  track_ = track;
  if (MusicTable.Play != nullptr) MusicTable.Play(Devices.music, name, loop ? 0 : -1);
}

void Music::Stop() {
  StopDriver();
  track_ = -1;
}

// Without `forget` the track stays recorded through the fade, and CurrentTrack still reports it.
void Music::FadeOut(std::int32_t ms, bool forget) {
  if (MusicTable.FadeOut != nullptr) MusicTable.FadeOut(Devices.music, ms, forget);
  if (forget) track_ = -1;
}

void Music::FadeIn(std::int32_t ms) {
  if (MusicTable.FadeIn == nullptr) return;
  // The library uses the block only during the call.
  const TempBlock scratch(kMusicFadeInScratch);
  MusicTable.FadeIn(Devices.music, ms, scratch.Get());
}

void Music::UpdateStream() {
  if (Devices.music != nullptr && MusicTable.UpdateStream != nullptr) {
    MusicTable.UpdateStream(Devices.music);
  }
}

void Music::SetVolume(std::int32_t volume) {
  if (Devices.music != nullptr && MusicTable.SetVolume != nullptr) {
    MusicTable.SetVolume(Devices.music, volume);
  }
}

void Music::StopDriver() {
  if (MusicTable.Stop != nullptr) MusicTable.Stop(Devices.music);
}
