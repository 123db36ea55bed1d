/*
 * Runs one pass on the window thread: the start-up steps in order, a message loop that lasts until
 * the game thread reports its end, then the teardown. A failed step throws, and the catch clauses
 * in Run free what exists before they report it. A close request is polled between the steps,
 * because no message loop runs yet. The view surfaces are also made and freed here, but on the
 * game thread, through the shared ScreenHandles.
 */
#include "game/core/program/run_pass.h"

#include <atomic>
#include <string>

#include "game/core/audio/music.h"
#include "game/core/audio/sound_mixer.h"
#include "game/core/base/arena.h"
#include "game/core/base/data_error.h"
#include "game/core/base/exceptions.h"
#include "game/core/base/quit_requested.h"
#include "game/core/data/archive.h"
#include "game/core/data/settings.h"
#include "game/core/devices/plugin_host.h"
#include "game/core/devices/screen_handles.h"
#include "game/core/program/device_setup.h"
#include "game/core/program/message_boxes.h"
#include "game/core/program/start_failure.h"
#include "game/core/state/game_hooks.h"
#include "game/core/state/pass_state.h"
#include "game/core/text/font_setup.h"
#include "game/menus/window_manager.h"
#include "host/display.h"
#include "host/frame_observer.h"
#include "host/messages.h"
#include "host/paths.h"
#include "host/process_service.h"
#include "host/raise_window.h"
#include "host/transcript.h"
#include "host/window.h"

namespace {

// "建立线程失败。"
constexpr char kThreadStartFailed[] = "\xBD\xA8\xC1\xA2\xCF\xDF\xB3\xCC\xCA\xA7\xB0\xDC\xA1\xA3";

constexpr std::uint32_t kViewSurfaceWidth = 528;
constexpr std::uint32_t kViewSurfaceHeight = 336;
// These are edges, not a size: the layer covers 528 - 16 = 512 by 336 - 16 = 320 pixels, 16 less
// each way than the view surface.
constexpr RECT kViewLayer = {16, 16, 528, 336};

// A close was asked for before the game thread started: the pass ends as a closed window's.
struct PassClosed {};

// Unwinds to Run's PassClosed clause, which returns 1 without a message box or a failure report.
void EndPassIfClosed() {
  if (host::CloseRequested()) throw PassClosed{};
}

void ShowError(const std::optional<std::string>& text) {
  if (text && !text->empty()) {
    ShowGameMessage(*text, host::MessageIcon::kError, host::MessageButtons::kOk);
  }
}

// Removes every message still queued, so that a late kGameThreadEnded or quit message cannot
// end the next pass's loop.
void FlushMessages() {
  host::Message message;
  while (host::PeekMessage(message, true)) {
  }
}

// Null before the screen exists, while the plug-in entry is unbound, and once the window is
// destroyed.
WindowHandle GameWindow() {
  if (ScreenHandles.screen == nullptr || ScreenTable.GetHWnd == nullptr) return nullptr;
  WindowHandle window = ScreenTable.GetHWnd(ScreenHandles.screen);
  return window != nullptr && host::IsWindowAlive(window) ? window : nullptr;
}

// A close request is what the window's close button does.
void CloseGameWindow() {
  if (WindowHandle window = GameWindow()) {
    host::SendWindowMessage(window, kWmClose, 0, 0);
  } else {
    // Without a window the game thread is stopped directly. Its kGameThreadEnded message then ends
    // the loop, and the second StopGameThread in Run returns the same code at once.
    StopGameThread();
  }
}

void RunMessageLoop() {
  host::Message message;
  // A false return ends the loop too; Run then stops the game thread itself.
  while (host::WaitMessage(message)) {
    if (message.window != nullptr) {
      host::DispatchMessage(message);
      continue;
    }
    switch (message.message) {
      case kGameThreadEnded:
        return;
      case host::kCloseRequest:
        CloseGameWindow();
        break;
      case host::kRaiseRequest:
        if (WindowHandle window = GameWindow()) host::RaiseWindow(window);
        break;
      default:
        break;
    }
  }
}

// Writes the pass's first shown frame to the transcript.
class FirstFrameRecorder {
 public:
  FirstFrameRecorder() {
    if (!host::TranscriptEnabled()) return;
    installed_ = true;
    // The observer holds this object's address, so the destructor has to put the previous one
    // back.
    previous_ = host::SetFrameObserver([this](const host::Frame&) {
      if (!seen_.exchange(true)) host::Transcript("frame");
    });
  }
  ~FirstFrameRecorder() {
    if (installed_) host::SetFrameObserver(std::move(previous_));
  }
  FirstFrameRecorder(const FirstFrameRecorder&) = delete;
  FirstFrameRecorder& operator=(const FirstFrameRecorder&) = delete;

