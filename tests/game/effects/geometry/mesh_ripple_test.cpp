// The mesh ripple on the effect bench: attachments by message 268, which actors become shapes
// and which the game draws, the three shapes' geometry and sizes, the back-buffer lock around
// the flushes, and the same triangles on both paths.

#include "game/effects/geometry/mesh_ripple.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

#include "drivers/contracts/screen_driver.h"
#include "game/core/base/arena.h"
#include "game/core/devices/plugin_host.h"
#include "game/core/devices/screen_handles.h"
#include "game/core/graphics/chip_set.h"
#include "game/core/state/actor.h"
#include "game/core/state/game_state.h"
#include "game/core/world/game.h"
#include "host/random.h"
#include "tests/support/device3d_model.h"
#include "tests/support/effect_bench.h"

namespace mesh_ripple_test {

using qrvtest::EffectBench;
using qrvtest::EffectBenchOptions;

constexpr RECT kView{16, 16, 528, 336};
constexpr double kPi = std::numbers::pi;

void PutI32(std::vector<std::uint8_t>& out, std::int32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

std::uint16_t TexelColour(std::int32_t x, std::int32_t y) {
  return static_cast<std::uint16_t>((x * 5 + y * 33) & 0x7FFF);
}
std::uint8_t TexelAlpha(std::int32_t x, std::int32_t y) {
  return static_cast<std::uint8_t>((x + y) % 41);  // 33..40 lie beyond the plane's range
}

// Texture 0x6023: 256 x 128 with an alpha plane.
std::vector<std::uint8_t> Texture() {
  std::vector<std::uint8_t> out;
  PutI32(out, 256);
  PutI32(out, 128);
  for (std::int32_t y = 0; y < 128; ++y) {
    for (std::int32_t x = 0; x < 256; ++x) {
      out.push_back(static_cast<std::uint8_t>(TexelColour(x, y)));
      out.push_back(static_cast<std::uint8_t>(TexelColour(x, y) >> 8));
    }
  }
  for (std::int32_t y = 0; y < 128; ++y) {
    for (std::int32_t x = 0; x < 256; ++x) out.push_back(TexelAlpha(x, y));
  }
  return out;
}

std::uint32_t Expand(std::uint32_t c) { return (c << 3) | (c >> 2); }
std::uint32_t ExpectedTexel(std::int32_t row, std::int32_t column) {
  const std::uint32_t pixel = TexelColour(column, row);
  const std::uint32_t alpha = std::min<std::uint32_t>(TexelAlpha(column, row), 32) * 255 >> 5;
  return alpha << 24 | Expand(pixel >> 10 & 31) << 16 | Expand(pixel >> 5 & 31) << 8 |
         Expand(pixel & 31);
}

EffectBenchOptions Options(bool device, std::int32_t sceneKind = 0) {
  EffectBenchOptions options;
  options.sceneKind = sceneKind;
  options.enable3D = device;
  options.effectEntries = {{0x23, Texture()}};
  return options;
}

// What the screen library was handed during a test: primitive lists with their vertices and
// indices, and whether the back buffer was locked through the game's table at the time.
class ScreenSpy {
 public:
  // With `modelLayout`, every device draw of a shape is also drawn by the device model over the
  // back buffer as it was, and the pixels are compared.
  explicit ScreenSpy(std::optional<pixel_model::Layout> modelLayout = std::nullopt)
      : saved_(ScreenTable), modelLayout_(modelLayout) {
    spy_ = this;
    ScreenTable.Lock = &Lock;
    ScreenTable.Unlock = &Unlock;
    ScreenTable.DrawPrimitives = &DrawPrimitives;
    ScreenTable.DrawPrimitivesEmu = &DrawPrimitivesEmu;
  }
  ~ScreenSpy() {
    ScreenTable.Lock = saved_.Lock;
    ScreenTable.Unlock = saved_.Unlock;
    ScreenTable.DrawPrimitives = saved_.DrawPrimitives;
    ScreenTable.DrawPrimitivesEmu = saved_.DrawPrimitivesEmu;
    spy_ = nullptr;
  }
  ScreenSpy(const ScreenSpy&) = delete;
  ScreenSpy& operator=(const ScreenSpy&) = delete;

  struct Draw {
    bool device;
    bool backHeld;
    PrimitiveList head;
    std::vector<D3DTLVERTEX> vertices;
    std::vector<std::uint16_t> indices;
    int modelDifferences = 0;
    int changed = 0;
  };
  // Lists of the mesh ripple (Gouraud, blend 5/6); the screen's own lists are left out.
  std::vector<Draw> draws;
  int backHeld = 0;
  bool nestedBackLock = false;

 private:
  static bool Lock(SurfaceHandle* surface, LockInfo* out) {
    const bool locked = spy_->saved_.Lock(surface, out);
    if (locked && surface == ScreenHandles.back) {
      if (spy_->backHeld > 0) spy_->nestedBackLock = true;
      ++spy_->backHeld;
      spy_->backBits_ = out->bits;
    }
    return locked;
  }
  static bool Unlock(LockInfo* lock) {
    if (lock != nullptr && lock->bits == spy_->backBits_ && spy_->backHeld > 0) --spy_->backHeld;
    return spy_->saved_.Unlock(lock);
  }
  static void Record(bool device, const PrimitiveList* list) {
    if (list == nullptr || list->shadeMode != 2 || list->srcBlend != 5 || list->destBlend != 6) {
      return;
    }
    Draw draw{device, spy_->backHeld > 0, *list, {}, {}};
    draw.vertices.assign(list->vertices, list->vertices + list->vertexCount);
    draw.indices.assign(list->indices, list->indices + list->indexCount);
    spy_->draws.push_back(std::move(draw));
  }
  static ScreenResult DrawPrimitives(ScreenRecord* screen, const PrimitiveList* list) {
    Record(true, list);
    const bool compare = spy_->modelLayout_.has_value() && !spy_->draws.empty() &&
                         spy_->draws.back().head.vertices == list->vertices;
    std::vector<std::uint16_t> before;
    if (compare) before = spy_->BackPixels();
    const ScreenResult result = spy_->saved_.DrawPrimitives(screen, list);
    if (compare) spy_->CompareWithModel(before, *list);
    return result;
  }
  std::vector<std::uint16_t> BackPixels() {
    LockInfo lock{};
    if (!saved_.Lock(ScreenHandles.back, &lock)) return {};
    std::vector<std::uint16_t> pixels(static_cast<std::size_t>(lock.pitch) * lock.height);
    std::copy(lock.bits, lock.bits + pixels.size(), pixels.begin());
    width_ = static_cast<int>(lock.width);
    height_ = static_cast<int>(lock.height);
    pitch_ = static_cast<int>(lock.pitch);
    saved_.Unlock(&lock);
    return pixels;
  }
  // What the screen library sets for a Gouraud list without texture, blended 5/6.
  void CompareWithModel(std::vector<std::uint16_t> model, const PrimitiveList& list) {
    const std::vector<std::uint16_t> before = model;
    const std::vector<std::uint16_t> device = BackPixels();
    device3d_model::Device3DModel m;
    m.SetRenderState(device3d_model::kStateDithering, 0);
    m.SetRenderState(device3d_model::kStateShadeMode, 2);
    m.SetRenderState(device3d_model::kStateCullMode, 1);
    m.SetRenderState(device3d_model::kStateTextureHandle, 0);
    m.SetRenderState(device3d_model::kStateAlphaBlendEnable, 1);
    m.SetRenderState(device3d_model::kStateTextureMapBlend, 4);
    m.SetRenderState(device3d_model::kStateSourceBlend, 5);
    m.SetRenderState(device3d_model::kStateDestBlend, 6);
    const device3d_model::Target target{model.data(), pitch_,        width_,
                                        height_,      *modelLayout_, kView};
    Draw& draw = draws.back();
    if (m.DrawIndexedPrimitive(target, device3d_model::kTriangleList, list.vertices,
                               list.vertexCount, list.indices, list.indexCount) != 0 ||
        device.size() != model.size()) {
      draw.modelDifferences = -1;
      return;
    }
    for (std::size_t i = 0; i < device.size(); ++i) {
      if (device[i] != model[i]) ++draw.modelDifferences;
      if (device[i] != before[i]) ++draw.changed;
    }
  }
  static bool DrawPrimitivesEmu(ScreenRecord* screen, const PrimitiveList* list) {
    Record(false, list);
    return spy_->saved_.DrawPrimitivesEmu(screen, list);
  }

  static inline ScreenSpy* spy_ = nullptr;
  ScreenDriver saved_;
  std::optional<pixel_model::Layout> modelLayout_;
  std::uint16_t* backBits_ = nullptr;
  int width_ = 0;
  int height_ = 0;
  int pitch_ = 0;
};

class MeshRippleTest : public ::testing::Test {
 protected:
  static MeshRippleEffect* Add(EffectBench& bench) {
    auto* effect = dynamic_cast<MeshRippleEffect*>(bench.AddEffect(17));
    EXPECT_NE(effect, nullptr);
    return effect;
  }
  // Actors on chip 0 of pattern 0 in the view of an unscrolled bench, one cell row apart.
  static std::vector<std::int32_t> AddActors(EffectBench& bench,
                                             const std::vector<std::uint16_t>& statuses) {
    for (const int place : {4, 5, 6}) bench.game().actorChips->patterns[0].cells[place] = 0;
    std::vector<std::int32_t> indices;
    for (std::size_t i = 0; i < statuses.size(); ++i) {
      indices.push_back(bench.AddActor(static_cast<std::uint16_t>(4 + 4 * i),
                                       static_cast<std::uint16_t>(6 + 2 * i), 1, statuses[i]));
    }
    return indices;
  }
  static Actor* ActorAt(EffectBench& bench, std::int32_t index) {
    return bench.game().actors[index];
  }
};

// Type 17 makes a mesh ripple; it ends the actor pass (the neighbour after it draws no actors)
// and leaves every other pass and message to its neighbours as with no effect between them.
TEST_F(MeshRippleTest, NeighboursSeeThePassesUnchangedButTheActorPassEnds) {
  std::vector<std::string> logs[2];
  for (const bool withEffect : {false, true}) {
    EffectBench bench(Options(false));
    AddActors(bench, {0, 2});
    bench.AddPassRecorder("a");
    if (withEffect) {
      ASSERT_NE(Add(bench), nullptr);
    }
    bench.AddPassRecorder("b");
    bench.StartAndPrepare();
    bench.SendMessage(300, 1);
    bench.RunFrames(2);
    logs[withEffect ? 1 : 0] = bench.passLog();
  }
  std::vector<std::string> expected = logs[0];
  std::erase_if(expected, [](const std::string& line) { return line.starts_with("b DrawActors"); });
  EXPECT_EQ(logs[1], expected);
  EXPECT_NE(logs[1].size(), logs[0].size());
}

// An effect before it that draws the actors ends the pass: the mesh ripple draws no shape and
// no actor, and the view is the one that effect made.
TEST_F(MeshRippleTest, AnEarlierEffectThatDrawsTheActorsWins) {
  std::uint64_t sums[2] = {};
  for (const bool withEffect : {false, true}) {
    EffectBench bench(Options(false));
    const std::vector<std::int32_t> actors = AddActors(bench, {2, 0});
    bench.AddPassRecorder("first").drawsActors = true;
    if (withEffect) {
      ASSERT_NE(Add(bench), nullptr);
    }
    bench.StartAndPrepare();
    if (withEffect) {
      EXPECT_FALSE(bench.SendMessage(268, actors[0], 0));
    }
    ScreenSpy spy;
    bench.RunFrames(2);
    EXPECT_TRUE(spy.draws.empty());
    sums[withEffect ? 1 : 0] = bench.BackChecksum(kView);
  }
  EXPECT_EQ(sums[0], sums[1]);
}

TEST_F(MeshRippleTest, Message268AttachesUpToFourActors) {
  EffectBench bench(Options(false));
  MeshRippleEffect* effect = Add(bench);
  ASSERT_NE(effect, nullptr);
  const std::vector<std::int32_t> actors = AddActors(bench, {2, 2, 2, 2, 2, 2});
  bench.StartAndPrepare();
  bench.SetClock(1000, 0, 0);
  for (std::int32_t i = 0; i < 4; ++i) {
    EXPECT_FALSE(bench.SendMessage(268, actors[i], i % 3));
  }
  EXPECT_EQ(effect->Attachments(), 4);
  // A fifth is refused and changes nothing.
  EXPECT_FALSE(bench.SendMessage(268, actors[4], 1));
  EXPECT_EQ(effect->Attachments(), 4);
  EXPECT_EQ(effect->AttachmentOf(ActorAt(bench, actors[4])), nullptr);
  // The same actor again takes the new mode and starts over.
  bench.SetClock(5000, 0, 0);
  EXPECT_FALSE(bench.SendMessage(268, actors[1], 2));
  EXPECT_EQ(effect->Attachments(), 4);
  const MeshAttachment* again = effect->AttachmentOf(ActorAt(bench, actors[1]));
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->mode, 2);
  EXPECT_EQ(again->startTime, 5000u);
  const MeshAttachment* first = effect->AttachmentOf(ActorAt(bench, actors[0]));
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->mode, 0);
  EXPECT_EQ(first->startTime, 1000u);
  // Other ids pass on.
  EXPECT_TRUE(bench.SendMessage(267, actors[5]));
}

