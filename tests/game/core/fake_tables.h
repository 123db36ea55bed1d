/*
 * Each Table() returns a freshly filled table of captureless lambdas, so whatever an entry needs
 * to remember lives in static members and outlasts a single test. A test hands such a table to the
 * game code, lets it run and compares the strings from Log().Calls(). Music, input and screen
 * entries share that one log, so the order between libraries can be checked too. FakeScreen::Reset
 * puts the screen settings and counters back and empties the log, so it belongs before each
 * scenario. Queries such as GetFront, IsFullScreen or GetKeyboard stay out of the log.
 */
#pragma once

// In-process stand-ins for the screen, music and input libraries' tables: each entry writes its
// call into one log (any thread), so tests see what the game called in which order.

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "drivers/contracts/input_driver.h"
#include "drivers/contracts/music_driver.h"
#include "drivers/contracts/screen_driver.h"
#include "game/core/base/quit_requested.h"
#include "game/core/program/game_thread.h"
#include "game/core/state/pass_state.h"
#include "host/clock.h"

// FakeMusic needs a complete type to hold one object; only the address of that object matters, as
// FakeMusic::Object compares pointers and reads no field.
struct MusicObject {
  int unused;
};

namespace qrvtest {

// Calls are kept in the order in which their threads took the mutex, so the log gives one total
// order even when several threads call the tables.
class CallLog {
 public:
  void Add(const std::string& call) {
    const std::lock_guard lock(mutex_);
    calls_.push_back(call);
  }
  // Returns a copy made under the lock, so a test can walk through it while other threads go on
  // adding.
  std::vector<std::string> Calls() const {
    const std::lock_guard lock(mutex_);
    return calls_;
  }
  void Clear() {
    const std::lock_guard lock(mutex_);
    calls_.clear();
  }

 private:
  // Mutable because the const Calls() has to lock it as well.
  mutable std::mutex mutex_;
  std::vector<std::string> calls_;
};

// The static local of an inline function is one object for the whole program, so each source file
// that includes this header writes to the same log. It is built on the first call, which the
// language makes thread-safe.
inline CallLog& Log() {
  static CallLog log;
  return log;
}

// Gives the edges as left,top,right,bottom, so a full screen reads "0,0,640,480". A null pointer
// gets its own word, which keeps "no rectangle" distinct from an empty one.
inline std::string Rect(const RECT* rect) {
  if (rect == nullptr) return "null";
  return std::to_string(rect->left) + "," + std::to_string(rect->top) + "," +
         std::to_string(rect->right) + "," + std::to_string(rect->bottom);
}

// The fake screen: one record, named surfaces, settings a test may change.
struct FakeScreen {
  // The tables take the record by pointer only, so any object stands for it (a program may also
  // hold the screen library's own record type).
  static inline int recordObject = 0;
  static inline ScreenRecord* const record = reinterpret_cast<ScreenRecord*>(&recordObject);
  static inline std::atomic<bool> fullScreen{false};
  // CreateScreen gives null this many times (-1: always).
  static inline std::atomic<int> createFailures{0};
  // Flip sets QuitRequested at this many frame flips (frame time above 0; 0: never).
  static inline std::atomic<int> quitAtFrame{0};
  // Counts only flips with a frame time above 0; flips with frame time 0 are logged but leave it
  // unchanged.
  static inline std::atomic<int> frameFlips{0};
  // CheckFrameFall answers false (late) for the calls whose bit is set, counting from 0.
  static inline std::atomic<std::uint64_t> lateFrames{0};
  // Number of CheckFrameFall calls since Reset, which is also the bit of lateFrames that the next
  // call looks at.
  static inline std::atomic<int> frameFallChecks{0};
  // The front surface is lost (IsSurfaceLost answers false).
  static inline std::atomic<bool> lost{false};
  // The static surfaces start with 0 where CreateScreen puts 1. FreeScreen deletes only a handle
  // whose owned field is not 0, so these must keep the 0: they did not come from new.
  static inline SurfaceHandle front{0, record, nullptr, 640, 480};
  static inline SurfaceHandle back{0, record, nullptr, 640, 480};
  static inline SurfaceHandle textures[2] = {{0, record, nullptr, 256, 256},
                                             {0, record, nullptr, 256, 256}};
  // One pixel buffer serves every Lock, whichever surface is locked. Reset does not clear it, so
  // pixels written in one test are still there in the next.
  static inline std::uint16_t backPixels[640 * 480] = {};

  // Known surfaces are told apart by address, and null is handled before the handle is read. A
  // surface from CreateScreen is named by its size, so two of the same size look alike in the log.
  static std::string Name(const SurfaceHandle* handle) {
    if (handle == &front) return "front";
    if (handle == &back) return "back";
    if (handle == &textures[0]) return "texture0";
    if (handle == &textures[1]) return "texture1";
    if (handle == nullptr) return "null";
    return "surface " + std::to_string(handle->width) + "x" + std::to_string(handle->height);
  }

