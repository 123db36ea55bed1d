/*
 * Checks how SDL events and posted messages become window messages, and which of them reach the
 * game's procedure on an open RGB565 screen. An event pushed into SDL's queue is shown to the
 * listeners, translated when a message is fetched, and handed to the procedure on dispatch;
 * SendWindowMessage takes the direct way without the queue. The test procedure notes each call in
 * RecordedCalls and returns what SetAnswer supplies. Some requests are settled by the window
 * before the procedure sees them, which the tests recognise by an empty record.
 */
#include <SDL.h>
#include <gtest/gtest.h>

#include <thread>
#include <utility>
#include <vector>

#include "drivers/screen/screen_record.h"
#include "host/messages.h"
#include "host/sdl_handles.h"
#include "host/window.h"
#include "tests/drivers/screen/screen_test_support.h"

namespace {

using screentest::Call;
using screentest::RecordedCalls;

class ScreenMessages : public screentest::OpenScreen<screen::Rgb565> {
 protected:
  WindowHandle Window() { return this->driver_.GetHWnd(this->screen_); }
  // SDL events name their window by SDL's number while messages carry a WindowHandle, so tests
  // that build events need this lookup.
  std::uint32_t SdlId() {
    host::WindowInfo info;
    EXPECT_TRUE(host::GetWindowInfo(Window(), info));
    return info.sdlId;
  }
};

SDL_Event WindowEvent(std::uint32_t sdlId, SDL_WindowEventID id) {
  // Zeroing the event leaves the fields not set below with a defined value.
  SDL_Event event{};
  event.type = SDL_WINDOWEVENT;
  event.window.windowID = sdlId;
  event.window.event = static_cast<Uint8>(id);
  return event;
}

SDL_Event KeyEvent(std::uint32_t sdlId, Uint32 type, SDL_Scancode scancode) {
  SDL_Event event{};
  event.type = type;
  event.key.windowID = sdlId;
  event.key.keysym.scancode = scancode;
  // The key code is derived from the scancode through SDL's current keyboard layout, so the two
  // fields agree as in a real event.
  event.key.keysym.sym = SDL_GetKeyFromScancode(scancode);
  return event;
}

TEST_F(ScreenMessages, SdlEventsReachTheGameProcedureAsMessages) {
  const std::uint32_t id = SdlId();
  const WindowHandle w = Window();
  const auto self = reinterpret_cast<std::uintptr_t>(w);
  SDL_Event motion{};
  motion.type = SDL_MOUSEMOTION;
  motion.motion.windowID = id;
  motion.motion.x = 10;
  motion.motion.y = 20;
  // A quit event carries no window number, yet it is expected to arrive as a close message for the
  // screen's window.
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  SDL_Event button{};
  button.type = SDL_MOUSEBUTTONDOWN;
  button.button.windowID = id;
  button.button.button = SDL_BUTTON_LEFT;
  struct Case {
    const char* name;
    std::vector<SDL_Event> events;
    std::vector<Call> calls;
  };
  // An event does not always give one call: PrintScreen is reported on release only, and ordinary
  // keys and mouse buttons give none. Losing and gaining focus share one message and differ in
  // wParam, 0 and then 1.
  const Case cases[] = {
      {"exposed", {WindowEvent(id, SDL_WINDOWEVENT_EXPOSED)}, {{w, kWmPaint, 0, 0}}},
      {"close request", {WindowEvent(id, SDL_WINDOWEVENT_CLOSE)}, {{w, kWmClose, 0, 0}}},
      {"quit", {quit}, {{w, kWmClose, 0, 0}}},
      {"focus lost, then gained",
       {WindowEvent(id, SDL_WINDOWEVENT_FOCUS_LOST), WindowEvent(id, SDL_WINDOWEVENT_FOCUS_GAINED)},
       {{w, kWmActivateApp, 0, 0}, {w, kWmActivateApp, 1, 0}}},
      {"mouse motion", {motion}, {{w, kWmSetCursor, self, kHtClient}}},
      {"pointer enters",
       {WindowEvent(id, SDL_WINDOWEVENT_ENTER)},
       {{w, kWmSetCursor, self, kHtClient}}},
      {"PrintScreen pressed, then released",
       {KeyEvent(id, SDL_KEYDOWN, SDL_SCANCODE_PRINTSCREEN),
        KeyEvent(id, SDL_KEYUP, SDL_SCANCODE_PRINTSCREEN)},
       {{w, kWmKeyUp, kVkSnapshot, 0}}},
      {"another key, a mouse button",
       {KeyEvent(id, SDL_KEYDOWN, SDL_SCANCODE_A), KeyEvent(id, SDL_KEYUP, SDL_SCANCODE_A), button},
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The record keeps growing across calls, so it is emptied before each case is compared.
    RecordedCalls().clear();
    // SDL_PushEvent takes a non-const pointer, hence the loop copy. It returns 1 when the event
    // was queued and 0 when a filter dropped it.
    for (SDL_Event event : c.events) ASSERT_EQ(SDL_PushEvent(&event), 1);
    EXPECT_TRUE(screentest::DispatchPending());
    EXPECT_EQ(RecordedCalls(), c.calls);
  }
}

TEST_F(ScreenMessages, ListenersSeeEveryEventInOrderBeforeItIsTranslated) {
  const std::uint32_t id = SdlId();
  std::vector<std::pair<int, std::uint32_t>> heard;
  const int first = host::AddEventListener([&](const SDL_Event& event) {
    heard.emplace_back(1, event.type);
    // The game's procedure has not seen the event yet.
    EXPECT_TRUE(RecordedCalls().empty());
  });
  const int second =
      host::AddEventListener([&](const SDL_Event& event) { heard.emplace_back(2, event.type); });
  SDL_Event key = KeyEvent(id, SDL_KEYUP, SDL_SCANCODE_A);
  SDL_Event exposed = WindowEvent(id, SDL_WINDOWEVENT_EXPOSED);
  SDL_PushEvent(&key);
  SDL_PushEvent(&exposed);
  host::Message message;
  // The key release yields no message, so this one fetch passes over it and returns the paint
  // message. That is why both events have been heard afterwards.
  ASSERT_TRUE(host::PeekMessage(message, true));
  EXPECT_EQ(message.message, kWmPaint);
  // Both listeners hear the first event, in the order they were added, before either hears the
  // second.
  const std::vector<std::pair<int, std::uint32_t>> expected = {
      {1, SDL_KEYUP}, {2, SDL_KEYUP}, {1, SDL_WINDOWEVENT}, {2, SDL_WINDOWEVENT}};
  EXPECT_EQ(heard, expected);

  host::RemoveEventListener(first);
  heard.clear();
  SDL_PushEvent(&key);
  // No message comes out, but the event was still taken from the queue and shown to the remaining
  // listener.
  EXPECT_FALSE(host::PeekMessage(message, true));
  EXPECT_EQ(heard, (std::vector<std::pair<int, std::uint32_t>>{{2, SDL_KEYUP}}));
  // The listeners capture local variables by reference, so they must be removed before the test
  // returns.
  host::RemoveEventListener(second);
}

TEST_F(ScreenMessages, SetCursorOverAnotherWindowShowsTheArrowWithoutTheGame) {
  host::SetSystemCursorVisible(false);
  // Only the address is used, as a handle value that differs from the window's own.
  int other = 0;
  host::SendWindowMessage(Window(), kWmSetCursor, reinterpret_cast<std::uintptr_t>(&other),
                          kHtClient);
  EXPECT_TRUE(RecordedCalls().empty());
  EXPECT_TRUE(host::IsSystemCursorVisible());
  // SDL_QUERY reads the cursor state without changing it.
  EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_ENABLE);
}

TEST_F(ScreenMessages, GameHidesTheCursorAndDefaultProcessingShowsIt) {
  // Returning 1 tells the sender that the game has dealt with the cursor, so it stays hidden until
  // the test calls the default processing itself.
  screentest::SetAnswer([](const Call& call) -> std::intptr_t {
    if (call.message != kWmSetCursor) return 0;
    host::SetSystemCursorVisible(false);
    return 1;
  });
  const auto self = reinterpret_cast<std::uintptr_t>(Window());
  EXPECT_EQ(host::SendWindowMessage(Window(), kWmSetCursor, self, kHtClient), 1);
  EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_DISABLE);
  host::DefaultWindowProc(Window(), kWmSetCursor, self, kHtClient);
  EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_ENABLE);
}