// A number that names no actor of the field attaches nothing and still stops the message.
TEST_F(MeshRippleTest, NumbersOutsideTheActorsAttachNothing) {
  EffectBench bench(Options(false));
  MeshRippleEffect* effect = Add(bench);
  ASSERT_NE(effect, nullptr);
  AddActors(bench, {2, 2});
  bench.StartAndPrepare();
  const std::int32_t count = bench.game().actorCount;
  for (const std::int32_t index : {-5, 128, count, 2147483647}) {
    SCOPED_TRACE(index);
    EXPECT_FALSE(bench.SendMessage(268, index, 0));
    EXPECT_EQ(effect->Attachments(), 0);
  }
}

// An effect a script adds after Prepare keeps its attachments but leaves the actors to the map
// and builds no shape.
TEST_F(MeshRippleTest, ALateEffectDrawsNothing) {
  for (const bool device : {false, true}) {
    SCOPED_TRACE(device);
    std::uint64_t sums[2] = {};
    for (const bool withEffect : {false, true}) {
      EffectBench bench(Options(device));
      const std::vector<std::int32_t> actors = AddActors(bench, {2, 0});
      bench.StartAndPrepare();
      ScreenSpy spy;
      if (withEffect) {
        MeshRippleEffect* effect = Add(bench);
        ASSERT_NE(effect, nullptr);
        EXPECT_FALSE(bench.SendMessage(268, actors[0], 0));
        EXPECT_EQ(effect->Attachments(), 1);
        EXPECT_FALSE(effect->Ready());
      }
      bench.RunFrames(2);
      EXPECT_TRUE(spy.draws.empty());
      sums[withEffect ? 1 : 0] = bench.BackChecksum(kView);
    }
    EXPECT_EQ(sums[0], sums[1]);
  }
}

