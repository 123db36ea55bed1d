// The camp menu as the player meets it: the real game on the sample archives and tables, a
// field scene whose leader loop calls FieldControl, the real frame step and window manager, the
// input poll fed by a recording, the fake clock and the generator seeded with 1. One recording
// tours the menu; the state after each step, the sounds and a few key frames are checked, once
// per in-process screen.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "game/core/audio/sound_mixer.h"
#include "game/core/state/game_state.h"
#include "game/core/text/font_rasterizer.h"
#include "game/core/text/font_setup.h"
#include "game/core/world/game.h"
#include "game/field/maps/world_map_view.h"
#include "host/random.h"
#include "tests/game/core/graphics/graphics_fixture.h"
#include "tests/game/core/world/world_fixture.h"
#include "tests/game/menus/support/menu_fixture.h"
#include "tests/game/menus/support/scene_play.h"
#include "tests/support/fake_glyph_source.h"
#include "tools/sample_data/sample_layered_map.h"
#include "tools/scene_writer/scene_source.h"
#include "tools/window_resources/window_resources.h"

namespace camptourtest {
namespace {

constexpr FileId kTourScene = 0x4003;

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
  for (FileId companion : {FileId{0x1025}, FileId{0x1026}, FileId{0x2169}}) {
    entries[companion] = qrvtools::ArchiveEntry::Packed(std::vector<std::uint8_t>(8, 0));
  }
  return entries;
}

// The recording: frame numbers count the game's frames from the scene's first.
constexpr char kTour[] =
    R"(# The scene's place name shows until frame 181; then Escape opens the camp menu on its release.
190 key 0x01 down
192 key 0x01 up
# Magic: decide on the row, right to the castable magic, decide on Heal, yes: the whole party.
210 key 0x1C down
211 key 0x1C up
230 key 0xCD down
231 key 0xCD up
250 key 0x1C down
251 key 0x1C up
270 key 0x1C down
271 key 0x1C up
# Back to the rows; down to the items and into them; use mode.
290 key 0x01 down
291 key 0x01 up
310 key 0xD0 down
311 key 0xD0 up
320 key 0x1C down
321 key 0x1C up
340 key 0x1C down
341 key 0x1C up
# Items: open the first group, down to the herb, use it, right to the second member, decide.
350 key 0x1C down
351 key 0x1C up
360 key 0xD0 down
361 key 0xD0 up
370 key 0x1C down
371 key 0x1C up
380 key 0xCD down
381 key 0xCD up
390 key 0x1C down
391 key 0x1C up
# Back out of the list and the page; down to the equipment row and into it.
400 key 0x01 down
401 key 0x01 up
410 key 0x01 down
411 key 0x01 up
420 key 0xD0 down
421 key 0xD0 up
430 key 0x1C down
431 key 0x1C up
# Equipment: the weapon part, down past "unequip" to the sword, decide.
440 key 0x1C down
441 key 0x1C up
450 key 0xD0 down
451 key 0xD0 up
460 key 0x1C down
461 key 0x1C up
# Back to the rows; down to tactics and into the formation grid.
470 key 0x01 down
471 key 0x01 up
480 key 0x01 down
481 key 0x01 up
490 key 0xD0 down
491 key 0xD0 up
500 key 0x1C down
501 key 0x1C up
510 key 0x1C down
511 key 0x1C up
# Formation (3 x 3, the members at 1, 3, 5, 7): pick position 1, up (deeper) and left to 3, swap.
515 key 0xCD down
516 key 0xCD up
520 key 0x1C down
521 key 0x1C up
524 key 0xC8 down
525 key 0xC8 up
528 key 0xCB down
529 key 0xCB up
532 key 0x1C down
533 key 0x1C up
# Back to the rows; up twice to the items; into the list; open the second group; the map.
540 key 0x01 down
541 key 0x01 up
550 key 0x01 down
551 key 0x01 up
560 key 0xC8 down
561 key 0xC8 up
565 key 0xC8 down
566 key 0xC8 up
570 key 0x1C down
571 key 0x1C up
580 key 0x1C down
581 key 0x1C up
590 key 0xD0 down
591 key 0xD0 up
600 key 0x1C down
601 key 0x1C up
605 key 0xD0 down
606 key 0xD0 up
610 key 0x1C down
611 key 0x1C up
# The world map opens on the port (420, 260): left 30 frames and down 15, 4 pixels a frame,
# bring the cursor to the town's dot (300, 320); Escape's release leaves the screen.
620 key 0xCB down
650 key 0xCB up
650 key 0xD0 down
665 key 0xD0 up
680 key 0x01 down
682 key 0x01 up
# On the field again: Escape opens the menu; the pointer's cancel (right button) closes it.
720 key 0x01 down
722 key 0x01 up
740 button 1 down
741 button 1 up
)";

