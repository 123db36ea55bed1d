// The window manager: slots, lists, messages, focus, the frame tick and modal loops.
#include "game/menus/window_manager.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "game/core/input/input_state.h"
#include "tests/game/menus/support/menu_fixture.h"
#include "tests/support/stderr_capture.h"

namespace menutest {
namespace {

using ManagerTest = MenuTest;

// A modal window: counts itself while open and closes on the frame the test names.
class ModalWindow final : public LogWindow {
 public:
  using LogWindow::LogWindow;
  // The count rises before the base class opens the window and falls before it closes it, so it
  // already includes the window when Open is logged and no longer does when Close is logged.
  void Open() override {
    ++WindowManager::Instance()->modalCount;
    LogWindow::Open();
  }
  void Close() override {
    --WindowManager::Instance()->modalCount;
    LogWindow::Close();
  }
};

// Slots are handed out from 63 downwards and openHead follows the newest one. Allocation alone
// does not place a window in the z-order: zFront stays -1 until OpenWindow is called.
TEST_F(ManagerTest, AFreshManagerAllocatesFromTheTopSlotDown) {
  EXPECT_EQ(WindowManager::Instance(), manager);
  EXPECT_EQ(manager->focus, -1);
  EXPECT_TRUE(manager->fullRedraw);
  EXPECT_EQ(manager->layerRect.right, 544);
  EXPECT_EQ(manager->backgroundPicture.width, 640);
  EXPECT_EQ(manager->frameStyle, 0);
  EXPECT_EQ(manager->frameChips.clipRight, 640);
  std::int32_t slots[3];
  for (std::int32_t& slot : slots) {
    slot = manager->SlotOf(NewWindow<LogWindow>(-1, "w", &log));
  }
  EXPECT_EQ(slots[0], 63);
  EXPECT_EQ(slots[1], 62);
  EXPECT_EQ(slots[2], 61);
  EXPECT_EQ(manager->openHead, 61);
  EXPECT_EQ(manager->zFront, -1);
  EXPECT_EQ(manager->OpenWindowCount(), 3);
  const WindowSlot& s = manager->slots[62];
  // The sums check the flags in groups: the four that a new window starts with set, then the three
  // that it starts with clear.
  EXPECT_EQ(s.fresh + s.dirty + s.visible + s.active, 4);
  EXPECT_EQ(s.closing + s.translucent + s.noFocus, 0);
  OpenWindow(manager->WindowAt(62));
  EXPECT_EQ(manager->zFront, 62);
  EXPECT_EQ(log, (Calls{"w Open"}));
  for (std::int32_t slot : slots) CloseWindow(manager->WindowAt(slot));
  manager->Tick();
  EXPECT_EQ(manager->OpenWindowCount(), 0);
}

TEST_F(ManagerTest, TheRingHoldsFifteenAndDeliversWhatIsPostedDuringTheDrain) {
  const std::int32_t a = OpenLog("a");
  // Sixteen posts meet room for fifteen. Messages 100 to 114 come out in order and 115 is lost, so
  // a full ring refuses the newest message instead of overwriting the oldest.
  for (int i = 0; i < 16; ++i) manager->PostMessage(-1, a, 100 + i, i);
  manager->DrainMessages();
  Calls expected;
  for (int i = 0; i < 15; ++i)
    expected.push_back("a msg -1," + std::to_string(100 + i) + "," + std::to_string(i));
  EXPECT_EQ(Only({"a msg"}), expected);

  log.clear();
  std::function<void()> post = [this, a] { manager->PostMessage(a, a, 200, 0); };
  At(a)->answer = 0;
  // A window that posts while it handles a message: the reply arrives in the same drain.
  class Poster final : public LogWindow {
   public:
    using LogWindow::LogWindow;
    // Message 300 makes the window post 301 to itself while the drain is still running. 301 posts
    // nothing further, so the drain comes to an end.
    std::int32_t OnMessage(std::int32_t from, std::int32_t message, std::intptr_t param) override {
      LogWindow::OnMessage(from, message, param);
      if (message == 300) WindowManager::Instance()->PostMessage(-1, Slot(), 301, 0);
      return 0;
    }
  };
  Poster* poster = NewWindow<Poster>(-1, "p", &log);
  OpenWindow(poster);
  manager->PostMessage(-1, poster->Slot(), 300, 0);
  manager->DrainMessages();
  EXPECT_EQ(Only({"p msg"}), (Calls{"p msg -1,300,0", "p msg -1,301,0"}));
  CloseWindow(poster);
  CloseWindow(At(a));
  manager->Tick();
}

TEST_F(ManagerTest, BroadcastsGoNewestFirstAndSkipClosingWindows) {
  const std::int32_t a = OpenLog("a");
  const std::int32_t b = OpenLog("b");
  const std::int32_t c = OpenLog("c");
  At(c)->answer = 5;
  // Set directly rather than through CloseWindow, so b is skipped by the broadcast while it is
  // still allocated.
  manager->slots[b].closing = 1;
  // A broadcast returns 0 even though c answers 5; the answer comes back only when the message is
  // sent to c by its slot.
  EXPECT_EQ(manager->SendMessage(-1, -1, 42, 7), 0);
  EXPECT_EQ(Only({"a msg", "b msg", "c msg"}), (Calls{"c msg -1,42,7", "a msg -1,42,7"}));
  EXPECT_EQ(manager->SendMessage(-1, c, 42, 7), 5);
  for (std::int32_t slot : {a, c}) CloseWindow(At(slot));
  manager->Tick();
}

TEST_F(ManagerTest, MessagesToClosingFreeOrUnknownSlotsReturnZeroAndCallNothing) {
  const std::int32_t a = OpenLog("a");
  At(a)->answer = 9;
  CloseWindow(At(a));
  // Drops the calls made by opening and closing, so the empty log at the end covers every step
  // from here on.
  log.clear();
  // The slot is closing but not yet reaped here; after the tick below it is free. Both states have
  // to refuse the message.
  EXPECT_EQ(manager->SendMessage(-1, a, 42, 0), 0);
  manager->Tick();
  EXPECT_FALSE(manager->IsAllocated(a));
  // The pool has slots 0 to 63, so 64 is the first number past its end and 1000 lies far beyond
  // it. Neither may be used as an index.
  for (std::int32_t to : {a, 64, 1000}) EXPECT_EQ(manager->SendMessage(-1, to, 42, 0), 0) << to;
  manager->PostMessage(-1, a, 42, 0);
  manager->DrainMessages();
  manager->SetFocus(a);
  manager->Show(a, false);
  manager->MarkDirty(a);
  EXPECT_EQ(manager->focus, -1);
  EXPECT_TRUE(log.empty());
}

TEST_F(ManagerTest, AWindowMadeThisFrameTicksButGetsNoFocusTickUntilTheNext) {
  const std::int32_t a = OpenLog("a");
  manager->SetFocus(a);
  log.clear();
  // The window already has the focus, yet its first tick brings only Tick. From the second one on,
  // FocusTick comes as well, ahead of Tick. Tests that press keys therefore leave the first frame
  // empty.
  manager->Tick();
  EXPECT_EQ(Only({"a Tick", "a FocusTick"}), (Calls{"a Tick"}));
  log.clear();
  manager->Tick();
  EXPECT_EQ(Only({"a Tick", "a FocusTick"}), (Calls{"a FocusTick", "a Tick"}));
  CloseWindow(At(a));
  manager->Tick();
}

TEST_F(ManagerTest, ClosingTheFocusedWindowPassesTheFocusToTheNearestEligibleWindow) {
  // Front to back: e, d (focused), c hidden, b noFocus, a; then a closing one.
  const std::int32_t a = OpenLog("a");
  const std::int32_t b = OpenLog("b");
  const std::int32_t c = OpenLog("c");
  const std::int32_t d = OpenLog("d");
  const std::int32_t e = OpenLog("e");
  // b and c are ruled out in different ways, one by noFocus and one by being hidden, so the search
  // from d towards the back has to apply both rules before it reaches a.
  manager->SetNoFocus(b);
  manager->Show(c, false);
  manager->SetFocus(d);
  log.clear();
  CloseWindow(At(d));
  EXPECT_EQ(manager->focus, a);
  // The closing window hears nothing more; the new focus is told.
  EXPECT_EQ(Only({"d OnFocus", "a OnFocus"}), (Calls{"a OnFocus 1"}));
  // Nothing eligible behind a: the focus goes in front of it.
  CloseWindow(At(a));
  EXPECT_EQ(manager->focus, e);
  CloseWindow(At(e));
  // Only the hidden c and the noFocus b are left, and neither may hold the focus, so no window has
  // it.
  EXPECT_EQ(manager->focus, -1);
  for (std::int32_t slot : {b, c}) CloseWindow(At(slot));
  manager->Tick();
}

TEST_F(ManagerTest, SetFocusRefusesNoFocusWindowsAndHidingTheFocusMovesItOn) {
  const std::int32_t a = OpenLog("a");
  const std::int32_t b = OpenLog("b");
  manager->SetFocus(b);
  manager->SetNoFocus(a);
  manager->SetFocus(a);
  EXPECT_EQ(manager->focus, b);
  const std::int32_t c = OpenLog("c");
  manager->SetFocus(c);
  // Cleared so that the flag checked below can only come from hiding c.
  manager->fullRedraw = false;
  log.clear();
  manager->Show(c, false);
  // The window first hears that it is hidden, then that it lost the focus, and only then is b told
  // that it has it. Unlike a closing window, a hidden one does get its OnFocus 0.
  EXPECT_EQ(log, (Calls{"c OnShow 0", "c OnFocus 0", "b OnFocus 1"}));
  EXPECT_EQ(manager->focus, b);
  EXPECT_TRUE(manager->fullRedraw);
  for (std::int32_t slot : {a, b, c}) CloseWindow(At(slot));
  manager->Tick();
}

TEST_F(ManagerTest, InputIsDispatchedFrontToBackToActiveWindowsUntilOneTakesIt) {
  const std::int32_t a = OpenLog("a");
  const std::int32_t b = OpenLog("b");
  const std::int32_t c = OpenLog("c");
  const std::int32_t d = OpenLog("d");
  const std::int32_t e = OpenLog("e");
  // e is passed over as inactive and d as closing, though both stand in front of c. The walk
  // therefore starts at c, and b's answer of 1 ends it before a.
  manager->slots[e].active = 0;
  manager->slots[d].closing = 1;
  At(b)->answer = 1;
  log.clear();
  EXPECT_TRUE(manager->DispatchInput(-1, 2, 0));
  EXPECT_EQ(log, (Calls{"c msg -1,2,0", "b msg -1,2,0"}));
  At(b)->answer = 0;
  log.clear();
  EXPECT_FALSE(manager->DispatchInput(-1, 2, 0));
  EXPECT_EQ(log, (Calls{"c msg -1,2,0", "b msg -1,2,0", "a msg -1,2,0"}));
  // d is left out because its closing flag is already set.
  for (std::int32_t slot : {a, b, c, e}) CloseWindow(At(slot));
  manager->Tick();
}

TEST_F(ManagerTest, MessageZeroClosesAWindowThatIsReapedAtTheNextTickOrDraw) {
  // The first pass reaps the window through Tick and the second through DrawWindows, as either one
  // may come first after a close.
  for (int draw = 0; draw < 2; ++draw) {
    const std::int32_t a = OpenLog("a");
    manager->SendMessage(-1, a, 0, 0);
    EXPECT_TRUE(manager->slots[a].closing);
    // A closing window still counts as open, and keeps its slot, until it is reaped.
    EXPECT_EQ(manager->OpenWindowCount(), 1);
    if (draw != 0) {
      manager->DrawWindows();
    } else {
      manager->Tick();
    }
    EXPECT_FALSE(manager->IsAllocated(a)) << draw;
  }
}

// A window closed again while it is closing (a broadcast closed it, then its parent) is not
// closed twice: its Close undoes its Open once, and the focus moves on once.
TEST_F(ManagerTest, ASecondCloseOfAClosingWindowCallsNothing) {
  const std::int32_t a = OpenLog("a");
  log.clear();
  manager->SendMessage(-1, a, 0, 0);
  CloseWindow(manager->WindowAt(a));
  EXPECT_EQ(Only({"a Close"}), (Calls{"a Close"}));
  manager->Tick();
  EXPECT_FALSE(manager->IsAllocated(a));
}

// Two windows whose Close closes the other (two shop windows cancelling each other): each Close
// runs once and both are reaped; before, the pair closed each other until the stack ran out.
class PartnerWindow final : public LogWindow {
 public:
  using LogWindow::LogWindow;
  // The partner goes first, so closing a logs b's Close ahead of a's own. b then asks to close a
  // again; the recursion stops there because a already counts as closing before its Close runs.
  void Close() override {
    WindowManager::Instance()->Close(partner);
    LogWindow::Close();
  }
  std::int32_t partner = -1;
};

TEST_F(ManagerTest, WindowsThatCloseEachOtherCloseOnceEach) {
  PartnerWindow* a = NewWindow<PartnerWindow>(-1, "a", &log);
  OpenWindow(a);
  PartnerWindow* b = NewWindow<PartnerWindow>(-1, "b", &log);
  OpenWindow(b);
  // Each window needs the other's slot, so the partners are set only once both exist.
  a->partner = b->Slot();
  b->partner = a->Slot();
  // Saved now because the tick reaps both windows, after which a and b must not be dereferenced.
  const std::int32_t slots[2] = {a->Slot(), b->Slot()};
  log.clear();
  CloseWindow(a);
  EXPECT_EQ(Only({"a Close", "b Close"}), (Calls{"b Close", "a Close"}));
  manager->Tick();
  for (const std::int32_t slot : slots) EXPECT_FALSE(manager->IsAllocated(slot));
}

// ---- Modal loops ------------------------------------------------------------------------------

TEST_F(ManagerTest, AModalLoopOnAChildDialogTicksOnlyTheDialogAndItsChildren) {
  const std::int32_t a = OpenLog("a");
  const std::int32_t b = OpenLog("b");
  const std::int32_t c = OpenLog("c");
  // c is inactive before the loop starts. The checks after it can then tell putting each flag back
  // from simply switching every window on.
  manager->slots[c].active = 0;
  // The dialog's parent is b, which shows that the subtree starts at the dialog itself: b is shut
  // out of ticks and input just like a and c.
  ModalWindow* dialog = NewWindow<ModalWindow>(b, "dialog", &log);
  OpenWindow(dialog);
  const std::int32_t child = OpenLog("child", dialog->Slot());
  manager->SetFocus(dialog->Slot());
  frame.onFrame = [&](int n) {
    // Input reaches only the subtree.
    if (n == 2) manager->DispatchInput(-1, 2, 0);
    if (n == 3) CloseWindow(dialog);
  };
  log.clear();
  manager->RunModal(dialog->Slot(), true);
  for (const std::string& call : log) {
    if (call.find("Tick") != std::string::npos || call.find("msg") != std::string::npos) {
      EXPECT_TRUE(call.starts_with("dialog") || call.starts_with("child")) << call;
    }
  }
  // One tick for each of the three frames, including the one whose callback closes the dialog: the
  // loop finishes that frame before it leaves.
  EXPECT_EQ(Only({"child Tick"}).size(), 3u);
  EXPECT_EQ(manager->slots[a].active, 1);
  EXPECT_EQ(manager->slots[b].active, 1);
  EXPECT_EQ(manager->slots[c].active, 0);
  for (std::int32_t slot : {a, b, c, child}) CloseWindow(At(slot));
  manager->Tick();
}

TEST_F(ManagerTest, AModalFrameRunsTheGameStepsInOrderAndSkipsTheWorldWhenFrozen) {
  for (const bool frozen : {true, false}) {
    frame.calls.clear();
    // The frame count starts over together with the calls, so that n == 2 comes round again in the
    // second pass.
    frame.frames = 0;
    ModalWindow* dialog = NewWindow<ModalWindow>(-1, "dialog", &log);
    OpenWindow(dialog);
    frame.onFrame = [&](int n) {
      if (n == 2) CloseWindow(dialog);
    };
    manager->RunModal(dialog->Slot(), frozen);
    // The second argument of RunModal decides between the two lists: when true it leaves out
    // RunWorldScripts and AdvanceWorld and keeps the rest in the same order. The dialog closes in
    // frame 2, so the list is expected twice.
    Calls one = {"BeginFrame", "RunWorldScripts", "AdvanceWorld", "IdleScene",
                 "DrawScene",  "Present",         "Yield"};
    if (frozen) one = {"BeginFrame", "IdleScene", "DrawScene", "Present", "Yield"};
    Calls both = one;
    both.insert(both.end(), one.begin(), one.end());
    EXPECT_EQ(frame.calls, both) << frozen;
  }
}

TEST_F(ManagerTest, TheFrameThatEndsTheLoopIsDrawnAfterALatePresent) {
  ModalWindow* dialog = NewWindow<ModalWindow>(-1, "dialog", &log);
  OpenWindow(dialog);
  // The first Present answers false. The second frame, in which the dialog closes, must still go
  // through DrawScene and Present.
  frame.presentAnswers = {false};
  frame.onFrame = [&](int n) {
    // The tick of the frame before showed the modal pointer.
    if (n > 1) {
      EXPECT_EQ(Input.cursorId, 25);
    }
    // Zeroed in each frame, so the 25 found in the next one must have been set again in between.
    Input.cursorId = 0;
    if (n == 2) CloseWindow(dialog);
  };
  // The slot -1 names no window; the loop still ends once the only modal window has closed.
  manager->RunModal(-1, true);
  EXPECT_EQ(frame.calls, (Calls{"BeginFrame", "IdleScene", "DrawScene", "Present", "Yield",
                                "BeginFrame", "IdleScene", "DrawScene", "Present", "Yield"}));
}

// ---- Faults ---------------------------------------------------------------------------------

TEST_F(ManagerTest, A65thWindowIsRefusedAndThePoolStaysWhole) {
  std::vector<std::int32_t> slots;
  for (int i = 0; i < kWindowSlots; ++i) slots.push_back(OpenLog("w"));
  qrvtest::StderrCapture quiet;
  // Both ways of getting a window are tried on the full pool, the typed NewWindow and the bare
  // AllocWindow. Each returns null, and the free list must stay empty with its head at -1.
  EXPECT_EQ(NewWindow<LogWindow>(-1, "x", &log), nullptr);
  EXPECT_EQ(AllocWindow(16), nullptr);
  EXPECT_EQ(manager->freeHead, -1);
  EXPECT_EQ(manager->OpenWindowCount(), 64);
  CheckInvariants();
  for (std::int32_t slot : slots) CloseWindow(At(slot));
  manager->Tick();
  EXPECT_EQ(manager->OpenWindowCount(), 0);
}

TEST_F(ManagerTest, ATickThatRunsANestedLoopSurvivesItsSuccessorBeingReaped) {
  // Open list newest first: d, a, b, c; a's successor is b.
  const std::int32_t c = OpenLog("c");
  const std::int32_t b = OpenLog("b");
  const std::int32_t a = OpenLog("a");
  const std::int32_t d = OpenLog("d");
  // Runs inside a's Tick, in the middle of the outer walk over the open list. Frame 1 closes b,
  // which is reaped while the nested loop runs, and frame 2 ends that loop. A walk that had noted
  // b as its next slot before ticking a would step onto a freed slot.
  std::function<void()> nested = [&] {
    ModalWindow* dialog = NewWindow<ModalWindow>(-1, "dialog", &log);
    OpenWindow(dialog);
    // dialog is captured by value because onFrame outlives this lambda's locals.
    frame.onFrame = [&, dialog](int n) {
      if (n == 1) CloseWindow(At(b));
      if (n == 2) CloseWindow(dialog);
    };
    manager->RunModal(dialog->Slot(), true);
  };
  At(a)->onTick = &nested;
  manager->Tick();
  // The pointer refers to a local of this test, so it must not stay in the window.
  At(a)->onTick = nullptr;
  // b was reaped inside the loop; the outer walk goes on with c, and d and a are not ticked
  // again.
  EXPECT_FALSE(manager->IsAllocated(b));
  const Calls outer = {"d Tick", "a Tick", "c Tick"};
  Calls seen;
  for (const std::string& call : log) {
    if (call == "d Tick" || call == "a Tick" || call == "c Tick" || call == "b Tick") {
      seen.push_back(call);
    }
  }
  // Inside the loop only the dialog ticks (the others are inactive).
  EXPECT_EQ(seen, outer);
  for (std::int32_t slot : {a, c, d}) CloseWindow(At(slot));
  manager->Tick();
}

// A modal loop switches off the windows outside its subtree and puts their flags back when it
// ends. Here one of those slots changes hands in between, and the flag kept for the old window
// must not decide the new one's.
TEST_F(ManagerTest, ASlotFreedAndReusedInsideAModalLoopKeepsItsNewFlag) {
  const std::int32_t a = OpenLog("a");
  ModalWindow* dialog = NewWindow<ModalWindow>(-1, "dialog", &log);
  OpenWindow(dialog);
  std::int32_t reused = -1;
  frame.onFrame = [&](int n) {
    if (n == 1) CloseWindow(At(a));
    if (n == 2) {
      // a's slot is free again (reaped by the first frame) and taken by a new window.
      reused = OpenLog("new", dialog->Slot());
      CloseWindow(dialog);
    }
  };
  manager->RunModal(dialog->Slot(), true);
  // a held slot 63 and the dialog 62. The freed 63 is handed out again ahead of the unused 61,
  // which is what makes the new window land on a's slot.
  EXPECT_EQ(reused, a);
  EXPECT_EQ(manager->slots[reused].active, 1);
  CloseWindow(At(reused));
  manager->Tick();
}

}  // namespace
}  // namespace menutest
