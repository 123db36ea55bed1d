// The leader overlay (type 31) on the effect bench: which pass draws the leader, where, through
// which cover masks, and what it looks like half behind a wall.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "drivers/contracts/screen_driver.h"
#include "game/core/devices/plugin_host.h"
#include "game/core/devices/screen_handles.h"
#include "game/core/graphics/chip_set.h"
#include "game/core/state/actor.h"
#include "game/core/state/game_state.h"
#include "game/core/world/actor_links.h"
#include "game/core/world/game.h"
#include "game/effects/ground/leader_overlay_effect.h"
#include "game/field/maps/map.h"
#include "game/field/maps/map_cover.h"
#include "tests/game/field/maps/figure_sprites.h"
#include "tests/support/effect_bench.h"
#include "tests/support/golden_image.h"
#include "tools/map_writers/map_writer.h"
#include "tools/sample_data/sample_layered_map.h"
#include "tools/sample_data/sample_maps.h"

namespace leaderoverlaytest {
namespace {

using qrvtest::EffectBench;
using qrvtest::EffectBenchOptions;

constexpr std::int32_t kLeaderType = 31;
// The marked row: cells 2..12 of row 3, along the foot of the sample map's wall.
constexpr std::int32_t kMarkedRow = 3;
constexpr std::int32_t kFirstMarked = 2;
constexpr std::int32_t kLastMarked = 12;

// The leader's sprites: pattern 0 a standing figure one chip wide and three high over the
// leader's own cell (chips 0..2), pattern 8 a dark oval in the bottom chip row (chip 3).
struct LeaderSprites {
  LeaderSprites() : chips(4), patterns(9) {
    for (ChipPattern& pattern : patterns) {
      for (std::uint16_t& cell : pattern.cells) cell = kEmptyCell;
    }
    for (int k = 0; k < 3; ++k) {
      patterns[0].cells[6 - k] = static_cast<std::uint16_t>(k);
      maptest::FigureSprites::Paint(chips[k], k, 0x7C00);
    }
    patterns[8].cells[4] = 3;
    SpriteChip& shadow = chips[3];
    for (int y = 0; y < 16; ++y) {
      shadow.rows[y].mask = 0;
      shadow.rows[y].flag = 0;
      for (int x = 0; x < 16; ++x) {
        const int dx = 2 * x - 15;
        const int dy = 4 * (y - 12);
        const bool solid = dx * dx + dy * dy < 200;
        shadow.rows[y].pixels[x] = solid ? 0x0842 : 0;
        if (!solid) shadow.rows[y].mask |= static_cast<std::uint16_t>(0x8000 >> x);
        shadow.alpha[y][x] = static_cast<std::uint8_t>(solid ? 255 : 0);
      }
    }
    set.Attach(chips.data(), patterns.data(), static_cast<std::int32_t>(chips.size()),
               static_cast<std::int32_t>(patterns.size()));
  }
  // Into the screen's format, once the bench has bound the screen.
  void Convert() { set.ConvertPixels(0, static_cast<std::int32_t>(chips.size())); }

