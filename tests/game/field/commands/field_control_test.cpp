// The field control's load prompt: F10 asks through the yes/no dialog, drawn on the in-process
// screen frame by frame by the window harness, and only "yes" asks for the load.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "game/core/input/input_state.h"
#include "game/menus/select_window.h"
#include "tests/game/field/commands/service_command_fixture.h"

namespace cmdtest {
namespace {

using menutest::kKeyDecide;
using menutest::kKeyDown;
constexpr int kLoadKey = 0x44;

class LoadPromptTest : public ServiceCommandTest {
 protected:
  LoadPromptTest() : ServiceCommandTest(&menutest::OpenInProcessScreen565) {
    WindowManager::CreateLayer(RECT{16, 16, 528, 336});
    RegisterSceneOps(table_);
    Input.mouseMode = false;
    Input.pointer = POINT{600, 200};
    Input.clip = RECT{0, 0, 640, 480};
    Input.menuKeyLatch = 0;
    game_.pendingLoadSlot = -1;
    game_.menuRequest = false;
  }
  ~LoadPromptTest() override {
    Input.keyStates[kLoadKey] = 0;
    menutest::CloseInProcessScreen();
  }

  // Runs FieldControl with F10 down; the dialog gets `pressed` frame by frame (from frame 1).
  void AskWith(std::vector<KeyMask> pressed) {
    frame.onFrame = [this, pressed](int n) {
      const auto at = static_cast<std::size_t>(n - 1);
      if (n == 1) prompt_ = OpenPrompt();
      Input.pressed = at < pressed.size() ? pressed[at] : 0;
      // The key that opened the prompt is let go.
      Input.keyStates[kLoadKey] = 0;
    };
    Load("FieldControl\nE: Yield\n");
    Input.keyStates[kLoadKey] = 0x80;
    engine_.walkTarget = 4;
    engine_.result = 7;
    Run();
    Input.pressed = 0;
    // The frames drew the dialog.
    manager->DrawWindows();
  }
  // The prompt of the open dialog, or empty.
  std::string OpenPrompt() const {
    for (std::int32_t i = manager->openHead; i >= 0; i = manager->slots[i].next) {
      if (auto* w = dynamic_cast<SelectWindow*>(manager->WindowAt(i))) {
        return w->prompt != nullptr ? w->prompt : "";
      }
    }
    return "";
  }

  std::string prompt_;
};

TEST_F(LoadPromptTest, YesAsksForTheLoadOfSlotZero) {
  AskWith({0, kKeyDecide});
  // "ＲＡＭロードしますか？" in GBK, the form the glyph path draws.
  EXPECT_EQ(prompt_,
            "\xA3\xD2\xA3\xC1\xA3\xCD\xA5\xED\xA9\x60\xA5\xC9\xA4\xB7\xA4\xDE\xA4\xB9"
            "\xA4\xAB\xA3\xBF");
  EXPECT_EQ(game_.pendingLoadSlot, 0);
  EXPECT_EQ(engine_.result, 1);
  EXPECT_EQ(engine_.walkTarget, -1);
  EXPECT_FALSE(game_.menuRequest);
  EXPECT_EQ(thread_.Offset, Sym("E") + 1);
  EXPECT_EQ(manager->OpenWindowCount(), 0);
  // The dialog's open sound, then the decide sound of "yes".
  EXPECT_EQ(sounds, (Calls{"0x7000", "0x7000"}));
}

TEST_F(LoadPromptTest, NoLeavesTheResultAsItWas) {
  AskWith({0, kKeyDown, kKeyDecide});
  EXPECT_EQ(game_.pendingLoadSlot, -1);
  EXPECT_EQ(engine_.result, 7);
  EXPECT_EQ(engine_.walkTarget, -1);
  EXPECT_EQ(thread_.Offset, Sym("E") + 1);
  EXPECT_EQ(manager->OpenWindowCount(), 0);
}

}  // namespace
}  // namespace cmdtest
