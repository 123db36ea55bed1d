// The camp menu as the player meets it: the real game on the sample archives and tables, a
// field scene whose leader loop calls FieldControl, the real frame step and window manager, the
// input poll fed by a recording, the fake clock and the generator seeded with 1. One recording
// tours the menu; the state after each step, the sounds and a few key frames are checked, once
// per in-process screen.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <typeinfo>
#include <vector>

#include "game/core/audio/sound_mixer.h"
#include "game/core/base/arena.h"
#include "game/core/devices/plugin_host.h"
#include "game/core/devices/screen_handles.h"
#include "game/core/input/input_state.h"
#include "game/core/program/game_thread.h"
#include "game/core/state/game_state.h"
#include "game/core/world/frame_step.h"
#include "game/core/world/game.h"
#include "game/field/maps/world_map_view.h"
#include "game/menus/list_widget.h"
#include "game/menus/window_manager.h"
#include "host/random.h"
#include "host/replay.h"
#include "tests/game/core/graphics/graphics_fixture.h"
#include "tests/game/core/world/world_fixture.h"
#include "tests/game/menus/support/menu_fixture.h"
#include "tests/game/menus/support/recorded_input.h"
#include "tools/sample_data/sample_layered_map.h"
#include "tools/scene_writer/scene_source.h"
#include "tools/window_resources/window_resources.h"

namespace camptourtest {
namespace {

constexpr FileId kTourScene = 0x4003;
constexpr RECT kTourWholeScreen{0, 0, 640, 480};

// A layered-map scene in the port (place 2), whose leader loop asks FieldControl every frame.
constexpr char kTourSceneSource[] =
    ".scene 0, 0x%X, 0x%X, 0x%X, 0, 2\n"
    ".string \"Tour\"\n"
    ".entry 3, 11, 2, 2, 0, 128, 0, 100, chips, patterns, init, enter, leader\n"
    "init:     Return\n"
    "enter:    Return\n"
    "leader:   FieldControl\n"
    "          Yield\n"
    "          Jump leader\n"
    "chips:    .chips 0, 0x0034\n"
    "patterns: .patterns 0, 0x0046\n";

std::map<FileId, qrvtools::ArchiveEntry> TourEntries() {
  std::map<FileId, qrvtools::ArchiveEntry> entries = worldtest::GameEntries();
  char source[sizeof kTourSceneSource + 64];
  std::snprintf(source, sizeof source, kTourSceneSource,
                static_cast<unsigned>(qrvtools::kSampleLayeredMapFile),
                static_cast<unsigned>(qrvtools::kSampleLayeredChipFile),
                static_cast<unsigned>(qrvtools::kSampleLayeredCompositeFile));
  std::vector<std::uint8_t> scene;
  std::string errors;
  EXPECT_TRUE(qrvtools::BuildSceneFile(source, "tour.qs", scene, errors)) << errors;
  entries[kTourScene] = qrvtools::ArchiveEntry::Packed(scene);
  // The heal sound of the magic and item pages, which the sample's system sounds leave out.
  entries[FileId{0x7020}] = qrvtools::ArchiveEntry::Raw(qrvtools::SilentSystemSound());
  for (FileId companion : {FileId{0x1025}, FileId{0x1026}, FileId{0x2169}}) {
    entries[companion] = qrvtools::ArchiveEntry::Packed(std::vector<std::uint8_t>(8, 0));
  }
  return entries;
}

// Thrown by the input poll once the recording ran out long ago: a loop that never ends.
struct TourRanAway {};

// The recording: frame numbers count the game's frames from the scene's first.
constexpr char kTour[] =
    R"(# The place name shows until frame 181; then Escape opens the camp menu (on its release)
190 key 0x01 down
192 key 0x01 up
# Decide on the magic row; right to the castable magic; decide on Heal; yes, on the whole party
210 key 0x1C down
211 key 0x1C up
230 key 0xCD down
231 key 0xCD up
250 key 0x1C down
251 key 0x1C up
270 key 0x1C down
271 key 0x1C up
# Escape back to the rows, Escape again closes the menu
290 key 0x01 down
291 key 0x01 up
300 key 0x01 down
301 key 0x01 up
# Escape opens the menu again; the pointer's cancel (right button) closes it
330 key 0x01 down
332 key 0x01 up
350 button 1 down
351 button 1 up
)";

constexpr std::uint64_t kLastFrame = 380;

std::string Probe(const Game& game) {
  const WindowManager* manager = game.windowManager;
  std::string out = "mode " + std::to_string(game.mode);
  if (manager != nullptr) {
    out += " open " + std::to_string(manager->OpenWindowCount()) + " focus " +
           std::to_string(manager->focus);
    if (manager->focus >= 0) {
      const Window* w = manager->WindowAt(manager->focus);
      if (w != nullptr) out += std::string(" ") + typeid(*w).name();
      if (const auto* list = dynamic_cast<const ListWidget*>(w)) {
        out += " cursor " + std::to_string(list->cursor);
      } else if (const auto* framed = dynamic_cast<const FramedMenu*>(w)) {
        out += " cursor " + std::to_string(framed->cursor);
      }
    }
  }
  return out;
}

template <class Layout>
class CampTour : public ::testing::Test {
 protected:
  static constexpr bool kRgb565 = std::is_same_v<Layout, screen::Rgb565>;