  // Also drops what the music and input tables logged, since the log is shared. QuitRequested,
  // FrameClock and PauseReasons belong to the game and are not touched here.
  static void Reset() {
    fullScreen = false;
    createFailures = 0;
    quitAtFrame = 0;
    frameFlips = 0;
    lateFrames = 0;
    frameFallChecks = 0;
    lost = false;
    Log().Clear();
  }

  static ScreenDriver Table() {
    ScreenDriver table;
    table.CheckFrameRate = [](ScreenRecord*) -> std::uint32_t {
      Log().Add("CheckFrameRate");
      return 16;
    };
    table.GetFront = [](ScreenRecord*) { return &front; };
    table.GetBack = [](ScreenRecord*) { return &back; };
    // Two of the four textures exist.
    table.GetTexture = [](ScreenRecord*, std::int32_t n) -> SurfaceHandle* {
      return n < 2 ? &textures[n] : nullptr;
    };
    table.CreateScreen = [](ScreenRecord*, std::uint32_t width, std::uint32_t height,
                            bool onVideo) -> SurfaceHandle* {
      Log().Add("CreateScreen " + std::to_string(width) + "x" + std::to_string(height) + " video " +
                (onVideo ? "1" : "0"));
      // With createFailures at 2, the first two calls return null and count it down to 0, and the
      // third succeeds. A negative value is never counted down, so it fails each time. The call
      // was logged before this point, so failed attempts show up too.
      int failures = createFailures.load();
      if (failures != 0) {
        if (failures > 0) createFailures = failures - 1;
        return nullptr;
      }
      return new SurfaceHandle{1, record, nullptr, width, height};
    };
    table.FreeScreen = [](SurfaceHandle* handle) {
      // The name must be taken before the delete, because Name reads the width and height of a
      // created surface.
      Log().Add("FreeScreen " + Name(handle));
      if (handle != nullptr && handle->owned != 0) delete handle;
    };
    table.FillScreen = [](SurfaceHandle* handle, std::uint32_t colour, const RECT* rect) {
      Log().Add("FillScreen " + Name(handle) + " " + std::to_string(colour) + " " + Rect(rect));
      return true;
    };
    table.Flip = [](ScreenRecord*, std::uint32_t* lastTime, std::uint32_t frameTime,
                    std::uint32_t rateDiv, bool useFlip) -> std::uint32_t {
      // The text is built before lastTime is written. It tells whether the caller passed the
      // game's own FrameClock or some other variable, and which pause reasons were set at that
      // moment.
      Log().Add("Flip " + std::to_string(frameTime) + " " + std::to_string(rateDiv) + " " +
                (useFlip ? "1" : "0") + " at " + std::to_string(host::NowMs()) +
                (lastTime == &FrameClock ? " frame clock" : " scratch") + " pause " +
                std::to_string(PauseReasons));
      *lastTime = host::NowMs();
      // The && keeps flips with frame time 0 from being counted. With quitAtFrame at 3, the third
      // counted flip requests the quit; later ones do not match, so the request is made once. As
      // the count is raised before the comparison, 0 never matches after a Reset.
      if (frameTime != 0 && ++frameFlips == quitAtFrame.load()) QuitRequested.store(true);
      return 1;
    };
    table.IsFullScreen = [] { return fullScreen.load(); };
    table.SyncPrevFrame = [](ScreenRecord*, const RECT* rect) {
      Log().Add("SyncPrevFrame " + Rect(rect));
      return true;
    };
    table.Lock = [](SurfaceHandle* handle, LockInfo* out) {
      Log().Add("Lock " + Name(handle));
      *out = LockInfo{handle, 640, 480, 640, backPixels};
      return true;
    };
    table.Unlock = [](LockInfo* lock) {
      Log().Add("Unlock " + Name(lock->handle));
      return true;
    };
    // No movie can be made: the game skips it.
    table.CreateMovie = [](ScreenRecord*, const char* path, bool onVideo) -> MovieRecord* {
      Log().Add(std::string("CreateMovie ") + path + " video " + (onVideo ? "1" : "0"));
      return nullptr;
    };
    table.StopMovie = [](MovieRecord*) {
      Log().Add("StopMovie");
      return true;
    };
    table.ReleaseMovie = [](MovieRecord*) { Log().Add("ReleaseMovie"); };
    table.CheckFrameFall = [](ScreenRecord*, std::uint32_t elapsedMs, std::uint32_t frameTime,
                              std::uint32_t rateDiv, bool useFlip) {
      Log().Add("CheckFrameFall " + std::to_string(elapsedMs) + " " + std::to_string(frameTime) +
                " " + std::to_string(rateDiv) + " " + (useFlip ? "1" : "0"));
      const int check = frameFallChecks++;
      // With lateFrames at 5 (binary 101), calls 0 and 2 are late and call 1 is on time. Shifting
      // a 64-bit value by 64 or more is undefined, so from call 64 on the answer is on time
      // without looking at the bits.
      return check >= 64 || ((lateFrames.load() >> check) & 1) == 0;
    };
    table.SetCurClip = [](ScreenRecord*, const RECT* rect) -> RECT* {
      Log().Add("SetCurClip " + Rect(rect));
      return nullptr;
    };
    table.SetViewPort = [](ScreenRecord*, const RECT* rect) {
      Log().Add("SetViewPort " + Rect(rect));
      return true;
    };
    table.Restore = [](SurfaceHandle* handle) -> ScreenResult {
      Log().Add("Restore " + Name(handle));
      return kScreenOk;
    };
    table.RestoreTexture = [](ScreenRecord*) { Log().Add("RestoreTexture"); };
    table.DrawCursor = [](LockInfo*, std::int32_t x, std::int32_t y, const CursorImage*,
                          CursorImage*) {
      Log().Add("DrawCursor " + std::to_string(x) + "," + std::to_string(y));
    };
    table.EraseCursor = [](LockInfo*, std::int32_t x, std::int32_t y, const CursorImage*,
                           const RECT* clip) {
      Log().Add("EraseCursor " + std::to_string(x) + "," + std::to_string(y) + " " + Rect(clip));
    };
    table.DrawBitmap = [](LockInfo* dst, std::int32_t x, std::int32_t y, const LockInfo* src,
                          const std::uint8_t*, const RECT* rect) {
      Log().Add("DrawBitmap " + Name(dst->handle) + " " + std::to_string(x) + "," +
                std::to_string(y) + " " + std::to_string(src->width) + "x" +
                std::to_string(src->height) + " " + Rect(rect));
    };
    // Chips the status panel draws with the party cards, unlogged.
    table.DrawChip = [](LockInfo*, std::int32_t, std::int32_t, const SpriteChip*,
                        const std::uint16_t*, std::int32_t) {};
    // What the input state reads every frame, unlogged: the front surface (intact unless a
    // test says it is lost) and the pointer at the top-left corner.
    table.IsSurfaceLost = [](SurfaceHandle*) { return !lost.load(); };
    table.GetCurPos = [](ScreenRecord*, POINT* out) {
      *out = POINT{0, 0};
      return out;
    };
    table.SetCurPos = [](ScreenRecord*, const POINT*) { return true; };
    // Leaves the pixels as they are, so with this table colours stay in the format they were given
    // in.
    table.ConvertPixel = [](ScreenRecord*, std::uint16_t*, std::int32_t) {};
    return table;
  }
};

// The fake music library: a table whose entries log the object they got.
struct FakeMusic {
  static inline MusicObject object{};