// Actors that are not replaced look exactly as when the map draws them: unattached ones,
// attached ones without bit 0x02, and hidden attached ones (0x82).
TEST_F(MeshRippleTest, ActorsThatKeepTheirLookAreDrawnAsTheMapDrawsThem) {
  std::uint64_t sums[2] = {};
  for (const bool withEffect : {false, true}) {
    EffectBench bench(Options(false));
    const std::vector<std::int32_t> actors = AddActors(bench, {0, 0x02, 0x00, 0x82});
    MeshRippleEffect* effect = withEffect ? Add(bench) : nullptr;
    bench.StartAndPrepare();
    if (effect != nullptr) {
      for (const std::int32_t i : {2, 3}) EXPECT_FALSE(bench.SendMessage(268, actors[i], 0));
      // Actor 1 (0x02) is unattached.
      EXPECT_EQ(effect->Attachments(), 2);
    }
    ScreenSpy spy;
    bench.RunFrames(2);
    EXPECT_TRUE(spy.draws.empty());
    EXPECT_FALSE(spy.nestedBackLock);
    sums[withEffect ? 1 : 0] = bench.BackChecksum(kView);
  }
  EXPECT_EQ(sums[0], sums[1]);
  // The actors do show: the view without them differs.
  EffectBench empty(Options(false));
  empty.StartAndPrepare();
  empty.RunFrames(2);
  EXPECT_NE(empty.BackChecksum(kView), sums[0]);
}