  std::vector<SpriteChip> chips;
  std::vector<ChipPattern> patterns;
  ChipSet set;
};

// Every draw of a chip of the leader's set goes into the bench's pass log as "leader x,y" or,
// drawn translucent, "see-through x,y"; the pass recorder's lines around it say which pass
// drew it.
struct LeaderDrawLog {
  static inline std::vector<std::string>* log = nullptr;
  static inline const ChipSet* set = nullptr;
  static void Note(const SpriteChip* chip, std::int32_t x, std::int32_t y, bool translucent) {
    if (log == nullptr || set == nullptr) return;
    const std::less<const SpriteChip*> before;
    if (before(chip, set->chips) || !before(chip, set->chips + set->chipCapacity)) return;
    log->push_back(std::string(translucent ? "see-through " : "leader ") + std::to_string(x) + "," +
                   std::to_string(y));
  }
};

template <auto kSlot, bool kTranslucent>
struct LeaderChipHook;
template <class... Rest,
          void (*ScreenDriver::*kSlot)(LockInfo*, std::int32_t, std::int32_t, const SpriteChip*,
                                       const std::uint16_t*, std::int32_t, Rest...),
          bool kTranslucent>
struct LeaderChipHook<kSlot, kTranslucent> {
  using Entry = void (*)(LockInfo*, std::int32_t, std::int32_t, const SpriteChip*,
                         const std::uint16_t*, std::int32_t, Rest...);
  static inline Entry real = nullptr;
  static void Call(LockInfo* dst, std::int32_t x, std::int32_t y, const SpriteChip* chip,
                   const std::uint16_t* cover, std::int32_t shift, Rest... rest) {
    LeaderDrawLog::Note(chip, x, y, kTranslucent);
    real(dst, x, y, chip, cover, shift, rest...);
  }
  static void Install() {
    real = ScreenTable.*kSlot;
    ScreenTable.*kSlot = &Call;
  }
  static void Remove() { ScreenTable.*kSlot = real; }
};

template <class... Hooks>
struct LeaderChipHooks {
  static void Install() { (Hooks::Install(), ...); }
  static void Remove() { (Hooks::Remove(), ...); }
};
using AllLeaderChipHooks = LeaderChipHooks<LeaderChipHook<&ScreenDriver::DrawChip, false>,
                                           LeaderChipHook<&ScreenDriver::DrawChipA, true>,
                                           LeaderChipHook<&ScreenDriver::DrawChipF, false>,
                                           LeaderChipHook<&ScreenDriver::DrawChipAF, true>,
                                           LeaderChipHook<&ScreenDriver::DrawChipC, false>,
                                           LeaderChipHook<&ScreenDriver::DrawChipAC, true>,
                                           LeaderChipHook<&ScreenDriver::DrawChipFC, false>,
                                           LeaderChipHook<&ScreenDriver::DrawChipAFC, true>>;

// Installed for one bench; goes before the bench does.
class ScopedLeaderDrawLog {
 public:
  ScopedLeaderDrawLog(std::vector<std::string>& log, const ChipSet& set) {
    LeaderDrawLog::log = &log;
    LeaderDrawLog::set = &set;
    AllLeaderChipHooks::Install();
  }
  ~ScopedLeaderDrawLog() {
    AllLeaderChipHooks::Remove();
    LeaderDrawLog::log = nullptr;
    LeaderDrawLog::set = nullptr;
  }
  ScopedLeaderDrawLog(const ScopedLeaderDrawLog&) = delete;
  ScopedLeaderDrawLog& operator=(const ScopedLeaderDrawLog&) = delete;
};

// Leader draws counted by the pass they fell in: "DrawActors leader", "DrawLast see-through".
std::map<std::string, int> LeaderDrawsByPass(const std::vector<std::string>& log) {
  std::map<std::string, int> counts;
  std::string pass = "none";
  for (const std::string& line : log) {
    const std::string first = line.substr(0, line.find(' '));
    const std::string rest = line.substr(line.find(' ') + 1);
    if (first == "r") {
      pass = rest.substr(0, rest.find(' '));
      continue;
    }
    ++counts[pass + " " + first];
  }
  return counts;
}

// The positions of the draws of one kind in one pass.
std::vector<std::string> LeaderDrawsAt(const std::vector<std::string>& log, const std::string& pass,
                                       const std::string& kind) {
  std::vector<std::string> at;
  std::string current = "none";
  for (const std::string& line : log) {
    const std::string first = line.substr(0, line.find(' '));
    const std::string rest = line.substr(line.find(' ') + 1);
    if (first == "r") {
      current = rest.substr(0, rest.find(' '));
    } else if (current == pass && first == kind) {
      at.push_back(rest);
    }
  }
  return at;
}

// The sample layered map with the marked row, and a wall of plain flagstones, three levels
// high like the sample's wall but hiding nothing above its ground, to the right of that wall.
qrvtools::MapFileSpec MarkedLayeredSpec() {
  qrvtools::MapFileSpec spec = qrvtools::SampleLayeredMapSpec();
  spec.FillRect(8, 2, 4, 1, {3, 0, qrvtools::kCellBlocked, 5, 0xFFFF, 0xFFFF});
  for (std::int32_t x = kFirstMarked; x <= kLastMarked; ++x) spec.Cell(x, kMarkedRow).flags |= 0x20;
  return spec;
}

EffectBenchOptions LayeredOptions(bool rgb565 = true) {
  EffectBenchOptions options;
  options.sceneKind = 0;
  options.rgb565 = rgb565;
  options.mapSpec = MarkedLayeredSpec();
  return options;
}

// One frame as the game draws the field: the map leaves actors with Status 0x02 or 0x80 out.
void GameFrame(EffectBench& bench) {
  Game& game = bench.game();
  game.state->Time += 256;
  game.frameCounterA += 256;
  game.frameCounterB += 256;
  game.BuildDrawList();
  game.DrawScene(ActorStatus::kNormalValue, ActorStatus::kNormalMask);
  if (ScreenHandles.screen != nullptr) ScreenTable.EndScene(ScreenHandles.screen);
}

// The bench with a pass recorder "r" before the effect and the leader (actor 0) standing on
// the ground (level 2) in cell (4, 5), drawn from `sprites`.
struct LeaderScene {
  explicit LeaderScene(EffectBenchOptions options) : bench(std::move(options)) {
    sprites.Convert();
    bench.AddPassRecorder("r");
    effect = dynamic_cast<LeaderOverlayEffect*>(bench.AddEffect(kLeaderType));
    EXPECT_NE(effect, nullptr);
    EXPECT_EQ(bench.AddActor(4, 5, 2), 0);
    leader = bench.game().actors[0];
    leader->actorChips = &sprites.set;
    leader->DispPtnNo = 0;
    leader->ChipLine = 0;
    bench.StartAndPrepare();
  }
  void PlaceAt(std::int32_t x, std::int32_t y) {
    leader->DispPosX = x;
    leader->DispPosY = y;
  }
  // One game frame; the leader's draws of that frame by pass.
  std::map<std::string, int> Frame() {
    bench.passLog().clear();
    GameFrame(bench);
    return LeaderDrawsByPass(bench.passLog());
  }

