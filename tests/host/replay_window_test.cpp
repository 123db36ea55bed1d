// A replay in a real window: the window system's repaints and focus changes reach the game as
// nothing, so the frames the game hands over, by which the replay's events are counted, are its
// own however and whenever the window system sends them. Its own program: a replay holds for the
// whole process once started.
#include <SDL.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "host/messages.h"
#include "host/replay.h"
#include "host/window.h"

namespace {

std::intptr_t IgnoringProc(WindowHandle, std::uint32_t, std::uintptr_t, std::intptr_t) { return 0; }

TEST(ReplayWindow, RepaintsAndFocusChangesPostNothingToTheGame) {
  const std::string path = ::testing::TempDir() + "replay_window.replay";
  std::ofstream(path) << "# no input\n";
  ASSERT_EQ(setenv("QRV_REPLAY", path.c_str(), 1), 0);
  ASSERT_TRUE(host::StartReplayFromEnvironment());

  host::WindowParams params;
  params.title = "replay";
  params.width = 64;
  params.height = 48;
  params.proc = &IgnoringProc;
  params.frameWidth = 16;
  params.frameHeight = 16;
  WindowHandle window = host::CreateWindow(params);
  ASSERT_NE(window, nullptr);
  host::WindowInfo info;
  ASSERT_TRUE(host::GetWindowInfo(window, info));
  host::Message message;
  while (host::PeekMessage(message, true)) {
  }
  const int presents = host::PresentCount(window);

  for (const SDL_WindowEventID kind :
       {SDL_WINDOWEVENT_EXPOSED, SDL_WINDOWEVENT_FOCUS_LOST, SDL_WINDOWEVENT_FOCUS_GAINED}) {
    SDL_Event event{};
    event.type = SDL_WINDOWEVENT;
    event.window.windowID = info.sdlId;
    event.window.event = static_cast<Uint8>(kind);
    ASSERT_EQ(SDL_PushEvent(&event), 1);
  }
  std::vector<std::pair<std::uint32_t, std::uintptr_t>> posted;
  while (host::PeekMessage(message, true)) posted.emplace_back(message.message, message.wParam);
  for (const auto& [kind, wParam] : posted) {
    EXPECT_NE(kind, kWmPaint);
    EXPECT_NE(kind, kWmActivateApp) << "wParam " << wParam;
  }
  // The expose shows the last frame again instead.
  EXPECT_EQ(host::PresentCount(window), presents + 1);
  host::FreeWindow(window);
}

}  // namespace
