// The sample's item-use script (entry 4136) run as the item menu runs it: from its own first
// byte in a code region of its own, with the code base at that byte and register 0 holding the
// item's key.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <vector>

#include "game/core/input/input_state.h"
#include "game/core/world/party_resources.h"
#include "tests/game/field/commands/service_command_fixture.h"
#include "tools/sample_data/sample_scenes.h"

namespace item_use_script_test {
namespace {

using menutest::kKeyDecide;
constexpr int kCharmKey = 6;
constexpr int kCharmFlag = 21;

std::vector<std::uint8_t> SampleItemScript() {
  std::map<FileId, qrvtools::ArchiveEntry> entries;
  qrvtools::AddSampleSceneEntries(entries, QRV_SAMPLE_SOURCE_DIR);
  return entries.at(qrvtools::kItemUseScript).data;
}

class ItemUseScriptTest : public cmdtest::ServiceCommandTest {
 protected:
  ItemUseScriptTest() : script_(SampleItemScript()) {
    manager->layerRect = RECT{16, 16, 528, 336};
    Input.mouseMode = false;
  }

  // Runs the script once with `key` in register 0, as the item menu does: the file lies after
  // the scene's code (the arena above the scene), its region starting at its own first byte.
  void Use(int key) {
    memory_.assign(code_.size() + 16 + script_.size(), 0);
    std::copy(code_.begin(), code_.end(), memory_.begin());
    std::uint8_t* const file = memory_.data() + code_.size() + 16;
    std::copy(script_.begin(), script_.end(), file);
    engine_.SetCodeRegion(memory_.data(), code_.size());
    ScriptEngine::ScopedCodeRegion region(engine_, file, script_.size());
    ASSERT_EQ(region.Offset(), static_cast<std::int32_t>(code_.size() + 16));
    ScriptThread::Init(&thread_, region.Offset(), 0, 0);
    thread_.Base = region.Offset();
    std::int32_t registers[4] = {key, 0, 0, 0};
    engine_.Execute(thread_, registers);
    EXPECT_FALSE(engine_.Faulted());
  }

  std::vector<std::uint8_t> script_;
  std::vector<std::uint8_t> memory_;
};

TEST_F(ItemUseScriptTest, TheCharmSetsItsFlagAndOpensNothing) {
  SetFlag(State(), kCharmFlag, false);
  Use(kCharmKey);
  EXPECT_EQ(GetFlag(State(), kCharmFlag), 1);
  EXPECT_EQ(frame.frames, 0);
  EXPECT_EQ(manager->OpenWindowCount(), 0);
}

// Any other key shows a notice, which the decide key closes; the flag stays.
TEST_F(ItemUseScriptTest, AnotherItemShowsANoticeAndSetsNothing) {
  SetFlag(State(), kCharmFlag, false);
  frame.onFrame = [](int n) { Input.pressed = n == 2 ? kKeyDecide : 0; };
  Use(1);
  Input.pressed = 0;
  EXPECT_EQ(GetFlag(State(), kCharmFlag), 0);
  EXPECT_EQ(frame.frames, 2);
  EXPECT_EQ(manager->OpenWindowCount(), 0);
}

}  // namespace
}  // namespace item_use_script_test
