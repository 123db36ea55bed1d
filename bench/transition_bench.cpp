// One step of each screen transition on the in-process RGB565 routines, with an open screen
// under the dummy video driver, beside SDL2's 16-bit alpha blit, the ripple's step in plain
// loops and the memcpy of one frame. After the run a table of ours / theirs time ratios follows
// the figures. Pictures are random with a fixed seed and built before timing.

#include <SDL.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench/ratio_table.h"
#include "drivers/screen/in_process_binder.h"
#include "game/core/devices/plugin_host.h"
#include "game/core/devices/screen_handles.h"
#include "game/core/graphics/bitmap.h"
#include "game/core/graphics/sync_rects.h"
#include "game/core/world/ripple_grid.h"
#include "game/core/world/transition_compose.h"
#include "host/messages.h"

namespace {

using Layout = screen::Rgb565;

constexpr int kWidth = 640;
constexpr int kHeight = 480;
constexpr int kScreenPixels = kWidth * kHeight;
constexpr int kViewPixels = kViewWidth * kViewHeight;
// Plane B of the ripple's source, as DrawUVChip reads it.
constexpr int kPlanePixels = 0x28000;

std::vector<std::uint16_t> RandomPixels(std::size_t count, std::uint32_t seed) {
  std::mt19937 engine(seed);
  std::vector<std::uint16_t> pixels(count);
  for (std::uint16_t& pixel : pixels) pixel = static_cast<std::uint16_t>(engine() & 0xFFFF);
  return pixels;
}

void DiscardMessages() {
  host::Message message;
  while (host::PeekMessage(message, true)) {
  }
}

std::intptr_t IgnoreMessage(WindowHandle, std::uint32_t, std::uintptr_t, std::intptr_t) {
  return 0;
}

// The screen table bound to the RGB565 routines, the screen open and its back buffer filled.
struct Screen {
  bool open = false;

