/*
 * Supplies the tables that drive the options page: for each option how to read, change and enable
 * it, and where its rows lie. The menu finds an option by its index and calls through the function
 * pointers, so it knows nothing of the settings behind them. Getters translate a stored setting
 * into a row value and setters translate it back, returning early if nothing would change. What
 * remains is applying the change to the running game: surfaces, music, mixer or a restart of the
 * game thread.
 */
#include <algorithm>

#include "game/core/audio/music.h"
#include "game/core/audio/sound_mixer.h"
#include "game/core/base/exceptions.h"
#include "game/core/data/settings.h"
#include "game/core/devices/plugin_host.h"
#include "game/core/devices/screen_handles.h"
#include "game/core/program/game_thread.h"
#include "game/core/program/run_pass.h"
#include "game/core/save/save_file.h"
#include "game/core/state/game_hooks.h"
#include "game/core/state/pass_state.h"
#include "game/core/world/game.h"
#include "game/field/maps/map.h"
#include "game/menus/camp/camp_messages.h"
#include "game/menus/notice_window.h"
#include "game/menus/options/options_menu.h"
#include "game/menus/options/options_texts.h"
#include "game/menus/system_sounds.h"
#include "game/menus/window_manager.h"

namespace {

// Volumes are stored in units of 4096 per slider step, so the 17 values 0..16 stand for 0..65536.
constexpr std::int32_t kVolumeStep = 4096;
constexpr std::int32_t kSlowestMessageWait = 8;
// The game thread's exit codes that make the restart loop toggle the screen mode: resume the
// game from slot 0, or show the title again.
constexpr int kExitSwitchInGame = 2;
constexpr int kExitSwitchAtTitle = 4;

void MarkDirty(OptionsMenu& menu) { WindowManager::Instance()->MarkDirty(menu.Slot()); }

bool Always() { return true; }

// ---- 0: screen mode ----

std::int32_t GetScreenMode() { return Settings.ScreenMode ? 0 : 1; }

// The restart loop toggles the mode; in a game it resumes from slot 0, so the game must be
// there first.
void SetScreenMode(OptionsMenu& menu, std::int32_t v) {
  // Past this check v is no longer needed: with two modes, any other value means a toggle, which
  // the exit code requests.
  if (v == GetScreenMode()) return;
  Game* const game = Game::Instance();
  const bool inGame = CurrentGameMode() != kModeTitle;
  if (inGame && game != nullptr && game->state != nullptr) {
    try {
      WriteSaveFile(0, *game->state);
    } catch (const FileException&) {
      // Without the save there would be nothing to resume from, so the switch is abandoned and the
      // game goes on in the old mode.
      ShowNotice(kScreenModeSaveFailed, false, 0, 0);
      return;
    }
  }
  // Target -1 sends the message to all windows rather than to one.
  WindowManager::Instance()->SendMessage(menu.Slot(), -1, kCampCloseAll, 0);
  ExitGameThread(game, inGame ? kExitSwitchInGame : kExitSwitchAtTitle);
}

bool ScreenModeEnabled() { return Desktop16Bit; }

// ---- 1: video memory ----

std::int32_t GetVideo() { return Settings.OnVideo ? 0 : 1; }

void SetVideo(OptionsMenu& menu, std::int32_t v) {
  if (v == GetVideo()) return;
  PlayDecideSound();
  // Stored before the surfaces are made again, so that the new ones are created under the new
  // setting.
  Settings.OnVideo = v == 0;
  WindowManager& manager = *WindowManager::Instance();
  // Making the layer again ends background mode; the picture it showed is still there.
  const bool background = manager.backgroundMode;
  FreeViewSurfaces();
  CreateViewSurfaces(CurrentGameMode());
  if (background) manager.SetBackground(manager.backgroundPicture);
  Game* const game = Game::Instance();
  // The scene keeps its own copy of the view surface handle, which would otherwise still name the
  // freed surface.
  if (game != nullptr && game->scene != nullptr) game->scene->viewSurface = ScreenHandles.view;
  // The new surfaces hold none of the earlier drawing, so marking this menu alone would not be
  // enough.
  manager.fullRedraw = true;
  MarkDirty(menu);
}

// ---- 2: frame rate ----

std::int32_t GetFrameRate() { return FrameRateFromFramePair(Settings.configuredFrame); }

void SetFrameRate(OptionsMenu& menu, std::int32_t v) {
  if (v == GetFrameRate()) return;
  PlayDecideSound();
  Settings.configuredFrame = FramePairFromFrameRate(v);
  // Both the configured pair and the one in use are set, so the new rate needs no restart.
  Settings.frame = Settings.configuredFrame;
  MarkDirty(menu);
}

// ---- 3: Direct3D ----

bool Direct3DAvailable() {
  // The driver table may lack this entry, so it is tested before the call; a missing entry counts
  // as no Direct3D.
  return ScreenTable.GetEnable3D != nullptr && ScreenTable.GetEnable3D(ScreenHandles.screen);
}

std::int32_t GetDirect3D() { return Settings.EnableDirect3D ? 0 : 1; }

void SetDirect3D(OptionsMenu& menu, std::int32_t v) {
  if (v == GetDirect3D()) return;
  PlayDecideSound();
  if (!Direct3DAvailable()) return;
  Settings.EnableDirect3D = v == 0;
  MarkDirty(menu);
}

// The row is greyed if the settings rule Direct3D out or the screen cannot offer it.
bool Direct3DEnabled() { return !Settings.IgnoreDirect3D && Direct3DAvailable(); }

// ---- 4: message speed ----

// The stored wait is not range-checked: clamped first, so that no value can overflow.
std::int32_t GetMessageSpeed() {
  // The scale is reversed, because a longer wait is a slower speed: a wait of 0 gives 8, a wait of
  // 8 gives 0, and a stored 20 is clamped to 8 and also gives 0.
  return kSlowestMessageWait - std::clamp(Settings.MessageWait, 0, kSlowestMessageWait);
}

void SetMessageSpeed(OptionsMenu& menu, std::int32_t v) {
  if (v == GetMessageSpeed()) return;
  Settings.MessageWait = kSlowestMessageWait - v;
  MarkDirty(menu);
}

// ---- 5: music device ----

std::int32_t GetMusicDevice() { return Settings.BGM; }

void SetMusicDevice(OptionsMenu& menu, std::int32_t v) {
  if (v == Settings.BGM) return;
  MusicManager.SwitchLibrary(v);
  // The music volume row is enabled only for streamed music.
  menu.RebuildBasePicture();
  PlayDecideSound();
}

// ---- 6: music volume ----

std::int32_t GetMusicVolume() { return Settings.BGMVolume / kVolumeStep; }

void SetMusicVolume(OptionsMenu& menu, std::int32_t v) {
  // Compared in stored units, not in steps: a stored 5000 shows as step 1, and choosing step 1
  // still rewrites it to 4096.
  if (v * kVolumeStep == Settings.BGMVolume) return;
  Settings.BGMVolume = v * kVolumeStep;
  MusicManager.SetVolume(Settings.BGMVolume);
  MarkDirty(menu);
}

bool MusicVolumeEnabled() { return Settings.BGM == 0; }

// ---- 7: sound volume ----

std::int32_t GetSoundVolume() { return Settings.SEVolume / kVolumeStep; }

void SetSoundVolume(OptionsMenu& menu, std::int32_t v) {
  if (v * kVolumeStep == Settings.SEVolume) return;
  Settings.SEVolume = v * kVolumeStep;
  // The setting alone changes nothing audible; the mixer has to be told as well.
  Mixer.SetMasterVolume(Settings.SEVolume);
  MarkDirty(menu);
}

}  // namespace

