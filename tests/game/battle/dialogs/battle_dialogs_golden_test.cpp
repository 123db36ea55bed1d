// The magic and item dialogs as the player sees them over the battle view, in both screen
// layouts, against their goldens.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "game/battle/control/battle.h"
#include "game/battle/dialogs/battle_list_dialogs.h"
#include "game/core/input/input_state.h"
#include "game/core/state/game_state.h"
#include "game/core/text/font_rasterizer.h"
#include "game/core/text/font_setup.h"
#include "game/menus/window_manager.h"
#include "tests/game/battle/dialogs/dialogs_test_support.h"
#include "tests/support/battle_fixture_screen.h"
#include "tests/support/fake_font_scope.h"
#include "tests/support/fake_glyph_source.h"
#include "tests/support/golden_image.h"

namespace battle_dialogs_golden_test {
namespace {

class DialogGoldenTest : public dialogstest::DialogBattleTest,
                         public ::testing::WithParamInterface<bool> {
 protected:
  DialogGoldenTest() {
    fixture.options().rgb565 = GetParam();
    fixture.Load();
    // Herbs and a tonic for the battle, a key that is not for it.
    Inventory& inventory = fixture.state().Inventory;
    inventory.Add(1, 3, false);
    inventory.Add(3, 1, false);
    inventory.Add(2, 1, false);
    glyphs_.emplace();
  }

  // Draws two battle frames with the dialog open and compares its part of the second with
  // tests/golden/battle/<name>_565.ppm or _555.ppm.
  void ExpectFrameMatches(Battle& battle, const Window& dialog, const std::string& name) {
    const RECT screen = WindowManager::Instance()->RectToScreen(dialog.outer);
    // The frame chips lie around the outer rectangle.
    const RECT area{std::max(0, screen.left - 16), std::max(0, screen.top - 16),
                    std::min(640, screen.right + 16), std::min(480, screen.bottom + 16)};
    const int width = area.right - area.left;
    const int height = area.bottom - area.top;
    std::vector<std::uint16_t> pixels(static_cast<std::size_t>(width) * height);
    fixture.onPresent = [&] {
      for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
          pixels[static_cast<std::size_t>(y) * width + x] =
              qrvtest::BattleBackPixel(area.left + x, area.top + y);
        }
      }
    };
    battle.FramePresent(1);
    battle.FramePresent(1);
    fixture.onPresent = nullptr;
    const qrvtest::Image16 image{pixels.data(), width, height, width, GetParam()};
    const std::string file = name + (GetParam() ? "_565.ppm" : "_555.ppm");
    EXPECT_TRUE(
        qrvtest::MatchesGolden(image, std::filesystem::path(QRV_GOLDEN_DIR) / "battle" / file));
  }

  // Made after the game, which sets up its own font.
  std::optional<qrvtest::FakeFontScope> glyphs_;
};

TEST_P(DialogGoldenTest, MagicDialogWithTheDefaultActionAndADisabledMagic) {
  RunInBattle([this](Battle& battle) {
    Input.mouseMode = false;
    // The default action, the dud (disabled) and the mending magic.
    const std::int32_t ids[] = {0, 1, 2, -1};
    const std::int32_t values[] = {0, 0, 0};
    std::int32_t result = 0;
    std::int32_t cursor = 2;
    auto* dialog = NewWindow<BattleMagicDialog>(&result, 0, &cursor, ids, values, 0b101u);
    ASSERT_NE(dialog, nullptr);
    OpenWindow(dialog);
    ExpectFrameMatches(battle, *dialog, "dialog_magic");
    CloseWindow(dialog);
  });
}

TEST_P(DialogGoldenTest, ItemDialogWithTheFirstGroupOpen) {
  RunInBattle([this](Battle& battle) {
    Input.mouseMode = false;
    std::int32_t result = 0;
    std::int32_t cursor = 1;
    auto* dialog = NewWindow<BattleItemDialog>(&result, &cursor);
    ASSERT_NE(dialog, nullptr);
    OpenWindow(dialog);
    // The player has opened the first group (herbs): the items show, greyed where the battle
    // cannot use them.
    ItemWindow* list = dialog->ListWindow();
    ASSERT_NE(list, nullptr);
    list->expanded[0] = true;
    list->expanded[1] = true;
    list->Update();
    WindowManager::Instance()->MarkDirty(list->Slot());
    ExpectFrameMatches(battle, *dialog, "dialog_items");
    CloseWindow(dialog);
  });
}

INSTANTIATE_TEST_SUITE_P(Layouts, DialogGoldenTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? "Rgb565" : "Rgb555";
                         });

}  // namespace
}  // namespace battle_dialogs_golden_test
