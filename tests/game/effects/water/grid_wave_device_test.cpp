// The water surface's grid and rings drawn by the CPU device, checked against the device model
// drawing the same lists with the states the library set and the texels of texture slot 0.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "game/core/base/sine_table.h"
#include "game/core/devices/plugin_host.h"
#include "game/core/devices/screen_handles.h"
#include "game/effects/water/grid_wave_effect.h"
#include "tests/support/device3d_model.h"
#include "tests/support/effect_bench.h"
#include "tools/sample_data/sample_water_surface.h"

namespace {

using qrvtest::EffectBench;

constexpr RECT kGridWaveDeviceView{16, 16, 528, 336};

// Replaces the device entry while it lives: each grid or ring list is drawn by the device and
// by the model from the same back buffer, and the two results compared.
class GridWaveModelSpy {
 public:
  GridWaveModelSpy(EffectBench& bench, pixel_model::Layout layout)
      : saved_(ScreenTable), bench_(bench), layout_(layout) {
    spy_ = this;
    ScreenTable.DrawPrimitives = &Draw;
  }
  ~GridWaveModelSpy() {
    ScreenTable.DrawPrimitives = saved_.DrawPrimitives;
    spy_ = nullptr;
  }
  GridWaveModelSpy(const GridWaveModelSpy&) = delete;
  GridWaveModelSpy& operator=(const GridWaveModelSpy&) = delete;

  int grids = 0;
  int rings = 0;
  int differences = 0;
  int changed = 0;
  int modelFailures = 0;

 private:
  std::vector<std::uint16_t> Back(int* width, int* height, int* pitch) {
    LockInfo lock{};
    if (!saved_.Lock(ScreenHandles.back, &lock)) return {};
    std::vector<std::uint16_t> pixels(
        lock.bits, lock.bits + static_cast<std::size_t>(lock.pitch) * lock.height);
    *width = static_cast<int>(lock.width);
    *height = static_cast<int>(lock.height);
    *pitch = static_cast<int>(lock.pitch);
    saved_.Unlock(&lock);
    return pixels;
  }

  static ScreenResult Draw(ScreenRecord* screen, const PrimitiveList* list) {
    GridWaveModelSpy& spy = *spy_;
    const bool grid = list != nullptr && list->vertexCount == GridWaveEffect::kGridVertices;
    const bool ring = list != nullptr && list->vertexCount == GridWaveEffect::kRingVertices;
    if (!grid && !ring) return spy.saved_.DrawPrimitives(screen, list);
    int width = 0, height = 0, pitch = 0;
    std::vector<std::uint16_t> model = spy.Back(&width, &height, &pitch);
    const ScreenResult result = spy.saved_.DrawPrimitives(screen, list);
    const std::vector<std::uint16_t> device = spy.Back(&width, &height, &pitch);
    device3d_model::Device3DModel m;
    for (const std::string& line : spy.bench_.deviceLog()) {
      const std::size_t equals = line.find('=');
      if (equals == std::string::npos || line.empty() || line[0] < '0' || line[0] > '9') continue;
      m.SetRenderState(
          static_cast<std::uint32_t>(std::strtoul(line.c_str(), nullptr, 10)),
          static_cast<std::uint32_t>(std::strtoul(line.c_str() + equals + 1, nullptr, 10)));
    }
    std::vector<std::uint16_t> texels(256 * 256);
    LockInfo lock{};
    if (grid && spy.saved_.Lock(ScreenHandles.textures[0], &lock)) {
      for (int y = 0; y < 256; ++y) {
        std::copy_n(lock.bits + static_cast<std::size_t>(y) * lock.pitch, 256,
                    texels.begin() + 256 * y);
      }
      spy.saved_.Unlock(&lock);
    }
    if (grid) {
      m.BindHandle(m.RenderState(device3d_model::kStateTextureHandle),
                   device3d_model::Texture{texels.data(), false});
    }
    const std::vector<std::uint16_t> before = model;
    const device3d_model::Target target{model.data(), pitch,       width,
                                        height,       spy.layout_, kGridWaveDeviceView};
    (grid ? spy.grids : spy.rings) += 1;
    if (m.DrawIndexedPrimitive(target, device3d_model::kTriangleList, list->vertices,
                               list->vertexCount, list->indices, list->indexCount) != 0 ||
        model.size() != device.size()) {
      ++spy.modelFailures;
      return result;
    }
    for (std::size_t i = 0; i < model.size(); ++i) {
      if (model[i] != device[i]) ++spy.differences;
      if (device[i] != before[i]) ++spy.changed;
    }
    return result;
  }

  static inline GridWaveModelSpy* spy_ = nullptr;
  ScreenDriver saved_;
  EffectBench& bench_;
  pixel_model::Layout layout_;
};

// Stage 3 on the layered map with the view scrolled: waves in the grid and the sources' rings.
TEST(GridWaveDevice, TheDeviceDrawsTheGridAndTheRingsAsTheModelDoes) {
  for (const bool rgb565 : {true, false}) {
    SCOPED_TRACE(rgb565);
    qrvtest::EffectBenchOptions options;
    options.sceneKind = 0;
    options.rgb565 = rgb565;
    options.enable3D = true;
    options.scrollX = 37;
    options.scrollY = 23;
    options.effectEntries[0x0D] = qrvtools::WaterSurfaceTexture();
    options.effectEntries[0x0E] = qrvtools::DropletChips();
    EffectBench bench(options);
    BuildSineTable();
    auto* effect = dynamic_cast<GridWaveEffect*>(bench.AddEffect(11));
    ASSERT_NE(effect, nullptr);
    bench.StartAndPrepare();
    bench.SendMessage(262, -1, 0, 0, 3);
    bench.RunFrames(4);
    GridWaveModelSpy spy(bench,
                         rgb565 ? pixel_model::Layout::kRgb565 : pixel_model::Layout::kRgb555);
    bench.RunFrames(12);
    EXPECT_EQ(spy.grids, 12);
    EXPECT_GT(spy.rings, 12);
    EXPECT_EQ(spy.modelFailures, 0);
    EXPECT_EQ(spy.differences, 0);
    // The waves move the texture between frames and the rings add light.
    EXPECT_GT(spy.changed, 10'000);
  }
}

}  // namespace