// Each shape is one flush with the back buffer not held by the effect, in draw-list order
// between actors the game draws; the lock is given back at the end (the map locks again after).
TEST_F(MeshRippleTest, TheLockIsReleasedBeforeEachFlushAndAtTheEnd) {
  for (const bool device : {false, true}) {
    SCOPED_TRACE(device);
    EffectBench bench(Options(device));
    MeshRippleEffect* effect = Add(bench);
    ASSERT_NE(effect, nullptr);
    const std::vector<std::int32_t> actors = AddActors(bench, {0, 2, 0, 2, 0});
    bench.StartAndPrepare();
    EXPECT_FALSE(bench.SendMessage(268, actors[1], 0));
    EXPECT_FALSE(bench.SendMessage(268, actors[3], 2));
    ScreenSpy spy;
    bench.RunFrames(1);
    ASSERT_EQ(spy.draws.size(), 2u);
    for (const ScreenSpy::Draw& draw : spy.draws) {
      EXPECT_FALSE(draw.backHeld);
      EXPECT_EQ(draw.device, device);
    }
    EXPECT_EQ(spy.draws[0].head.vertexCount, 272);
    EXPECT_EQ(spy.draws[0].head.indexCount, 3 * 512);
    EXPECT_EQ(spy.draws[1].head.vertexCount, 510);
    EXPECT_EQ(spy.draws[1].head.indexCount, 3 * 640);
    EXPECT_EQ(spy.backHeld, 0);
    EXPECT_FALSE(spy.nestedBackLock);
  }
}