  EffectBench bench;
  LeaderSprites sprites;
  LeaderOverlayEffect* effect = nullptr;
  Actor* leader = nullptr;
};

using Draws = std::map<std::string, int>;
// The map's own drawing of the figure, and the effect's: the shadow and the body drawn plainly,
// then again see-through.
const Draws kDrawnByTheMap = {{"DrawActors leader", 3}};
const Draws kDrawnByTheEffect = {{"DrawLast leader", 4}, {"DrawLast see-through", 4}};

TEST(LeaderOverlayEffect, TheFactoryMakesItAndItLeavesEveryPassToItsNeighbours) {
  EffectBench bench;
  EXPECT_EQ(qrvtest::NeighbourPasses(bench, kLeaderType), qrvtest::ExpectedNeighbourPasses());
}

// The leader walks along and off the marked row: on a marked cell, or left of one, the map
// skips it and the effect draws it; in the frame it leaves, the map draws it again.
TEST(LeaderOverlayEffect, TheMapOrTheEffectDrawsTheLeaderNeverBoth) {
  LeaderScene scene(LayeredOptions());
  ScopedLeaderDrawLog hooks(scene.bench.passLog(), scene.sprites.set);
  const struct {
    const char* what;
    std::int32_t x;
    std::int32_t y;
    bool marked;
  } steps[] = {
      {"two cells left of the row", 0 * 16 + 8, kMarkedRow * 16, false},
      {"the cell left of the row", 1 * 16 + 8, kMarkedRow * 16, true},
      {"on the row", 5 * 16 + 3, kMarkedRow * 16 + 15, true},
      {"right past the row", 13 * 16, kMarkedRow * 16 + 4, false},
      {"back on its last cell", 12 * 16 + 15, kMarkedRow * 16, true},
      {"the row below", 5 * 16, (kMarkedRow + 1) * 16, false},
  };
  for (const auto& step : steps) {
    scene.PlaceAt(step.x, step.y);
    const Draws draws = scene.Frame();
    EXPECT_EQ((scene.leader->Status & leader_overlay::kDrawnByEffect) != 0, step.marked)
        << step.what;
    EXPECT_EQ(scene.effect->Covering(), step.marked) << step.what;
    EXPECT_EQ(draws, step.marked ? kDrawnByTheEffect : kDrawnByTheMap) << step.what;
  }
}

// Status bit 0x40: the leader's position is relative to the view, so the effect draws it at
// its position plus the view's origin on the screen, not moved by the scroll.
TEST(LeaderOverlayEffect, AViewRelativeLeaderIsDrawnAtItsViewPosition) {
  EffectBenchOptions options = LayeredOptions();
  options.scrollX = 32;
  options.scrollY = 16;
  LeaderScene scene(options);
  ScopedLeaderDrawLog hooks(scene.bench.passLog(), scene.sprites.set);
  for (const bool viewRelative : {false, true}) {
    scene.leader->Status = viewRelative ? leader_overlay::kViewRelative : 0;
    scene.PlaceAt(5 * 16 + 4, kMarkedRow * 16);
    ASSERT_EQ(scene.Frame(), kDrawnByTheEffect) << viewRelative;
    const std::int32_t x = 16 + 5 * 16 + 4 - (viewRelative ? 0 : 32);
    const std::int32_t y = 16 + kMarkedRow * 16 - (viewRelative ? 0 : 16);
    // Shadow, then the body from its bottom chip up, all in the figure's column.
    const std::vector<std::string> expected = {
        std::to_string(x) + "," + std::to_string(y),
        std::to_string(x) + "," + std::to_string(y),
        std::to_string(x) + "," + std::to_string(y - 16),
        std::to_string(x) + "," + std::to_string(y - 32),
    };
    EXPECT_EQ(LeaderDrawsAt(scene.bench.passLog(), "DrawLast", "leader"), expected) << viewRelative;
  }
}

// A leader the map would not draw (Status 0x80) is not drawn by the effect either, and a back
// buffer that cannot be locked gets nothing; the map still leaves the leader to the effect.
TEST(LeaderOverlayEffect, AHiddenLeaderOrAFailedLockDrawsNothing) {
  LeaderScene scene(LayeredOptions());
  ScopedLeaderDrawLog hooks(scene.bench.passLog(), scene.sprites.set);
  scene.PlaceAt(6 * 16, kMarkedRow * 16);
  scene.leader->Status = leader_overlay::kHiddenLeader;
  EXPECT_EQ(scene.Frame(), Draws{});
  scene.leader->Status = 0;
  scene.bench.FailLocksOf(ScreenHandles.back);
  EXPECT_EQ(scene.Frame(), Draws{});
  EXPECT_NE(scene.leader->Status & leader_overlay::kDrawnByEffect, 0);
  scene.bench.FailLocksOf(nullptr);
  EXPECT_EQ(scene.Frame(), kDrawnByTheEffect);
}

// On a sorted tile map the effect leaves the leader's Status as it finds it and draws nothing,
// marked cell or not.
TEST(LeaderOverlayEffect, OnASortedTileMapItDoesNothing) {
  EffectBenchOptions options;
  options.sceneKind = 1;
  qrvtools::MapFileSpec spec = qrvtools::SampleMapSpec();
  for (std::int32_t x = 0; x < 16; ++x) spec.Cell(x, kMarkedRow).flags |= 0x20;
  options.mapSpec = spec;
  LeaderScene scene(options);
  ScopedLeaderDrawLog hooks(scene.bench.passLog(), scene.sprites.set);
  for (const std::int32_t status : {0, leader_overlay::kDrawnByEffect}) {
    scene.leader->Status = status;
    scene.PlaceAt(5 * 16, kMarkedRow * 16);
    const Draws draws = scene.Frame();
    EXPECT_EQ(scene.leader->Status, status);
    EXPECT_FALSE(scene.effect->Covering());
    EXPECT_EQ(draws.count("DrawLast leader") + draws.count("DrawLast see-through"), 0u) << status;
  }
}

// A cover source that logs each mask it is asked for as "<kind> mask<i>+<first row> <x>,<y>,<z>"
// (the mask by the effect's own masks) and fills it with its kind's word; when the shadow pass
// asks for its second mask it keeps a copy of the first.
class MaskRecorder final : public MapCoverSource {
 public:
  explicit MaskRecorder(const LeaderOverlayEffect& effect) : effect_(effect) {}
  void DrawCover(std::uint16_t* rows, std::int32_t cellX, std::int32_t y, std::int32_t z) override {
    Note("cover", rows, cellX, y, z);
    std::fill(rows, rows + kPatternCoverRows * kCoverRowWords, std::uint16_t{0x00F0});
  }
  void DrawCoverStrip(std::uint16_t* rows, std::int32_t cellX, std::int32_t y, std::int32_t z,
                      std::int32_t step) override {
    if (rows == effect_.Mask(1).rows + 48 * kCoverRowWords) {
      const std::uint16_t* first = effect_.Mask(0).rows;
      shadowMask.assign(first, first + GuardedCoverMask::kWords);
    }
    Note("strip" + std::to_string(step), rows, cellX, y, z);
    std::fill(rows, rows + kChipCoverRows * kCoverRowWords, std::uint16_t{0x0F00});
  }
  void DrawCoverSmall(std::uint16_t*, std::int32_t, std::int32_t, std::int32_t) override {
    calls.push_back("small");
  }
  bool NeedsCover(std::int32_t, std::int32_t, std::int32_t) override { return false; }
  bool NeedsCoverSmall(std::int32_t, std::int32_t, std::int32_t) override { return false; }
  void BuildCoverMask(std::uint16_t*, std::uint8_t*, std::int32_t, std::int32_t,
                      std::int32_t) override {
    calls.push_back("image");
  }
  void DrawChipRow(std::uint16_t*, std::uint8_t*, std::int32_t, std::int32_t,
                   std::int32_t) override {
    calls.push_back("row");
  }

