// The effect bench itself, driven by a small effect of the test's own: frames through the map's
// passes, tile nodes, device calls, sounds, messages, entries, random numbers and checksums.
#include "tests/support/effect_bench.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "game/core/audio/sound_mixer.h"
#include "game/core/data/archive.h"
#include "game/core/data/settings.h"
#include "game/core/devices/plugin_host.h"
#include "game/core/devices/screen_handles.h"
#include "game/core/graphics/chip_set.h"
#include "game/core/state/game_state.h"
#include "game/core/world/game.h"
#include "game/effects/base/effect_random.h"
#include "game/effects/base/effect_ready.h"
#include "game/effects/base/map_guards.h"
#include "game/field/maps/map_cover.h"
#include "game/field/maps/sorted_tile_map.h"
#include "host/random.h"
#include "tests/support/quiet_map.h"

namespace {

using qrvtest::EffectBench;
using qrvtest::EffectBenchOptions;

// Ready in Prepare; a grey op-13 node on the view's tile (2, 3) after the map; a white triangle
// on the device last when the device path is on; sound 0x7000 in its first frame; answers
// message 300 with its frame count.
class MarkerEffect final : public SceneEffect {
 public:
  explicit MarkerEffect(Game& game) : game_(game) {}

  // DrawAfterMap and DrawLast both return early until this flag is set, so an effect that joins
  // after the prepare step neither draws nor plays its sound.
  void Prepare() override { ready_.Set(); }
  void DrawAfterMap() override {
    if (!ready_) return;
    // The count goes up before the tile map is looked for, so it includes ready frames on a scene
    // without sorted tiles. The old value is tested, so the sound plays when the count goes from 0
    // to 1 and not again.
    if (frames_++ == 0) Mixer.Play(0x7000, false);
    SortedTileMap* tiles = SortedTiles(game_);
    if (tiles == nullptr) return;
    // Scroll is in pixels and a tile is 16 pixels wide, so the shift gives the first tile in view.
    // The column comes first here, while the tests name tiles row first: with scrollX 512 the
    // marker goes to column 32 + 3 = 35 of the map, still column 3 of the view.
    TileListHead* head = tiles->CellListAt((tiles->scrollX >> 4) + 3, (tiles->scrollY >> 4) + 2);
    // 0x4210 is grey in 5-5-5 colour: 16 of 31 in each of red, green and blue.
    const std::uint16_t node = tiles->AddNode(TileNode::Colour(13, 257, 0x4210, 128));
    // Without a list for the tile, or with kNoNode from AddNode, the marker is left out for this
    // frame.
    if (head != nullptr && node != kNoNode) tiles->InsertNode(*head, node, node, false);
  }
  void DrawLast() override {
    // The device path can be off while the effect is ready, so both conditions are needed before
    // the screen is drawn to.
    if (!ready_ || !Settings.EnableDirect3D) return;
    // D3DTLVERTEX holds vertices that are already transformed, so x and y are screen pixels and no
    // matrix moves them.
    const auto vertex = [](float x, float y) {
      return D3DTLVERTEX{x, y, 0.5F, 1.0F, 0xFFFFFFFF, 0, 0, 0};
    };
    D3DTLVERTEX corners[3] = {vertex(100, 100), vertex(140, 100), vertex(100, 140)};
    std::uint16_t indices[3] = {0, 1, 2};
    // The list only points at the corner and index arrays on this stack frame, so it may not be
    // used after they go out of scope.
    PrimitiveList list{0, 1, 1, -1, 3, 3, 2, 1, corners, indices};
    ScreenTable.DrawPrimitives(ScreenHandles.screen, &list);
  }
  bool Message(std::int32_t id, EffectMessageData& data) override {
    // True lets the broadcast go on to the next effect and false ends it, so effects after this
    // one never see message 300.
    if (id != 300) return true;
    data.word[0] = frames_;
    return false;
  }

