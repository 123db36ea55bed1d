// Transitions, scene effects, tint and fill, the script extension and the frame rate, run from
// scene scripts on the game's own engine.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "drivers/contracts/script_extension.h"
#include "game/core/data/settings.h"
#include "game/core/devices/plugin_host.h"
#include "game/core/graphics/chip_set.h"
#include "game/effects/base/scene_effect.h"
#include "game/effects/factory/effect_factory.h"
#include "game/field/commands/ext_game_view.h"
#include "host/library.h"
#include "tests/game/field/commands/scene_ops_fixture.h"
#include "tests/support/stderr_capture.h"

namespace sceneops {
namespace {

using worldtest::Calls;
using worldtest::Logged;

// Records what it is made with and what it is told; answers message 7 by writing 9 into d0
// and every message by writing 1000 + i into the other words.
class RecordingEffect final : public SceneEffect {
 public:
  void Start() override { Log().Add("effect Start"); }
  bool Message(std::int32_t id, EffectMessageData& data) override {
    // The line is built and logged before any word is overwritten, so the log shows what this
    // effect received. What it answers can be seen only by the next effect in the list or in the
    // engine's result register.
    std::string line = "effect Message " + Num(id);
    for (const std::int32_t w : data.word) line += " " + Num(w);
    if (data.payload != nullptr) line += " payload";
    Log().Add(line);
    if (id == 7) data.word[0] = 9;
    for (int i = 1; i < 4; ++i) data.word[i] = 1000 + i;
    return true;
  }
};

// The factory hands out pointers into this static array, so an effect stays valid for as long as
// any scene may still point at it.
RecordingEffect effectStorage[8];
// Set back to 0 by the fixture's constructor, so the first effect of a test is slot 0.
int effectsMade = 0;

SceneEffect* MakeRecordingEffect(std::int32_t type, const SceneEffectParams& params) {
  std::string line = "CreateSceneEffect " + Num(type);
  for (const std::int32_t v : params.value) line += " " + Num(v);
  Log().Add(line);
  // The ninth effect of a test would share slot 0 with the first. That does no harm here, because
  // the recorder keeps no fields and both would log alike.
  return &effectStorage[effectsMade++ % 8];
}

// Puts the recording factory in place for the length of a test. The extension tables are globals
// as well, so they are cleared afterwards and a test may leave them set without reaching the next
// one.
class ScreenOpsTest : public SceneOpsTest {
 protected:
  ScreenOpsTest() {
    effectsMade = 0;
    SetSceneEffectFactoryForTests(&MakeRecordingEffect);
  }
  ~ScreenOpsTest() override {
    // A null factory selects the real one again; the sky light test relies on the same call.
    SetSceneEffectFactoryForTests(nullptr);
    ExtHandlers = nullptr;
    ExtColours = nullptr;
  }

