#include "game/core/program/game_thread.h"

#include "game/core/audio/movie.h"
#include "game/core/audio/music.h"
#include "game/core/audio/sound_mixer.h"
#include "game/core/base/constants.h"
#include "game/core/base/exceptions.h"
#include "game/core/base/quit_requested.h"
#include "game/core/data/settings.h"
#include "game/core/devices/plugin_host.h"
#include "game/core/devices/screen_handles.h"
#include "game/core/input/input_state.h"
#include "game/core/program/run_pass.h"
#include "game/core/save/save_name.h"
#include "game/core/state/pass_state.h"
#include "host/clock.h"
#include "host/messages.h"
#include "host/random.h"
#include "host/thread.h"
#include "host/transcript.h"

std::uint32_t FrameClock = 0;

namespace {

constexpr std::uint32_t kColdStartPauseMs = 4000;
constexpr RECT kWholeScreen = {0, 0, kScreenWidth, kScreenHeight};

host::Thread gameThread;
bool startFails = false;
thread_local bool onGameThread = false;
std::optional<std::string> gameThreadError;

// The end of the game thread that must come after everything on its stack has unwound: leave
// SharedLock and tell the window thread.
class ThreadEndGuard {
 public:
  ThreadEndGuard() { onGameThread = true; }
  ~ThreadEndGuard() {
    if (SharedLock.IsHeldByCurrentThread()) SharedLock.Unlock();
    onGameThread = false;
    host::PostThreadMessage(kGameThreadEnded, 0, 0);
  }
  ThreadEndGuard(const ThreadEndGuard&) = delete;
  ThreadEndGuard& operator=(const ThreadEndGuard&) = delete;
};

int GameThreadEntry(int startMode, const GameThreadBody& body) {
  host::Transcript("thread start " + std::to_string(startMode));
  const ThreadEndGuard guard;
  int code = 1;
  try {
    code = body(startMode);
  } catch (const Exception& error) {
    // A data error ends the game as closing the window does; the window thread shows it.
    gameThreadError = error.text.value_or(std::string());
    code = 1;
  }
  ExitGameThread(nullptr, code);
}

void FreeHandle(SurfaceHandle*& handle) {
  if (handle != nullptr) ScreenTable.FreeScreen(handle);
  handle = nullptr;
}

}  // namespace

bool StartGameThread(int startMode, GameThreadBody body) {
  if (startFails) return false;
  gameThreadError.reset();
  return gameThread.Start(
      [startMode, body = std::move(body)] { return GameThreadEntry(startMode, body); }, "game");
}

void SetGameThreadStartFailsForTests(bool fails) { startFails = fails; }

bool IsGameThread() { return onGameThread; }

void GameThreadInit() {
  SharedLock.Lock();
  host::SetCurrentThreadPriority(host::ThreadPriority::kNormal);
  host::SeedRandom(host::NowMs());
  ScreenRecord* screen = ScreenHandles.screen;
  ScreenTable.CheckFrameRate(screen);
  ScreenHandles.front = ScreenTable.GetFront(screen);
  ScreenHandles.back = ScreenTable.GetBack(screen);
  for (int n = 0; n < 4; ++n) ScreenHandles.textures[n] = ScreenTable.GetTexture(screen, n);
  ScreenTable.FillScreen(ScreenHandles.back, 0, &kWholeScreen);
  std::uint32_t scratch = 0;
  ScreenTable.Flip(screen, &scratch, 0, 1, false);
  Input.Reset();
  // The movie loop runs on this thread: its yield point and frame clock.
  MovieHooks hooks = CurrentMovieHooks();
  hooks.yieldPoint = &YieldToWindowThread;
  hooks.frameClock = &FrameClock;
  SetMovieHooks(hooks);
}

void YieldToWindowThread() {
  if (QuitRequested.load()) ExitGameThread(nullptr, 1);
  MusicManager.UpdateStream();
  Mixer.Pump();
  host::SetCurrentThreadPriority(host::ThreadPriority::kNormal);
  SharedLock.Unlock();
  host::YieldThread();
  SharedLock.Lock();
  host::SetCurrentThreadPriority(host::ThreadPriority::kNormal);
}

void ExitGameThread(Game*, int code) {
  MusicManager.StopDriver();
  if (code == 0) DeleteSaveFile(0);
  if (ScreenHandles.movie != nullptr) {
    ScreenTable.StopMovie(ScreenHandles.movie);
    ScreenTable.ReleaseMovie(ScreenHandles.movie);
    ScreenHandles.movie = nullptr;
  }
  FreeViewSurfaces();
  FreeHandle(ScreenHandles.front);
  FreeHandle(ScreenHandles.back);
  for (SurfaceHandle*& texture : ScreenHandles.textures) FreeHandle(texture);
  host::ExitCurrentThread(code);
}

int StopGameThread() {
  QuitRequested.store(true);
  if (PauseReasons != 0) {
    SharedLock.Unlock();
    PauseReasons = 0;
  }
  return gameThread.Join();
}

void SleepOutsideSharedLock(std::uint32_t ms) {
  if (!onGameThread) {
    host::SleepMs(ms);
    return;
  }
  const bool held = SharedLock.IsHeldByCurrentThread();
  if (held) SharedLock.Unlock();
  host::SleepMs(ms);
  if (held) SharedLock.Lock();
  if (QuitRequested.load()) ExitGameThread(nullptr, 1);
}

std::optional<std::string> TakeGameThreadError() {
  std::optional<std::string> error = std::move(gameThreadError);
  gameThreadError.reset();
  return error;
}

int GameThreadMain(int startMode) {
  FrameClock = host::NowMs();
  GameThreadInit();
  if (startMode == 0) {
    host::SleepMs(kColdStartPauseMs);
    if (Settings.EnableMovie) {
      // The opening-movie mode of the game object comes with it; the logo plays without.
      Movie logo("Logo.avi");
      MusicManager.Play(0, true);
      logo.Play();
      logo.Close();
    } else {
      MusicManager.Play(0, true);
    }
  }
  for (;;) {
    ReturnToTitle = false;
    if (startMode == 1) MusicManager.Play(0, true);
    startMode = 1;
    while (!ReturnToTitle) RunSkeletonFrame();
  }
}

void RunSkeletonFrame() {
  Input.UpdatePointer(0, 0);
  Input.Poll();
  ScreenTable.FillScreen(ScreenHandles.back, 0, &kWholeScreen);
  const FramePair& frame = Settings.frame;
  ScreenTable.Flip(ScreenHandles.screen, &FrameClock,
                   static_cast<std::uint32_t>(Settings.FrameStep()),
                   static_cast<std::uint32_t>(frame.divisor), frame.sync);
  YieldToWindowThread();
}