  CampTour() {
    if (kRgb565) {
      menutest::OpenInProcessScreen565();
    } else {
      menutest::OpenInProcessScreen555();
    }
    // The handles the game thread takes at its start.
    ScreenRecord* screen = ScreenHandles.screen;
    ScreenHandles.front = ScreenTable.GetFront(screen);
    for (int n = 0; n < 4; ++n) ScreenHandles.textures[n] = ScreenTable.GetTexture(screen, n);
    ScreenTable.FillScreen(ScreenHandles.back, 0, &kTourWholeScreen);
  }
  ~CampTour() override {
    ScreenHandles.front = nullptr;
    for (SurfaceHandle*& texture : ScreenHandles.textures) texture = nullptr;
    menutest::CloseInProcessScreen();
  }

  worldtest::WorldGlobals globals_{TourEntries()};
};

TYPED_TEST_SUITE(CampTour, graphicstest::Layouts, graphicstest::LayoutNames);

Game* TourGame = nullptr;
menutest::RecordedInput* TourInput = nullptr;
std::uint32_t TourLastCounter = 0;
std::uint64_t TourFrame = 0;
decltype(InputTable.GetKeyboard) TourReadKeys = nullptr;
std::vector<std::string> TourSounds;
bool TourRgb565 = true;

// What a step leaves: the mode, open windows, each member's HP/MP, the leader's cell and the
// scene, and for a key frame whether the screen matched its golden.
struct TourStep {
  std::uint32_t mode = 0;
  std::int32_t openWindows = 0;
  std::vector<std::pair<int, int>> hpMp;
  std::int32_t leaderX = 0, leaderY = 0, scene = 0;
  bool golden = true;
  std::string goldenMessage;
};
// The frames whose first poll is checked, with the golden of the frame shown before it.
const std::map<std::uint64_t, const char*> kTourCheckpoints = {
    {180, nullptr},           {205, "camp_tour_menu"}, {285, "camp_tour_heal"},
    {320, "camp_tour_field"}, {345, nullptr},          {380, nullptr}};
std::map<std::uint64_t, TourStep> TourSteps;

void TakeTourStep(std::uint64_t frame) {
  const auto checkpoint = kTourCheckpoints.find(frame);
  if (checkpoint == kTourCheckpoints.end() || TourSteps.count(frame) != 0) return;
  const GameState& state = *TourGame->state;
  TourStep step;
  step.mode = TourGame->mode;
  step.openWindows = TourGame->windowManager->OpenWindowCount();
  for (int c = 0; c < 4; ++c) {
    step.hpMp.emplace_back(state.Party.CharacterStatus[c].HP, state.Party.CharacterStatus[c].MP);
  }
  step.leaderX = state.Actor[0].X;
  step.leaderY = state.Actor[0].Y;
  step.scene = state.ScenarioFileNo;
  if (checkpoint->second != nullptr) {
    const ::testing::AssertionResult match = menutest::BackSurfaceMatches(
        std::string(checkpoint->second) + (TourRgb565 ? "_565" : "_555") + ".ppm",
        RECT{0, 0, 640, 480}, TourRgb565);
    step.golden = match;
    step.goldenMessage = match.message();
  }
  TourSteps[frame] = step;
}

bool TourKeyboard(InputDevices* devices, std::uint8_t keys[kKeyboardStateSize]) {
  if (TourGame->frameCounterA != TourLastCounter) {
    TourLastCounter = TourGame->frameCounterA;
    ++TourFrame;
    static std::string last;
    std::string now = Probe(*TourGame);
    std::string hp;
    for (int c = 0; c < 4; ++c) {
      hp += " " + std::to_string(TourGame->state->Party.CharacterStatus[c].HP) + "/" +
            std::to_string(TourGame->state->Party.CharacterStatus[c].MP);
    }
    now += hp;
    if (std::getenv("QRV_TOUR_PROBE") != nullptr && now != last) {
      last = now;
      std::fprintf(stderr, "frame %llu %s\n", static_cast<unsigned long long>(TourFrame),
                   now.c_str());
    }
  }
  TakeTourStep(TourFrame);
  if (TourFrame > kLastFrame + 600) throw TourRanAway{};
  TourInput->BeginFrame(TourFrame);
  return TourReadKeys(devices, keys);
}

TYPED_TEST(CampTour, TheRecordingToursTheCampMenu) {
  Game game;
  TourGame = &game;
  WindowManager::SetInstance(game.windowManager);
  game.SetMode(kModeField);
  GameState& state = *game.state;
  worldtest::HeldLock lock;
  host::SeedRandom(1);
  state.Party.Reset();
  for (int slot = 0; slot < 4; ++slot) {
    state.Party.Who[slot] = static_cast<std::uint8_t>(slot);
    state.Party.CharacterStatus[slot].MaxHP = 200;
    state.Party.CharacterStatus[slot].HP = static_cast<std::uint16_t>(5 + slot);
  }
  state.Inventory.AllocCounts();
  state.Inventory.Clear();
  // Herbs, the world map and a sword.
  for (const auto& [key, count] : {std::pair{1, 3}, std::pair{5, 1}, std::pair{10, 1}}) {
    ASSERT_TRUE(state.Inventory.Add(key, count, false));
  }
  game.RequestMapChange(static_cast<std::int32_t>(kTourScene), 0, 0, false);
  ASSERT_TRUE(game.ChangeMap());

  menutest::RecordedInput input(kTour);
  ASSERT_TRUE(input.Ok()) << input.Error();
  TourInput = &input;
  TourReadKeys = InputTable.GetKeyboard;
  InputTable.GetKeyboard = &TourKeyboard;
  TourLastCounter = game.frameCounterA;
  TourFrame = 0;
  TourSounds.clear();
  TourSteps.clear();
  TourRgb565 = TestFixture::kRgb565;
  Mixer.SetPlayObserver([](std::int32_t id, bool loop) {
    char text[48];
    std::snprintf(text, sizeof text, "%llu 0x%X%s", static_cast<unsigned long long>(TourFrame),
                  static_cast<unsigned>(id), loop ? " loop" : "");
    TourSounds.push_back(text);
  });
  Input.Reset();
  Input.mouseMode = false;

  bool draw = true;
  try {
    while (TourFrame <= kLastFrame) FrameStep(draw);
  } catch (const TourRanAway&) {
    ADD_FAILURE() << "the tour ran away";
  }
  Mixer.SetPlayObserver(nullptr);
  EXPECT_TRUE(input.Finished());

  const auto at = [](std::uint64_t frame) -> const TourStep& { return TourSteps[frame]; };
  using HpMp = std::vector<std::pair<int, int>>;
  const HpMp wounded = {{5, 10}, {6, 11}, {7, 12}, {8, 13}};
  // On the field before the menu: the leader where the scene put it.
  EXPECT_EQ(at(180).mode, static_cast<std::uint32_t>(kModeField));
  EXPECT_EQ(at(180).hpMp, wounded);
  const std::int32_t leaderX = at(180).leaderX;
  const std::int32_t leaderY = at(180).leaderY;
  // Escape opened the camp menu over the field.
  EXPECT_EQ(at(205).mode, static_cast<std::uint32_t>(kModeCampMenu));
  EXPECT_GT(at(205).openWindows, 0);
  EXPECT_EQ(at(205).hpMp, wounded);
  // Heal on the whole party: every member healed by the spread the seeded generator gives,
  // the caster's four MP spent.
  EXPECT_EQ(at(285).mode, static_cast<std::uint32_t>(kModeCampMenu));
  EXPECT_EQ(at(285).hpMp, (HpMp{{45, 6}, {47, 11}, {50, 12}, {47, 13}}));
  // Closed: the field again, the party where it stood, no window left.
  for (const std::uint64_t frame : {std::uint64_t{320}, kLastFrame}) {
    SCOPED_TRACE("frame " + std::to_string(frame));
    EXPECT_EQ(at(frame).mode, static_cast<std::uint32_t>(kModeField));
    EXPECT_EQ(at(frame).openWindows, 0);
    EXPECT_EQ(at(frame).scene, static_cast<std::int32_t>(kTourScene));
    EXPECT_EQ(at(frame).leaderX, leaderX);
    EXPECT_EQ(at(frame).leaderY, leaderY);
    EXPECT_EQ(at(frame).hpMp, at(285).hpMp);
  }
  // Opened again; the pointer's cancel closes it.
  EXPECT_EQ(at(345).mode, static_cast<std::uint32_t>(kModeCampMenu));
  for (const auto& [frame, step] : TourSteps) {
    EXPECT_TRUE(step.golden) << "frame " << frame << ": " << step.goldenMessage;
  }
  // Pick for the row and the page, decide on the question, the heal, cancel back to the rows;
  // closing the whole menu (key or pointer) is silent.
  const std::vector<std::string> sounds = {"211 0x700D", "231 0x700D", "251 0x7000", "271 0x7020",
                                           "292 0x7001"};
  EXPECT_EQ(TourSounds, sounds);
  TourInput = nullptr;
  TourGame = nullptr;
  WindowManager::SetInstance(nullptr);
}

}  // namespace
}  // namespace camptourtest
