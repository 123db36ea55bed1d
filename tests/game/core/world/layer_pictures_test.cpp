// The layer pictures: texels of each texture format written from a picture, and nothing without
// the 3-D path. The texture surfaces here are plain buffers behind the screen table.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "drivers/screen/in_process_binder.h"
#include "game/core/world/game.h"
#include "tests/game/core/graphics/graphics_fixture.h"
#include "tests/game/core/world/world_fixture.h"
#include "tools/resource_writers/image_writer.h"

namespace worldtest {
namespace {

constexpr FileId kAlphaPicture = 0x1E01;  // 3 x 2 with an alpha plane
constexpr FileId kKeyedPicture = 0x1E02;  // 2 x 2 without one, two black pixels
constexpr FileId kWidePicture = 0x1E03;   // 300 x 2, cut to the texture
// Fills the textures before a load. None of the expected texels equals it, so finding it means
// that the texel was not written.
constexpr std::uint16_t kCanary = 0x5A5A;

// The functions put into the screen table are lambdas without captures, so the state they work on
// has to be static. Install refills the texels and clears the lock count before each test.
struct Textures {
  static inline bool enable3D = true;
  static inline SurfaceHandle handles[4] = {};
  static inline std::array<std::vector<std::uint16_t>, 4> texels;
  static inline int locks = 0;

  static void Install() {
    enable3D = true;
    locks = 0;
    for (int i = 0; i < 4; ++i) {
      texels[i].assign(256 * 256, kCanary);
      ScreenHandles.textures[i] = &handles[i];
    }
    ScreenTable.GetEnable3D = [](ScreenRecord*) { return enable3D; };
    // Finds the texture by the address of its handle and fails for a handle that is not one of the
    // four. Only locks that succeed are counted.
    ScreenTable.Lock = [](SurfaceHandle* handle, LockInfo* out) {
      for (int i = 0; i < 4; ++i) {
        if (handle == &handles[i]) {
          ++locks;
          *out = LockInfo{handle, 256, 256, 256, texels[i].data()};
          return true;
        }
      }
      return false;
    };
    ScreenTable.Unlock = [](LockInfo*) { return true; };
  }
};

std::map<FileId, qrvtools::ArchiveEntry> PictureEntries() {
  std::map<FileId, qrvtools::ArchiveEntry> entries = GameEntries();
  const auto add = [&](FileId id, const qrvtools::ImageResource& image) {
    entries[id] = qrvtools::ArchiveEntry::Packed(qrvtools::BuildImage(image));
  };
  // Red, green and white at alpha 0, 16 and 32; then 15, 31 and 1.
  add(kAlphaPicture,
      {3, 2, {0x7C00, 0x03E0, 0x7FFF, 0x001F, 0x7FFF, 0x0C63}, {0, 16, 32, 15, 31, 1}});
  add(kKeyedPicture, {2, 2, {0x0000, 0x4210, 0x7FFF, 0x0000}, {}});
  std::vector<std::uint16_t> wide(600);
  // Pixel i holds i + 1, so a texel tells which pixel it came from: row 0 starts at 1, row 1 at
  // 301. No value is 0, which would count as transparent black, and none reaches the alpha bit
  // 0x8000.
  for (std::size_t i = 0; i < wide.size(); ++i) wide[i] = static_cast<std::uint16_t>(i + 1);
  add(kWidePicture, {300, 2, wide, {}});
  return entries;
}

class LayerPictureTest : public ::testing::Test {
 protected:
  void SetUp() override { Textures::Install(); }

  // The base class's loader: the test game records the call instead.
  void Load(std::int32_t layer, FileId file) {
    game_.Game::LoadPicture(layer, static_cast<std::int32_t>(file));
  }
  static std::uint16_t Texel(int layer, int x, int y) {
    return Textures::texels[layer][y * 256 + x];
  }

