/*
 * Binds the screen, input, sound, music and script libraries at run time, and creates and frees
 * the devices made through them. For the first four kinds, binding clears the global function
 * table, opens the library, resolves its entries into a local table and publishes that table only
 * when it is complete. LoadPlugins has to succeed before InitDevices, which calls through the
 * published tables. FreeDevices calls through them once more, so it releases the devices first and
 * unloads the screen, input and sound libraries last.
 */
#include "game/core/plugin_host.h"

#include <string>
#include <string_view>
#include <vector>

#include "game/core/exceptions.h"
#include "game/core/message_boxes.h"
#include "game/core/music.h"
#include "game/core/pass_state.h"
#include "game/core/screen_handles.h"
#include "game/core/settings.h"
#include "game/core/sound_mixer.h"
#include "game/core/startup.h"
#include "game/core/window_proc.h"
#include "host/clock.h"
#include "host/library.h"
#include "host/transcript.h"

ScreenDriver ScreenTable;
InputDriver InputTable;
SoundApi SoundTable;
MusicDriver MusicTable;
ScriptExtension ScriptTable;
// A non-null pointer in here means that the object exists and that FreeDevices still has to
// release it.
DeviceObjects Devices;
// Both pointers are set through the script library's Initialize, so they stay null until
// BindScriptPlugin has succeeded once.
const ExtHandler* ExtHandlers = nullptr;
const std::uint32_t* ExtColours = nullptr;

namespace {

// "脚本扩展DLL读取失败。"
constexpr char kScriptLibraryFailed[] =
    "\xBD\xC5\xB1\xBE\xC0\xA9\xD5\xB9"
    "DLL\xB6\xC1\xC8\xA1\xCA\xA7\xB0\xDC\xA1\xA3";
// "音效设备管理DLL读取失败。"
constexpr char kMusicLibraryFailed[] =
    "\xD2\xF4\xD0\xA7\xC9\xE8\xB1\xB8\xB9\xDC\xC0\xED"
    "DLL\xB6\xC1\xC8\xA1\xCA\xA7\xB0\xDC\xA1\xA3";
// "声音设备管理DLL读取失败。"
constexpr char kSoundLibraryFailed[] =
    "\xC9\xF9\xD2\xF4\xC9\xE8\xB1\xB8\xB9\xDC\xC0\xED"
    "DLL\xB6\xC1\xC8\xA1\xCA\xA7\xB0\xDC\xA1\xA3";
// "输入设备管理DLL读取失败。"
constexpr char kInputLibraryFailed[] =
    "\xCA\xE4\xC8\xEB\xC9\xE8\xB1\xB8\xB9\xDC\xC0\xED"
    "DLL\xB6\xC1\xC8\xA1\xCA\xA7\xB0\xDC\xA1\xA3";
// "窗口模式只能在１６位色模式下运行。\n以全屏幕模式启动吗？"
constexpr char kWindowedNeeds16Bit[] =
    "\xB4\xB0\xBF\xDA\xC4\xA3\xCA\xBD\xD6\xBB\xC4\xDC\xD4\xDA\xA3\xB1\xA3\xB6\xCE\xBB\xC9\xAB\xC4"
    "\xA3\xCA\xBD\xCF\xC2\xD4\xCB\xD0\xD0\xA1\xA3\n\xD2\xD4\xC8\xAB\xC6\xC1\xC4\xBB\xC4\xA3\xCA"
    "\xBD\xC6\xF4\xB6\xAF\xC2\xF0\xA3\xBF";
// "画面设备管理DLL读取失败。"
constexpr char kScreenLibraryFailed[] =
    "\xBB\xAD\xC3\xE6\xC9\xE8\xB1\xB8\xB9\xDC\xC0\xED"
    "DLL\xB6\xC1\xC8\xA1\xCA\xA7\xB0\xDC\xA1\xA3";
// "DirectDraw初始化失败。\n"
constexpr char kDirectDrawFailed[] = "DirectDraw\xB3\xF5\xCA\xBC\xBB\xAF\xCA\xA7\xB0\xDC\xA1\xA3\n";

// InitInput is retried this often, with this pause between tries, before the pass gives up.
constexpr int kInitInputTries = 50;
constexpr std::uint32_t kInitInputPauseMs = 100;

constexpr std::int32_t kWindowX = 100;
constexpr std::int32_t kWindowY = 200;

// One library of a kind, with the name the transcript gives it.
struct LoadedLibrary {
  host::Library library;
  std::string name;
};

// One slot per kind: binding another library of the same kind closes the one held here. Between
// calls the name is non-empty only while the library is open.
LoadedLibrary screenLibrary;
LoadedLibrary inputLibrary;
LoadedLibrary soundLibrary;
LoadedLibrary musicLibrary;
// The script extension is never unloaded: every pass binds it again, which only raises its
// reference count. Reachable from here until the process ends.
std::vector<host::Library>* const scriptLibraries = new std::vector<host::Library>;

bool mixerStarted = false;

// Keeps what follows the last slash of either kind, so "DLL\\Sonnel" gives "Sonnel"; a name
// without a slash is kept whole.
std::string LibraryName(std::string_view relative) {
  const std::size_t slash = relative.find_last_of("\\/");
  return std::string(slash == std::string_view::npos ? relative : relative.substr(slash + 1));
}

// The suffix is added here, so callers pass library names without one.
std::string LibraryPath(std::string_view relative) { return MakeProgramPath(relative) + ".so"; }

// The name is cleared after the transcript line that needs it. On an empty slot nothing is closed
// or logged, so repeated calls do no harm.
void Unload(LoadedLibrary& loaded) {
  if (loaded.library.IsOpen()) {
    loaded.library.Close();
    host::Transcript("unload " + loaded.name);
  }
  loaded.name.clear();
}

// The held library is closed before the new one is opened, so a failure leaves the slot empty
// instead of falling back to the former library. Callers clear the matching table first, because
// its entries point into the library closed here.
bool Load(LoadedLibrary& loaded, std::string_view relative) {
  Unload(loaded);
  loaded.name = LibraryName(relative);
  if (loaded.library.Open(LibraryPath(relative))) return true;
  host::Transcript("bind " + loaded.name + ": missing");
  loaded.name.clear();
  return false;
}

// A binding that fails leaves nothing behind: no table entry points into an unloaded library.
template <class Table>
bool Refuse(LoadedLibrary& loaded, Table& table, const char* outcome) {
  // Logged first, because the name is cleared below. The table is emptied before the library
  // closes.
  host::Transcript("bind " + loaded.name + ": " + outcome);
  table = Table{};
  loaded.library.Close();
  loaded.name.clear();
  return false;
}

// The only place where one of these four tables receives resolved entries; until then callers see
// the cleared table.
template <class Table>
bool Accept(const LoadedLibrary& loaded, Table& table, const Table& bound) {
  table = bound;
  host::Transcript("bind " + loaded.name + ": bound");
  return true;
}

// The cast checks nothing, so the slot's declared function type has to match what the library
// exports. A missing symbol leaves the slot null and returns false, which ends the && chains below
// at the first gap.
template <class Function>
bool Lookup(const host::Library& library, const char* name, Function& slot) {
  slot = reinterpret_cast<Function>(library.Symbol(name));
  return slot != nullptr;
}

}  // namespace