// The same scene on the two paths hands the screen library the same triangles.
TEST_F(MeshRippleTest, BothPathsDrawTheSameTriangles) {
  std::vector<ScreenSpy::Draw> draws[2];
  for (const bool device : {false, true}) {
    EffectBench bench(Options(device));
    Add(bench);
    const std::vector<std::int32_t> actors = AddActors(bench, {2, 2, 2});
    bench.StartAndPrepare();
    for (std::int32_t i = 0; i < 3; ++i) bench.SendMessage(268, actors[i], i);
    ScreenSpy spy;
    bench.RunFrames(3);
    draws[device ? 1 : 0] = spy.draws;
  }
  ASSERT_EQ(draws[0].size(), 9u);
  ASSERT_EQ(draws[1].size(), 9u);
  // The software path's shapes show in the view: without the attachments it differs.
  std::uint64_t sums[2] = {};
  for (const bool attached : {false, true}) {
    EffectBench bench(Options(false));
    Add(bench);
    const std::vector<std::int32_t> actors = AddActors(bench, {2, 2, 2});
    bench.StartAndPrepare();
    if (attached) {
      for (std::int32_t i = 0; i < 3; ++i) bench.SendMessage(268, actors[i], i);
    }
    bench.RunFrames(3);
    sums[attached ? 1 : 0] = bench.BackChecksum(kView);
  }
  EXPECT_NE(sums[0], sums[1]);
  for (std::size_t i = 0; i < 9; ++i) {
    SCOPED_TRACE(i);
    const ScreenSpy::Draw& soft = draws[0][i];
    const ScreenSpy::Draw& hard = draws[1][i];
    EXPECT_EQ(soft.head.flags, hard.head.flags);
    EXPECT_EQ(soft.head.cullMode, hard.head.cullMode);
    EXPECT_EQ(soft.head.texture, 0);
    EXPECT_EQ(hard.head.texture, -1);
    EXPECT_EQ(soft.indices, hard.indices);
    ASSERT_EQ(soft.vertices.size(), hard.vertices.size());
    for (std::size_t v = 0; v < soft.vertices.size(); ++v) {
      EXPECT_EQ(soft.vertices[v].sx, hard.vertices[v].sx);
      EXPECT_EQ(soft.vertices[v].sy, hard.vertices[v].sy);
      EXPECT_EQ(soft.vertices[v].color, hard.vertices[v].color);
      EXPECT_TRUE(std::isfinite(soft.vertices[v].sx) && std::isfinite(soft.vertices[v].sy));
    }
  }
}