  // Declared before game_, so it is built first and destroyed last; the game lives wholly within
  // the lifetime of the globals.
  WorldGlobals globals_{PictureEntries()};
  TestGame game_;
};

// Alphas 15 and 16 straddle the one-bit limit: 15 leaves 0x001F as it is, 16 turns 0x03E0 into
// 0x83E0. With four bits, 16 gives (240 + 16) >> 5 = 8 and 15 gives 241 >> 5 = 7, while green 31
// >> 1 = 15, hence 0x80F0. Alpha 1 gives 31 >> 5 = 0.
TEST_F(LayerPictureTest, TexelsOfBothFormatsCarryTheAlphaPlane) {
  const struct {
    int layer;
    std::array<std::uint16_t, 6> texels;
  } cases[] = {
      // A1R5G5B5: the alpha bit from 16 up.
      {0, {0x7C00, 0x83E0, 0xFFFF, 0x001F, 0xFFFF, 0x0C63}},
      // A4R4G4B4: channels >> 1, alpha (15 a + 16) >> 5.
      {2, {0x0F00, 0x80F0, 0xFFFF, 0x700F, 0xFFFF, 0x0111}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.layer);
    Load(c.layer, kAlphaPicture);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(Texel(c.layer, i % 3, i / 3), c.texels[i]) << i;
    // The texel right of the first row and the one below the last row stay untouched: only the 3 x
    // 2 area is written.
    EXPECT_EQ(Texel(c.layer, 3, 0), kCanary);
    EXPECT_EQ(Texel(c.layer, 0, 2), kCanary);
    EXPECT_EQ(game_.layerPictures[c.layer], static_cast<std::int32_t>(kAlphaPicture));
  }
}

// Grey 0x4210 has 16 in each channel: layer 1 adds the alpha bit for 0xC210, layer 3 halves the
// channels to 8 under full alpha for 0xF888. Black becomes 0x0000 in both, so it is transparent.
TEST_F(LayerPictureTest, APictureWithoutAlphaIsOpaqueExceptBlack) {
  Load(1, kKeyedPicture);
  Load(3, kKeyedPicture);
  EXPECT_EQ(Texel(1, 0, 0), 0x0000);
  EXPECT_EQ(Texel(1, 1, 0), 0xC210);
  EXPECT_EQ(Texel(1, 0, 1), 0xFFFF);
  EXPECT_EQ(Texel(1, 1, 1), 0x0000);
  EXPECT_EQ(Texel(3, 0, 0), 0x0000);
  EXPECT_EQ(Texel(3, 1, 0), 0xF888);
  EXPECT_EQ(Texel(3, 0, 1), 0xFFFF);
  EXPECT_EQ(Texel(3, 1, 1), 0x0000);
}

TEST_F(LayerPictureTest, ALargerPictureIsCutToTheTexture) {
  Load(0, kWidePicture);
  // Row 1 must start at pixel 300 of the picture, value 301. Stepping through the source by the
  // texture's 256 instead of the picture's 300 would give 257 there.
  for (int x : {0, 128, 255}) {
    EXPECT_EQ(Texel(0, x, 0), 0x8000 | (x + 1));
    EXPECT_EQ(Texel(0, x, 1), 0x8000 | (x + 301));
  }
  EXPECT_EQ(Texel(0, 0, 2), kCanary);
}

TEST_F(LayerPictureTest, NothingIsDrawnOrRememberedWithout3DOrOutsideTheLayers) {
  Textures::enable3D = false;
  Load(2, kAlphaPicture);
  // The device is back on before the next two loads, so those are refused for their layer number
  // alone.
  Textures::enable3D = true;
  Load(4, kAlphaPicture);
  Load(-1, kAlphaPicture);
  EXPECT_EQ(Textures::locks, 0);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(game_.layerPictures[i], -1);
    EXPECT_EQ(Texel(i, 0, 0), kCanary);
  }
}

// ---- On the in-process screen with the 3-D device ----------------------------------------------

// The test game records LoadPicture; this one loads, as RestoreSurfaces needs.
class PictureGame : public TestGame {
 public:
  void LoadPicture(std::int32_t layer, std::int32_t fileId) override {
    Game::LoadPicture(layer, fileId);
  }
};

// Runs once per layout in graphicstest::Layouts. The game sits in an optional because it may be
// built only after SetUp has opened the screen, and must go before TearDown closes it.
template <class Layout>
class LayerPictureDevice : public ::testing::Test {
 protected:
  void SetUp() override {
    screen::BindInProcess<Layout>(ScreenTable);
    // If a check below stops SetUp early, TearDown still runs; starting from empty handles keeps
    // it from freeing those of an earlier test.
    ScreenHandles = ScreenHandleSet{};
    ScreenHandles.screen = ScreenTable.InitScreen(0, 0, &IgnoreMessage, true, true);
    ASSERT_NE(ScreenHandles.screen, nullptr);
    ASSERT_TRUE(ScreenTable.GetEnable3D(ScreenHandles.screen));
    ScreenHandles.front = ScreenTable.GetFront(ScreenHandles.screen);
    ScreenHandles.back = ScreenTable.GetBack(ScreenHandles.screen);
    for (int i = 0; i < 4; ++i) {
      ScreenHandles.textures[i] = ScreenTable.GetTexture(ScreenHandles.screen, i);
    }
    graphicstest::DiscardMessages();
    game_.emplace();
  }
  void TearDown() override {
    // The game goes first, while the surfaces still exist; then the textures and pages are freed,
    // and the screen last.
    game_.reset();
    if (ScreenHandles.screen == nullptr) return;
    for (SurfaceHandle* texture : ScreenHandles.textures) ScreenTable.FreeScreen(texture);
    ScreenTable.FreeScreen(ScreenHandles.front);
    ScreenTable.FreeScreen(ScreenHandles.back);
    ScreenTable.ExitScreen(ScreenHandles.screen);
    ScreenHandles = ScreenHandleSet{};
    graphicstest::DiscardMessages();
  }
  static std::intptr_t IgnoreMessage(WindowHandle, std::uint32_t, std::uintptr_t, std::intptr_t) {
    return 0;
  }

