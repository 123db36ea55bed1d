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
#include "tests/game/effects/screen_spies.h"
#include "tests/support/device3d_model.h"
#include "tests/support/effect_bench.h"
#include "tools/sample_data/sample_water_surface.h"

namespace {

using qrvtest::EffectBench;

constexpr RECT kGridWaveDeviceView{16, 16, 528, 336};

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
    // Each grid or ring list drawn by the device and by the model, the grid with texture 0.
    int grids = 0;
    int rings = 0;
    effecttest::DeviceModelSpy spy(
        bench, rgb565 ? pixel_model::Layout::kRgb565 : pixel_model::Layout::kRgb555,
        kGridWaveDeviceView, [&](const PrimitiveList& list) -> effecttest::ModelledList {
          if (list.vertexCount == GridWaveEffect::kGridVertices) {
            ++grids;
            return {true, 0, false};
          }
          if (list.vertexCount == GridWaveEffect::kRingVertices) {
            ++rings;
            return {true, -1, false};
          }
          return {};
        });
    bench.RunFrames(12);
    EXPECT_EQ(grids, 12);
    EXPECT_GT(rings, 12);
    EXPECT_EQ(spy.modelFailures, 0);
    EXPECT_EQ(spy.differences, 0);
    // The waves move the texture between frames and the rings add light.
    EXPECT_GT(spy.changed, 10'000);
  }
}

}  // namespace
