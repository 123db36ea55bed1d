// The layer pictures: texels of each texture format written from a picture, and nothing without
// the 3-D path. The texture surfaces here are plain buffers behind the screen table.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

#include "game/core/world/game.h"
#include "tests/game/core/world/world_fixture.h"
#include "tools/resource_writers/image_writer.h"

namespace worldtest {
namespace {

constexpr FileId kAlphaPicture = 0x1E01;  // 3 x 2 with an alpha plane
constexpr FileId kKeyedPicture = 0x1E02;  // 2 x 2 without one, two black pixels
constexpr FileId kWidePicture = 0x1E03;   // 300 x 2, cut to the texture
constexpr std::uint16_t kCanary = 0x5A5A;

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

  WorldGlobals globals_{PictureEntries()};
  TestGame game_;
};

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
    EXPECT_EQ(Texel(c.layer, 3, 0), kCanary);
    EXPECT_EQ(Texel(c.layer, 0, 2), kCanary);
    EXPECT_EQ(game_.layerPictures[c.layer], static_cast<std::int32_t>(kAlphaPicture));
  }
}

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
  for (int x : {0, 128, 255}) {
    EXPECT_EQ(Texel(0, x, 0), 0x8000 | (x + 1));
    EXPECT_EQ(Texel(0, x, 1), 0x8000 | (x + 301));
  }
  EXPECT_EQ(Texel(0, 0, 2), kCanary);
}

TEST_F(LayerPictureTest, NothingIsDrawnOrRememberedWithout3DOrOutsideTheLayers) {
  Textures::enable3D = false;
  Load(2, kAlphaPicture);
  Textures::enable3D = true;
  Load(4, kAlphaPicture);
  Load(-1, kAlphaPicture);
  EXPECT_EQ(Textures::locks, 0);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(game_.layerPictures[i], -1);
    EXPECT_EQ(Texel(i, 0, 0), kCanary);
  }
}

}  // namespace
}  // namespace worldtest
