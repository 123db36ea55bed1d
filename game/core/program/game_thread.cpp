#include "game/core/program/game_thread.h"

#include <algorithm>
#include <cstdio>
#include <iterator>

#include "game/battle/control/battle.h"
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
#include "game/core/state/game_state.h"
#include "game/core/state/pass_state.h"
#include "game/core/world/frame_step.h"
#include "game/core/world/game.h"
#include "game/menus/window_manager.h"
#include "host/clock.h"
#include "host/messages.h"
#include "host/random.h"
#include "host/replay.h"
#include "host/thread.h"
#include "host/transcript.h"

std::uint32_t FrameClock = 0;
std::atomic<bool> ResumeFailed{false};

namespace {

constexpr std::uint32_t kColdStartPauseMs = 4000;
constexpr std::int32_t kTitleTrack = 0;
constexpr std::int32_t kTitleFadeOutMs = 1000;
constexpr char kLogoMovie[] = "Logo.avi";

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
  // A replayed run draws the same numbers every time.
  host::SeedRandom(host::ReplayActive() ? 1 : host::NowMs());
  ScreenRecord* screen = ScreenHandles.screen;
  ScreenTable.CheckFrameRate(screen);
  ScreenHandles.front = ScreenTable.GetFront(screen);
  ScreenHandles.back = ScreenTable.GetBack(screen);
  for (int n = 0; n < 4; ++n) ScreenHandles.textures[n] = ScreenTable.GetTexture(screen, n);
  ScreenTable.FillScreen(ScreenHandles.back, 0, &kWholeScreen);
  std::uint32_t scratch = 0;
  ScreenTable.Flip(screen, &scratch, 0, 1, false);
  Input.Reset();
  // The movie loop runs on this thread: the game object's surfaces and fade, the yield point
  // and the frame clock.
  MovieHooks hooks;
  hooks.restoreSurfaces = [] {
    if (Game* game = Game::Instance()) game->RestoreSurfaces();
  };
  hooks.fadeScreen = [](MovieFadeStep step, std::intptr_t a, std::intptr_t b) {
    if (Game* game = Game::Instance()) game->FadeScreen(step, a, b);
  };
  hooks.yieldPoint = &YieldToWindowThread;
  hooks.frameClock = &FrameClock;
  SetMovieHooks(hooks);
  // Scripts start battles through this entry from the first frame on.
  InstallBattleSystem();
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

namespace {

// Why a save could not be used, for the one stderr line of a failed resume.
const char* FileErrorReason(int code) {
  switch (code) {
    case 0:
      return "the file cannot be opened";
    case 1:
      return "the file cannot be written";
    default:
      return "the file cannot be read or is damaged";
  }
}

// Start mode 2: the game the display-mode switch saved in slot 0 goes on.
void Resume(Game& game) {
  try {
    game.SetMode(kModeField);
    game.ClearScreen(true);
    game.SaveAmbientSe(true);
    game.LoadAndApply(0, false);
    game.RestoreAmbientSe();
    MusicManager.Play(game.state->BGMNo, true);
  } catch (const FileException& error) {
    // Slot 0 is the player's only copy of the game: the thread ends with 1, which keeps it.
    std::fprintf(stderr, "qrvwin: cannot resume the game from save slot 0 (%s): %s\n",
                 SaveFileName(0).value_or("no file name").c_str(), FileErrorReason(error.code));
    ResumeFailed.store(true);
    ExitGameThread(&game, 1);
  }
}

}  // namespace

int GameThreadMain(int startMode) {
  FrameClock = host::NowMs();
  GameThreadInit();
  Game game;
  RunGameThread(game, startMode);
}

void RunGameThread(Game& game, int startMode) {
  if (startMode == 0) {
    host::SleepMs(kColdStartPauseMs);
    if (Settings.EnableMovie) {
      game.SetMode(kModeMovie);
      Movie logo(kLogoMovie);
      MusicManager.Play(kTitleTrack, true);
      logo.Play();
      logo.Close();
    } else {
      MusicManager.Play(kTitleTrack, true);
    }
  }
  for (;;) {
    ReturnToTitle = false;
    game.state->CursorDispLevel = 0;
    if (startMode == 2) {
      Resume(game);
    } else {
      // A cold start has the title music playing already.
      RunTitle(game, startMode == 1);
    }
    startMode = 1;
    bool draw = true;
    while (!ReturnToTitle) FrameStep(draw);
    DeleteSaveFile(0);
    game.SaveAmbientSe(true);
    std::fill(std::begin(game.state->SE), std::end(game.state->SE), -1);
    std::fill(std::begin(game.state->SEVolume), std::end(game.state->SEVolume), kUnityVolume);
    MusicManager.FadeOut(kTitleFadeOutMs, true);
    game.FadeScreen(nullptr, 0, 0);
  }
}

void RunTitle(Game& game, bool playMusic) {
  game.SetMode(kModeTitle);
  // Only a continued or loaded game writes 1: a title closed without a choice brings no
  // transition.
  std::uint8_t result = 0;
  const std::int32_t slot = game.OpenTitleMenu(&result);
  game.windowManager->DrawWindows();
  game.FadeInScreen();
  game.ClearScreen(false);
  if (playMusic) MusicManager.Play(kTitleTrack, true);
  game.windowManager->RunModal(slot, true);
  if (result == 1) {
    game.SaveAmbientSe(false);
    game.TransitionCross(8, 0, 20, -1);
    game.RestoreAmbientSe();
    MusicManager.Play(game.state->BGMNo, true);
  }
}
