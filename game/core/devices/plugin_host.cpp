/*
 * Loads the plug-in libraries and copies their entry points into global tables that the rest of
 * the game calls through. A screen, input, sound or music binding clears its table, unloads the
 * library it replaces, fills a local table and publishes that only once it is complete. Refuse and
 * Accept end such a binding, and both set the text LastPluginFailure returns. The script extension
 * takes its own path: it is initialised while being bound and its library is kept open. Nothing
 * here locks, so calls must not overlap.
 */
#include "game/core/devices/plugin_host.h"

#include <string>
#include <string_view>
#include <vector>

#include "game/core/base/program_folder.h"
#include "game/core/data/settings.h"
#include "game/core/devices/screen_handles.h"
#include "host/clock.h"
#include "host/library.h"
#include "host/transcript.h"

ScreenDriver ScreenTable;
InputDriver InputTable;
SoundApi SoundTable;
MusicDriver MusicTable;
ScriptExtension ScriptTable;
DeviceObjects Devices;
// Both pointers come from the script extension's Initialize, one as its result and one through its
// argument.
const ExtHandler* ExtHandlers = nullptr;
const std::uint32_t* ExtColours = nullptr;

namespace {

// One library of a kind, with the name the transcript gives it.
struct LoadedLibrary {
  host::Library library;
  // Empty while no library is open. Messages are built from it, so it is cleared only after they
  // are written.
  std::string name;
};

LoadedLibrary screenLibrary;
LoadedLibrary inputLibrary;
LoadedLibrary soundLibrary;
LoadedLibrary musicLibrary;
// The script extension is never unloaded: every pass binds it again, which only raises its
// reference count. Reachable from here until the process ends.
std::vector<host::Library>* const scriptLibraries = new std::vector<host::Library>;

// Cuts at the last separator of either kind: "DLL\OculoXA" gives "OculoXA", and a name without a
// separator comes back whole.
std::string LibraryName(std::string_view relative) {
  const std::size_t slash = relative.find_last_of("\\/");
  return std::string(slash == std::string_view::npos ? relative : relative.substr(slash + 1));
}

std::string LibraryPath(std::string_view relative) { return MakeProgramPath(relative) + ".so"; }

std::string lastFailure;

// With nothing open this only clears the name, and no unload line reaches the transcript.
void Unload(LoadedLibrary& loaded) {
  if (loaded.library.IsOpen()) {
    loaded.library.Close();
    host::Transcript("unload " + loaded.name);
  }
  loaded.name.clear();
}

bool Load(LoadedLibrary& loaded, std::string_view relative) {
  // The old library goes first, even if the new one then fails to open, so a failed switch does
  // not bring back the earlier plug-in.
  Unload(loaded);
  loaded.name = LibraryName(relative);
  if (loaded.library.Open(LibraryPath(relative))) return true;
  host::Transcript("bind " + loaded.name + ": missing");
  lastFailure = loaded.library.Error();
  loaded.name.clear();
  return false;
}

// A binding that fails leaves nothing behind: no table entry points into an unloaded library.
template <class Table>
bool Refuse(LoadedLibrary& loaded, Table& table, const char* outcome) {
  host::Transcript("bind " + loaded.name + ": " + outcome);
  lastFailure = loaded.name + ": " + outcome;
  table = Table{};
  loaded.library.Close();
  loaded.name.clear();
  return false;
}

template <class Table>
bool Accept(const LoadedLibrary& loaded, Table& table, const Table& bound) {
  // The global table receives the new entry points only here, after every check has passed.
  table = bound;
  lastFailure.clear();
  host::Transcript("bind " + loaded.name + ": bound");
  return true;
}

template <class Function>
bool Lookup(const host::Library& library, const char* name, Function& slot) {
  // A missing symbol leaves the slot null, and the false result stops the caller's && chain at the
  // first absent entry.
  slot = reinterpret_cast<Function>(library.Symbol(name));
  return slot != nullptr;
}

}  // namespace

bool BindScreenPlugin(const char* name, bool forced) {
  ScreenTable = {};
  if (!Load(screenLibrary, name)) return false;
  ScreenDriver bound;
  const host::Library& library = screenLibrary.library;
  // Null means success here, the reverse of the Lookup chains in the other bindings.
  if (BindScreenDriver(bound, [&](const char* entry) { return library.Symbol(entry); }) !=
      nullptr) {
    return Refuse(screenLibrary, ScreenTable, "incomplete");
  }
  // Called through the local table, since ScreenTable is still empty at this point.
  if (!forced && !bound.CheckPixelFormat()) return Refuse(screenLibrary, ScreenTable, "refused");
  return Accept(screenLibrary, ScreenTable, bound);
}

bool BindInputPlugin(const char* name) {
  InputTable = {};
  if (!Load(inputLibrary, name)) return false;
  const host::Library& library = inputLibrary.library;
  InputDriver bound;
  const bool complete =
      Lookup(library, "InitInput", bound.InitInput) &&
      Lookup(library, "FreeInput", bound.FreeInput) &&
      Lookup(library, "GetKeyboard", bound.GetKeyboard) &&
      Lookup(library, "GetMouse", bound.GetMouse) && Lookup(library, "GetStick", bound.GetStick) &&
      Lookup(library, "Acquire", bound.Acquire) && Lookup(library, "Unacquire", bound.Unacquire);
  if (!complete) return Refuse(inputLibrary, InputTable, "incomplete");
  return Accept(inputLibrary, InputTable, bound);
}