// On the device every shape's pixels are those the device model draws from the same list, in
// both layouts, and the shapes do change the view.
TEST_F(MeshRippleTest, TheDeviceDrawsTheShapesAsTheModelDoes) {
  for (const bool rgb565 : {true, false}) {
    SCOPED_TRACE(rgb565);
    EffectBenchOptions options = Options(true);
    options.rgb565 = rgb565;
    EffectBench bench(options);
    Add(bench);
    const std::vector<std::int32_t> actors = AddActors(bench, {2, 2, 2});
    bench.StartAndPrepare();
    for (std::int32_t i = 0; i < 3; ++i) bench.SendMessage(268, actors[i], i);
    ScreenSpy spy(rgb565 ? pixel_model::Layout::kRgb565 : pixel_model::Layout::kRgb555);
    bench.RunFrames(2, 4096);
    ASSERT_EQ(spy.draws.size(), 6u);
    for (const ScreenSpy::Draw& draw : spy.draws) {
      EXPECT_EQ(draw.modelDifferences, 0);
      EXPECT_GT(draw.changed, 100);
    }
  }
}

// Without the back buffer's lock the actors the game draws are skipped; the shapes, which the
// screen library draws, still go out, and the pass still ends with the effect.
TEST_F(MeshRippleTest, AFailedLockSkipsOnlyTheActorsTheGameDraws) {
  for (const bool device : {false, true}) {
    SCOPED_TRACE(device);
    EffectBench bench(Options(device));
    MeshRippleEffect* effect = Add(bench);
    ASSERT_NE(effect, nullptr);
    const std::vector<std::int32_t> actors = AddActors(bench, {0, 2, 0});
    bench.StartAndPrepare();
    bench.SendMessage(268, actors[1], 1);
    ScreenSpy spy;
    bench.FailLocksOf(ScreenHandles.back);
    bench.RunFrames(1);
    bench.FailLocksOf(nullptr);
    EXPECT_EQ(spy.draws.size(), 1u);
    EXPECT_EQ(spy.backHeld, 0);
    EXPECT_TRUE(effect->DrawActors(bench.game().drawList, 0, 0));
  }
}

// A shape fills arrays of its size exactly; one entry less of either drops it whole.
TEST_F(MeshRippleTest, ShapesFitTheirArraysExactlyAndAreDroppedWhole) {
  EffectBench bench(Options(false));
  MeshRippleEffect* effect = Add(bench);
  ASSERT_NE(effect, nullptr);
  bench.StartAndPrepare();
  for (std::int32_t mode = 0; mode < kMeshShapes; ++mode) {
    const std::int32_t vertices = kMeshShapeVertices[mode];
    const std::int32_t triangles = kMeshShapeTriangles[mode];
    struct Sizes {
      std::int32_t vertices, triangles;
      bool fits;
    };
    for (const Sizes sizes :
         {Sizes{vertices, triangles, true}, Sizes{vertices - 1, triangles, false},
          Sizes{vertices, triangles - 1, false}}) {
      SCOPED_TRACE(testing::Message()
                   << "mode " << mode << " " << sizes.vertices << "/" << sizes.triangles);
      std::vector<BatchVertex> vertexArray(static_cast<std::size_t>(sizes.vertices));
      std::vector<BatchTriangle> triangleArray(static_cast<std::size_t>(sizes.triangles));
      PrimitiveBatch batch;
      batch.Reset();
      batch.SetVertexBuffer(vertexArray.data(), sizes.vertices, 0);
      batch.SetTriangleBuffer(triangleArray.data(), sizes.triangles, 0);
      const MeshAttachment attachment{nullptr, mode, 0};
      EXPECT_EQ(effect->BuildShape(batch, attachment, 0, 12345), sizes.fits);
      EXPECT_EQ(batch.usedVertices, sizes.fits ? vertices : 0);
      EXPECT_EQ(batch.usedTriangles, sizes.fits ? triangles : 0);
      for (std::int32_t t = 0; t < batch.usedTriangles; ++t) {
        for (const std::int32_t i :
             {triangleArray[t].i0, triangleArray[t].i1, triangleArray[t].i2}) {
          EXPECT_TRUE(i >= 0 && i < vertices) << t;
        }
      }
    }
  }
  // A mode without a shape builds nothing, and an actor attached with it is not drawn.
  std::vector<BatchVertex> vertexArray(600);
  std::vector<BatchTriangle> triangleArray(700);
  PrimitiveBatch batch;
  batch.Reset();
  batch.SetVertexBuffer(vertexArray.data(), 600, 0);
  batch.SetTriangleBuffer(triangleArray.data(), 700, 0);
  for (const std::int32_t mode : {-1, 3}) {
    EXPECT_FALSE(effect->BuildShape(batch, MeshAttachment{nullptr, mode, 0}, 0, 0));
    EXPECT_EQ(batch.usedVertices, 0);
  }
}