  Screen() {
    screen::BindInProcess<Layout>(ScreenTable);
    ScreenHandles.screen = ScreenTable.InitScreen(0, 0, &IgnoreMessage, true, false);
    if (ScreenHandles.screen == nullptr) return;
    ScreenHandles.back = ScreenTable.GetBack(ScreenHandles.screen);
    DiscardMessages();
    ViewRect = RECT{16, 16, 16 + kViewWidth, 16 + kViewHeight};
    LockInfo back{};
    if (!ScreenTable.Lock(ScreenHandles.back, &back)) return;
    const std::vector<std::uint16_t> noise = RandomPixels(kScreenPixels, 1);
    for (std::uint32_t y = 0; y < back.height; ++y) {
      std::memcpy(back.bits + y * back.pitch, noise.data() + y * kWidth, kWidth * 2);
    }
    ScreenTable.Unlock(&back);
    open = true;
  }
  ~Screen() {
    if (ScreenHandles.screen == nullptr) return;
    ScreenTable.FreeScreen(ScreenHandles.back);
    ScreenTable.ExitScreen(ScreenHandles.screen);
    DiscardMessages();
  }
  Screen(const Screen&) = delete;
  Screen& operator=(const Screen&) = delete;
};

Screen& OpenScreen() {
  static Screen screen;
  return screen;
}

// A fade step: the whole-screen copy drawn minus grey 16.
void OursFadeStep(benchmark::State& state) {
  if (!OpenScreen().open) {
    state.SkipWithError("no screen");
    return;
  }
  std::vector<std::uint16_t> pixels = RandomPixels(kScreenPixels, 2);
  Bitmap copy;
  copy.Create(kWidth, kHeight, false, pixels.data());
  copy.drawMode = kDrawSubtract;
  std::uint16_t grey = 16 * 1057;
  ScreenTable.ConvertPixel(ScreenHandles.screen, &grey, 1);
  copy.composeParam = grey;
  for (auto _ : state) {
    LockInfo back{};
    ScreenTable.Lock(ScreenHandles.back, &back);
    copy.Draw(&back, 0, 0);
    ScreenTable.Unlock(&back);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kScreenPixels);
}

// Two view pictures and one compose step, repeated.
void OursCompose(benchmark::State& state, const TransitionStep& step) {
  if (!OpenScreen().open) {
    state.SkipWithError("no screen");
    return;
  }
  std::vector<std::uint16_t> pixelsA = RandomPixels(kViewPixels, 3);
  std::vector<std::uint16_t> pixelsB = RandomPixels(kViewPixels, 4);
  Bitmap a;
  Bitmap b;
  a.Create(kViewWidth, kViewHeight, false, pixelsA.data());
  b.Create(kViewWidth, kViewHeight, false, pixelsB.data());
  for (auto _ : state) {
    ComposeTransitionStep(step, a, b);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kViewPixels);
}

void OursCrossFade(benchmark::State& state, bool blur) {
  OursCompose(
      state,
      TransitionStep{{0, 0, kViewWidth, kViewHeight}, {0, 0, 0, 0}, {128, 128, 128, 128}, blur});
}

// Kind 0 at step 24 of 32: the band left of the middle and a 32-pixel strip of B beside it.
void OursSoftWipe(benchmark::State& state) {
  OursCompose(
      state, TransitionStep{
                 {-256, 0, 256, kViewHeight}, {256, 0, 288, kViewHeight}, {0, 256, 0, 256}, false});
}

void OursRippleStep(benchmark::State& state) {
  if (!OpenScreen().open) {
    state.SkipWithError("no screen");
    return;
  }
  std::vector<std::uint16_t> planes = RandomPixels(2 * kPlanePixels, 5);
  std::vector<std::int32_t> grid(kRippleRows * kRippleColumns);
  for (auto _ : state) {
    DrawRippleStep(planes.data(), grid.data(), 0.5);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kViewPixels);
}

// The ripple's step as plain loops would write it: the same grid, then for every 16x16 cell
// the texture position stepped in 16.16 down its left and right edges and across each row from
// the cell's four displaced corners, both planes read there and blended the way SDL2 blends
// RGB565 (five-bit alpha, green moved to the high half so that one multiply weighs all three
// channels).
void PlainRippleStep(const std::uint16_t* planes, std::int32_t* grid, double t,
                     std::uint16_t* target) {
  for (std::int32_t r = 0; r < kRippleRows; ++r) {
    for (std::int32_t c = 0; c < kRippleColumns; ++c) {
      grid[r * kRippleColumns + c] = RippleDisplacement(-256 + 16 * c, -160 + 16 * r, t);
    }
  }
  const auto alpha = static_cast<std::uint32_t>(std::lround(t * 256)) >> 3;
  const std::uint16_t* planeB = planes + kPlanePixels;
  for (std::int32_t r = 0; r + 1 < kRippleRows; ++r) {
    for (std::int32_t c = 0; c + 1 < kRippleColumns; ++c) {
      // The corners' (u, v) in 16.16: top-left, top-right, bottom-left, bottom-right.
      std::int32_t u[4];
      std::int32_t v[4];
      for (int k = 0; k < 4; ++k) {
        const std::int32_t pc = c + k % 2;
        const std::int32_t pr = r + k / 2;
        const std::int32_t d = grid[pr * kRippleColumns + pc];
        u[k] = std::clamp(16 * pc + d, 0, kViewWidth) << 16;
        v[k] = std::clamp(16 * pr + d, 0, kViewHeight) << 16;
      }
      std::uint16_t* cell = target + (16 + 16 * r) * kWidth + 16 + 16 * c;
      for (int y = 0; y < 16; ++y) {
        // Pixel centres: the edges at row y + 1/2, the row's samples at column x + 1/2.
        const std::int32_t leftU = u[0] + (u[2] - u[0]) / 32 * (2 * y + 1);
        const std::int32_t leftV = v[0] + (v[2] - v[0]) / 32 * (2 * y + 1);
        const std::int32_t rightU = u[1] + (u[3] - u[1]) / 32 * (2 * y + 1);
        const std::int32_t rightV = v[1] + (v[3] - v[1]) / 32 * (2 * y + 1);
        const std::int32_t stepU = (rightU - leftU) / 16;
        const std::int32_t stepV = (rightV - leftV) / 16;
        std::int32_t at = leftU + stepU / 2;
        std::int32_t down = leftV + stepV / 2;
        std::uint16_t* out = cell + y * kWidth;
        for (int x = 0; x < 16; ++x, at += stepU, down += stepV) {
          const std::int32_t texel = (down >> 16) * kViewWidth + (at >> 16);
          std::uint32_t from = planes[texel];
          std::uint32_t to = planeB[texel];
          from = (from | from << 16) & 0x07E0F81F;
          to = (to | to << 16) & 0x07E0F81F;
          from = (from + ((to - from) * alpha >> 5)) & 0x07E0F81F;
          out[x] = static_cast<std::uint16_t>(from | from >> 16);
        }
      }
    }
  }
}

void PlainRipple(benchmark::State& state) {
  std::vector<std::uint16_t> planes = RandomPixels(2 * kPlanePixels, 5);
  std::vector<std::int32_t> grid(kRippleRows * kRippleColumns);
  std::vector<std::uint16_t> target(kScreenPixels);
  for (auto _ : state) {
    PlainRippleStep(planes.data(), grid.data(), 0.5, target.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kViewPixels);
}

void Memcpy(benchmark::State& state) {
  std::vector<std::uint16_t> from = RandomPixels(kScreenPixels, 6);
  std::vector<std::uint16_t> to(kScreenPixels);
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), kScreenPixels * 2);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kScreenPixels);
}