 private:
  bool installed_ = false;
  std::atomic<bool> seen_{false};
  host::FrameObserver previous_;
};

// The step is named before the call and extended on failure before the rethrow, because Run's
// handler reports whatever the string holds by then.
void LoadPluginsNamingFailure(std::string& step) {
  step = "cannot load or choose the plug-in libraries";
  try {
    LoadPlugins();
  } catch (const Exception&) {
    if (!LastPluginFailure().empty()) step += ": " + LastPluginFailure();
    throw;
  }
}

// The game thread must have ended or never started, since it draws through the devices freed here.
// Flushing last also drops messages queued during the teardown.
void EndPass() {
  FreeDevices();
  ReleaseFonts();
  FlushMessages();
}

}  // namespace

void InstallArchiveHooks() {
  ArchiveHooks hooks;
  // The same sound work as in YieldToWindowThread, but without giving up SharedLock.
  hooks.feed = [] {
    MusicManager.UpdateStream();
    Mixer.Pump();
  };
  hooks.wait = [](std::uint32_t pauseMs) { SleepOutsideSharedLock(pauseMs); };
  SetArchiveHooks(std::move(hooks));
}

int Run(int startMode, const GameThreadBody& body) {
  // StopGameThread leaves this flag set; without the reset the next game thread would end at its
  // first yield.
  QuitRequested.store(false);
  RepaintRequested.store(false);
  Desktop16Bit = host::DesktopBitsPerPixel() == 16;
  InstallArchiveHooks();
  const FirstFrameRecorder frames;
  const std::string archives =
      "cannot load the data archives from " + host::GamePathToNative(DataFolder);
  // What the start-up is doing, for the report of its failure.
  std::string step;
  try {
    EndPassIfClosed();
    ArenaInit();
    std::string whyNot;
    if (!LoadArchiveTables(&whyNot)) {
      step = archives + ": " + whyNot;
      throw Exception(0, kDataErrorText);
    }
    EndPassIfClosed();
    step = "cannot set up the fonts and their glyph tables";
    SetupFonts();
    EndPassIfClosed();
    LoadPluginsNamingFailure(step);
    step = "cannot start the screen, input and sound devices";
    InitDevices();
    EndPassIfClosed();
    step = "the screen library refuses the display's pixel format";
    // A forced full-screen build was bound without the test and is not tested now either.
    const bool forced = Settings.ScreenMode != 0 && (Settings.PixelFormat & 2) != 0;
    // With ScreenMode 1 and PixelFormat 3, 3 & 2 is 2 and the test is skipped; with PixelFormat 1
    // it is 0 and the test runs.
    if (!forced && !ScreenTable.CheckPixelFormat()) throw Exception(0);
    EndPassIfClosed();
    step = "cannot start the game thread";
    // Has to stay the last step: a throw after it would free the devices under a running game
    // thread.
    if (!StartGameThread(startMode, body)) throw Exception(0, kThreadStartFailed);
  } catch (const DataError& error) {
    // Freed first, so the devices are gone while the box waits for its answer. A DataError is
    // blamed on the archives whichever step was running.
    EndPass();
    ReportStartFailure(archives + ": " + DescribeDataError(error));
    ShowError(error.text);
    return 0;
  } catch (const Exception& error) {
    EndPass();
    ReportStartFailure(step);
    ShowError(error.text);
    return 0;
  } catch (const PassClosed&) {
    EndPass();
    return 1;
  }
  RunMessageLoop();
  // Still needed after kGameThreadEnded, which the thread posts shortly before it has really
  // finished. The join also yields the exit code.
  const int code = StopGameThread();
  host::Transcript("thread end " + std::to_string(code));
  EndPass();
  // The thread ended with code 1 here, but the pass returns 0, so an error is not taken for a
  // closed window.
  if (const std::optional<std::string> error = TakeGameThreadError()) {
    ShowError(error);
    return 0;
  }
  return code;
}

void CreateViewSurfaces(int kind) {
  switch (kind) {
    case 0:
      WindowManager::CreateLayer(kWholeScreen);
      break;
    case 1:
    case 2:
    case 3:
      // The old handle is overwritten, so FreeViewSurfaces must come before a second call.
      ScreenHandles.view = ScreenTable.CreateScreen(ScreenHandles.screen, kViewSurfaceWidth,
                                                    kViewSurfaceHeight, Settings.OnVideo);
      WindowManager::CreateLayer(kViewLayer);
      // Only the field runs scene effects.
      if (kind == kModeField) {
        ScreenHandles.effectScratch = ScreenTable.CreateScreen(
            ScreenHandles.screen, kEffectScratchSide, kEffectScratchSide, Settings.OnVideo);
      }
      break;
    default:
      break;
  }
}

void FreeViewSurfaces() {
  if (ScreenHandles.layer != nullptr) ScreenTable.FreeScreen(ScreenHandles.layer);
  if (ScreenHandles.view != nullptr) ScreenTable.FreeScreen(ScreenHandles.view);
  if (ScreenHandles.effectScratch != nullptr) ScreenTable.FreeScreen(ScreenHandles.effectScratch);
  // Cleared so that a later call, such as the one in ExitGameThread, does not free a surface
  // twice.
  ScreenHandles.layer = nullptr;
  ScreenHandles.view = nullptr;
  ScreenHandles.effectScratch = nullptr;
}