// Geometry and colours at known points of each shape (model coordinates about the foot).
TEST_F(MeshRippleTest, ShapeGeometryAndColours) {
  EffectBench bench(Options(false));
  MeshRippleEffect* effect = Add(bench);
  ASSERT_NE(effect, nullptr);
  bench.StartAndPrepare();
  std::vector<BatchVertex> vertices(600);
  std::vector<BatchTriangle> triangles(700);
  const auto build = [&](std::int32_t mode, std::int32_t pattern, std::uint32_t time,
                         std::uint32_t start) {
    PrimitiveBatch batch;
    batch.Reset();
    batch.SetVertexBuffer(vertices.data(), 600, 0);
    batch.SetTriangleBuffer(triangles.data(), 700, 0);
    EXPECT_TRUE(effect->BuildShape(batch, MeshAttachment{nullptr, mode, start}, pattern, time));
  };
  const auto near = [](const BatchVertex& v, double x, double y, double z) {
    return std::abs(v.x - x) < 1e-3 && std::abs(v.y - y) < 1e-3 && std::abs(v.z - z) < 1e-3;
  };
  // Bowl, spin 0: the rim (ring 16) has radius 24 at height 40; ring 0 is the centre.
  build(0, 0, 0, 0);
  EXPECT_TRUE(near(vertices[0], 0, 0, 0));
  EXPECT_TRUE(near(vertices[16 * 16], 24, 0, 40));
  EXPECT_TRUE(near(vertices[16 * 16 + 4], 0, 24, 40));
  EXPECT_EQ(vertices[16 * 16 + 3].colour, ExpectedTexel(127, 3));
  EXPECT_EQ(vertices[8 * 16 + 5].colour, ExpectedTexel(63, 5));
  EXPECT_EQ(triangles[0].i0, 0);
  EXPECT_EQ(triangles[0].i1, 1);
  EXPECT_EQ(triangles[0].i2, 17);
  EXPECT_EQ(triangles[31].i0, 15);
  EXPECT_EQ(triangles[31].i1, 16);
  EXPECT_EQ(triangles[31].i2, 31);
  // Spin 32 steps (clock 32 << 9) is a quarter turn, and the colours move 32 columns along.
  build(0, 0, 32u << 9, 0);
  EXPECT_TRUE(near(vertices[16 * 16], 0, 24, 40));
  EXPECT_EQ(vertices[16 * 16 + 3].colour, ExpectedTexel(127, 35));
  // Pattern bits 2 (0x02 of PtnNo & 6): tipped a quarter turn about x after the spin.
  build(0, 2, 32u << 9, 0);
  EXPECT_TRUE(near(vertices[16 * 16], 0, -40, 24));
  build(0, 4 | 1, 0, 0);
  EXPECT_TRUE(near(vertices[16 * 16 + 4], 0, -24, -40));
  // Disc: ring i has radius 6 i, turned i pi / 16, flattened to 0.7 in y; rows from the clock
  // since the attachment started; the outer ring has alpha 0.
  build(1, 0, 1000 + (5u << 7), 1000);
  EXPECT_TRUE(near(vertices[8 * 16], 48 * std::cos(kPi / 2), 0.7 * 48 * std::sin(kPi / 2), 0));
  const double a = 4 * kPi / 16 - 2 * kPi / 8;
  EXPECT_TRUE(near(vertices[4 * 16 + 2], 24 * std::cos(a), 0.7 * 24 * std::sin(a), 0));
  EXPECT_EQ(vertices[4 * 16 + 2].colour, ExpectedTexel((5 + 127 * 4 / 8) % 127, 130));
  EXPECT_EQ(vertices[8 * 16 + 7].colour, ExpectedTexel((5 + 127) % 127, 135) & 0x00FFFFFF);
  // Ribbons: level 0 radius 40, level 16 radius 24 at height 320; the middle line is black with
  // alpha 140 except at level 0.
  build(2, 0, 0, 0);
  const float a0 = effect->Angle(0, 0);
  const float a1 = effect->Angle(0, 1);
  EXPECT_TRUE(near(vertices[0], 40 * std::cos(a0), 0.8333 * 40 * std::sin(a0), 0));
  const double top = a1 + a0 + 1.0;
  EXPECT_TRUE(near(vertices[3 * 16 + 2], 24 * std::cos(top), 0.8333 * 24 * std::sin(top), 320));
  EXPECT_EQ(vertices[0].colour, 0x006E0056u);
  EXPECT_EQ(vertices[1].colour, 0x00000000u);
  EXPECT_EQ(vertices[4].colour, 0x8C000000u);
  EXPECT_EQ(vertices[5].colour, 0x006E0056u);
}

