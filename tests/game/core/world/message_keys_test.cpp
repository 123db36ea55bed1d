// The decide key that ends a panel message must not start the next talk: the field's frames
// with the real script engine, the real input poll and the panel's message mode.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "game/core/world/frame_step.h"
#include "game/field/script/script_op_table.h"
#include "host/input_records.h"
#include "tests/game/core/world/world_fixture.h"
#include "tools/script_asm/script_asm.h"

namespace worldtest {
namespace {

std::uint8_t heldKeys[kKeyboardStateSize] = {};

class TalkEngine final : public ScriptEngine {
 public:
  using ScriptEngine::ScriptEngine;
};

// The leader talks whenever the decide key (bit 17) is newly pressed and no talk runs (Work 1,
// as a talk holds the leader's threads); the talk counts itself in Work 0 and shows a message
// that the player closes with the decide key.
constexpr char kScript[] =
    "Leader: If [(GetValue 12) 0x20000 & =], Idle\n"
    "        If [(GetWork 1) 0 == =], Idle\n"
    "        StartEventScript Talk\n"
    "Idle:   Yield\n"
    "        Jump Leader\n"
    "Talk:   SetWork 0, [1 +=]\n"
    "        SetWork 1, [1 =]\n"
    "        PanelBeginMessage\n"
    "        PanelWaitKey\n"
    "        PanelEndMessage\n"
    "        SetWork 1, [0 =]\n"
    "        Return\n";
constexpr std::int32_t kOrigin = 16;

class MessageKeysTest : public FieldTest {
 protected:
  MessageKeysTest() {
    std::fill_n(heldKeys, kKeyboardStateSize, std::uint8_t{0});
    InputTable.GetKeyboard = [](InputDevices*, std::uint8_t keys[kKeyboardStateSize]) {
      std::copy_n(heldKeys, kKeyboardStateSize, keys);
      return true;
    };
    qrvtools::AssembleOptions options;
    options.origin = kOrigin;
    const qrvtools::AssembleResult out = qrvtools::Assemble(kScript, "talk.qs", options);
    EXPECT_TRUE(out.ok) << out.ErrorText();
    code_.assign(kOrigin, 0);
    code_.insert(code_.end(), out.bytes.begin(), out.bytes.end());
    engine_.SetCodeRegion(code_.data(), code_.size());
    game_.scriptEngine = &engine_;

    Actor& leader = game_.state->Actor[0];
    game_.InitActor(leader, 4, 4, 0, 0, 0, 0);
    game_.BindActor(0);
    game_.state->ActorCount = 1;
    ScriptThread::Init(&leader.Script[0], kOrigin, 0, 0);
    Input.Reset();
    Input.mouseMode = false;
    SharedLock.Lock();
  }
  ~MessageKeysTest() override {
    if (SharedLock.IsHeldByCurrentThread()) SharedLock.Unlock();
    InputTable.GetKeyboard = qrvtest::FakeInput::Table().GetKeyboard;
  }

  // One field frame of about 1/60 s with the decide key held or not.
  void Frame(bool decideHeld) {
    heldKeys[kDikReturn] = decideHeld ? kKeyHeld : 0;
    globals_.Clock().Advance(17);
    FrameStep(draw_);
  }
  std::int32_t Talks() const { return game_.state->Work[0]; }
  bool Talking() const { return game_.state->EventScript.Offset != 0; }

  ScriptOpTable table_ = GameScriptOps();
  TalkEngine engine_{table_};
  std::vector<std::uint8_t> code_;
  bool draw_ = true;
};

TEST_F(MessageKeysTest, TheKeyThatEndsAMessageStartsNoSecondTalk) {
  // Press: the leader starts the talk, which opens its message in the next frame.
  Frame(true);
  Frame(true);
  EXPECT_EQ(Talks(), 1);
  EXPECT_EQ(panel_.mode, StatusPanel::kMessageMode);
  // Held on, the key that started the talk does not close the message.
  for (int i = 0; i < 40; ++i) Frame(true);
  EXPECT_EQ(panel_.mode, StatusPanel::kMessageMode);
  Frame(false);
  // A new press closes the message; the panel gives back its keys and the event ends.
  Frame(true);
  EXPECT_TRUE(Talking());
  Frame(true);
  EXPECT_FALSE(Talking());
  EXPECT_EQ(panel_.mode, StatusPanel::kStatusMode);
  const KeyMask taken = KeyBits({0, 1, 2, 3, 17, 23});
  EXPECT_EQ(Input.suppressed & taken, taken);
  // Held for over a second, past the key's auto-repeat: no talk starts again.
  for (int i = 0; i < 70; ++i) Frame(true);
  EXPECT_EQ(Talks(), 1);
  EXPECT_FALSE(Talking());
  // Released and pressed again, the leader talks again.
  Frame(false);
  Frame(true);
  Frame(true);
  EXPECT_EQ(Talks(), 2);
}

// Without the keys taken at the message's end, the held key's auto-repeat would talk again:
// the case above sees what it claims to.
TEST_F(MessageKeysTest, AnUnsuppressedHeldKeyWouldTalkAgain) {
  Frame(true);
  Frame(false);
  Frame(true);
  Frame(true);
  ASSERT_FALSE(Talking());
  ASSERT_EQ(Talks(), 1);
  Input.suppressed = 0;
  for (int i = 0; i < 70; ++i) Frame(true);
  EXPECT_GE(Talks(), 2);
}

}  // namespace
}  // namespace worldtest