 private:
  Game& game_;
  EffectReady ready_;
  std::int32_t frames_ = 0;
};

// The right and bottom edges are exclusive: 512 by 320 pixels, or 32 by 20 tiles of 16 pixels.
constexpr RECT kView{16, 16, 528, 336};

TEST(EffectBench, FramesRunTheEffectPassesThroughTheMap) {
  EffectBench bench;
  MarkerEffect effect(bench.game());
  // The effect has to be in the list before StartAndPrepare, because that call runs its Prepare
  // and so allows it to draw. The bench gets the address of a local object, which must stay alive
  // while frames run.
  bench.AddEffectObject(&effect);
  bench.StartAndPrepare();
  bench.RunFrames(3);
  // A frame moves the clock and both counters on by 256, so three frames give 768.
  EXPECT_EQ(bench.game().state->Time, 3u * 256);
  EXPECT_EQ(bench.game().frameCounterA, 3u * 256);
  EXPECT_EQ(bench.game().frameCounterB, 3u * 256);
  EXPECT_EQ(bench.frame(), 3);

  std::vector<qrvtest::BenchNode> grey;
  // Other nodes may share this tile, so only those with the marker's op are kept. Finding one
  // after three frames shows that markers of earlier frames do not pile up.
  for (const qrvtest::BenchNode& node : bench.NodesAt(2, 3)) {
    if (node.op == 13) grey.push_back(node);
  }
  ASSERT_EQ(grey.size(), 1u);
  EXPECT_EQ(grey[0].depth, 257);
  // The colour is kept low byte first, so 0x4210 reads back as 0x10 and then 0x42.
  EXPECT_EQ(grey[0].operand[0], 0x10);
  EXPECT_EQ(grey[0].operand[1], 0x42);
  EXPECT_FALSE(grey[0].second);
  // The same numbers swapped must find no marker, which catches rows and columns being mixed up.
  for (const qrvtest::BenchNode& node : bench.NodesAt(3, 2)) EXPECT_NE(node.op, 13);
  EXPECT_GT(bench.NodesUsed(), 0u);
  EXPECT_TRUE(bench.NodesAt(21, 0).empty());

  // Three frames leave a single entry, since the effect plays its sound only in its first frame.
  EXPECT_EQ(bench.sounds(), (std::vector<EffectBench::PlayedSound>{{0x7000, 1}}));
  // The triangle is drawn again in each frame, so the log holds three equal lines.
  EXPECT_EQ(std::count(bench.deviceLog().begin(), bench.deviceLog().end(), "draw 4 3 3 -> 0"), 3);
  // The effect can never answer -1, so the 3 below must have come from its reply.
  std::int32_t frames = -1;
  EXPECT_FALSE(bench.SendMessage(300, 0, 0, 0, 0, &frames));
  EXPECT_EQ(frames, 3);
}

TEST(EffectBench, TheSoftwarePathLeavesTheDeviceAlone) {
  EffectBench bench(EffectBenchOptions{.enable3D = false});
  MarkerEffect effect(bench.game());
  bench.AddEffectObject(&effect);
  bench.StartAndPrepare();
  bench.RunFrames(2);
  // Each frame closes its scene with the screen's invisible triangle and nothing else.
  EXPECT_EQ(std::count(bench.deviceLog().begin(), bench.deviceLog().end(), "draw 4 3 3 -> 0"), 0);
  EXPECT_EQ(std::count(bench.deviceLog().begin(), bench.deviceLog().end(), "draw 4 3 -1 -> 0"), 2);
}

TEST(EffectBench, AnEffectWithoutPrepareDrawsNothing) {
  EffectBench bench;
  bench.StartAndPrepare();
  // The effect is built after the prepare step, so its ready flag stays unset. RunFrames still
  // calls its passes, but they return before the sound and the node.
  MarkerEffect late(bench.game());
  bench.AddEffectObject(&late);
  bench.RunFrames(2);
  for (const qrvtest::BenchNode& node : bench.NodesAt(2, 3)) EXPECT_NE(node.op, 13);
  EXPECT_TRUE(bench.sounds().empty());
}

TEST(EffectBench, TheMapKindGuardsFollowTheSceneKind) {
  for (const std::int32_t kind : {0, 1, 2, 3}) {
    SCOPED_TRACE(kind);
    EffectBench bench(EffectBenchOptions{.sceneKind = kind});
    // Kind 0 has the layered cover and the other three have sorted tiles, so exactly one of the
    // two guards answers for each kind.
    EXPECT_EQ(SortedTiles(bench.game()) != nullptr, kind != 0);
    EXPECT_EQ(LayeredCover(bench.game()) != nullptr, kind == 0);
    EXPECT_EQ(bench.sorted() != nullptr, kind != 0);
    // The bench draws every kind.
    bench.RunFrames(1);
  }
}

// A pass visits the recorders in the order they were added, and finishes before the next pass
// begins. Neither recorder claims the actors here; if "a" did, "b" would get no DrawActors call.
TEST(EffectBench, PassRecordersSeeTheMapsFrameOrder) {
  EffectBench bench;
  bench.AddPassRecorder("a");
  bench.AddPassRecorder("b");
  bench.StartAndPrepare();
  bench.RunFrames(1);
  EXPECT_EQ(bench.passLog(), (std::vector<std::string>{
                                 "a Start", "b Start", "a Prepare", "b Prepare", "a DrawBeforeMap",
                                 "b DrawBeforeMap", "a DrawAfterMap", "b DrawAfterMap",
                                 "a DrawActors 0,0", "b DrawActors 0,0", "a DrawAfterActors",
                                 "b DrawAfterActors", "a DrawLast", "b DrawLast"}));
}

// Two actors in the view of a bench scrolled to (512, 224), of pattern 0: chip 0 in three places.
void AddTwoActors(EffectBench& bench) {
  for (const int place : {4, 5, 6}) bench.game().actorChips->patterns[0].cells[place] = 0;
  // The scroll of (512, 224) is tile (32, 14), so the actors stand at (4, 5) and (7, 7) within the
  // view.
  bench.AddActor(36, 19, 2);
  bench.AddActor(39, 21, 2);
}

// The first effect that draws the actors ends the pass, and the map then puts none of its own.
TEST(EffectBench, TheFirstEffectThatDrawsTheActorsWins) {
  std::uint32_t nodes[2] = {};
  // In the first round "a" declines and "b" draws the actors; in the second "a" draws them and "b"
  // is not asked.
  for (const bool drawn : {false, true}) {
    EffectBench bench(EffectBenchOptions{.scrollX = 32 * 16, .scrollY = 14 * 16});
    AddTwoActors(bench);
    qrvtest::PassRecorder& first = bench.AddPassRecorder("a");
    first.drawsActors = drawn;
    bench.AddPassRecorder("b").drawsActors = true;
    bench.StartAndPrepare();
    // Clearing leaves only the coming frame to be counted.
    bench.passLog().clear();
    bench.RunFrames(1);
    const auto& log = bench.passLog();
    EXPECT_EQ(std::count(log.begin(), log.end(), "b DrawActors 0,0"), drawn ? 0 : 1);
    nodes[drawn ? 1 : 0] = bench.NodesUsed();
  }
  // Both frames skip the map's actors (one of the two effects drew them), so they match.
  EXPECT_EQ(nodes[0], nodes[1]);
}

TEST(EffectBench, WithoutAnEffectDrawingThemTheMapPutsTheActors) {
  std::uint32_t nodes[2] = {};
  for (const bool drawn : {false, true}) {
    EffectBench bench(EffectBenchOptions{.scrollX = 32 * 16, .scrollY = 14 * 16});
    AddTwoActors(bench);
    bench.AddPassRecorder("a").drawsActors = drawn;
    bench.StartAndPrepare();
    bench.RunFrames(1);
    nodes[drawn ? 1 : 0] = bench.NodesUsed();
  }
  // Index 0 is the round where no effect claimed the actors, so the map's own nodes for them make
  // that count larger.
  EXPECT_GT(nodes[0], nodes[1]);
}

TEST(EffectBench, TheGuardsAnswerNullWithoutAMapOfTheirKind) {
  // Declared before the bench, the map is destroyed after it, so the bench's pointer to it stays
  // valid.
  qrvtest::QuietMap quiet;
  EffectBench bench(EffectBenchOptions{.sceneKind = 0, .customMap = &quiet});
  // Scene kind 0 would normally give a layered cover. The null answers show that the guards look
  // at the map actually in place, and not just at the kind asked for.
  EXPECT_EQ(SortedTiles(bench.game()), nullptr);
  EXPECT_EQ(LayeredCover(bench.game()), nullptr);
  // With no scene at all the guards must still answer null instead of reading through the pointer.
  bench.game().scene = nullptr;
  EXPECT_EQ(SortedTiles(bench.game()), nullptr);
  EXPECT_EQ(LayeredCover(bench.game()), nullptr);
}

TEST(EffectBench, ThePictureViewOpensOverTheScene) {
  EffectBench bench;
  bench.AddPassRecorder("a");
  bench.StartAndPrepare();
  // No frame has been run, so the one DrawLast counted below comes from the opening itself.
  bench.OpenPictureView();
  EXPECT_NE(bench.game().pictureView, nullptr);
  // Opening draws the scene once, effects included.
  EXPECT_EQ(std::count(bench.passLog().begin(), bench.passLog().end(), "a DrawLast"), 1);
  bench.ClosePictureView();
  EXPECT_EQ(bench.game().pictureView, nullptr);
}

TEST(EffectBench, ALockCanBeMadeToFail) {
  EffectBench bench;
  LockInfo lock{};
  // The failure applies to one surface: the back surface refuses while the view still locks.
  // Passing null later lifts it.
  bench.FailLocksOf(ScreenHandles.back);
  EXPECT_FALSE(ScreenTable.Lock(ScreenHandles.back, &lock));
  // An assertion is used because the Unlock that follows needs a lock that was really taken.
  ASSERT_TRUE(ScreenTable.Lock(ScreenHandles.view, &lock));
  ScreenTable.Unlock(&lock);
  // The bench still reads what was drawn.
  EXPECT_EQ(bench.BackPixels(RECT{0, 0, 4, 1}).size(), 4u);
  bench.FailLocksOf(nullptr);
  ASSERT_TRUE(ScreenTable.Lock(ScreenHandles.back, &lock));
  ScreenTable.Unlock(&lock);
}

TEST(EffectBench, AMessageSpySeesTheBroadcastInListOrder) {
  EffectBench bench;
  // The spies stand on either side of the marker. Message 11 passes all three, while 300 ends at
  // the marker and is missing from the last log. Arguments left out are logged as 0.
  qrvtest::MessageSpy& first = bench.AddMessageSpy();
  MarkerEffect marker(bench.game());
  bench.AddEffectObject(&marker);
  qrvtest::MessageSpy& last = bench.AddMessageSpy();
  EXPECT_TRUE(bench.SendMessage(11, 0x7FFF, 192));
  EXPECT_FALSE(bench.SendMessage(300, 9));
  EXPECT_EQ(first.log, (std::vector<std::string>{"11 32767 192 0 0", "300 9 0 0 0"}));
  EXPECT_EQ(last.log, (std::vector<std::string>{"11 32767 192 0 0"}));
}

TEST(EffectBench, EntriesAreReadBackThroughTheGamesReader) {
  const std::vector<std::uint8_t> bytes = {1, 2, 3, 250, 0, 0, 0, 7};
  EffectBench bench(EffectBenchOptions{.effectEntries = {{0x21, bytes}},
                                       .commonEntries = {{0x7F0, {9, 9}}},
                                       .soundEntries = {{0x62, {4}}}});
  std::uint8_t out[64] = {};
  std::uint32_t size = 0;
  // The first number of the id picks the set of entries: 6 for effects, 0 for common and 7 for
  // sounds. The buffer is larger than any entry, so the size tells how much of it counts.
  ASSERT_NE(ReadPackedFile(out, sizeof out, MakeFileId(6, 0x21), &size), nullptr);
  EXPECT_EQ(std::vector<std::uint8_t>(out, out + size), bytes);
  ASSERT_NE(ReadPackedFile(out, sizeof out, MakeFileId(0, 0x7F0), &size), nullptr);
  EXPECT_EQ(size, 2u);
  ASSERT_NE(ReadPackedFile(out, sizeof out, MakeFileId(7, 0x62), &size), nullptr);
  EXPECT_EQ(size, 1u);
}

TEST(EffectBench, EachBenchStartsFromItsSeed) {
  std::vector<std::int32_t> first;
  for (int round = 0; round < 2; ++round) {
    EffectBench bench(EffectBenchOptions{.seed = 7});
    std::vector<std::int32_t> values;
    // EffectRandom takes no bench, so it draws from a source shared by all of them. Without a
    // restart at the seed, the second round would go on from the fifth number and differ.
    for (int i = 0; i < 4; ++i) values.push_back(EffectRandom(1000));
    if (round == 0) first = values;
    EXPECT_EQ(values, first);
  }
  EffectBench other(EffectBenchOptions{.seed = 8});
  std::vector<std::int32_t> values;
  for (int i = 0; i < 4; ++i) values.push_back(EffectRandom(1000));
  EXPECT_NE(values, first);
}

TEST(EffectBench, AScriptedSourceFailsTheTestWhenItRunsDry) {
  EffectBench bench;
  bool dry = false;
  {
    // The highest draw, 32767, gives 257 itself and 0 gives 0. The third call finds the script
    // empty and runs the callback, which here only sets the flag.
    host::ScopedRandomScript script({32767, 0}, [&dry] { dry = true; });
    EXPECT_EQ(EffectRandom(257), 257);
    EXPECT_EQ(EffectRandom(257), 0);
    EXPECT_FALSE(dry);
    EffectRandom(257);
  }
  EXPECT_TRUE(dry);
}

TEST(EffectBench, ChecksumsAreStableAndAMismatchWritesTheImage) {
  std::uint64_t sums[2] = {};
  for (int round = 0; round < 2; ++round) {
    EffectBench bench(EffectBenchOptions{.rgb565 = false});
    MarkerEffect effect(bench.game());
    bench.AddEffectObject(&effect);
    bench.StartAndPrepare();
    bench.RunFrames(2);
    sums[round] = bench.BackChecksum(kView);
  }
  EXPECT_EQ(sums[0], sums[1]);

  const std::vector<std::uint16_t> pixels = {1, 2, 3, 4, 5, 6};
  // FNV-1a 64 of the bytes 02 00 03 00 05 00 06 00 (the right two columns).
  const RECT right{1, 0, 3, 2};
  // The 3 is the row length in pixels. The rows are 1 2 3 and 4 5 6, so columns 1 and 2 give 2, 3,
  // 5 and 6.
  const std::uint64_t sum = qrvtest::Fnv1a64(pixels.data(), 3, right);
  EXPECT_TRUE(qrvtest::ChecksumMatches("bench_sum", sum, pixels.data(), 3, right, true));
  // A file left by an earlier run is removed first, so the existence check below can only be met
  // by the mismatch.
  std::filesystem::remove("bench_sum_565.ppm");
  EXPECT_FALSE(qrvtest::ChecksumMatches("bench_sum", sum + 1, pixels.data(), 3, right, true));
  EXPECT_TRUE(std::filesystem::exists("bench_sum_565.ppm"));
  std::filesystem::remove("bench_sum_565.ppm");
  // An empty rectangle feeds no bytes, so the hash stays at its FNV-1a starting value.
  EXPECT_EQ(qrvtest::Fnv1a64(pixels.data(), 3, RECT{0, 0, 0, 0}), 0xCBF29CE484222325ull);
}

}  // namespace