  std::vector<std::string> calls;
  std::vector<std::uint16_t> shadowMask;

 private:
  void Note(const std::string& kind, const std::uint16_t* rows, std::int32_t x, std::int32_t y,
            std::int32_t z) {
    std::string mask = "elsewhere";
    for (int i = 0; i < 2; ++i) {
      const std::uint16_t* first = effect_.Mask(i).rows;
      const std::less<const std::uint16_t*> before;
      if (!before(rows, first) && before(rows, first + GuardedCoverMask::kWords)) {
        mask = "mask" + std::to_string(i) + "+" + std::to_string((rows - first) / kCoverRowWords);
      }
    }
    calls.push_back(kind + " " + mask + " " + std::to_string(x) + "," + std::to_string(y) + "," +
                    std::to_string(z));
  }
  const LeaderOverlayEffect& effect_;
};

// Both masks hold 64 rows of five words: the shadow's strip fills the pattern's bottom chip row
// (rows 48..63) with the rows above it clear, the body's cover all 64 rows; the first mask is
// taken sixteen levels below the leader's depth, the second at it.
TEST(LeaderOverlayEffect, TheMasksArePatternSizedAndTheStripFillsTheBottomChipRow) {
  LeaderScene scene(LayeredOptions());
  MaskRecorder recorder(*scene.effect);
  scene.leader->DispPosX = 5 * 16 + 7;
  scene.leader->DispPosY = 3 * 16 + 9;
  scene.leader->DispPosZ = 40;
  std::vector<std::uint16_t> pixels(640 * 480);
  LockInfo target{nullptr, 640, 480, 640, pixels.data()};
  scene.effect->DrawLeader(&target, recorder, *scene.leader, 0, 0);
  const std::vector<std::string> expected = {"strip1 mask0+48 5,57,24", "strip1 mask1+48 5,57,40",
                                             "cover mask0+0 5,57,24", "cover mask1+0 5,57,40"};
  EXPECT_EQ(recorder.calls, expected);
  ASSERT_EQ(recorder.shadowMask.size(), 320u);
  for (int w = 0; w < 320; ++w) {
    EXPECT_EQ(recorder.shadowMask[w], w < 240 ? 0 : 0x0F00) << w;
  }
  EXPECT_TRUE(scene.effect->Mask(0).Intact());
  EXPECT_TRUE(scene.effect->Mask(1).Intact());
}

// The map's real cover builders write into the masks at every pixel offset within a cell and
// at depths around the wall's top: nothing lands outside the 64 rows.
TEST(LeaderOverlayEffect, TheMapsCoversStayInsideTheMasksAtEveryOffsetAndDepth) {
  LeaderScene scene(LayeredOptions());
  MapCoverSource* cover = scene.bench.map().CoverSource();
  ASSERT_NE(cover, nullptr);
  LockInfo back{};
  ASSERT_TRUE(ScreenTable.Lock(ScreenHandles.back, &back));
  for (std::int32_t dz : {-48, -32, -17, -16, -15, -1, 0, 1, 16, 32}) {
    for (std::int32_t oy = 0; oy < 16; ++oy) {
      for (std::int32_t ox = 0; ox < 16; ++ox) {
        scene.leader->DispPosX = 7 * 16 + ox;
        scene.leader->DispPosY = kMarkedRow * 16 + oy;
        scene.leader->DispPosZ = 48 + dz;
        scene.effect->DrawLeader(&back, *cover, *scene.leader, 0, 0);
        ASSERT_TRUE(scene.effect->Mask(0).Intact() && scene.effect->Mask(1).Intact())
            << ox << "," << oy << " depth " << 48 + dz;
      }
    }
  }
  ScreenTable.Unlock(&back);
}

// The leader half behind a wall: its left half behind the sample's wall, which hides it
// completely, its right half behind a wall of flagstones that hides only what lies up to
// sixteen levels below the leader, drawn see-through there.
TEST(LeaderOverlayEffect, TheLeaderHalfBehindAWallMatchesItsGoldenImages) {
  for (const bool rgb565 : {true, false}) {
    LeaderScene scene(LayeredOptions(rgb565));
    scene.PlaceAt(7 * 16 + 8, kMarkedRow * 16);
    GameFrame(scene.bench);
    ASSERT_TRUE(scene.effect->Covering());
    const RECT area{16 + 7 * 16 - 8, 16, 16 + 7 * 16 + 40, 16 + kMarkedRow * 16 + 16};
    const std::vector<std::uint16_t> pixels = scene.bench.BackPixels(area);
    const qrvtest::Image16 image{pixels.data(), area.right - area.left, area.bottom - area.top,
                                 area.right - area.left, rgb565};
    const std::string name =
        std::string("leader_overlay_behind_wall_") + (rgb565 ? "565" : "555") + ".ppm";
    EXPECT_TRUE(
        qrvtest::MatchesGolden(image, std::filesystem::path(QRV_GOLDEN_DIR) / "effects" / name));
  }
}

}  // namespace
}  // namespace leaderoverlaytest