TEST_F(ScreenMessages, MinMaxRequestIsAnsweredByTheWindow) {
  // The structure starts at zero and travels as a pointer in lParam, so 64 and 48 must have been
  // written by the window.
  MinMaxInfo info{0, 0};
  EXPECT_EQ(host::SendWindowMessage(Window(), kWmGetMinMaxInfo, 0,
                                    reinterpret_cast<std::intptr_t>(&info)),
            0);
  EXPECT_TRUE(RecordedCalls().empty());
  EXPECT_EQ(info.minWidth, 64);
  EXPECT_EQ(info.minHeight, 48);
}

TEST_F(ScreenMessages, SystemCommandIsForwardedUnchanged) {
  // Answering with wParam lets the returned value show both that the argument arrived and that the
  // answer came back.
  screentest::SetAnswer([](const Call& call) { return static_cast<std::intptr_t>(call.wParam); });
  EXPECT_EQ(host::SendWindowMessage(Window(), kWmSysCommand, kScKeyMenu, 0),
            static_cast<std::intptr_t>(kScKeyMenu));
  EXPECT_EQ(RecordedCalls(), (std::vector<Call>{{Window(), kWmSysCommand, kScKeyMenu, 0}}));
}

TEST_F(ScreenMessages, CloseAnsweredByDefaultProcessingDestroysTheWindow) {
  screentest::SetAnswer([](const Call& call) {
    return host::DefaultWindowProc(call.window, call.message, call.wParam, call.lParam);
  });
  // The handle is saved now because the checks after the dispatch still compare against it, when
  // the window is already gone.
  const WindowHandle window = Window();
  SDL_Event close = WindowEvent(SdlId(), SDL_WINDOWEVENT_CLOSE);
  SDL_PushEvent(&close);
  host::Message message;
  ASSERT_TRUE(host::WaitMessage(message));
  EXPECT_EQ(message.message, kWmClose);
  host::DispatchMessage(message);
  EXPECT_FALSE(host::IsWindowAlive(window));
  EXPECT_EQ(RecordedCalls(), (std::vector<Call>{{window, kWmClose, 0, 0}}));
  // WaitMessage returns false for the quit message that follows the destroyed window, yet still
  // fills in `message`. A message loop can end on that result.
  EXPECT_FALSE(host::WaitMessage(message));
  EXPECT_EQ(message.message, kWmQuit);
  EXPECT_EQ(host::LiveSdlObjects(host::SdlObject::kWindow), 0);
  // TearDown's ExitScreen frees the destroyed window without another destroy.
}

