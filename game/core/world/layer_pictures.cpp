// The pictures of the four texture layers. Textures 0 and 1 hold A1R5G5B5 texels, 2 and 3
// A4R4G4B4; the screen format carries no alpha, so the texels are made from the picture's RGB555
// pixels and its alpha plane here rather than drawn like a bitmap.
#include <algorithm>
#include <cstdint>

#include "game/core/base/arena.h"
#include "game/core/devices/plugin_host.h"
#include "game/core/devices/screen_handles.h"
#include "game/core/graphics/bitmap.h"
#include "game/core/world/game.h"

namespace {

constexpr std::int32_t kLayerCount = 4;

bool Has3D() {
  return ScreenTable.GetEnable3D != nullptr && ScreenHandles.screen != nullptr &&
         ScreenTable.GetEnable3D(ScreenHandles.screen);
}

// alpha: 0..32.
std::uint16_t ToA1R5G5B5(std::uint16_t rgb555, std::int32_t alpha) {
  return static_cast<std::uint16_t>((rgb555 & 0x7FFF) | (alpha >= 16 ? 0x8000 : 0));
}

std::uint16_t ToA4R4G4B4(std::uint16_t rgb555, std::int32_t alpha) {
  const std::uint32_t r = (rgb555 >> 10) & 31;
  const std::uint32_t g = (rgb555 >> 5) & 31;
  const std::uint32_t b = rgb555 & 31;
  const std::uint32_t a = static_cast<std::uint32_t>(15 * alpha + 16) >> 5;
  return static_cast<std::uint16_t>(a << 12 | (r >> 1) << 8 | (g >> 1) << 4 | (b >> 1));
}

}  // namespace

void Game::LoadPicture(std::int32_t layer, std::int32_t fileId) {
  if (layer < 0 || layer >= kLayerCount || !Has3D()) return;
  void* const mark = ArenaAlloc(0);
  Bitmap picture;
  picture.Load(fileId, false);
  ShowPicture(layer, fileId, picture);
  ArenaRelease(mark);
}

void Game::ShowPicture(std::int32_t layer, std::int32_t fileId, const Bitmap& picture) {
  if (layer < 0 || layer >= kLayerCount || !Has3D()) return;
  layerPictures[layer] = fileId;
  SurfaceHandle* const texture = ScreenHandles.textures[layer];
  LockInfo lock{};
  if (texture == nullptr || !ScreenTable.Lock(texture, &lock)) return;
  // A larger picture is cut; texels outside a smaller one keep their words.
  const std::int32_t width =
      std::min({picture.width, kTextureSize, static_cast<std::int32_t>(lock.width)});
  const std::int32_t height =
      std::min({picture.height, kTextureSize, static_cast<std::int32_t>(lock.height)});
  const bool fourBit = layer >= 2;
  for (std::int32_t y = 0; y < height; ++y) {
    const std::size_t row = static_cast<std::size_t>(y) * static_cast<std::size_t>(picture.width);
    std::uint16_t* const out = lock.bits + static_cast<std::size_t>(y) * lock.pitch;
    for (std::int32_t x = 0; x < width; ++x) {
      const std::uint16_t colour = picture.pixels[row + static_cast<std::size_t>(x)] & 0x7FFF;
      // Without an alpha plane black is transparent, the pixels the software path keys out.
      std::int32_t alpha = colour == 0 ? 0 : 32;
      if (picture.alpha != nullptr) {
        alpha = std::min<std::int32_t>(picture.alpha[row + static_cast<std::size_t>(x)], 32);
      }
      out[x] = fourBit ? ToA4R4G4B4(colour, alpha) : ToA1R5G5B5(colour, alpha);
    }
  }
  ScreenTable.Unlock(&lock);
}
