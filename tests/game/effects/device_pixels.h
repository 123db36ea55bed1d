#pragma once

// The effects' device lists drawn by the screen library's 3-D path on the in-process screen of
// one layout, and the same lists drawn by the device model, for the device-pixel tests of the
// effect rooms.

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <type_traits>
#include <vector>

#include "drivers/screen/screen_record.h"
#include "tests/drivers/screen/screen_test_support.h"
#include "tests/support/device3d_model.h"

namespace effecttest {

// The back buffer before and after the lists, canary rows first; `drawn` false when the screen
// could not be set up (the test has failed then).
struct DevicePixels {
  std::vector<std::uint16_t> before;
  std::vector<std::uint16_t> after;
  int width = 0;
  int height = 0;
  bool drawn = false;
};

// Each list through DrawPrimitives (each must answer 0), then EndScene, with view port `view`.
template <class Layout>
DevicePixels DrawThroughLibrary(const RECT& view, std::initializer_list<PrimitiveList*> lists) {
  DevicePixels out;
  ScreenDriver driver = screentest::InProcessDriver<Layout>();
  ScreenRecord* screen = driver.InitScreen(0, 0, &screentest::RecordingProc, true, true);
  if (screen == nullptr) {
    ADD_FAILURE() << "no in-process screen";
    return out;
  }
  SurfaceHandle* back = driver.GetBack(screen);
  LockInfo lock{};
  if (driver.SetViewPort(screen, &view) && driver.Lock(back, &lock)) {
    for (std::uint32_t y = 0; y < lock.height; ++y) {
      screentest::FillCanary(lock.bits + static_cast<std::size_t>(y) * lock.pitch, lock.width, y);
    }
    out.before = screentest::ReadPixels(lock);
    out.width = static_cast<int>(lock.width);
    out.height = static_cast<int>(lock.height);
    driver.Unlock(&lock);
    for (PrimitiveList* list : lists) EXPECT_EQ(driver.DrawPrimitives(screen, list), 0);
    driver.EndScene(screen);
    if (driver.Lock(back, &lock)) {
      out.after = screentest::ReadPixels(lock);
      driver.Unlock(&lock);
      out.drawn = true;
    }
  }
  if (!out.drawn) ADD_FAILURE() << "the view port or the back buffer was refused";
  driver.FreeScreen(back);
  driver.ExitScreen(screen);
  screentest::DiscardMessages();
  return out;
}

// The model's target over `pixels` (the drawn size) in the layout, clipped to `view`.
template <class Layout>
device3d_model::Target ModelTarget(std::vector<std::uint16_t>& pixels, const DevicePixels& drawn,
                                   const RECT& view) {
  return device3d_model::Target{pixels.data(),
                                drawn.width,
                                drawn.width,
                                drawn.height,
                                std::is_same_v<Layout, screen::Rgb565>
                                    ? pixel_model::Layout::kRgb565
                                    : pixel_model::Layout::kRgb555,
                                view};
}

// What the library sets for an untextured list blended 5/6 with shade mode `shade`.
inline void SetUntexturedBlendStates(device3d_model::Device3DModel& model, std::uint32_t shade) {
  model.SetRenderState(device3d_model::kStateDithering, 0);
  model.SetRenderState(device3d_model::kStateShadeMode, shade);
  model.SetRenderState(device3d_model::kStateCullMode, 1);
  model.SetRenderState(device3d_model::kStateTextureHandle, 0);
  model.SetRenderState(device3d_model::kStateAlphaBlendEnable, 1);
  model.SetRenderState(device3d_model::kStateTextureMapBlend, 4);
  model.SetRenderState(device3d_model::kStateSourceBlend, 5);
  model.SetRenderState(device3d_model::kStateDestBlend, 6);
}

// The device's pixels equal the model's (the first four differences reported) and nothing
// outside `view` changed; the number of pixels inside it that changed.
inline int ExpectModelPixels(const DevicePixels& drawn, const std::vector<std::uint16_t>& model,
                             const RECT& view) {
  EXPECT_EQ(drawn.after.size(), model.size());
  if (drawn.after.size() != model.size() || drawn.before.size() != model.size()) return 0;
  int differences = 0;
  int changed = 0;
  int outside = 0;
  for (int y = 0; y < drawn.height; ++y) {
    for (int x = 0; x < drawn.width; ++x) {
      const std::size_t i = static_cast<std::size_t>(y) * drawn.width + x;
      if (drawn.after[i] != model[i] && ++differences <= 4) {
        ADD_FAILURE() << "pixel " << x << "," << y << " device " << drawn.after[i] << " model "
                      << model[i];
      }
      const bool inside = x >= view.left && x < view.right && y >= view.top && y < view.bottom;
      if (drawn.after[i] == drawn.before[i]) continue;
      if (inside) {
        ++changed;
      } else if (++outside <= 4) {
        ADD_FAILURE() << "pixel " << x << "," << y << " outside the view changed";
      }
    }
  }
  EXPECT_EQ(differences, 0);
  EXPECT_EQ(outside, 0);
  return changed;
}

}  // namespace effecttest
