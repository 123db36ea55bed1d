// The shop as an event script meets it: the real game on the sample archives with the shop's
// prices, the shop test scene (shop_scene.qs, built as scene-writer builds it), the real frame
// step and window manager, the input poll fed by a recording, the fake clock and the generator
// seeded with 1. The leader pushes against the shopkeeper; the talk script opens the shop and
// pops its events into Work.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "game/core/audio/sound_mixer.h"
#include "game/core/devices/screen_handles.h"
#include "game/core/state/game_state.h"
#include "game/core/text/font_rasterizer.h"
#include "game/core/text/font_setup.h"
#include "game/core/world/game.h"
#include "game/field/commands/shop_event_queue.h"
#include "game/menus/shop/shop_window.h"
#include "game/menus/status_panel.h"
#include "host/random.h"
#include "host/replay.h"
#include "tests/game/core/graphics/graphics_fixture.h"
#include "tests/game/core/world/world_fixture.h"
#include "tests/game/menus/support/menu_fixture.h"
#include "tests/game/menus/support/scene_play.h"
#include "tests/support/fake_glyph_source.h"
#include "tests/support/golden_image.h"
#include "tools/data_tables/shop_prices.h"
#include "tools/scene_writer/scene_source.h"

namespace shopscenetest {
namespace {

constexpr FileId kShopSceneFile = 0x4003;

// The talk script's Work layout.
constexpr int kEventCount = 0;
constexpr int kFirstEvent = 1;
constexpr int kStoredEvents = 20;
constexpr int kLastEvent = 100;

std::string ShopSceneSource() {
  std::ifstream in(QRV_SHOP_SCENE);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::map<FileId, qrvtools::ArchiveEntry> ShopSceneEntries() {
  std::map<FileId, qrvtools::ArchiveEntry> entries = qrvtools::SampleEntries();
  qrvtools::AddTableEntries(entries, qrvtools::PricedSampleTables());
  std::vector<std::uint8_t> scene;
  std::string errors;
  EXPECT_TRUE(qrvtools::BuildSceneFile(ShopSceneSource(), "shop_scene.qs", scene, errors))
      << errors;
  entries[kShopSceneFile] = qrvtools::ArchiveEntry::Packed(scene);
  for (FileId companion : {FileId{0x1025}, FileId{0x1026}, FileId{0x2169}}) {
    entries[companion] = qrvtools::ArchiveEntry::Packed(std::vector<std::uint8_t>(8, 0));
  }
  return entries;
}

// The test's run, whose frame the stand-in shop notes as it opens.
menutest::ScenePlay* ShopPlay = nullptr;

// The game on the in-process screen of `Layout`, in the shop scene.
template <class Layout>
class ShopSceneRun : public ::testing::Test {
 protected:
  static constexpr bool kRgb565 = std::is_same_v<Layout, screen::Rgb565>;

  ~ShopSceneRun() override {
    ShopPlay = nullptr;
    play_.reset();
    Mixer.SetPlayObserver(nullptr);
  }

  // Puts the party (four members, `money`, the inventory given) into the scene.
  void Enter(Game& game, std::int32_t money, std::initializer_list<std::pair<int, int>> inventory) {
    ShopPlay = &play_.emplace(game);
    game.SetMode(kModeField);
    GameState& state = *game.state;
    host::SeedRandom(1);
    state.Party.Reset();
    for (int slot = 0; slot < 4; ++slot) state.Party.Who[slot] = static_cast<std::uint8_t>(slot);
    state.Dalm = money;
    state.Inventory.Clear();
    for (const auto& [key, count] : inventory) ASSERT_TRUE(state.Inventory.Add(key, count, false));
    game.RequestMapChange(static_cast<std::int32_t>(kShopSceneFile), 0, 0, false);
    ASSERT_TRUE(game.ChangeMap());
  }

  // Runs frames until `last` with the recording, `onFrame` at the first poll of each.
  void Play(const std::string& recording, std::uint64_t last,
            std::function<void(std::uint64_t)> onFrame) {
    play_->onFrame = std::move(onFrame);
    play_->Play(recording, last);
  }

  worldtest::WorldGlobals globals_{ShopSceneEntries()};
  menutest::TestGlyphs glyphs_;
  const menutest::SceneScreen screen_{kRgb565};
  std::optional<menutest::ScenePlay> play_;
};

// The place name shows until frame 181; then Up pushes the leader against the shopkeeper.
constexpr char kTalkToShopkeeper[] =
    "190 key 0xC8 down\n"
    "192 key 0xC8 up\n";

// A shop of the test's own in place of the game's: it keeps the goods it was given and the
// queue, and the test writes the events a player would cause.
std::vector<std::uint16_t> StandInGoods;
ShopEventQueue* StandInQueue = nullptr;
int StandInOpens = 0;
std::uint64_t StandInOpenFrame = 0;

bool StandInShop(ShopEventQueue& queue, const std::uint8_t* goods) {
  StandInGoods.clear();
  for (const std::uint8_t* at = goods;; at += 2) {
    StandInGoods.push_back(static_cast<std::uint16_t>(at[0] | at[1] << 8));
    if (StandInGoods.back() == 0xFFFF) break;
  }
  StandInQueue = &queue;
  ++StandInOpens;
  StandInOpenFrame = ShopPlay->Frame();
  return true;
}

// Installs the stand-in over whatever opener the game installed, and puts that back.
class StandInOpener {
 public:
  StandInOpener() : previous_(SetShopWindowOpener(&StandInShop)) {
    StandInGoods.clear();
    StandInQueue = nullptr;
    StandInOpens = 0;
    StandInOpenFrame = 0;
  }
  ~StandInOpener() { SetShopWindowOpener(previous_); }
  StandInOpener(const StandInOpener&) = delete;
  StandInOpener& operator=(const StandInOpener&) = delete;

 private:
  ShopWindowOpener previous_;
};

using ShopSceneScript = ShopSceneRun<screen::Rgb565>;

std::string PanelText(const Game& game) {
  const StatusPanel* panel = game.statusPanel;
  return panel != nullptr && panel->messageStart != nullptr ? panel->messageStart : "";
}

// The talk script hands the goods in the scene's order (the missing key too: the shop leaves
// it out), records every event in order, answers a chosen good and a purchase in the panel, and
// ends the talk when the shop closes.
TEST_F(ShopSceneScript, TheTalkScriptRecordsEveryEventInOrder) {
  Game game;
  const StandInOpener opener;
  worldtest::HeldLock lock;
  Enter(game, 1000, {{1, 2}});
  // Frames after the opening, the events written at them, and the panel text seen there.
  const std::map<std::uint64_t, std::vector<std::int32_t>> writes = {
      {5, {1, 3}}, {10, {4}}, {15, {2, 5, 7, 8, 6}}, {20, {0}}};
  std::map<std::uint64_t, std::string> panel;
  const auto onFrame = [&](std::uint64_t frame) {
    if (StandInOpens == 0) return;
    const std::uint64_t since = frame - StandInOpenFrame;
    if (const auto w = writes.find(since); w != writes.end()) {
      for (const std::int32_t event : w->second) StandInQueue->Add(event);
    }
    if (since == 4 || since == 8 || since == 13 || since == 30) panel[since] = PanelText(game);
  };
  Play(kTalkToShopkeeper, 260, onFrame);

  EXPECT_EQ(StandInOpens, 1);
  EXPECT_EQ(StandInGoods, (std::vector<std::uint16_t>{1, 7, 10, 4, 20, 0xFFFF}));
  const GameState& state = *game.state;
  const std::vector<std::int32_t> expected = {1, 3, 4, 2, 5, 7, 8, 6, 0};
  EXPECT_EQ(state.Work[kEventCount], static_cast<std::int32_t>(expected.size()));
  for (std::size_t k = 0; k < expected.size(); ++k) {
    EXPECT_EQ(state.Work[kFirstEvent + k], expected[k]) << "event " << k;
  }
  EXPECT_EQ(state.Work[kFirstEvent + expected.size()], 0);
  EXPECT_EQ(state.Work[kLastEvent], 0);
  EXPECT_EQ(panel[4], "WELCOME. TAKE A LOOK.");
  EXPECT_EQ(panel[8], "HOW MANY WOULD YOU LIKE?");
  EXPECT_EQ(panel[13], "THANK YOU. ANYTHING ELSE?");
  // The close ended the talk and its message.
  EXPECT_NE(game.statusPanel->mode, StatusPanel::kMessageMode);
}

// Past the twentieth event the script only counts; the queue's own limit of fifteen unread
// events holds whatever the script does.
TEST_F(ShopSceneScript, EventsPastTheTwentiethAreCountedOnly) {
  Game game;
  const StandInOpener opener;
  worldtest::HeldLock lock;
  Enter(game, 1000, {});
  const auto onFrame = [](std::uint64_t frame) {
    if (StandInOpens == 0) return;
    const std::uint64_t since = frame - StandInOpenFrame;
    // 16 writes unread: the sixteenth is dropped.
    if (since == 3) {
      for (int e = 1; e <= 16; ++e) StandInQueue->Add(e);
    }
    if (since == 6) {
      for (int e = 21; e <= 30; ++e) StandInQueue->Add(e);
    }
    if (since == 9) StandInQueue->Add(0);
  };
  Play(kTalkToShopkeeper, 240, onFrame);

  const GameState& state = *game.state;
  EXPECT_EQ(state.Work[kEventCount], 15 + 10 + 1);
  std::vector<std::int32_t> stored(state.Work + kFirstEvent,
                                   state.Work + kFirstEvent + kStoredEvents + 1);
  EXPECT_EQ(stored, (std::vector<std::int32_t>{1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11,
                                               12, 13, 14, 15, 21, 22, 23, 24, 25, 0}));
  EXPECT_EQ(state.Work[kLastEvent], 0);
}

// ---- Through the script engine -----------------------------------------------------------------

// Talk to the shopkeeper; buy mode; the herb (8 each), right to two, bought; leave the goods
// list; down to selling; open the first group, the herb, one sold; leave the list and the shop.
constexpr char kShopping[] =
    "190 key 0xC8 down\n"
    "192 key 0xC8 up\n"
    "210 key 0x1C down\n"
    "211 key 0x1C up\n"
    "220 key 0x1C down\n"
    "221 key 0x1C up\n"
    "230 key 0xCD down\n"
    "231 key 0xCD up\n"
    "240 key 0x1C down\n"
    "241 key 0x1C up\n"
    "250 key 0x01 down\n"
    "251 key 0x01 up\n"
    "260 key 0xD0 down\n"
    "261 key 0xD0 up\n"
    "270 key 0x1C down\n"
    "271 key 0x1C up\n"
    "280 key 0x1C down\n"
    "281 key 0x1C up\n"
    "290 key 0xD0 down\n"
    "291 key 0xD0 up\n"
    "300 key 0x1C down\n"
    "301 key 0x1C up\n"
    "310 key 0x1C down\n"
    "311 key 0x1C up\n"
    "320 key 0x01 down\n"
    "321 key 0x01 up\n"
    "330 key 0x01 down\n"
    "331 key 0x01 up\n";
constexpr std::uint64_t kShoppingEnd = 370;

// What a frame's first poll sees.
struct ShopStep {
  std::int32_t events = 0;
  std::int32_t money = 0;
  std::int32_t herbs = 0;
  std::int32_t openWindows = 0;
  std::string panel;
};

// The back surface as an image and its checksum.
struct ShopFrameShot {
  std::vector<std::uint16_t> pixels;
  std::uint32_t crc = 0;
};

ShopFrameShot ShotOfBackSurface() {
  ShopFrameShot shot;
  LockInfo lock{};
  if (!ScreenTable.Lock(ScreenHandles.back, &lock)) return shot;
  for (int y = 0; y < 480; ++y) {
    const std::uint16_t* row = lock.bits + static_cast<std::size_t>(y) * lock.pitch;
    shot.pixels.insert(shot.pixels.end(), row, row + 640);
  }
  ScreenTable.Unlock(&lock);
  shot.crc = host::Crc32(shot.pixels.data(), shot.pixels.size() * 2);
  return shot;
}

// The key frames, by the frame whose first poll sees them: the goods list focused, the count
// window at two, the sell list with the herbs' group open, the field after the shop.
const std::map<std::uint64_t, const char*> kShopKeyFrames = {
    {218, "goods"}, {238, "count"}, {298, "sell"}, {345, "left"}};

// Compares the key frames' checksums with tests/golden/menus/shop_script_frames_<layout>.txt
// ("<name> <crc>" lines); QRV_UPDATE_GOLDEN=1 rewrites the list. The frames that differ (all of
// them when updating) are written as shop_script_<name>_<layout>.ppm into the working folder,
// to be looked at.
::testing::AssertionResult KeyFramesMatch(const std::map<std::string, ShopFrameShot>& shots,
                                          bool rgb565) {
  const std::string layout = rgb565 ? "565" : "555";
  const std::filesystem::path golden =
      std::filesystem::path(QRV_GOLDEN_DIR) / "menus" / ("shop_script_frames_" + layout + ".txt");
  const char* update = std::getenv("QRV_UPDATE_GOLDEN");
  const bool updating = update != nullptr && std::string(update) == "1";
  std::map<std::string, std::uint32_t> expected;
  if (!updating) {
    std::ifstream in(golden);
    std::string name;
    std::string crc;
    while (in >> name >> crc)
      expected[name] = static_cast<std::uint32_t>(std::stoul(crc, nullptr, 16));
  }
  std::ostringstream list;
  std::string differ;
  for (const auto& [name, shot] : shots) {
    char line[64];
    std::snprintf(line, sizeof line, "%s %08x\n", name.c_str(), static_cast<unsigned>(shot.crc));
    list << line;
    const auto want = expected.find(name);
    if (!updating && want != expected.end() && want->second == shot.crc) continue;
    if (!updating) differ += " " + name;
    const qrvtest::Image16 image{shot.pixels.data(), 640, 480, 640, rgb565};
    std::ofstream("shop_script_" + name + "_" + layout + ".ppm", std::ios::binary)
        << qrvtest::ToPpm(image);
  }
  if (updating) {
    std::ofstream(golden) << list.str();
    return ::testing::AssertionSuccess();
  }
  if (differ.empty() && expected.size() == shots.size()) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << "key frames differ from " << golden << ":" << differ << "\nnow:\n"
         << list.str();
}

template <class Layout>
using ShopThroughScript = ShopSceneRun<Layout>;
TYPED_TEST_SUITE(ShopThroughScript, graphicstest::Layouts, graphicstest::LayoutNames);

// The shop the game installed, opened by the talk script's OpenShop: the recording buys two
// herbs, sells one and leaves. Work holds the events in order, the panel answers the choice and
// the purchase, the money and the bag match, and the key frames' checksums match the golden
// list of the layout.
TYPED_TEST(ShopThroughScript, BuysTwoSellsOneAndLeaves) {
  Game game;
  ASSERT_EQ(CurrentShopWindowOpener(), &OpenShopWindow);
  worldtest::HeldLock lock;
  this->Enter(game, 1000, {{1, 2}});
  std::map<std::uint64_t, ShopStep> steps;
  std::map<std::string, ShopFrameShot> shots;
  const auto onFrame = [&](std::uint64_t frame) {
    const GameState& state = *game.state;
    steps[frame] = ShopStep{state.Work[kEventCount], state.Dalm, state.Inventory.Count(1),
                            game.windowManager->OpenWindowCount(), PanelText(game)};
    if (const auto key = kShopKeyFrames.find(frame); key != kShopKeyFrames.end()) {
      shots[key->second] = ShotOfBackSurface();
    }
  };
  this->Play(kShopping, kShoppingEnd, onFrame);

  const GameState& state = *game.state;
  const std::vector<std::int32_t> expected = {1, 3, 4, 2, 5, 7, 8, 6, 0};
  ASSERT_EQ(state.Work[kEventCount], static_cast<std::int32_t>(expected.size()));
  const std::vector<std::int32_t> events(state.Work + kFirstEvent,
                                         state.Work + kFirstEvent + expected.size());
  EXPECT_EQ(events, expected);
  // Two herbs at 8, one sold at half that.
  EXPECT_EQ(state.Dalm, 1000 - 2 * 8 + 8 / 2);
  EXPECT_EQ(state.Inventory.Count(1), 2 + 2 - 1);
  // Nothing happened before the talk; the shop was open from then until the last Escape.
  EXPECT_EQ(steps[185].openWindows, 0);
  EXPECT_EQ(steps[185].events, 0);
  EXPECT_GT(steps[200].openWindows, 0);
  EXPECT_EQ(steps[200].panel, "WELCOME. TAKE A LOOK.");
  // The good chosen (event 3) asked how many; the purchase thanked.
  EXPECT_EQ(steps[228].money, 1000);
  EXPECT_EQ(steps[228].panel, "HOW MANY WOULD YOU LIKE?");
  EXPECT_EQ(steps[248].money, 984);
  EXPECT_EQ(steps[248].herbs, 4);
  EXPECT_EQ(steps[248].panel, "THANK YOU. ANYTHING ELSE?");
  EXPECT_EQ(steps[kShoppingEnd].openWindows, 0);
  EXPECT_NE(game.statusPanel->mode, StatusPanel::kMessageMode);
  ASSERT_EQ(shots.size(), kShopKeyFrames.size());
  EXPECT_TRUE(KeyFramesMatch(shots, TestFixture::kRgb565));
}

}  // namespace
}  // namespace shopscenetest