// Unless `forced` is set, the library also has to accept the current pixel format. A false return
// leaves ScreenTable empty and no screen library open.
bool BindScreenPlugin(const char* name, bool forced) {
  ScreenTable = {};
  if (!Load(screenLibrary, name)) return false;
  ScreenDriver bound;
  const host::Library& library = screenLibrary.library;
  // A null result is the success case here; anything else means the table could not be completed.
  if (BindScreenDriver(bound, [&](const char* entry) { return library.Symbol(entry); }) !=
      nullptr) {
    return Refuse(screenLibrary, ScreenTable, "incomplete");
  }
  // Asked through the local table, since ScreenTable is still empty at this point.
  if (!forced && !bound.CheckPixelFormat()) return Refuse(screenLibrary, ScreenTable, "refused");
  return Accept(screenLibrary, ScreenTable, bound);
}

bool BindInputPlugin(const char* name) {
  InputTable = {};
  if (!Load(inputLibrary, name)) return false;
  const host::Library& library = inputLibrary.library;
  InputDriver bound;
  // Every entry is required: one missing name makes the whole library unusable and it is closed
  // again.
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

// Unlike the other kinds, this one works on a local library object and leaves ScriptTable,
// ExtHandlers and ExtColours as they were when it fails.
bool BindScriptPlugin(const char* name) {
  const std::string libraryName = LibraryName(name);
  host::Library library;
  if (!library.Open(LibraryPath(name))) {
    host::Transcript("bind " + libraryName + ": missing");
    return false;
  }
  ScriptExtension bound;
  if (!Lookup(library, "Initialize", bound.Initialize)) {
    host::Transcript("bind " + libraryName + ": incomplete");
    return false;
  }
  ScriptTable = bound;
  // Initialize returns the handlers and is given the address of ExtColours, so the library can set
  // that pointer itself.
  ExtHandlers = ScriptTable.Initialize(&ExtColours);
  // Moved into the lasting list, because ScriptTable now points into this library and the local
  // object ends with the function. Each successful bind adds one more entry.
  scriptLibraries->push_back(std::move(library));
  host::Transcript("bind " + libraryName + ": bound");
  return true;
}

// In full screen, bit 1 of PixelFormat fixes the choice and bit 0 names the library: 3 binds
// OculoXA and 2 binds OculoXB, both without the pixel format check and without a fallback. With
// bit 1 clear, OculoXB is tried before OculoXA.
bool ChooseScreenPlugin() {
  if (Settings.ScreenMode) {
    if ((Settings.PixelFormat & 2) != 0) {
      return BindScreenPlugin((Settings.PixelFormat & 1) != 0 ? "DLL\\OculoXA" : "DLL\\OculoXB",
                              true);
    }
    if (BindScreenPlugin("DLL\\OculoXB", false)) {
      // Records the library found in bit 0 (0 for OculoXB, 1 for OculoXA). Bit 1 stays clear, so a
      // later call probes both again.
      Settings.PixelFormat = 0;
      return true;
    }
    if (BindScreenPlugin("DLL\\OculoXA", false)) {
      Settings.PixelFormat = 1;
      return true;
    }
    return false;
  }
  // Windowed mode neither reads nor changes PixelFormat; the second library is tried only when the
  // first fails.
  return BindScreenPlugin("DLL\\OculoPB", false) || BindScreenPlugin("DLL\\OculoPA", false);
}

// Throws at the first library that fails, leaving those bound before it in place.
void LoadPlugins() {
  if (!BindScriptPlugin("DLL\\Plugra")) throw Exception(0, kScriptLibraryFailed);
  if (!MusicManager.LoadDriver()) throw Exception(0, kMusicLibraryFailed);
  if (!BindSoundPlugin("DLL\\Sonnel")) throw Exception(0, kSoundLibraryFailed);
  if (!BindInputPlugin("DLL\\Tactis")) throw Exception(0, kInputLibraryFailed);
  // This has to be settled before ChooseScreenPlugin, which picks a different pair of libraries
  // for each mode. Any answer but yes ends the start with an exception that carries no message
  // text.
  if (!Settings.ScreenMode && !Desktop16Bit) {
    if (ShowGameMessage(kWindowedNeeds16Bit, host::MessageIcon::kInformation,
                        host::MessageButtons::kYesNo) != host::MessageAnswer::kYes) {
      throw Exception(0);
    }
    Settings.ScreenMode = true;
  }
  if (!ChooseScreenPlugin()) throw Exception(0, kScreenLibraryFailed);
}

// The screen comes first because input and sound are both created with its window handle.
void InitDevices() {
  ScreenRecord* screen = ScreenTable.InitScreen(
      kWindowX, kWindowY, &GameWndProc, Settings.HardwareAcceleration, !Settings.IgnoreDirect3D);
  if (screen == nullptr) throw Exception(0, kDirectDrawFailed);
  // Stored at once, so that FreeDevices can release the screen if a later step throws.
  ScreenHandles.screen = screen;
  host::Transcript("create screen");
  // Read back from the library, so the setting holds the mode actually in use and not the one
  // asked for.
  Settings.ScreenMode = ScreenTable.IsFullScreen();
  if (!ScreenTable.GetEnable3D(screen)) Settings.EnableDirect3D = false;
  WindowHandle window = ScreenTable.GetHWnd(screen);

  // An input library that cannot make its object is not asked for ever.
  for (int attempt = 1; Devices.input == nullptr; ++attempt) {
    Devices.input = InputTable.InitInput(window, Settings.EnableDirectInput);
    if (Devices.input != nullptr) break;
    // Tested before the sleep, so 50 failed tries contain 49 pauses: about 4.9 seconds plus the
    // time of the calls themselves.
    if (attempt == kInitInputTries) throw Exception(0, kInputLibraryFailed);
    host::SleepMs(kInitInputPauseMs);
  }
  host::Transcript("create input");

  // A null sound object is accepted, unlike a null screen or input object.
  Devices.sound = SoundTable.InitSound(window);
  host::Transcript(Devices.sound != nullptr ? "create sound" : "create sound: none");
  Mixer.Init();
  // Set only after Init has returned; if Init throws, FreeDevices does not shut the mixer down.
  mixerStarted = true;
  host::Transcript("create mixer");
  char errorText[kMusicErrorTextSize] = {};
  MusicManager.Init(errorText);
}

// Copes with a partly finished InitDevices, since every device is tested before it is freed, and
// pointers are reset so that a second call skips them.
void FreeDevices() {
  MusicManager.Shutdown();
  // The mixer may have started its thread without a sound object.
  if (mixerStarted) {
    // The mixer stops before the sound object is freed.
    Mixer.Shutdown();
    mixerStarted = false;
    host::Transcript("free mixer");
  }
  if (Devices.sound != nullptr) {
    SoundTable.FreeSound(Devices.sound);
    Devices.sound = nullptr;
    host::Transcript("free sound");
  }
  if (Devices.input != nullptr) {
    InputTable.FreeInput(Devices.input);
    Devices.input = nullptr;
    host::Transcript("free input");
  }
  if (ScreenHandles.screen != nullptr) {
    ScreenTable.ExitScreen(ScreenHandles.screen);
    ScreenHandles.screen = nullptr;
    host::Transcript("free screen");
  }
  // The calls above go through the tables, so the libraries can only be unloaded now.
  UnloadScreenPlugin();
  UnloadInputPlugin();
  UnloadSoundPlugin();
}

// In each of these four functions the table is cleared before the library closes, so no entry is
// left pointing into unloaded code.
void UnloadScreenPlugin() {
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
