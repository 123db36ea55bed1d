#pragma once

#include <cstdint>
#include <string>

#include "drivers/contracts/input_driver.h"
#include "drivers/contracts/music_driver.h"
#include "drivers/contracts/screen_driver.h"
#include "drivers/contracts/script_extension.h"
#include "drivers/contracts/sound_driver.h"

// The plug-in libraries of DLL/ next to the program: their entry-point tables, the device
// objects they made, and the order they are loaded, made and freed in. Window thread, before
// the game thread starts or after it ended.

// Tables of the bound libraries; all null while a library is not bound. A failed binding
// leaves its whole table null.
extern ScreenDriver ScreenTable;
extern InputDriver InputTable;
// Locks a surface through the screen library; false without the surface, the library or the lock.
inline bool LockSurface(SurfaceHandle* surface, LockInfo* out) {
  return surface != nullptr && ScreenTable.Lock != nullptr && ScreenTable.Lock(surface, out);
}
// Laid out as exactly the 14 pointers of the contract: the music library calls through it.
extern SoundApi SoundTable;
extern MusicDriver MusicTable;
extern ScriptExtension ScriptTable;

// The device objects (the screen record lives in ScreenHandles); null when absent.
struct DeviceObjects {
  InputDevices* input = nullptr;
  SoundDevice* sound = nullptr;
  MusicObject* music = nullptr;
};
extern DeviceObjects Devices;

// What the script extension handed out; they stay valid while the process runs.
extern const ExtHandler* ExtHandlers;
extern const std::uint32_t* ExtColours;

// Each loads "<program folder>/<name>.so" (name relative, '\' separators) and binds its table.
// The screen binding calls CheckPixelFormat unless forced; the script binding calls
// Initialize.
bool BindScreenPlugin(const char* name, bool forced);
bool BindInputPlugin(const char* name);
bool BindSoundPlugin(const char* name);
bool BindMusicPlugin(const char* name);
bool BindScriptPlugin(const char* name);

// Picks the screen library for ScreenMode and PixelFormat.
bool ChooseScreenPlugin();

// Why the last binding failed: the loader's text, or the library's name and "incomplete" or
// "refused"; empty after a binding succeeded.
const std::string& LastPluginFailure();

void UnloadScreenPlugin();
void UnloadInputPlugin();
void UnloadSoundPlugin();
// Called by Music::Shutdown.
void UnloadMusicPlugin();