TEST_F(ScreenMessages, ThreadMessageFromAnotherThreadCallsNoProcedure) {
  std::thread game([] { host::PostThreadMessage(kGameThreadEnded, 0, 0); });
  host::Message message;
  // Waiting works whether the thread posts before or after this call, so the join can come later.
  ASSERT_TRUE(host::WaitMessage(message));
  game.join();
  EXPECT_EQ(message.window, nullptr);
  EXPECT_EQ(message.message, kGameThreadEnded);
  EXPECT_EQ(host::DispatchMessage(message), 0);
  EXPECT_TRUE(RecordedCalls().empty());
}

TEST_F(ScreenMessages, WindowMessagesPostedFromAnotherThreadArriveInOrder) {
  const WindowHandle window = Window();
  std::thread game([window] {
    for (std::uint32_t i = 0; i < 100; ++i) host::PostWindowMessage(window, kMmMciNotify, i, 7);
  });
  // Joining first puts all 100 messages in the queue before dispatching starts; otherwise
  // DispatchPending could finish too early.
  game.join();
  EXPECT_TRUE(screentest::DispatchPending());
  // A fatal check, since the loop below indexes the record up to 99.
  ASSERT_EQ(RecordedCalls().size(), 100u);
  for (std::uint32_t i = 0; i < 100; ++i) {
    EXPECT_EQ(RecordedCalls()[i], (Call{window, kMmMciNotify, i, 7}));
  }
}

}  // namespace