constexpr std::uint64_t kLastFrame = 780;

template <class Layout>
class CampTour : public ::testing::Test {
 protected:
  static constexpr bool kRgb565 = std::is_same_v<Layout, screen::Rgb565>;

  worldtest::WorldGlobals globals_{TourEntries()};
  menutest::TestGlyphs glyphs_;
  const menutest::SceneScreen screen_{kRgb565};
};

TYPED_TEST_SUITE(CampTour, graphicstest::Layouts, graphicstest::LayoutNames);

// The run whose frames the sounds are noted at.
const menutest::ScenePlay* TourPlay = nullptr;
std::vector<std::string> TourSounds;
bool TourRgb565 = true;

// What a step leaves: the mode, the open windows, each member's HP/MP, the herbs, maps and
// swords held, character 0's equipment, the formation, the leader's cell and scene, the world
// map's cursor and caption, and for a key frame whether the screen matched its golden.
struct TourStep {
  std::uint32_t mode = 0;
  std::int32_t openWindows = 0;
  std::vector<std::pair<int, int>> hpMp;
  std::vector<int> held;
  std::vector<int> equipment;
  std::vector<int> positions;
  std::int32_t leaderX = 0, leaderY = 0, scene = 0;
  std::int32_t worldX = -1, worldY = -1, caption = -1;
  bool golden = true;
  std::string goldenMessage;
};
// The frames whose first poll is looked at, with the golden of the frame shown before it.
const std::map<std::uint64_t, const char*> kTourCheckpoints = {
    {180, nullptr},           {205, "camp_tour_menu"},
    {285, "camp_tour_heal"},  {395, nullptr},
    {465, "camp_tour_equip"}, {536, "camp_tour_formation"},
    {670, "camp_tour_world"}, {700, "camp_tour_field"},
    {730, nullptr},           {780, nullptr}};
std::map<std::uint64_t, TourStep> TourSteps;

