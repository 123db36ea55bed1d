/*
 * Brings up the libraries and then the devices for a pass, and tears the devices down again.
 * LoadPlugins has to succeed first, because InitDevices calls through the function tables of the
 * screen, input and sound libraries. Failures that stop the start leave as exceptions, while the
 * pointers and flag set along the way tell FreeDevices what there is to release.
 */
#include "game/core/program/device_setup.h"

#include "game/core/audio/music.h"
#include "game/core/audio/sound_mixer.h"
#include "game/core/base/exceptions.h"
#include "game/core/data/settings.h"
#include "game/core/devices/plugin_host.h"
#include "game/core/devices/screen_handles.h"
#include "game/core/program/message_boxes.h"
#include "game/core/program/window_proc.h"
#include "game/core/state/pass_state.h"
#include "host/clock.h"
#include "host/transcript.h"

namespace {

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
// "脚本扩展DLL读取失败。"
constexpr char kScriptLibraryFailed[] =
    "\xBD\xC5\xB1\xBE\xC0\xA9\xD5\xB9"
    "DLL\xB6\xC1\xC8\xA1\xCA\xA7\xB0\xDC\xA1\xA3";

// InitInput is retried this often, with this pause between tries, before the pass gives up.
constexpr int kInitInputTries = 50;
constexpr std::uint32_t kInitInputPauseMs = 100;

constexpr std::int32_t kWindowX = 100;
constexpr std::int32_t kWindowY = 200;

bool mixerStarted = false;

}  // namespace

// The first failure throws and the remaining libraries are not tried.
void LoadPlugins() {
  if (!BindScriptPlugin("DLL\\Plugra")) throw Exception(0, kScriptLibraryFailed);
  if (!MusicManager.LoadDriver()) throw Exception(0, kMusicLibraryFailed);
  if (!BindSoundPlugin("DLL\\Sonnel")) throw Exception(0, kSoundLibraryFailed);
  if (!BindInputPlugin("DLL\\Tactis")) throw Exception(0, kInputLibraryFailed);
  // Settles the mode before the screen library is chosen. On a desktop that is not 16-bit, a
  // windowed start goes on only if the player agrees to full screen; any other answer throws
  // without a message text.
  if (!Settings.ScreenMode && !Desktop16Bit) {
    if (ShowGameMessage(kWindowedNeeds16Bit, host::MessageIcon::kInformation,
                        host::MessageButtons::kYesNo) != host::MessageAnswer::kYes) {
      throw Exception(0);
    }
    Settings.ScreenMode = true;
  }
  if (!ChooseScreenPlugin()) throw Exception(0, kScreenLibraryFailed);
}

void InitDevices() {
  ScreenRecord* screen = ScreenTable.InitScreen(
      kWindowX, kWindowY, &GameWndProc, Settings.HardwareAcceleration, !Settings.IgnoreDirect3D);
  if (screen == nullptr) throw Exception(0, kDirectDrawFailed);
  // Kept before anything else can throw, so that FreeDevices finds the screen.
  ScreenHandles.screen = screen;
  host::Transcript("create screen");
  // The library reports the mode it really set, which replaces the requested one.
  Settings.ScreenMode = ScreenTable.IsFullScreen();
  if (!ScreenTable.GetEnable3D(screen)) Settings.EnableDirect3D = false;
  WindowHandle window = ScreenTable.GetHWnd(screen);

  // An input library that cannot make its object is not asked for ever.
  for (int attempt = 1; Devices.input == nullptr; ++attempt) {
    Devices.input = InputTable.InitInput(window, Settings.EnableDirectInput);
    if (Devices.input != nullptr) break;
    // The last try throws without sleeping: 50 tries, 49 pauses of 100 ms, about 4.9 seconds of
    // waiting.
    if (attempt == kInitInputTries) throw Exception(0, kInputLibraryFailed);
    host::SleepMs(kInitInputPauseMs);
  }
  host::Transcript("create input");

  // The game goes on without a sound object; only the transcript line differs.
  Devices.sound = SoundTable.InitSound(window);
  host::Transcript(Devices.sound != nullptr ? "create sound" : "create sound: none");
  Mixer.Init();
  // Stays false if Init throws, and FreeDevices then leaves the mixer alone.
  mixerStarted = true;
  host::Transcript("create mixer");
  char errorText[kMusicErrorTextSize] = {};
  MusicManager.Init(errorText);
}

// Each device is tested, freed and reset to null, so this also works after an InitDevices that
// stopped halfway.
void FreeDevices() {
  MusicManager.Shutdown();
  // The mixer may have started its thread without a sound object.
  if (mixerStarted) {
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
  // Last, because FreeSound, FreeInput and ExitScreen above are called through these libraries'
  // tables.
  UnloadScreenPlugin();
  UnloadInputPlugin();
  UnloadSoundPlugin();
}