bool BindSoundPlugin(const char* name) {
  SoundTable = {};
  if (!Load(soundLibrary, name)) return false;
  const host::Library& library = soundLibrary.library;
  SoundApi bound;
  // SetState and Restore are exported by no sound library; their slots stay null.
  const bool complete =
      Lookup(library, "InitSound", bound.InitSound) &&
      Lookup(library, "FreeSound", bound.FreeSound) &&
      Lookup(library, "CreateBuffer", bound.CreateBuffer) &&
      Lookup(library, "FreeBuffer", bound.FreeBuffer) && Lookup(library, "Lock", bound.Lock) &&
      Lookup(library, "Unlock", bound.Unlock) && Lookup(library, "Play", bound.Play) &&
      Lookup(library, "Stop", bound.Stop) &&
      Lookup(library, "GetCurrentPosition", bound.GetCurrentPosition) &&
      Lookup(library, "SetCurrentPosition", bound.SetCurrentPosition) &&
      Lookup(library, "SetNotify", bound.SetNotify) &&
      Lookup(library, "SetVolume", bound.SetVolume);
  if (!complete) return Refuse(soundLibrary, SoundTable, "incomplete");
  return Accept(soundLibrary, SoundTable, bound);
}

bool BindMusicPlugin(const char* name) {
  MusicTable = {};
  if (!Load(musicLibrary, name)) return false;
  const host::Library& library = musicLibrary.library;
  MusicDriver bound;
  const bool complete =
      Lookup(library, "InitMusic", bound.InitMusic) &&
      Lookup(library, "FreeMusic", bound.FreeMusic) && Lookup(library, "Play", bound.Play) &&
      Lookup(library, "Stop", bound.Stop) && Lookup(library, "FadeOut", bound.FadeOut) &&
      Lookup(library, "FadeIn", bound.FadeIn) &&
      Lookup(library, "UpdateStream", bound.UpdateStream) &&
      Lookup(library, "Repeat", bound.Repeat) && Lookup(library, "SetVolume", bound.SetVolume) &&
      Lookup(library, "IsPlaying", bound.IsPlaying);
  if (!complete) return Refuse(musicLibrary, MusicTable, "incomplete");
  return Accept(musicLibrary, MusicTable, bound);
}

bool BindScriptPlugin(const char* name) {
  const std::string libraryName = LibraryName(name);
  // A local handle, so a failed attempt leaves the libraries already kept in scriptLibraries
  // alone.
  host::Library library;
  if (!library.Open(LibraryPath(name))) {
    host::Transcript("bind " + libraryName + ": missing");
    lastFailure = library.Error();
    return false;
  }
  ScriptExtension bound;
  if (!Lookup(library, "Initialize", bound.Initialize)) {
    host::Transcript("bind " + libraryName + ": incomplete");
    lastFailure = libraryName + ": incomplete";
    return false;
  }
  ScriptTable = bound;
  ExtHandlers = ScriptTable.Initialize(&ExtColours);
  // Moving the handle into the list keeps the library open after this function returns;
  // ScriptTable points into its code.
  scriptLibraries->push_back(std::move(library));
  lastFailure.clear();
  host::Transcript("bind " + libraryName + ": bound");
  return true;
}

bool ChooseScreenPlugin() {
  if (Settings.ScreenMode) {
    // Bit 1 forces the choice and bit 0 names the library: 3 loads OculoXA and 2 loads OculoXB,
    // with no pixel format check and no second try.
    if ((Settings.PixelFormat & 2) != 0) {
      return BindScreenPlugin((Settings.PixelFormat & 1) != 0 ? "DLL\\OculoXA" : "DLL\\OculoXB",
                              true);
    }
    // The library that binds is recorded as 0 or 1. Bit 1 stays clear, so a later call probes both
    // again.
    if (BindScreenPlugin("DLL\\OculoXB", false)) {
      Settings.PixelFormat = 0;
      return true;
    }
    if (BindScreenPlugin("DLL\\OculoXA", false)) {
      Settings.PixelFormat = 1;
      return true;
    }
    return false;
  }
  // This branch neither reads nor writes PixelFormat. If both tries fail, LastPluginFailure tells
  // of the second only.
  return BindScreenPlugin("DLL\\OculoPB", false) || BindScreenPlugin("DLL\\OculoPA", false);
}

const std::string& LastPluginFailure() { return lastFailure; }

void UnloadScreenPlugin() {
  // Device objects are not freed here. Whatever must be freed through this library has to go
  // before the call, because its entry points are gone afterwards.
  ScreenTable = {};
  Unload(screenLibrary);
}

void UnloadInputPlugin() {
  InputTable = {};
  Unload(inputLibrary);
}

void UnloadSoundPlugin() {
  SoundTable = {};
  Unload(soundLibrary);
}

void UnloadMusicPlugin() {
  MusicTable = {};
  Unload(musicLibrary);
}