// Indexed by option number, so the order must match the option numbers in kOptionHotSpots. For a
// row of choices, count must also equal the number of choice spots that follow its label there.
const OptionRow kOptionRows[kOptionCount] = {
    {2, kOptionChoices, GetScreenMode, SetScreenMode, ScreenModeEnabled},
    {2, kOptionChoices, GetVideo, SetVideo, Always},
    {4, kOptionChoices, GetFrameRate, SetFrameRate, Always},
    {2, kOptionChoices, GetDirect3D, SetDirect3D, Direct3DEnabled},
    {9, kOptionSlider, GetMessageSpeed, SetMessageSpeed, Always},
    {3, kOptionChoices, GetMusicDevice, SetMusicDevice, Always},
    {17, kOptionSlider, GetMusicVolume, SetMusicVolume, MusicVolumeEnabled},
    {17, kOptionSlider, GetSoundVolume, SetSoundVolume, Always},
};

// The spots of one option stand together, label first, then one per choice in value order, or a
// single one for a slider. The menu computes rows from this: frame rate has its label at row 6, so
// its value 3 is row 6 + 1 + 3 = 10.
const OptionHotSpot kOptionHotSpots[kOptionHotSpotCount] = {
    {0, {12, 0, 110, 20}},     {0, {137, 1, 170, 21}},    {0, {183, 1, 213, 21}},
    {1, {12, 31, 81, 56}},     {1, {137, 32, 177, 54}},   {1, {184, 32, 233, 54}},
    {2, {12, 64, 101, 85}},    {2, {137, 65, 159, 85}},   {2, {159, 65, 183, 85}},
    {2, {183, 65, 207, 85}},   {2, {208, 65, 235, 85}},   {3, {12, 96, 88, 116}},
    {3, {137, 96, 163, 118}},  {3, {186, 96, 215, 118}},  {4, {12, 128, 126, 152}},
    {4, {128, 128, 240, 156}}, {5, {12, 160, 109, 180}},  {5, {137, 161, 172, 180}},
    {5, {176, 161, 209, 180}}, {5, {209, 161, 251, 180}}, {6, {12, 192, 112, 212}},
    {6, {128, 192, 240, 220}}, {7, {12, 224, 102, 245}},  {7, {128, 224, 240, 252}},
};