  // A pointer that is neither null nor the fake object gives "?", so a wrong object shows up in
  // the log instead of passing for the right one.
  static std::string Object(const MusicObject* music) {
    return music == &object ? "object" : music == nullptr ? "null" : "?";
  }

  static MusicDriver Table() {
    MusicDriver table;
    table.Play = [](MusicObject* music, const char* track, std::int32_t loop) {
      Log().Add("Play " + Object(music) + " " + track + " " + std::to_string(loop));
    };
    table.Stop = [](MusicObject* music) { Log().Add("Stop " + Object(music)); };
    table.FadeOut = [](MusicObject* music, std::int32_t ms, bool stopAtEnd) {
      Log().Add("FadeOut " + Object(music) + " " + std::to_string(ms) + " " +
                (stopAtEnd ? "1" : "0"));
    };
    table.FadeIn = [](MusicObject* music, std::int32_t ms, void*) {
      Log().Add("FadeIn " + Object(music) + " " + std::to_string(ms));
    };
    table.UpdateStream = [](MusicObject* music) { Log().Add("UpdateStream " + Object(music)); };
    table.SetVolume = [](MusicObject* music, std::int32_t volume) {
      Log().Add("SetVolume " + Object(music) + " " + std::to_string(volume));
    };
    // The window handle is left out of the log; only the object and the device id can be compared.
    table.Repeat = [](MusicObject* music, WindowHandle, std::uint32_t deviceId) {
      Log().Add("Repeat " + Object(music) + " " + std::to_string(deviceId));
    };
    return table;
  }
};

// The fake input library: Acquire and Unacquire log whether the caller held SharedLock; the
// devices report nothing held.
struct FakeInput {
  static InputDriver Table() {
    InputDriver table;
    table.GetKeyboard = [](InputDevices*, std::uint8_t keys[kKeyboardStateSize]) {
      std::fill(keys, keys + kKeyboardStateSize, std::uint8_t{0});
      return true;
    };
    table.GetMouse = [](InputDevices*, DIMOUSESTATE* out) {
      *out = DIMOUSESTATE{};
      return true;
    };
    table.GetStick = [](InputDevices*, DIJOYSTATE* out) {
      *out = DIJOYSTATE{};
      return true;
    };
    table.Acquire = [](InputDevices*) -> std::int32_t {
      // The lock is asked about on the thread that made the call, so " held" describes the caller
      // itself and not just that some thread owns SharedLock.
      Log().Add(std::string("Acquire") + (SharedLock.IsHeldByCurrentThread() ? " held" : ""));
      return 0;
    };
    table.Unacquire = [](InputDevices*) -> std::int32_t {
      Log().Add(std::string("Unacquire") + (SharedLock.IsHeldByCurrentThread() ? " held" : ""));
      return 0;
    };
    return table;
  }
};

}  // namespace qrvtest