// Prepare draws twenty numbers in order: start angle, then twist, per ribbon; the boundary
// values give 0 and 2 pi, pi and 3 pi.
TEST_F(MeshRippleTest, TheAngleTableTakesTwentyNumbersInOrder) {
  EffectBench bench(Options(false));
  MeshRippleEffect* effect = Add(bench);
  ASSERT_NE(effect, nullptr);
  std::vector<int> script;
  for (int i = 0; i < 20; ++i) script.push_back(i == 0 || i == 3 ? 0 : i < 4 ? 32767 : 1000 * i);
  bool dry = false;
  {
    host::ScopedRandomScript random(script, [&] { dry = true; });
    bench.StartAndPrepare();
    EXPECT_EQ(random.Remaining(), 0u);
  }
  EXPECT_FALSE(dry);
  EXPECT_FLOAT_EQ(effect->Angle(0, 0), 0.0f);
  EXPECT_FLOAT_EQ(effect->Angle(0, 1), static_cast<float>(3 * kPi));
  EXPECT_FLOAT_EQ(effect->Angle(1, 0), static_cast<float>(2 * kPi));
  EXPECT_FLOAT_EQ(effect->Angle(1, 1), static_cast<float>(kPi));
  EXPECT_FLOAT_EQ(effect->Angle(9, 1), static_cast<float>(19000 * 2 * kPi / 32767 + kPi));
}

// The texture's alpha plane is rescaled from 0..32 to 0..255 in place; bytes beyond 32 count
// as 32.
TEST_F(MeshRippleTest, TheTextureAlphaIsRescaled) {
  EffectBench bench(Options(false));
  MeshRippleEffect* effect = Add(bench);
  ASSERT_NE(effect, nullptr);
  bench.StartAndPrepare();
  struct Case {
    std::int32_t row, column;
    std::uint32_t alpha;
  };
  // alpha byte (x + y) % 41: 0, 16, 32, 40.
  for (const Case c : {Case{0, 0, 0}, Case{0, 16, 127}, Case{10, 22, 255}, Case{20, 20, 255}}) {
    EXPECT_EQ(effect->Texel(c.row, c.column) >> 24, c.alpha) << c.row << "," << c.column;
    EXPECT_EQ(effect->Texel(c.row, c.column), ExpectedTexel(c.row, c.column));
  }
  // Outside the picture: nothing.
  EXPECT_EQ(effect->Texel(128, 0), 0u);
  EXPECT_EQ(effect->Texel(0, 256), 0u);
  EXPECT_EQ(effect->Texel(-1, 0), 0u);
}

}  // namespace mesh_ripple_test