// SDL surfaces need no video subsystem.
using Surface = std::unique_ptr<SDL_Surface, decltype(&SDL_FreeSurface)>;

Surface NewSurface() {
  return Surface(SDL_CreateRGBSurfaceWithFormat(0, kWidth, kHeight, 16, SDL_PIXELFORMAT_RGB565),
                 &SDL_FreeSurface);
}

// A 50 % alpha blit of a random RGB565 surface over an RGB565 target, of the whole frame or a
// 512x320 rectangle of it.
void SdlAlphaBlit(benchmark::State& state, bool view) {
  Surface source = NewSurface();
  Surface target = NewSurface();
  if (!source || !target) {
    state.SkipWithError("SDL could not make the surfaces");
    return;
  }
  const std::vector<std::uint16_t> noise = RandomPixels(kScreenPixels, 7);
  for (int y = 0; y < kHeight; ++y) {
    std::memcpy(static_cast<std::uint8_t*>(source->pixels) + y * source->pitch,
                noise.data() + y * kWidth, kWidth * 2);
  }
  SDL_SetSurfaceBlendMode(source.get(), SDL_BLENDMODE_BLEND);
  SDL_SetSurfaceAlphaMod(source.get(), 128);
  SDL_Rect rect{0, 0, kViewWidth, kViewHeight};
  SDL_Rect at{16, 16, kViewWidth, kViewHeight};
  for (auto _ : state) {
    if (view) {
      SDL_BlitSurface(source.get(), &rect, target.get(), &at);
    } else {
      SDL_BlitSurface(source.get(), nullptr, target.get(), nullptr);
    }
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * (view ? kViewPixels : kScreenPixels));
}

const std::vector<qrvbench::Comparison> kComparisons = {
    {"ours/fade_step_640x480", "whole-screen darken", "sdl/alpha_blit_640x480"},
    {"ours/cross_fade_blur_512x320", "cross-fade step of the view", "sdl/alpha_blit_512x320"},
    {"ours/cross_fade_512x320", "cross-fade step", "sdl/alpha_blit_512x320"},
    {"ours/soft_wipe_step24", "soft-wipe step", "sdl/alpha_blit_512x320"},
    {"ours/ripple_step", "warp and blend of the view", "plain/ripple_step"},
    {"memcpy/614400_bytes", "the limit: one 640x480 RGB565 frame written once", nullptr},
};

}  // namespace

int main(int argc, char** argv) {
  const auto add = [](const char* name, auto fn) {
    benchmark::RegisterBenchmark(name, fn)->Unit(benchmark::kMicrosecond);
  };
  add("ours/fade_step_640x480", OursFadeStep);
  add("sdl/alpha_blit_640x480", [](benchmark::State& state) { SdlAlphaBlit(state, false); });
  add("ours/cross_fade_blur_512x320", [](benchmark::State& state) { OursCrossFade(state, true); });
  add("ours/cross_fade_512x320", [](benchmark::State& state) { OursCrossFade(state, false); });
  add("ours/soft_wipe_step24", OursSoftWipe);
  add("ours/ripple_step", OursRippleStep);
  add("plain/ripple_step", PlainRipple);
  add("sdl/alpha_blit_512x320", [](benchmark::State& state) { SdlAlphaBlit(state, true); });
  add("memcpy/614400_bytes", Memcpy);

  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  // For scale: a step at rate 20 waits for three frames at 60 Hz.
  qrvbench::RatioReporter reporter(
      "ours / theirs, time per step", kComparisons,
      "present budget of one step at rate 20: 3 frames, 50000 us at 60 Hz");
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