void TakeTourStep(const Game& game, std::uint64_t frame) {
  const auto checkpoint = kTourCheckpoints.find(frame);
  if (checkpoint == kTourCheckpoints.end()) return;
  const GameState& state = *game.state;
  TourStep step;
  step.mode = game.mode;
  step.openWindows = game.windowManager->OpenWindowCount();
  for (int c = 0; c < 4; ++c) {
    step.hpMp.emplace_back(state.Party.CharacterStatus[c].HP, state.Party.CharacterStatus[c].MP);
  }
  for (const int key : {1, 5, 10}) step.held.push_back(state.Inventory.Count(key));
  for (int i = 4; i < 8; ++i) step.equipment.push_back(state.Party.GetEquipField(0, i));
  for (const std::uint8_t position : state.Party.Position) step.positions.push_back(position);
  if (const WorldMapView* world = game.worldMap) {
    step.worldX = world->cursorX;
    step.worldY = world->cursorY;
    step.caption = world->captionTown;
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

// Puts the sound observer and the run's pointer back however the test ends.
struct TourHooks {
  explicit TourHooks(const menutest::ScenePlay& play) { TourPlay = &play; }
  ~TourHooks() {
    Mixer.SetPlayObserver(nullptr);
    TourPlay = nullptr;
  }
  TourHooks(const TourHooks&) = delete;
  TourHooks& operator=(const TourHooks&) = delete;
};

TYPED_TEST(CampTour, TheRecordingToursTheCampMenu) {
  Game game;
  menutest::ScenePlay play(game);
  const TourHooks hooks(play);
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
  state.Inventory.Clear();
  // Herbs, the world map and a sword.
  for (const auto& [key, count] : {std::pair{1, 3}, std::pair{5, 1}, std::pair{10, 1}}) {
    ASSERT_TRUE(state.Inventory.Add(key, count, false));
  }
  game.RequestMapChange(static_cast<std::int32_t>(kTourScene), 0, 0, false);
  ASSERT_TRUE(game.ChangeMap());

  TourSounds.clear();
  TourSteps.clear();
  TourRgb565 = TestFixture::kRgb565;
  Mixer.SetPlayObserver([](std::int32_t id, bool loop) {
    char text[48];
    std::snprintf(text, sizeof text, "%llu 0x%X%s",
                  static_cast<unsigned long long>(TourPlay->Frame()), static_cast<unsigned>(id),
                  loop ? " loop" : "");
    TourSounds.push_back(text);
  });
  play.onFrame = [&game](std::uint64_t frame) { TakeTourStep(game, frame); };
  play.Play(kTour, kLastFrame);

  const auto at = [](std::uint64_t frame) -> const TourStep& { return TourSteps[frame]; };
  using HpMp = std::vector<std::pair<int, int>>;
  using Ints = std::vector<int>;
  constexpr auto kField = static_cast<std::uint32_t>(kModeField);
  constexpr auto kCamp = static_cast<std::uint32_t>(kModeCampMenu);
  constexpr auto kWorld = static_cast<std::uint32_t>(kModeWorldMap);
  ASSERT_EQ(TourSteps.size(), kTourCheckpoints.size());
  // On the field before the menu.
  EXPECT_EQ(at(180).mode, kField);
  EXPECT_EQ(at(180).hpMp, (HpMp{{5, 10}, {6, 11}, {7, 12}, {8, 13}}));
  EXPECT_EQ(at(180).held, (Ints{3, 1, 1}));
  EXPECT_EQ(at(180).positions, (Ints{1, 3, 5, 7}));
  const Ints unequipped = at(180).equipment;
  // Escape opened the camp menu over the field.
  EXPECT_EQ(at(205).mode, kCamp);
  EXPECT_GT(at(205).openWindows, 0);
  // Heal on the whole party: each member healed by the seeded spread, the caster's 4 MP spent.
  EXPECT_EQ(at(285).hpMp, (HpMp{{45, 6}, {47, 11}, {50, 12}, {47, 13}}));
  // The herb (a full heal) on the second member only, one herb used.
  EXPECT_EQ(at(395).hpMp, (HpMp{{45, 6}, {200, 11}, {50, 12}, {47, 13}}));
  EXPECT_EQ(at(395).held, (Ints{2, 1, 1}));
  // The sword taken from the bag into character 0's weapon part.
  EXPECT_EQ(at(465).held, (Ints{2, 1, 0}));
  EXPECT_EQ(at(465).equipment[0], 10);
  EXPECT_EQ(at(465).equipment[1], unequipped[1]);
  // The first two members changed places.
  EXPECT_EQ(at(536).positions, (Ints{3, 1, 5, 7}));
  // The map: the world-map screen, its cursor on the town's dot with the town's caption.
  EXPECT_EQ(at(670).mode, kWorld);
  EXPECT_EQ(at(670).worldX, 300);
  EXPECT_EQ(at(670).worldY, 320);
  EXPECT_EQ(at(670).caption, 0);
  // Escape's release: the field, the same scene and cell, the map kept, the menu's work kept.
  for (const std::uint64_t frame : {std::uint64_t{700}, kLastFrame}) {
    SCOPED_TRACE("frame " + std::to_string(frame));
    EXPECT_EQ(at(frame).mode, kField);
    EXPECT_EQ(at(frame).openWindows, 0);
    EXPECT_EQ(at(frame).scene, static_cast<std::int32_t>(kTourScene));
    EXPECT_EQ(at(frame).leaderX, at(180).leaderX);
    EXPECT_EQ(at(frame).leaderY, at(180).leaderY);
    EXPECT_EQ(at(frame).hpMp, at(395).hpMp);
    EXPECT_EQ(at(frame).held, at(465).held);
    EXPECT_EQ(at(frame).equipment, at(465).equipment);
    EXPECT_EQ(at(frame).positions, at(536).positions);
  }
  // Opened again on the item row it was left on; the pointer's cancel closed it.
  EXPECT_EQ(at(730).mode, kCamp);
  for (const auto& [frame, step] : TourSteps) {
    EXPECT_TRUE(step.golden) << "frame " << frame << ": " << step.goldenMessage;
  }
  // The sounds, each at the frame whose input caused it.
  const std::vector<std::string> sounds = {
      // magic: row, page, Heal, the cast
      "211 0x700D", "231 0x700D", "251 0x7000", "271 0x7020",
      // back, down, the item row, use mode, the group opened, down, the herb, right, the heal
      "292 0x7001", "311 0x7004", "321 0x700D", "341 0x700D", "351 0x7000", "361 0x7004",
      "371 0x700D", "381 0x7004", "391 0x7020",
      // back twice, down, the equipment row, the weapon part, down, the sword
      "402 0x7001", "412 0x7001", "421 0x7004", "431 0x700D", "441 0x700D", "451 0x7004",
      "461 0x7000",
      // back twice, down, tactics, the grid, right, pick, down, left, swap
      "472 0x7001", "482 0x7001", "491 0x7004", "501 0x700D", "511 0x700D", "516 0x7004",
      "521 0x700D", "525 0x7004", "529 0x7004", "533 0x7000",
      // back twice, up twice, items, use mode, down, the group opened, down, the map
      "542 0x7001", "552 0x7001", "561 0x7004", "566 0x7004", "571 0x700D", "581 0x700D",
      "591 0x7004", "601 0x7000", "606 0x7004", "611 0x7000"};
  EXPECT_EQ(TourSounds, sounds);
}

}  // namespace
}  // namespace camptourtest
