// bmp_fixture_program <folder>: writes the fixtures of the BMP read-back test into <folder>:
// w640x3.bmp, w1x2.bmp, w3x2.bmp and w5x1.bmp through Bitmap::SaveBmp, and
// capture/Bmp/Capture000.bmp through a PrintScreen release sent to the game's window procedure,
// with the back buffer of the in-process RGB565 screen holding the same pattern. check_bmp.py
// computes the pattern on its own and reads every file back.

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "drivers/screen/in_process_binder.h"
#include "drivers/screen/pixel_layout.h"
#include "game/core/base/arena.h"
#include "game/core/devices/plugin_host.h"
#include "game/core/devices/screen_handles.h"
#include "game/core/graphics/bitmap.h"
#include "game/core/program/window_proc.h"
#include "host/messages.h"
#include "host/window_messages.h"

namespace {

// The RGB555 pattern: every channel takes 31, 16 and 0 among other values.
std::uint16_t Pattern(int x, int y) {
  const int red[4] = {31, 16, 0, (5 * x + 3 * y) % 32};
  const int green[4] = {0, 31, 16, (3 * x + y) % 32};
  const int blue[4] = {16, 0, 31, (x + 7 * y) % 32};
  return static_cast<std::uint16_t>(red[(x + y) % 4] << 10 | green[(x + 2 * y) % 4] << 5 |
                                    blue[(2 * x + y) % 4]);
}

bool SaveFixture(const std::string& folder, int width, int height) {
  std::vector<std::uint16_t> pixels;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) pixels.push_back(Pattern(x, y));
  }
  Bitmap bitmap;
  bitmap.Create(width, height, false, pixels.data());
  const std::string path =
      folder + "/w" + std::to_string(width) + "x" + std::to_string(height) + ".bmp";
  if (bitmap.SaveBmp(path)) return true;
  std::fprintf(stderr, "bmp_fixture_program: cannot write %s\n", path.c_str());
  return false;
}

bool Capture(const std::string& folder) {
  screen::BindInProcess<screen::Rgb565>(ScreenTable);
  ScreenHandles.screen = ScreenTable.InitScreen(0, 0, &GameWndProc, true, false);
  if (ScreenHandles.screen == nullptr) return false;
  ScreenHandles.back = ScreenTable.GetBack(ScreenHandles.screen);
  LockInfo lock{};
  if (!ScreenTable.Lock(ScreenHandles.back, &lock)) return false;
  for (std::uint32_t y = 0; y < lock.height; ++y) {
    std::uint16_t* row = lock.bits + y * lock.pitch;
    for (std::uint32_t x = 0; x < lock.width; ++x)
      row[x] = Pattern(static_cast<int>(x), static_cast<int>(y));
    ScreenTable.ConvertPixel(ScreenHandles.screen, row, static_cast<std::int32_t>(lock.width));
  }
  ScreenTable.Unlock(&lock);

  const std::string working = folder + "/capture";
  std::filesystem::create_directories(working);
  if (chdir(working.c_str()) != 0) return false;
  GameWndProc(ScreenTable.GetHWnd(ScreenHandles.screen), kWmKeyUp, kVkSnapshot, 0);

  ScreenTable.FreeScreen(ScreenHandles.back);
  ScreenTable.ExitScreen(ScreenHandles.screen);
  host::Message message;
  while (host::PeekMessage(message, true)) {
  }
  return std::filesystem::exists("Bmp/Capture000.bmp");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: bmp_fixture_program <folder>\n");
    return 2;
  }
  const std::string folder = argv[1];
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  ArenaInit();
  bool ok = true;
  for (const auto& [width, height] : {std::pair{640, 3}, {1, 2}, {3, 2}, {5, 1}}) {
    ok = SaveFixture(folder, width, height) && ok;
  }
  if (!Capture(folder)) {
    std::fprintf(stderr, "bmp_fixture_program: the capture was not written\n");
    ok = false;
  }
  return ok ? 0 : 1;
}
