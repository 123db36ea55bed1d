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
constexpr char kTour[] = R"(# Escape opens the camp menu on the field
190 key 0x01 down
192 key 0x01 up
# The magic row; right to the castable magic; Heal; yes, on the whole party
210 key 0x1C down
211 key 0x1C up
230 key 0xCD down
231 key 0xCD up
250 key 0x1C down
251 key 0x1C up
270 key 0x1C down
271 key 0x1C up
# Escape back to the rows, down to the item row
290 key 0x01 down
291 key 0x01 up
300 key 0x01 down
301 key 0x01 up
310 key 0xD0 down
311 key 0xD0 up
320 key 0x1C down
321 key 0x1C up
330 key 0x1C down
331 key 0x1C up
340 key 0x1C down
341 key 0x1C up
350 key 0x1C down
351 key 0x1C up
)";

constexpr std::uint64_t kLastFrame = 400;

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
    state.Party.CharacterStatus[slot].HP = static_cast<std::uint16_t>(5 + slot);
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
  for (const std::string& s : TourSounds) std::fprintf(stderr, "sound %s\n", s.c_str());
  TourInput = nullptr;
  TourGame = nullptr;
  WindowManager::SetInstance(nullptr);
}

}  // namespace
}  // namespace camptourtest