  // A quad over the picture's corner, textured from `layer`, on a cleared back page.
  std::vector<std::uint16_t> DrawQuad(std::int32_t layer) {
    LockInfo lock{};
    EXPECT_TRUE(ScreenTable.Lock(ScreenHandles.back, &lock));
    std::fill_n(lock.bits, static_cast<std::size_t>(lock.pitch) * lock.height, 0x1234);
    ScreenTable.Unlock(&lock);
    const auto corner = [](float x, float y, float u, float v) {
      return D3DTLVERTEX{x, y, 0.5F, 1.0F, 0xFFFFFFFF, 0, u, v};
    };
    // The 64 x 64 pixel quad shows 4 x 2 texels, each 16 pixels wide and 32 high: the whole 3 x 2
    // picture and one column beside it.
    D3DTLVERTEX quad[4] = {corner(100, 100, 0, 0), corner(164, 100, 4.0F / 256, 0),
                           corner(164, 164, 4.0F / 256, 2.0F / 256),
                           corner(100, 164, 0, 2.0F / 256)};
    std::uint16_t indices[6] = {0, 1, 2, 0, 2, 3};
    PrimitiveList list{1, 1, 1, layer, 4, 6, 2, 1, quad, indices};
    EXPECT_EQ(ScreenTable.DrawPrimitives(ScreenHandles.screen, &list), 0);
    ScreenTable.EndScene(ScreenHandles.screen);
    std::vector<std::uint16_t> pixels;
    EXPECT_TRUE(ScreenTable.Lock(ScreenHandles.back, &lock));
    // Copied while the page is locked, since the pointer is only good until Unlock.
    pixels.assign(lock.bits, lock.bits + static_cast<std::size_t>(lock.pitch) * lock.height);
    ScreenTable.Unlock(&lock);
    return pixels;
  }

  WorldGlobals globals_{PictureEntries()};
  std::optional<PictureGame> game_;
};
TYPED_TEST_SUITE(LayerPictureDevice, graphicstest::Layouts, graphicstest::LayoutNames);

TYPED_TEST(LayerPictureDevice, PicturesComeBackAfterASurfaceLoss) {
  PictureGame& game = *this->game_;
  game.LoadPicture(0, static_cast<std::int32_t>(kKeyedPicture));
  game.LoadPicture(2, static_cast<std::int32_t>(kAlphaPicture));
  const std::vector<std::uint16_t> before0 = this->DrawQuad(0);
  const std::vector<std::uint16_t> before2 = this->DrawQuad(2);
  // The picture shows: the quad is not the cleared page.
  EXPECT_NE(before2, std::vector<std::uint16_t>(before2.size(), 0x1234));
  const std::uint32_t handle2 = graphicstest::TextureHandleOf(ScreenHandles.screen, 2);

  graphicstest::SimulateDisplayChange(ScreenHandles.screen);
  game.RestoreSurfaces();
  // A new handle proves that the texture really was made again, so the equal images below come
  // from pictures loaded anew and not from a surface that survived.
  EXPECT_NE(graphicstest::TextureHandleOf(ScreenHandles.screen, 2), handle2);
  EXPECT_EQ(this->DrawQuad(0), before0);
  EXPECT_EQ(this->DrawQuad(2), before2);
  EXPECT_EQ(game.layerPictures[0], static_cast<std::int32_t>(kKeyedPicture));
  EXPECT_EQ(game.layerPictures[2], static_cast<std::int32_t>(kAlphaPicture));
}

}  // namespace
}  // namespace worldtest