  // Runs `code` from `main` in a fresh scene; true when it yielded.
  bool RunCode(const std::string& code) {
    // A Return is added after the code, so a snippet needs none, and one that brings its own
    // merely leaves the second unreached. The snippet may begin with a newline to put a label of
    // its own on the next line.
    LoadScene(Scene("main: " + code + "\n Return"));
    return Run();
  }
};

TEST_F(ScreenOpsTest, TransitionCrossInASetUpScriptOnlyShowsTheField) {
  LoadScene(Scene("main: TransitionCross 8, 0\n Return"));
  // Three bits are set so that the check can tell which one goes: the run must clear 0x4 alone,
  // 0x7 becoming 0x3.
  State().SystemFlag = 0x7;
  Engine().Run(Entry().initScript, 1);
  EXPECT_EQ(State().SystemFlag, 0x3u);
  EXPECT_EQ(Logged({"Transition", "SaveAmbientSe"}), Calls{});
  EXPECT_FALSE(game_.ambientSnapshot.valid);

  // The same script run with 0 as the second argument does perform the transition, which shows
  // that the argument and not the operands decided the first outcome.
  Engine().Run(Entry().initScript, 0);
  // The script supplies only 8 and 0; the 20 and the -1 are added on the way. The ambient sound is
  // saved before the transition starts.
  EXPECT_EQ(Logged({"Transition", "SaveAmbientSe"}),
            (Calls{"SaveAmbientSe 1", "TransitionCross 8,0,20,-1"}));
}

// The third operand of TransitionOut does not show in the logged call: 8, 0, 1 and 3, 0x7FFF, 0
// both end in 20,-1. Each of the three commands saves the ambient sound first.
TEST_F(ScreenOpsTest, TransitionsPassTheirOperands) {
  LoadScene(
      Scene("main: TransitionOut 8, 0, 1\n TransitionIn 0\n TransitionOut 3, 0x7FFF, 0\n"
            " Return"));
  // Sounds 10 to 13 and volumes 0 to 3000 differ from the silent state of -1 and 65536, so the
  // loop at the end proves that all four channels were really reset.
  for (int ch = 0; ch < 4; ++ch) {
    State().SE[ch] = 10 + ch;
    State().SEVolume[ch] = 1000 * ch;
  }
  EXPECT_FALSE(Run());
  EXPECT_EQ(Logged({"Transition", "SaveAmbientSe"}),
            (Calls{"SaveAmbientSe 1", "TransitionOut 8,0,20,-1", "SaveAmbientSe 1",
                   "TransitionIn 0,1,20,-1,1", "SaveAmbientSe 1", "TransitionOut 3,32767,20,-1"}));
  // The snapshot was kept before the silence.
  EXPECT_TRUE(game_.ambientSnapshot.valid);
  for (int ch = 0; ch < 4; ++ch) {
    EXPECT_EQ(State().SE[ch], -1);
    EXPECT_EQ(State().SEVolume[ch], 65536);
  }
}

// Each channel takes five bits with red on top: 31 << 10 is 0x7C00. An operand of 255 comes out as
// 31, so three of them give 0x7FFF and do not spill into a neighbour. Mode 0 turns the fill off
// but still stores the colour.
TEST_F(ScreenOpsTest, ScreenFillPacksTheColour) {
  ASSERT_FALSE(RunCode("SetScreenFill 1, 31, 0, 0"));
  EXPECT_TRUE(game_.fillMode);
  EXPECT_EQ(game_.fillColour, 0x7C00);
  ASSERT_FALSE(RunCode("SetScreenFill 0, 255, 255, 255"));
  EXPECT_FALSE(game_.fillMode);
  EXPECT_EQ(game_.fillColour, 0x7FFF);
}

// Modes 0, 1 and 2 give the divisors 1, 2 and 4, and mode 7 gives the pair {false, 1}. The
// configured pair must stay untouched throughout, since it is what RestoreFrameRate goes back to.
// The extension's view has to report the live divisor, not the configured one.
TEST_F(ScreenOpsTest, FrameRateChangesOnlyThePairInEffect) {
  Settings.configuredFrame = FramePair{true, 2};
  Settings.frame = Settings.configuredFrame;
  struct Case {
    int mode;
    FramePair pair;
  };
  for (const Case c :
       {Case{0, {true, 1}}, Case{1, {true, 2}}, Case{2, {true, 4}}, Case{7, {false, 1}}}) {
    ASSERT_FALSE(RunCode("SetFrameRate " + std::to_string(c.mode)));
    EXPECT_EQ(Settings.frame, c.pair) << c.mode;
    EXPECT_EQ(LiveExtGameView(game_)->FrameDivisor(&game_), c.pair.divisor) << c.mode;
    EXPECT_EQ(Settings.configuredFrame, (FramePair{true, 2}));
  }
  ASSERT_FALSE(RunCode("RestoreFrameRate"));
  EXPECT_EQ(Settings.frame, (FramePair{true, 2}));
}

TEST_F(ScreenOpsTest, EffectMessagesCarryTheirWordsAndAnswerWordZero) {
  LoadScene(Scene("main: AddEffect 3\n SendEffectMessage 7, 1, 2, -3, 4\n Return"));
  ASSERT_FALSE(Run());
  EXPECT_EQ(
      Logged({"CreateSceneEffect", "effect"}),
      (Calls{"CreateSceneEffect 3 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0", "effect Message 7 1 2 -3 4"}));
  // Word 0 was sent as 1 and the recorder changed it to 9, so the result is read after the effect
  // has answered.
  EXPECT_EQ(Engine().result, 9);
}

// The operands are indexes into Work, not values: 3, 4, 5 and 6 send 53 to 56. Index 999 lies
// outside the 256 entries and sends 0. The recorder overwrites the words it gets, so Work can stay
// unchanged only if the effects are given a copy.
TEST_F(ScreenOpsTest, EffectMessagesFromWorkLeaveWorkAlone) {
  LoadScene(
      Scene("main: AddEffect 0\n SendEffectMessageWork 7, 3, 4, 5, 6\n"
            " SendEffectMessageWork 1, 0, 999, 0, 0\n Return"));
  for (int i = 0; i < 256; ++i) State().Work[i] = 50 + i;
  ASSERT_FALSE(Run());
  EXPECT_EQ(Logged({"effect"}),
            (Calls{"effect Message 7 53 54 55 56", "effect Message 1 50 0 50 50"}));
  for (int i = 0; i < 256; ++i) ASSERT_EQ(State().Work[i], 50 + i);
  // The last message is 1, for which the recorder leaves word 0 alone, so the result is Work[0],
  // which is 50.
  EXPECT_EQ(Engine().result, 50);
}

// The real factory's sky light (type 26): 276 moves its step on, and 277 answers the step in
// the result register.
TEST_F(ScreenOpsTest, TheSkyLightAnswersItsStepInTheResultRegister) {
  SetSceneEffectFactoryForTests(nullptr);
  ASSERT_FALSE(
      RunCode("AddEffect 26\n SendEffectMessage 276, 0, 0, 0, 0\n"
              " SendEffectMessage 276, 0, 0, 0, 0\n SendEffectMessage 276, 0, 0, 0, 0\n"
              " SendEffectMessage 277, 41, 0, 0, 0"));
  // Three messages 276 make the step 3. Word 0 of message 277 was sent as 41, so a 3 can only have
  // come from the effect.
  EXPECT_EQ(Engine().result, 3);
}

// Nobody is there to change the words, so word 0 comes back just as the script wrote it.
TEST_F(ScreenOpsTest, WithoutEffectsTheResultIsTheLiteralWordZero) {
  ASSERT_FALSE(RunCode("SendEffectMessage 277, 41, 0, 0, 0"));
  EXPECT_EQ(Logged({"effect"}), Calls{});
  EXPECT_EQ(Engine().result, 41);
}

// Messages whose receivers answer through a payload: a script can only send the four words, so
// numbers that look like addresses reach every effect as plain words and nobody writes through
// them.
TEST_F(ScreenOpsTest, ScriptMessagesCarryNoPayloadWhateverTheirWords) {
  const std::int32_t ids[] = {0, 7, 8, 9, 10, 12};
  std::string code = "AddEffect 3\n AddEffect 4\n";
  for (const std::int32_t id : ids) {
    code += " SendEffectMessage " + Num(id) + ", 2147418112, -8, 1048576, 96\n";
    code += " SendEffectMessageWork " + Num(id) + ", 3, 4, 5, 6\n";
  }
  // A distinct value for each entry: indexes 3 to 6 send 196608, 262144, 327680 and 393216, that
  // is 0x10000 times the index.
  for (int i = 0; i < 256; ++i) State().Work[i] = 0x10000 * i;
  ASSERT_FALSE(RunCode(code + " Return"));
  Calls expected;
  for (const std::int32_t id : ids) {
    // The first recorder writes 1001..1003 (and 9 for message 7) into the words the second sees.
    const std::string answer = " " + Num(id == 7 ? 9 : 0) + " 1001 1002 1003";
    // Two effects were added, so each command gives two lines. The first line holds the words as
    // sent and the second the words as the first effect left them. The word "payload" would follow
    // in the log if either had been given one.
    expected.push_back("effect Message " + Num(id) + " 2147418112 -8 1048576 96");
    expected.push_back("effect Message " + Num(id) +
                       (id == 7 ? answer : " 2147418112 1001 1002 1003"));
    expected.push_back("effect Message " + Num(id) + " 196608 262144 327680 393216");
    expected.push_back("effect Message " + Num(id) + (id == 7 ? answer : " 196608 1001 1002 1003"));
  }
  EXPECT_EQ(Logged({"effect Message"}), expected);
  for (int i = 0; i < 256; ++i) ASSERT_EQ(State().Work[i], 0x10000 * i);
  // The last command reads Work[3], and message 12 leaves word 0 as it was, so the result is 3 *
  // 0x10000.
  EXPECT_EQ(Engine().result, 196608);
}

// The map's kind is one higher than the factory's type: kind 5 creates type 4. Start is told to
// the effect only after it is made; the log of the AddEffect test above shows no such call.
TEST_F(ScreenOpsTest, MapEffectsAreCreatedThenStarted) {
  LoadScene(Scene("main: StartMapEffects\n Return"));
  SceneMap().mapEffectCount = 1;
  SceneMap().mapEffects[0].kind = 5;
  SceneMap().mapEffects[0].params[0] = 11;
  ASSERT_FALSE(Run());
  EXPECT_EQ(Logged({"CreateSceneEffect", "effect"}),
            (Calls{"CreateSceneEffect 4 11 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0", "effect Start"}));
}

TEST_F(ScreenOpsTest, PlaceNameModeAndChannelMultiply) {
  ASSERT_FALSE(RunCode("SetPlaceNameMode 3\n SetChannelMultiply 4, 5, 6"));
  EXPECT_EQ(game_.placeNameMode, 3);
  // The script names only the three factors; the command itself switches the multiply on.
  EXPECT_TRUE(game_.multiplyOn);
  EXPECT_EQ(game_.multiplyRed, 4);
  EXPECT_EQ(game_.multiplyGreen, 5);
  EXPECT_EQ(game_.multiplyBlue, 6);
}

TEST_F(ScreenOpsTest, TransitionSlideHalvesTheCountTowardZero) {
  // A count of -1 draws no step: the flash only draws its first picture.
  ASSERT_FALSE(RunCode("TransitionSlide -31, 0, -3"));
  // -3 halved toward zero is -1, while a right shift would round it down to -2. An Offset of 0
  // means that the thread is over and not still waiting at the slide.
  EXPECT_EQ(thread_.Offset, 0);
}

// ---- The extension ----------------------------------------------------------------------------

const std::uint32_t kColours[kExtColourCount] = {0x1F180F, 0x17141F, 0x0A081F, 0x1B1B1B,
                                                 0x101010, 0x080808, 0x040404};
// A handler is a plain function pointer with no place for a test object, so its calls go to this
// global. Each test that uses it clears it first.
std::vector<std::string> handlerCalls;

// Records the first two operands and the last, so operands shifted by one place would show. The
// actor count is fetched through the view, which proves that the view handed over can be used from
// within a handler. The 42 must turn up in the result register.
std::int32_t RecordHandler(ExtGameView* view, std::int32_t actor, std::int32_t a0, std::int32_t a1,
                           std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t,
                           std::int32_t a7) {
  handlerCalls.push_back(Num(actor) + " " + Num(a0) + " " + Num(a1) + " " + Num(a7) + " count " +
                         Num(view->ActorCount(view->game)));
  return 42;
}

// Entry 0 is null on purpose, so calling it exercises the empty entry inside the table as well as
// the indexes outside.
const ExtHandler kRecording[kExtHandlerCount] = {nullptr,        &RecordHandler, &RecordHandler,
                                                 &RecordHandler, &RecordHandler, &RecordHandler,
                                                 &RecordHandler, &RecordHandler};

// The operand is a zero-based index: 3 picks 0x1B1B1B, the fourth colour of kColours, and 2 picks
// 0x0A081F.
TEST_F(ScreenOpsTest, SetToneTintsWithTheColourEntry) {
  ExtColours = kColours;
  ASSERT_FALSE(RunCode("SetTone 3"));
  EXPECT_TRUE(game_.tintOn);
  EXPECT_EQ(game_.tint, 0x1B1B1Bu);
  ASSERT_FALSE(RunCode("SetTone 2"));
  EXPECT_EQ(game_.tint, 0x0A081Fu);
}

TEST_F(ScreenOpsTest, ALoopOfRecolouringMeetsTheCommandBudgetByTheChipsItChanged) {
  // Each pass changes every chip of the actor and mark sets. Counted as three commands a pass,
  // a loop of a million commands recoloured them for minutes before it was caught.
  constexpr std::uint32_t kBudget = 200000;
  constexpr std::int32_t kChips = 2048;
  std::vector<SpriteChip> store(kChips);
  ChipSet actorSet;
  // A set too small for all of them is left as it is, and nothing is counted.
  actorSet.Attach(store.data(), nullptr, kChips - 1, 0);
  game_.actorChips = &actorSet;
  EXPECT_EQ(game_.SetTint(0x101010), 0);
  actorSet.Attach(store.data(), nullptr, kChips, 0);
  const std::int32_t chips = game_.SetTint(0x101010);
  ASSERT_EQ(chips, kChips);
  // A pass costs its 2048 changed chips plus its three commands: the recolouring, SetWork and
  // Jump. That is 2051.
  const std::uint32_t perPass = static_cast<std::uint32_t>(chips) + 3;
  ExtColours = kColours;
  for (const char* command : {"SetChannelMultiply 31, 31, 31", "SetTone 3"}) {
    SCOPED_TRACE(command);
    Engine().SetCommandBudgetForTests(kBudget);
    // Work[0] counts the passes, as the script adds 1 to it each time round.
    State().Work[0] = 0;
    qrvtest::StderrCapture err;
    RunCode(std::string("\nL: ") + command + "\n SetWork 0, [1 +=]\n Jump L");
    // The loop has no end of its own, so an Offset of 0 means that the engine stopped the thread.
    EXPECT_EQ(thread_.Offset, 0);
    EXPECT_NE(err.Text().find("commands without a yield"), std::string::npos);
    // 200000 / 2051 is 97, so 96 to 98 passes are accepted. At three commands a pass the count
    // would be above 66000.
    EXPECT_GE(State().Work[0], static_cast<std::int32_t>(kBudget / perPass) - 1);
    EXPECT_LE(State().Work[0], static_cast<std::int32_t>(kBudget / perPass) + 1);
  }
  // The chip set is a local of this test, so the game must not keep its address once the test
  // returns.
  game_.actorChips = nullptr;
}

TEST_F(ScreenOpsTest, ToneAndHandlerIndexesOutsideTheTablesDoNothing) {
  ExtColours = kColours;
  // kColours lists entries 0 to 6, which makes 7 the first index past them.
  ASSERT_FALSE(RunCode("SetTone 7"));
  EXPECT_FALSE(game_.tintOn);
  ExtColours = nullptr;
  ASSERT_FALSE(RunCode("SetTone 0"));
  EXPECT_FALSE(game_.tintOn);

  handlerCalls.clear();
  ExtHandlers = kRecording;
  for (const char* handler : {"0", "8", "-1"}) {
    // The 5 is a leftover from before: the command must write 0 over it even when no handler is
    // called.
    Engine().result = 5;
    ASSERT_FALSE(RunCode(std::string("CallExtension 0, ") + handler + ", 1, 2, 3, 4, 5, 6, 7, 8"));
    EXPECT_EQ(Engine().result, 0) << handler;
  }
  ExtHandlers = nullptr;
  Engine().result = 5;
  ASSERT_FALSE(RunCode("CallExtension 0, 1, 1, 2, 3, 4, 5, 6, 7, 8"));
  EXPECT_EQ(Engine().result, 0);
  EXPECT_EQ(handlerCalls, std::vector<std::string>{});
}

TEST_F(ScreenOpsTest, CallExtensionPassesTheDecodedActorAndItsOperands) {
  handlerCalls.clear();
  ExtHandlers = kRecording;
  LoadScene(Scene("main: CallExtension self, 5, 1, 2, 3, 4, 5, 6, 7, 8\n Return"));
  Start(Entry().initScript, 0);
  ASSERT_FALSE(Run());
  EXPECT_EQ(Engine().result, 42);
  // Started with actor 0, the thread has its "self" decoded to 0. The operands 1, 2 and 8 are the
  // first, second and last of the eight.
  EXPECT_EQ(handlerCalls, std::vector<std::string>{"0 1 2 8 count " + Num(game_.actorCount)});
}

TEST_F(ScreenOpsTest, CallExtensionOnABattleActorWithoutABattleStopsTheThread) {
  handlerCalls.clear();
  ExtHandlers = kRecording;
  LoadScene(Scene("main: CallExtension battle(0), 2, 0, 0, 0, 0, 0, 0, 0, 0\n Return"));
  const std::int32_t start = thread_.Offset;
  EXPECT_FALSE(Run());
  // Without this check the next one would prove nothing, since 0 is also the value of a stopped
  // thread.
  EXPECT_NE(start, 0);
  EXPECT_EQ(thread_.Offset, 0);
  EXPECT_EQ(handlerCalls, std::vector<std::string>{});
}

TEST_F(ScreenOpsTest, TheBuiltExtensionPlacesTheThreadsSelfActor) {
  host::Library library;
  ASSERT_TRUE(library.Open(std::string(QRV_DLL_DIR) + "/Plugra.so")) << library.Error();
  auto initialize = reinterpret_cast<ext_fn::Initialize>(library.Symbol("Initialize"));
  ASSERT_NE(initialize, nullptr);
  // The library returns its handler table and sets the colour table through the pointer, so both
  // globals are filled by this one call.
  ExtHandlers = initialize(&ExtColours);
  LoadScene(Scene("main: CallExtension self, 1, 0, 0, 0, 0, 0, 0, 0, 0\n Return",
                  ".actor 1, 1, 0, 0, 0, 0, 0, 0\n.actor 2, 2, 0, 0, 0, 0, 0, 0\n"
                  ".actor 3, 3, 0, 0, 0, 0, 0, 0\n"));
  // Three .actor lines give at least four records, because actor 0 exists without one. Record 3 is
  // therefore there to be started and checked.
  ASSERT_GE(game_.actorCount, 4);
  Start(Entry().initScript, 3);
  // The thread's own record names another actor: the operand's self is the thread's actor.
  thread_.Actor = 1;
  Engine().selfActor = 3;
  ASSERT_FALSE(Run());
  EXPECT_EQ(Engine().result, 1);
  EXPECT_EQ(ActorRec(3).DispPosX, 15 * 16);
  EXPECT_EQ(ActorRec(3).DispPosY, 17 * 16);
  EXPECT_EQ(ActorRec(3).Priority, 100000);
  // Actor 1 is the one named by the thread's record; had the handler been given that one, its
  // priority would have changed instead.
  EXPECT_NE(ActorRec(1).Priority, 100000);
}

TEST_F(ScreenOpsTest, TheViewReachesOnlyTheRegisteredActors) {
  LoadScene(Scene("main: Return", ".actor 1, 1, 0, 0, 0, 0, 0, 0\n"));
  ExtGameView* view = LiveExtGameView(game_);
  EXPECT_EQ(view->size, sizeof(ExtGameView));
  const std::int32_t count = view->ActorCount(view->game);
  EXPECT_EQ(count, game_.actorCount);
  // One .actor line and the actor that is there without it.
  ASSERT_EQ(count, 2);
  view->SetActorField(view->game, 1, kExtPriority, 77);
  EXPECT_EQ(ActorRec(1).Priority, 77);
  EXPECT_EQ(view->GetActorField(view->game, 1, kExtPriority), 77);
  EXPECT_EQ(view->GetActorField(view->game, 1, kExtX), ActorRec(1).X);

  // Copied after the permitted write, so the 77 is part of the expected bytes and only the writes
  // that follow can make a difference.
  const auto before = std::vector<std::uint8_t>(
      reinterpret_cast<const std::uint8_t*>(&State()),
      reinterpret_cast<const std::uint8_t*>(&State()) + sizeof(GameState));
  for (const std::int32_t outside : {-1, count}) {
    EXPECT_EQ(view->GetActorField(view->game, outside, kExtX), 0);
    view->SetActorField(view->game, outside, kExtX, 5);
  }
  // The actor is a real one here and only the field number is unknown; the write must still be
  // dropped.
  view->SetActorField(view->game, 0, 99, 5);
  EXPECT_EQ(std::memcmp(before.data(), &State(), sizeof(GameState)), 0);
}

}  // namespace
}  // namespace sceneops
