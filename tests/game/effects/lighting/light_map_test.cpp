#include "game/effects/lighting/light_map.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <vector>

#include "game/core/base/arena.h"
#include "game/core/graphics/bitmap.h"
#include "game/effects/base/effect_message.h"
#include "game/effects/factory/effect_factory.h"
#include "tests/game/effects/lighting/light_map_fixture.h"

namespace lighttest {
namespace {

constexpr std::uint32_t kColour = 0x102030;

std::uint8_t AlphaOf(const D3DTLVERTEX& v) { return static_cast<std::uint8_t>(v.color >> 24); }

TEST(LightMapFactory, TypeSixMakesALightMap) {
  ArenaInit();
  SceneEffect* effect = CreateSceneEffect(6, Params());
  ASSERT_NE(effect, nullptr);
  EXPECT_NE(dynamic_cast<LightMap*>(effect), nullptr);
}

TEST_F(LightMapTest, PrepareSetsUpTheListGridAndTable) {
  LightMap& light = AddLightMap(Params(), false);
  EXPECT_FALSE(light.Ready());
  light.Prepare();
  ASSERT_TRUE(light.Ready());
  const PrimitiveList& list = light.Primitives();
  EXPECT_EQ(list.flags, 0u);
  EXPECT_EQ(list.shadeMode, 2);
  EXPECT_EQ(list.cullMode, 1);
  EXPECT_EQ(list.texture, -1);
  EXPECT_EQ(list.vertexCount, 748);
  EXPECT_EQ(list.indexCount, 4158);
  EXPECT_EQ(list.srcBlend, 5);
  EXPECT_EQ(list.destBlend, 6);
  EXPECT_NE(list.vertices, nullptr);
  EXPECT_NE(list.indices, nullptr);
  EXPECT_EQ(light.Colour(), kColour);
}

// The leader's light of the grid tests (centre (256, 160), radius 64, centre -56, ambient 200)
// through the device path: one mesh of 34 x 22 vertices over the view.
TEST_F(LightMapTest, DevicePathDrawsTheGridAsAGouraudMesh) {
  Settings.EnableDirect3D = true;
  AddLeader();
  LightMap& light = AddLightMap();
  light.DrawAfterMap();
  EXPECT_TRUE(DrawnLists().empty());
  EXPECT_EQ(tiles_->lists->count, 0u);

  light.DrawLast();
  const std::vector<qrvtest::RecordedList> lists = DrawnLists();
  ASSERT_EQ(lists.size(), 1u);
  const qrvtest::RecordedList& drawn = lists[0];
  ASSERT_EQ(drawn.vertices.size(), 748u);
  ASSERT_EQ(drawn.indices.size(), 4158u);
  EXPECT_EQ(drawn.head.shadeMode, 2);
  EXPECT_EQ(drawn.head.srcBlend, 5);
  EXPECT_EQ(drawn.head.destBlend, 6);
  for (int row = 0; row < kLightRows; ++row) {
    for (int col = 0; col < kLightColumns; ++col) {
      const D3DTLVERTEX& v = drawn.vertices[row * 34 + col];
      ASSERT_EQ(v.sx, 16.0f + 16 * col);
      ASSERT_EQ(v.sy, 16.0f + 16 * row);
      ASSERT_EQ(v.sz, 1280.0f);
      ASSERT_EQ(v.rhw, 1.0f);
      ASSERT_EQ(v.color & 0xFFFFFF, kColour);
      ASSERT_EQ(v.specular, 0u);
    }
  }
  const struct {
    const char* name;
    int col;
    int row;
    std::uint8_t alpha;
  } cases[] = {
      {"centre, grid -56: fully lit", 16, 10, 0},
      {"upper row", 16, 8, 72},
      {"upper row, left half", 12, 8, 170},
      {"centre row, right", 20, 10, 116},
      {"outside: ambient", 0, 0, 200},
      {"bottom row of the light: ambient", 16, 14, 200},
  };
  for (const auto& c : cases)
    EXPECT_EQ(AlphaOf(drawn.vertices[c.row * 34 + c.col]), c.alpha) << c.name;
}

TEST_F(LightMapTest, SoftwarePathPutsOneLightNodePerTileThatIsNotFullyLit) {
  AddLeader();
  LightMap& light = AddLightMap();
  light.DrawLast();
  EXPECT_TRUE(DrawnLists().empty());

  light.DrawAfterMap();
  // Ambient 200 darkens every tile.
  EXPECT_EQ(tiles_->lists->count, 33u * 21u);
  const struct {
    const char* name;
    int col;
    int row;
    std::array<std::uint8_t, 4> corners;
  } cases[] = {
      {"ambient", 0, 0, {55, 55, 55, 55}},
      // Grid points (16, 10) -56, (17, 10) -13, (16, 11) 8, (17, 11) 41.
      {"at the centre", 16, 10, {255, 255, 247, 214}},
      // (12, 8) 170 and (13, 8), (12, 9), (13, 9).
      {"left of the centre",
       12,
       8,
       {85, static_cast<std::uint8_t>(255 - light.Grid().At(13, 8)),
        static_cast<std::uint8_t>(255 - light.Grid().At(12, 9)),
        static_cast<std::uint8_t>(255 - light.Grid().At(13, 9))}},
  };
  for (const auto& c : cases) {
    const std::vector<LightNode> nodes = NodesAt(c.col, c.row);
    ASSERT_EQ(nodes.size(), 1u) << c.name;
    EXPECT_EQ(nodes[0].depth, 4225) << c.name;
    EXPECT_EQ(nodes[0].corners, c.corners) << c.name;
  }
}

// The software path rounds the scroll down to whole tiles, so that grid points are tile corners,
// and fills the window's tiles from the map's scroll cell on; the device path uses the exact
// scroll.
TEST_F(LightMapTest, BothPathsFollowTheScroll) {
  tiles_->SetScroll(16 * 40 + 7, 16 * 25 + 9);
  Actor& leader = AddLeader();
  leader.DispPosX = 240 + 16 * 40;
  leader.DispPosY = 160 + 16 * 25;
  LightMap& light = AddLightMap();

  light.DrawAfterMap();
  EXPECT_EQ(light.Grid().At(16, 10), -56);
  const std::vector<LightNode> nodes = NodesAt(16, 10);
  ASSERT_EQ(nodes.size(), 1u);
  EXPECT_EQ(nodes[0].corners[0], 255);
  // The window's tile (16, 10) is list (40 + 16) mod 33, (25 + 10) mod 21.
  EXPECT_NE(tiles_->lists->heads[14][23].first, kNoNode);

  Settings.EnableDirect3D = true;
  light.DrawLast();
  // Moved 7 left and 9 up: the centre (249, 151) is no longer on a grid point.
  EXPECT_GT(light.Grid().At(16, 10), -56);
}

TEST_F(LightMapTest, WithoutTheLeadersLightTheViewIsAmbientAndActorsStillCutIn) {
  const struct {
    const char* name;
    std::int32_t status;
    std::int32_t radius;
    std::int32_t intensity;
  } cases[] = {
      {"hidden (0x02)", 0x02, 64, 56},
      {"hidden (0x80)", 0x80, 64, 56},
      {"radius 0", 0, 0, 56},
      {"intensity 0", 0, 64, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    game_.actorCount = 0;
    game_.effectCount = 0;
    Actor& leader = AddLeader(c.radius, c.intensity);
    leader.Status = c.status;
    LightMap& light = AddLightMap();
    light.Update(0, 0);
    for (int i = 0; i < kLightPoints; ++i) ASSERT_EQ(light.Grid().Values()[i], 200) << i;
    // An actor at view point (256, 160) with radius 64 and strength -100 (intensity 100).
    AddLitActor(256, 160, 64, 100);
    light.Update(0, 0);
    EXPECT_EQ(light.Grid().At(16, 10), 100);
    EXPECT_EQ(light.Grid().At(0, 0), 200);
  }
}

TEST_F(LightMapTest, ActorsThatAddNoLight) {
  const struct {
    const char* name;
    std::int32_t actorIntensityParam;  // the factor is minus this
    std::int32_t status;
    std::int32_t radius;
    std::int32_t intensity;
    std::int32_t x;  // view point
    bool atOrigin;   // X, Y and Z all 0
  } cases[] = {
      {"positive intensity, positive factor", -256, 0, 64, 100, 256, false},
      {"intensity 0", 256, 0, 64, 0, 256, false},
      {"radius 0", 256, 0, 0, 100, 256, false},
      {"negative radius", 256, 0, -64, 100, 256, false},
      {"hidden (0x02)", 256, 0x02, 64, 100, 256, false},
      {"hidden (0x80)", 256, 0x80, 64, 100, 256, false},
      {"standing at map origin", 256, 0, 64, 100, 256, true},
      // |x - 264| must be under 3 x 64 / 2 + 264 = 360.
      {"too far right", 256, 0, 64, 100, 264 + 360, false},
      {"too far left", 256, 0, 64, 100, 264 - 360, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    game_.actorCount = 0;
    game_.effectCount = 0;
    AddLeader(0, 0);
    Actor& actor = AddLitActor(c.x, 160, c.radius, c.intensity);
    actor.Status = c.status;
    if (c.atOrigin) actor.X = actor.Y = actor.Z = 0;
    LightMap& light = AddLightMap(Params(200, 256, 256, c.actorIntensityParam));
    light.Update(0, 0);
    for (int i = 0; i < kLightPoints; ++i) ASSERT_EQ(light.Grid().Values()[i], 200) << i;
  }
  // Inside the reach, the left edge of its ellipse (604 - 95) enters the last two columns.
  game_.actorCount = 0;
  game_.effectCount = 0;
  AddLeader(0, 0);
  AddLitActor(604, 160, 64, 100);
  LightMap& light = AddLightMap();
  light.Update(0, 0);
  EXPECT_LT(light.Grid().At(33, 10), 200);
}

// A factor parameter of the lowest int has no negation: it counts as the highest factor.
TEST_F(LightMapTest, TheLowestIntensityParameterCountsAsTheHighestFactor) {
  constexpr std::int32_t kLowest = std::numeric_limits<std::int32_t>::min();
  AddLeader();
  AddLitActor(400, 200, 64, 100);
  LightMap& lowest = AddLightMap(Params(200, kLowest, 256, kLowest));
  lowest.Update(0, 0);
  LightMap& highest = AddLightMap(Params(200, kLowest + 1, 256, kLowest + 1));
  highest.Update(0, 0);
  for (int i = 0; i < kLightPoints; ++i) {
    ASSERT_EQ(lowest.Grid().Values()[i], highest.Grid().Values()[i]) << i;
  }
  EXPECT_NE(lowest.Grid().At(15, 10), 200);
}

TEST_F(LightMapTest, ALightLeftOfTheViewLightsColumnZero) {
  AddLeader(0, 0);
  // The grid tests' light at (-20, 100), radius 64, strength -256: column 0 of row 6 gets -190.
  AddLitActor(-20, 100, 64, 256);
  LightMap& light = AddLightMap();
  light.Update(0, 0);
  EXPECT_EQ(light.Grid().At(0, 6), 200 - 190);
}

TEST_F(LightMapTest, AmbientZeroAndNoLightsPutsNoNodes) {
  AddLeader(0, 0);
  LightMap& light = AddLightMap(Params(0));
  light.DrawAfterMap();
  EXPECT_EQ(tiles_->lists->count, 0u);
  for (int row = 0; row < kTileRows; ++row) {
    for (int col = 0; col < kTileColumns; ++col)
      ASSERT_EQ(tiles_->lists->heads[row][col].first, kNoNode);
  }
}

// Negative darkness is fully lit on both paths; darkness above 255 (an ambient the effect is not
// meant to be given) is held at full darkness rather than spilling into the colour.
TEST_F(LightMapTest, ValuesOutsideTheDarknessRangeAreHeld) {
  AddLeader(0, 0);
  AddLitActor(256, 160, 64, 512);  // strength -512 at the middle
  LightMap& light = AddLightMap(Params(300));
  light.DrawAfterMap();
  ASSERT_EQ(light.Grid().At(0, 0), 300);
  // Grid points (16, 10), (17, 10), (16, 11), (17, 11) are all below 0: a fully lit tile.
  EXPECT_TRUE(NodesAt(16, 10).empty());
  // (18, 10) is -40 and (19, 10) 46.
  const std::vector<LightNode> edge = NodesAt(18, 10);
  ASSERT_EQ(edge.size(), 1u);
  EXPECT_EQ(edge[0].corners[0], 255);
  EXPECT_EQ(edge[0].corners[1], 255 - 46);
  const std::vector<LightNode> corner = NodesAt(0, 0);
  ASSERT_EQ(corner.size(), 1u);
  EXPECT_EQ(corner[0].corners, (std::array<std::uint8_t, 4>{0, 0, 0, 0}));

  Settings.EnableDirect3D = true;
  light.DrawLast();
  const std::vector<qrvtest::RecordedList> lists = DrawnLists();
  ASSERT_EQ(lists.size(), 1u);
  EXPECT_EQ(lists[0].vertices[10 * 34 + 16].color, kColour);
  EXPECT_EQ(lists[0].vertices[0].color, 0xFF000000u | kColour);
}

// Each quad is cut along the diagonal whose ends differ less; a tie cuts top-left to
// bottom-right.
TEST_F(LightMapTest, QuadsAreCutAlongTheFlatterDiagonal) {
  Settings.EnableDirect3D = true;
  AddLeader();
  LightMap& light = AddLightMap();
  light.DrawLast();
  std::vector<qrvtest::RecordedList> lists = DrawnLists();
  ASSERT_EQ(lists.size(), 1u);
  const std::int32_t* g = light.Grid().Values();
  int ties = 0;
  int falling = 0;
  int rising = 0;
  for (int row = 0; row < 21; ++row) {
    for (int col = 0; col < 33; ++col) {
      const int t = row * 34 + col;
      const std::uint16_t* got = &lists[0].indices[6 * (row * 33 + col)];
      const std::int64_t a = std::llabs(std::int64_t{g[t]} - g[t + 35]);
      const std::int64_t b = std::llabs(std::int64_t{g[t + 1]} - g[t + 34]);
      std::vector<int> want;
      if (a > b) {
        want = {t, t + 1, t + 34, t + 1, t + 35, t + 34};
        ++rising;
      } else {
        want = {t, t + 1, t + 35, t, t + 35, t + 34};
        ++(a == b ? ties : falling);
      }
      for (int i = 0; i < 6; ++i) ASSERT_EQ(got[i], want[i]) << row << "," << col;
    }
  }
  EXPECT_GT(ties, 0);
  EXPECT_GT(falling, 0);
  EXPECT_GT(rising, 0);
  // Quad (15, 9): top-left (15, 9) to bottom-right (16, 10) is the steeper diagonal.
  const int t = 9 * 34 + 15;
  ASSERT_GT(std::llabs(std::int64_t{g[t]} - g[t + 35]),
            std::llabs(std::int64_t{g[t + 1]} - g[t + 34]));
  EXPECT_EQ(lists[0].indices[6 * (9 * 33 + 15) + 2], t + 34);
}

// A neighbour that answers message 8 with a light of its own, the way the lit effects do.
class LitNeighbour final : public SceneEffect {
 public:
  bool Message(std::int32_t id, EffectMessageData& data) override {
    if (id != kLightMapMessage) return true;
    ++calls;
    words[0] = data.word[1];
    words[1] = data.word[2];
    const LightMapRequest* request = PayloadAs<LightMapRequest>(data);
    if (request == nullptr) return true;
    received = *request;
    // A light at map pixel (mapX, mapY).
    request->lightMap->AddLight(mapX - request->originX, mapY - request->originY, -100, 64);
    return true;
  }

  std::int32_t mapX = 0;
  std::int32_t mapY = 0;
  int calls = 0;
  std::int32_t words[2] = {};
  LightMapRequest received{};
};

TEST_F(LightMapTest, MessageEightCarriesTheLightMapAndTheOrigin) {
  AddLeader(0, 0);
  LightMap& light = AddLightMap();
  auto* neighbour = ArenaNew<LitNeighbour>();
  neighbour->mapX = 800 + 256;
  neighbour->mapY = 400 + 160;
  game_.effects[game_.effectCount++] = neighbour;
  tiles_->SetScroll(800 + 5, 400 + 3);

  light.DrawAfterMap();
  EXPECT_EQ(neighbour->calls, 1);
  EXPECT_EQ(neighbour->received.lightMap, &light);
  EXPECT_EQ(neighbour->received.originX, 800);
  EXPECT_EQ(neighbour->received.originY, 400);
  EXPECT_EQ(neighbour->words[0], 800);
  EXPECT_EQ(neighbour->words[1], 400);
  // Strength -100 at the middle: the software path's grid point sits on it.
  EXPECT_EQ(light.Grid().At(16, 10), 100);

  Settings.EnableDirect3D = true;
  light.DrawLast();
  EXPECT_EQ(neighbour->calls, 2);
  EXPECT_EQ(neighbour->received.originX, 805);
  EXPECT_EQ(neighbour->received.originY, 403);
}

// The leader's default radius 256 (and 1,000) with factor 256: rows reach y - top >= 256, where
// a 32-bit table index would wrap. The grid equals a plain double computation of the same
// ellipse (its rows and columns, the row value rounded down, shared out linearly) within a unit.
TEST_F(LightMapTest, LargeRadiiMatchADoubleComputation) {
  std::int32_t table[kHalfWidthEntries];
  FillHalfWidthTable(table);
  const struct {
    std::int32_t radius;
    std::int32_t x;  // view point of the light's middle
    std::int32_t y;
  } cases[] = {{256, 256, 160}, {256, 40, 300}, {1000, 256, 160}, {1000, 500, -40}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.radius);
    game_.actorCount = 0;
    game_.effectCount = 0;
    Actor& leader = AddLeader(c.radius, 255);
    leader.DispPosX = c.x - 16;
    leader.DispPosY = c.y;
    LightMap& light = AddLightMap();
    light.Update(0, 0);

    const double r = c.radius;
    const double top = c.y - r;
    const double bottom = c.y + r;
    const double difference = -255.0 - 200.0;
    std::vector<double> want(kLightPoints, 200.0);
    const int firstRow = top < 0 ? 0 : static_cast<int>(std::ceil(top / 16));
    const int centreRow = c.y < 0 ? 0 : c.y >= 336 ? 22 : static_cast<int>(std::ceil(c.y / 16.0));
    const int endRow = bottom >= 336 ? 22 : static_cast<int>(std::floor(bottom / 16));
    for (int row = firstRow; row < endRow; ++row) {
      const double y = 16.0 * row;
      const double rowValue = std::floor(difference * (row < centreRow ? y - top : bottom - y) / r);
      const int k = static_cast<int>(std::floor((y - top) * 128 / r));
      ASSERT_GE(k, 0);
      ASSERT_LE(k, 255);
      const double w = std::floor(r * table[k] / 65536.0);
      if (w < 1) continue;
      const double left = c.x - w;
      const double right = c.x + w;
      const int centreCol = c.x < 0 ? 0 : c.x >= 528 ? 34 : static_cast<int>(std::ceil(c.x / 16.0));
      for (int col = 0; col < kLightColumns; ++col) {
        const double x = 16.0 * col;
        if (x < left || x >= (right >= 528 ? 1e9 : std::floor(right / 16) * 16)) continue;
        const double share = col < centreCol ? (x - left) / w : (right - x) / w;
        want[row * 34 + col] = 200.0 + rowValue * share;
      }
    }
    for (int i = 0; i < kLightPoints; ++i) {
      ASSERT_NEAR(light.Grid().Values()[i], want[i], 1.0) << i % 34 << "," << i / 34;
    }
  }
}

TEST_F(LightMapTest, APictureViewOpenDrawsNothingOnEitherPath) {
  AddLeader();
  LightMap& light = AddLightMap();
  game_.pictureView = ArenaNew<Bitmap>();
  light.DrawAfterMap();
  Settings.EnableDirect3D = true;
  light.DrawLast();
  EXPECT_EQ(tiles_->lists->count, 0u);
  EXPECT_TRUE(DrawnLists().empty());
}

TEST_F(LightMapTest, OnAMapWithoutTileListsOnlyTheDevicePathDraws) {
  AddLeader();
  LightMap& light = AddLightMap();
  game_.scene = map_.get();
  game_.sceneKind = 0;
  light.DrawAfterMap();
  EXPECT_EQ(tiles_->lists->count, 0u);
  // Not even built.
  EXPECT_EQ(light.Grid().At(16, 10), 200);

  Settings.EnableDirect3D = true;
  light.DrawLast();
  EXPECT_EQ(DrawnLists().size(), 1u);
}

// An effect a script adds after Prepare never gets its grid: its slots do nothing.
TEST_F(LightMapTest, BeforePrepareNothingIsDrawnOrAdded) {
  AddLeader();
  LightMap& light = AddLightMap(Params(), false);
  light.DrawAfterMap();
  light.AddLight(256, 160, -100, 64);
  light.Update(0, 0);
  Settings.EnableDirect3D = true;
  light.DrawLast();
  EXPECT_EQ(tiles_->lists->count, 0u);
  EXPECT_TRUE(DrawnLists().empty());
  EXPECT_FALSE(light.Ready());
}

}  // namespace
}  // namespace lighttest
