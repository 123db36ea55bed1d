#include "game/core/graphics/screen_capture.h"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <new>
#include <string>

#include "game/core/devices/plugin_host.h"
#include "game/core/devices/screen_handles.h"
#include "game/core/graphics/bitmap.h"
#include "game/core/input/pause.h"
#include "game/core/state/pass_state.h"
#include "host/file.h"
#include "host/paths.h"

namespace {

constexpr std::int32_t kCaptureWidth = 640;
constexpr std::int32_t kCaptureHeight = 480;
// Capture000 .. Capture998; when all exist the last one is written again.
constexpr int kLastCapture = 998;

// The folder is created and written with this one spelling, so that the file can be created
// on a file system that tells cases apart.
constexpr char kCaptureFolder[] = "Bmp";

std::string CaptureName(int n) {
  char name[32];
  std::snprintf(name, sizeof name, "%s\\Capture%.3d.bmp", kCaptureFolder, n);
  return name;
}

// The first name that cannot be opened.
std::string ChooseCaptureName() {
  for (int n = 0; n < kLastCapture; ++n) {
    std::string name = CaptureName(n);
    if (!host::File::Open(host::GamePathToNative(name)).IsValid()) return name;
  }
  return CaptureName(kLastCapture);
}

}  // namespace

void CaptureScreen() {
  // Before the game thread has made the back handle there is nothing to capture. The player is
  // shown nothing on any failure.
  if (ScreenHandles.back == nullptr) {
    std::fprintf(stderr, "screen capture: there is no back buffer yet\n");
    return;
  }
  host::CreateFolder(kCaptureFolder);
  const std::string name = ChooseCaptureName();
  PauseGame(kPauseCapture);
  const std::unique_ptr<std::uint16_t[]> pixels(new (std::nothrow)
                                                    std::uint16_t[kCaptureWidth * kCaptureHeight]);
  LockInfo lock{};
  if (pixels != nullptr && ScreenTable.Lock(ScreenHandles.back, &lock)) {
    Bitmap capture;
    capture.Create(kCaptureWidth, kCaptureHeight, false, pixels.get());
    const RECT whole{0, 0, kCaptureWidth, kCaptureHeight};
    capture.CopyFrom(0, 0, &lock, &whole);
    ScreenTable.Unlock(&lock);
    capture.RestorePixels();
    if (!capture.SaveBmp(name)) {
      std::fprintf(stderr, "screen capture: %s could not be written\n", name.c_str());
    }
  } else {
    std::fprintf(stderr, "screen capture: the back buffer could not be locked\n");
  }
  ResumeGame(kPauseCapture);
}
