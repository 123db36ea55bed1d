// Not a test program: it calls the windowed set-up and a routine that only the full-screen
// routines have, so it pulls in routine files of both display modes and must not link (the test
// screen_mixed_modes_do_not_link builds it and expects the linker to name the mode marker).
#include "drivers/screen/fullscreen.h"
#include "drivers/screen/screen_core.h"

int main(int argc, char**) {
  if (argc < 100) return 0;
  bool found = false;
  screen::EnumModeCallback<screen::Rgb565>(host::DisplayMode{}, &found);
  return screen::InitScreen<screen::Rgb565>(0, 0, nullptr, false, false) != nullptr ? 1 : 0;
}
