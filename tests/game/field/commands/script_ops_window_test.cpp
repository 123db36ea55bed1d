/*
 * Runs the script commands that open choices and shops, write to the status panel and show
 * notices, together with the windows they open. A Run moves the script and a Tick of the manager
 * moves the windows, so a test alternates them to play out a wait. A waiting command leaves the
 * thread's Offset on itself and is run again next time, which is how the tests tell waiting from
 * going on. Keys are fed through the global Input, and several tests check that a key already used
 * or held is suppressed for what comes next.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "game/core/data/settings.h"
#include "game/core/input/input_state.h"
#include "game/field/commands/shop_event_queue.h"
#include "game/menus/script_choice_window.h"
#include "game/menus/status_panel.h"
#include "tests/game/field/commands/service_command_fixture.h"

namespace cmdtest {
namespace {

using menutest::kKeyDecide;
using menutest::kKeyDown;
// The bit that ends PanelWaitKey in the test below, where kKeyDown alone does not.
constexpr KeyMask kWaitKey = KeyMask{1} << 18;

// Sets the globals that the window commands share to known values and puts the shop opener back
// afterwards, since a test may replace it.
class WindowOpsTest : public ServiceCommandTest {
 protected:
  WindowOpsTest() {
    manager->layerRect = RECT{16, 16, 528, 336};
    Input.mouseMode = false;
    // Outside the layer rectangle, so the pointer rests on no window placed inside it.
    Input.pointer = POINT{600, 460};
    ChoiceSeriesCounter = -1;
    // No row has this number, so a test can tell a choice that was made from one still open.
    State().MenuSelect = -7;
    ShopEvents().Reset();
    previousShop_ = SetShopWindowOpener(nullptr);
  }
  ~WindowOpsTest() override {
    SetShopWindowOpener(previousShop_);
    ChoiceSeriesCounter = -1;
  }

  // The press lasts for this one tick. It is cleared again so that the next Run or Tick does not
  // take it for a new one.
  void Frame(KeyMask pressed = 0) {
    Input.pressed = pressed;
    manager->Tick();
    Input.pressed = 0;
  }
  // The script choice windows open now.
  std::vector<ScriptChoiceWindow*> Choices() const {
    std::vector<ScriptChoiceWindow*> found;
    for (std::int32_t slot = 0; slot < kWindowSlots; ++slot) {
      // An empty slot gives a null pointer, which the cast passes through, so empty slots and
      // other kinds of window are both skipped.
      if (auto* w = dynamic_cast<ScriptChoiceWindow*>(manager->WindowAt(slot))) found.push_back(w);
    }
    return found;
  }

  ShopWindowOpener previousShop_ = nullptr;
};

TEST_F(WindowOpsTest, AChoiceWithoutTextsOpensAnEmptyWindowAndConsumesHeldKeys) {
  Input.held = kKeyDown | kKeyDecide;
  Input.suppressed = 0;
  Load("ChoiceWindow 2, 14, 12, 3, -1\nE: Yield\n");
  Run();
  EXPECT_EQ(thread_.Offset, Sym("E") + 1);
  const std::vector<ScriptChoiceWindow*> choices = Choices();
  ASSERT_EQ(choices.size(), 1u);
  EXPECT_EQ(choices[0]->rowCount, 0);
  EXPECT_EQ(choices[0]->placement.x, 2);
  EXPECT_EQ(choices[0]->placement.lines, 3);
  // Keys that were down before the window opened are suppressed, so they cannot move or decide the
  // new choice.
  EXPECT_EQ(Input.suppressed & (kKeyDown | kKeyDecide), kKeyDown | kKeyDecide);
  CloseWindow(choices[0]);
  manager->Tick();
}

TEST_F(WindowOpsTest, WaitWindowsWaitsForTheChoiceWhichLandsInMenuSelect) {
  Load("ChoiceWindow 2, 14, 12, 3, -1, \"A\", \"B\"\nW: WaitWindows\nE: Yield\n");
  Run();
  EXPECT_EQ(thread_.Offset, Sym("W"));
  ASSERT_EQ(Choices().size(), 1u);
  EXPECT_EQ(Choices()[0]->rowCount, 2);
  // One tick without keys comes before the first press. Down then moves from row 0 to row 1, and
  // the decision writes that 1 within the tick, before the script runs again.
  Frame();
  Frame(kKeyDown);
  Run();
  EXPECT_EQ(thread_.Offset, Sym("W"));
  Frame(kKeyDecide);
  EXPECT_EQ(State().MenuSelect, 1);
  Run();
  EXPECT_EQ(thread_.Offset, Sym("E") + 1);
}

// The last 8 of the 40 texts get no row but must still be read. Otherwise the thread would take
// them for commands and miss E.
TEST_F(WindowOpsTest, AChoiceKeepsThirtyTwoRowsAndReadsPastEveryText) {
  std::string script = "ChoiceWindow 2, 1, 12, 3, -1";
  for (int i = 0; i < 40; ++i) script += ", \"R" + std::to_string(i) + "\"";
  Load(script + "\nE: Yield\n");
  Run();
  EXPECT_EQ(thread_.Offset, Sym("E") + 1);
  ASSERT_EQ(Choices().size(), 1u);
  EXPECT_EQ(Choices()[0]->rowCount, 32);
  CloseWindow(Choices()[0]);
  manager->Tick();
}

TEST_F(WindowOpsTest, WithEverySlotTakenNothingOpensAndTheScriptGoesOn) {
  std::vector<Window*> taken;
  for (;;) {
    auto* w = NewWindow<menutest::LogWindow>(-1, "x", &log);
    // A null window is the sign that no slot is left, so the loop needs no knowledge of how many
    // there are.
    if (w == nullptr) break;
    taken.push_back(w);
  }
  const std::int32_t open = manager->OpenWindowCount();
  Load("ChoiceWindow 2, 14, 12, 3, -1, \"A\"\nE: Yield\n");
  Run();
  EXPECT_EQ(thread_.Offset, Sym("E") + 1);
  EXPECT_TRUE(Choices().empty());
  EXPECT_EQ(manager->OpenWindowCount(), open);
  for (Window* w : taken) FreeWindow(w);
}

TEST_F(WindowOpsTest, TheShopsEventsComeOutInOrderOnePerCommand) {
  // Static, because the opener below captures nothing and could not reach an ordinary local.
  static std::vector<std::uint16_t> goods;
  goods.clear();
  SetShopWindowOpener([](ShopEventQueue& queue, const std::uint8_t* list) {
    // The goods arrive as 16-bit keys, low byte first, and 0xFFFF ends the list. OpenShop 3, 4 is
    // therefore read as 3, 4, 0xFFFF.
    for (const std::uint8_t* p = list;; p += 2) {
      const auto key = static_cast<std::uint16_t>(p[0] | p[1] << 8);
      goods.push_back(key);
      if (key == 0xFFFF) break;
    }
    queue.Add(2);
    queue.Add(5);
    return true;
  });
  ShopEvents().Add(9);  // emptied when the shop opens
  panel_->forcedDelay = 3;
  Input.suppressed = 0;
  Load(
      "OpenShop 3, 4\nPopShopEvent 10\nYield\nPopShopEvent 10\nYield\nP: PopShopEvent "
      "300\nYield\n");
  Run();
  EXPECT_EQ(goods, (std::vector<std::uint16_t>{3, 4, 0xFFFF}));
  EXPECT_EQ(Input.suppressed, KeyMask{0x031800F0});
  // The 2 is the first event of the opener, so the 9 queued earlier is gone. The 5 stays in the
  // queue for the next command.
  EXPECT_EQ(State().Work[10], 2);
  EXPECT_EQ(panel_->forcedDelay, -1);
  Run();
  EXPECT_EQ(State().Work[10], 5);
  // An empty queue: the command waits.
  Run();
  EXPECT_EQ(thread_.Offset, Sym("P"));
  // Work holds 256 entries: the event is taken and nothing written.
  ShopEvents().Add(7);
  const std::unique_ptr<GameState> before = std::make_unique<GameState>();
  std::memcpy(static_cast<void*>(before.get()), game_.state, sizeof(GameState));
  Run();
  EXPECT_GT(thread_.Offset, Sym("P"));
  EXPECT_TRUE(ShopEvents().IsEmpty());
  EXPECT_EQ(std::memcmp(before.get(), game_.state, sizeof(GameState)), 0);
}

// The fixture set a null opener, so no shop adds an event and PopShopEvent stays where it is.
TEST_F(WindowOpsTest, WithoutAShopWindowTheWaitForEventsGoesOn) {
  Load("OpenShop 3\nP: PopShopEvent 1\n");
  Run();
  EXPECT_EQ(thread_.Offset, Sym("P"));
}

TEST(ShopEventQueueTest, TheSixteenthEventIsDroppedAndTheFifteenKept) {
  ShopEventQueue queue;
  queue.Reset();
  // The sixteenth event finds the queue full and is lost. It must not push out event 1, which is
  // the first to be taken below.
  for (int e = 1; e <= 16; ++e) queue.Add(e);
  for (int e = 1; e <= 15; ++e) {
    ASSERT_FALSE(queue.IsEmpty());
    EXPECT_EQ(queue.Pop(), e);
  }
  EXPECT_TRUE(queue.IsEmpty());
  // Around the ring again.
  queue.Add(40);
  EXPECT_EQ(queue.Pop(), 40);
  EXPECT_TRUE(queue.IsEmpty());
}

// A message opened beforehand keeps the command from starting its own. It tries again on each run
// and goes on only once the panel is free.
TEST_F(WindowOpsTest, PanelBeginMessageWaitsForTheOpenMessage) {
  ASSERT_TRUE(panel_->BeginMessage());
  Load("B: PanelBeginMessage\nE: Yield\n");
  Run();
  Run();
  EXPECT_EQ(thread_.Offset, Sym("B"));
  panel_->EndMessage();
  Run();
  EXPECT_EQ(thread_.Offset, Sym("E") + 1);
  EXPECT_EQ(panel_->mode, StatusPanel::kMessageMode);
}

TEST_F(WindowOpsTest, PanelWaitKeyWaitsForTheTextThenForTheKey) {
  ASSERT_TRUE(panel_->BeginMessage());
  Load("W: PanelWaitKey\nPush 1\nYield\n");
  panel_->SetMessage("ABCDEF");
  for (int i = 0; i < 3; ++i) {
    // Even the right key is ignored here: the panel is never updated in this loop, so the text is
    // not written out yet.
    Input.pressed = kWaitKey | kKeyDecide;
    Run();
    EXPECT_EQ(thread_.Offset, Sym("W"));
  }
  // Done: another key waits, the wait key ends the wait.
  panel_->ClearMessage(true);
  ASSERT_TRUE(panel_->IsMessageDone());
  Input.pressed = kKeyDown;
  Run();
  EXPECT_EQ(thread_.Offset, Sym("W"));
  sounds.clear();
  Input.suppressed = 0;
  Input.pressed = kWaitKey | kKeyDown;
  Run();
  EXPECT_EQ(thread_.Offset, Sym("W") + 1);
  // The Push after the command has not run, so the stack is still empty.
  EXPECT_EQ(thread_.StackPointer, -1) << "the command yields";
  EXPECT_EQ(sounds, (Calls{"0x7004"}));
  // Of the two keys pressed, only the other one ends up suppressed.
  EXPECT_EQ(Input.suppressed, kKeyDown);
}

// The command yields even when it has nothing left to wait for. In both runs the Push stays
// undone, and only the Offset tells the two apart.
TEST_F(WindowOpsTest, PanelWaitTextAlwaysYieldsAndAdvancesOnceTheTextIsDone) {
  ASSERT_TRUE(panel_->BeginMessage());
  panel_->SetMessage("ABCDEF");
  Load("W: PanelWaitText\nPush 1\nYield\n");
  Run();
  EXPECT_EQ(thread_.Offset, Sym("W"));
  panel_->ClearMessage(true);
  Run();
  EXPECT_EQ(thread_.Offset, Sym("W") + 1);
  EXPECT_EQ(thread_.StackPointer, -1);
}

// The input of one frame with `down` held, as the poll makes it: a key is pressed in the first
// frame it is held, and a suppressed key stays out until it is released.
void PollKeys(KeyMask down) {
  // Held had its suppressed keys taken out last frame, so such a key looks newly pressed here
  // while it is still down. The last line of the function removes it again.
  Input.pressed = down & ~Input.held;
  Input.released = Input.held & ~down;
  Input.held = down;
  // Must come before suppressed is trimmed: a key released in this frame is still marked, and its
  // release is hidden too.
  Input.released &= ~Input.suppressed;
  // Needs held with all the keys that are down. Were the suppressed ones taken out first, nothing
  // would remain marked and a key still down would count as pressed again.
  Input.suppressed &= Input.held;
  Input.held &= ~Input.suppressed;
  Input.pressed &= ~Input.suppressed;
}

// A question's text written out by a press (a tap, or a hold that ends after the choice opened,
// its release included): the choice opens and waits; a press of its own decides.
TEST_F(WindowOpsTest, ThePressThatWritesAQuestionOutLeavesItsChoiceOpen) {
  struct Wait {
    std::int32_t kept = Settings.MessageWait;
    // The destructor restores the setting even when an ASSERT leaves the test early.
    ~Wait() { Settings.MessageWait = kept; }
  } wait;
  Settings.MessageWait = 2;
  ASSERT_TRUE(panel_->BeginMessage());
  Input.held = 0;
  Input.suppressed = 0;
  // One field frame in the game's order: input, the event script, the windows, the typewriter.
  auto frame = [&](KeyMask down) {
    PollKeys(down);
    Run();
    manager->Tick();
    panel_->Update();
  };
  const struct {
    const char* name;
    KeyMask key;
    int frames;
  } presses[] = {{"enter tapped", kKeyMasks.decide, 1},
                 {"enter held", kKeyMasks.decide, 6},
                 {"escape held", kKeyMasks.cancel, 6}};
  for (const auto& press : presses) {
    SCOPED_TRACE(press.name);
    State().MenuSelect = -7;
    Load(
        "PanelSetMessage \"SAIL AWAY?\"\nPanelWaitText\nChoiceWindow 24, 14, 6, 2, 1, "
        "\"YES\", \"NO\"\nW: WaitWindows\nE: Yield\n");
    // The first frame sets the message and reaches PanelWaitText. After the second the text is
    // still being written, which the press needs in order to have something to finish.
    frame(0);
    frame(0);
    ASSERT_FALSE(panel_->IsMessageDone());
    frame(press.key);
    EXPECT_TRUE(panel_->IsMessageDone()) << "the press writes the text out";
    // While the key stays down the script passes the wait and opens the choice, so a held key
    // meets the new window. A tap has no such frames.
    for (int n = 1; n < press.frames; ++n) frame(press.key);
    for (int n = 0; n < 4; ++n) frame(0);
    EXPECT_EQ(thread_.Offset, Sym("W"));
    ASSERT_EQ(Choices().size(), 1u) << "the choice waits";
    EXPECT_EQ(State().MenuSelect, -7);
    // The window takes the press after the script's turn in this frame, so the script passes
    // WaitWindows only in the next one.
    frame(kKeyMasks.decide);
    frame(0);
    EXPECT_EQ(State().MenuSelect, 0);
    EXPECT_EQ(thread_.Offset, Sym("E") + 1);
    manager->Tick();
    EXPECT_TRUE(Choices().empty());
  }
}

TEST_F(WindowOpsTest, PanelEndMessageTakesTheFrameCounter) {
  ASSERT_TRUE(panel_->BeginMessage());
  game_.frameCounterA = 40960;
  Load("PanelEndMessage\nYield\n");
  Run();
  EXPECT_EQ(panel_->mode, StatusPanel::kStatusMode);
  EXPECT_EQ(engine_.messageEndTime, 40960);
}

TEST_F(WindowOpsTest, SpeakerAndMessageStayInTheScriptCode) {
  Load("PanelBeginMessage\nPanelSetSpeaker \"\"\nPanelSetMessage \"HI\"\nYield\n");
  Run();
  ASSERT_NE(panel_->speaker, nullptr);
  EXPECT_STREQ(panel_->speaker, "");
  EXPECT_STREQ(panel_->messageStart, "HI");
  // The panel points into the script's own bytes and keeps no copy, so the code must stay in place
  // for as long as the text is shown.
  EXPECT_GE(panel_->messageStart, reinterpret_cast<const char*>(code_.data()));
  EXPECT_LT(panel_->messageStart, reinterpret_cast<const char*>(code_.data() + code_.size()));
}

TEST_F(WindowOpsTest, NoticeTextRunsItsModalFramesAndTheThreadGoesOn) {
  // The notice runs its own frames inside the command, so the key has to be fed from this hook.
  // Frame 2 presses decide, which ends the notice after two frames.
  frame.onFrame = [](int n) { Input.pressed = n == 2 ? kKeyDecide : 0; };
  Input.held = kKeyDown;
  Input.suppressed = 0;
  Load("NoticeText \"NOTE\"\nE: Yield\n");
  Run();
  // The hook's last press is still set after the loop and would otherwise remain in the global
  // input.
  Input.pressed = 0;
  EXPECT_EQ(frame.frames, 2);
  EXPECT_EQ(thread_.Offset, Sym("E") + 1);
  EXPECT_EQ(manager->OpenWindowCount(), 0);
  EXPECT_NE(Input.suppressed & kKeyDown, KeyMask{0});
}

TEST_F(WindowOpsTest, ChoiceSeriesBeginAndEnd) {
  Load("ChoiceSeriesBegin\nYield\nChoiceSeriesEnd\nYield\n");
  Run();
  EXPECT_NE(ChoiceSeriesCounter, -1);
  Run();
  // A counter of -1 stands for no series running, the same value the fixture sets around each
  // test.
  EXPECT_EQ(ChoiceSeriesCounter, -1);
}

// Every command of the group that neither waits nor runs a modal loop reads exactly its
// operands: the thread lands on the next one.
TEST_F(WindowOpsTest, EachCommandEndsAtTheNextCommand) {
  for (const char* command :
       {"ChoiceWindow 2, 14, 12, 3, -1, \"A\"", "WaitWindows", "PanelBeginMessage",
        "PanelSetSpeaker \"S\"", "PanelSetMessage \"M\"", "PanelResetWriter", "PanelClearMessage",
        "PanelEndMessage", "OpenShop 1, 2", "PopShopEvent 3", "ChoiceSeriesBegin",
        "ChoiceSeriesEnd"}) {
    // PopShopEvent would wait on an empty queue and never reach N.
    ShopEvents().Add(1);
    Load(std::string(command) + "\nN: Yield\n");
    Run();
    EXPECT_EQ(thread_.Offset, Sym("N") + 1) << command;
    // An open choice would hold up a later WaitWindows, so each command starts with none left
    // over.
    for (ScriptChoiceWindow* w : Choices()) CloseWindow(w);
    manager->Tick();
  }
}

}  // namespace
}  // namespace cmdtest
