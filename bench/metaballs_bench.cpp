// DrawMetaballs on a 640x480 RGB565 target over the effect's view (16, 16)-(528, 336), beside
// a plain per-pixel float implementation of the same field, as it is written without bands and
// run lists, and beside a memset of the view (every pixel written once). The effect's tables;
// scenes built before timing with a fixed seed. A ratio table follows the figures.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <vector>

#include "bench/ratio_table.h"
#include "drivers/screen/screen_core.h"
#include "tests/support/metaball_scene.h"
#include "tests/support/pixel_random.h"

namespace {

using pixel_model::MetaballScene;

constexpr int kWidth = 640;
constexpr int kHeight = 480;
constexpr RECT kView{16, 16, 528, 336};
// 512 x 320 = 163,840 pixels. Each timed pass reports this count as its items, so the
// items-per-second figures of all the benchmarks here share one unit, even where a draw leaves
// some of those pixels untouched.
constexpr int kViewPixels = (kView.right - kView.left) * (kView.bottom - kView.top);
constexpr int kCentreX = (kView.left + kView.right) / 2;
constexpr int kCentreY = (kView.top + kView.bottom) / 2;
constexpr pixel_model::Layout kLayout = pixel_model::Layout::kRgb565;

// A 16-bit target that owns its pixels, with a lock pointing into them. A copy would keep the
// pointer to the source's buffer, so each benchmark constructs its own.
struct Image {
  std::vector<std::uint16_t> pixels = std::vector<std::uint16_t>(kWidth * kHeight, 0x1234);
  LockInfo lock{nullptr, kWidth, kHeight, kWidth, nullptr};
  Image() { lock.bits = pixels.data(); }
};

// Sets the tables and the clip area but places no balls; each builder below does that through
// Place.
MetaballScene ViewScene(int count) {
  MetaballScene scene(count, 1);
  pixel_model::EffectTables(scene, kLayout);
  scene.area = kView;
  return scene;
}

// Turns a centre into the top-left corner that a ball stores: centre (80, 116) with size 32 gives
// (64, 100). The casts are needed because braces reject narrowing from int.
void Place(MetaballBall& ball, int centreX, int centreY, int size, int intensity) {
  ball = {static_cast<std::int16_t>(centreX - size / 2),
          static_cast<std::int16_t>(centreY - size / 2),
          static_cast<std::int16_t>(size),
          static_cast<std::int16_t>(intensity),
          0,
          0,
          0};
}

// Centres run from x = 80 to 470 in steps of 78, alternating between y = 116 and 236, so the
// 32-pixel boxes never overlap and all lie inside the view.
MetaballScene Burst() {
  MetaballScene scene = ViewScene(6);
  for (int i = 0; i < 6; ++i) {
    Place(scene.ball(i), kView.left + 64 + i * 78, kCentreY + (i % 2 == 0 ? -60 : 60), 32, 150);
  }
  return scene;
}

// Centres are drawn across the whole view, so a 48-pixel box near an edge can reach past it and
// must be clipped. Changing the order of the draws changes the scene even with the same seed.
MetaballScene FullPool() {
  MetaballScene scene = ViewScene(48);
  pixel_model::PixelRandom random(20240611);
  for (int i = 0; i < 48; ++i) {
    // One draw a statement: a call's arguments are evaluated in no fixed order.
    const int x = random.Between(kView.left, kView.right);
    const int y = random.Between(kView.top, kView.bottom);
    const int intensity = random.Between(86, 150);
    Place(scene.ball(i), x, y, 48, intensity);
  }
  return scene;
}

// The box is as tall as the view: centred at y = 176 it covers rows 16 to 335, and columns 112 to
// 431.
MetaballScene LargeBall() {
  MetaballScene scene = ViewScene(1);
  Place(scene.ball(0), kCentreX, kCentreY, 320, 150);
  return scene;
}

// The profile between its samples, at t in 0..1 of a ball's height or chord.
float Profile(const MetaballScene& scene, float t) {
  // Sample i sits at (i + 0.5) / 256, hence the half step back. At t = 0.5 this gives 127.5, the
  // mean of samples 127 and 128; beyond the outer samples the end value holds.
  const float at = std::clamp(t * 256.0f - 0.5f, 0.0f, 255.0f);
  // Capped at 254 so that i + 1 stays within the 256 samples; at = 255 then gives f = 1, which is
  // exactly the last sample.
  const int i = std::min(static_cast<int>(at), 254);
  const float f = at - static_cast<float>(i);
  return static_cast<float>(scene.profile[i]) * (1 - f) +
         static_cast<float>(scene.profile[i + 1]) * f;
}

// The same field drawn pixel by pixel in float: every ball whose box holds the pixel adds the
// profile across its height times the profile across its chord.
void FloatMetaballs(const MetaballScene& scene, LockInfo* dst) {
  const RECT& a = scene.area;
  for (int row = a.top; row < a.bottom; ++row) {
    std::uint16_t* out = dst->bits + row * static_cast<int>(dst->pitch);
    for (int col = a.left; col < a.right; ++col) {
      float sum = 0;
      for (const MetaballBall* b : scene.balls()) {
        // The box is half-open, and a ball of size 0 never passes, so the divisions by size below
        // are reached only with a positive size.
        if (row < b->y || row >= b->y + b->size || col < b->x || col >= b->x + b->size) continue;
        const float size = static_cast<float>(b->size);
        // Measured at the pixel's centre: the first row of a ball of 32 gives 0.5 / 32 = 0.015625,
        // which selects span row 4.
        const float fy = (static_cast<float>(row - b->y) + 0.5f) / size;
        const int v = std::min(static_cast<int>(fy * 256.0f), 255);
        // Each span row holds the chord's start and end in 256ths of the box width; fx then runs
        // from 0 to 1 between them.
        const float start = static_cast<float>(scene.spans[2 * v]) / 256.0f;
        const float end = static_cast<float>(scene.spans[2 * v + 1]) / 256.0f;
        const float fx = ((static_cast<float>(col - b->x) + 0.5f) / size - start) / (end - start);
        // Written as a negation so that a NaN from an empty chord, where start equals end, is
        // skipped too.
        if (!(fx >= 0.0f && fx < 1.0f)) continue;
        sum += Profile(scene, fy) * Profile(scene, fx) * static_cast<float>(b->intensity) / 2048.0f;
      }
      // Rounds to the nearest level, 32 units of field apiece: a sum of 48 gives floor(1.5 + 0.5)
      // = 2. Sums beyond the top level saturate at 31.
      const int level = std::clamp(static_cast<int>(std::floor(sum / 32.0f + 0.5f)), 0, 31);
      // A level with a zero mask leaves the target's pixel as it was.
      if (scene.paletteMask[level] != 0) out[col] = scene.palette[level];
    }
  }
}

// The scene and target are built outside the timed loop. The target is not cleared between passes,
// so each one draws over the last result.
void Ours(benchmark::State& state, MetaballScene (*build)()) {
  MetaballScene scene = build();
  Image target;
  for (auto _ : state) {
    screen::DrawMetaballs<screen::Rgb565>(scene.Params(&target.lock));
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kViewPixels);
}

void Theirs(benchmark::State& state, MetaballScene (*build)()) {
  MetaballScene scene = build();
  Image target;
  for (auto _ : state) {
    FloatMetaballs(scene, &target.lock);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kViewPixels);
  // The same work, rounded otherwise: the pixels whose level differs from ours.
  Image ours;
  // Both images start from the same fill, so pixels that neither draw touches compare equal. The
  // comparison runs after the loop and adds nothing to the measured time.
  Image theirs;
  screen::DrawMetaballs<screen::Rgb565>(scene.Params(&ours.lock));
  FloatMetaballs(scene, &theirs.lock);
  int differ = 0;
  for (std::size_t k = 0; k < ours.pixels.size(); ++k) differ += ours.pixels[k] != theirs.pixels[k];
  state.counters["other_level"] = differ;
}

// Goes row by row, 320 runs of 1,024 bytes, because the view is narrower than the 640-pixel rows.
void Memset(benchmark::State& state) {
  Image target;
  for (auto _ : state) {
    for (int y = kView.top; y < kView.bottom; ++y) {
      std::memset(&target.pixels[y * kWidth + kView.left], 0x42,
                  (kView.right - kView.left) * sizeof(std::uint16_t));
    }
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kViewPixels);
}

// Binds the layout so that the scene fits the argument-free builder pointer used by Ours and
// Theirs.
MetaballScene Orbit() { return pixel_model::OrbitScene(kLayout); }

// The first and last strings must match names registered in main; rename them together.
const qrvbench::Comparison kComparisons[] = {
    {"ours/orbit", "the effect's orbit scene", "float/orbit"},
    {"ours/orbit", "the effect's orbit scene", "limit/memset_view"},
    {"ours/burst", "six balls of 32", "float/burst"},
    {"ours/burst", "six balls of 32", "limit/memset_view"},
    {"ours/full_pool", "48 balls of 48", "float/full_pool"},
    {"ours/full_pool", "48 balls of 48", "limit/memset_view"},
    {"ours/large_ball", "one ball of 320", "float/large_ball"},
    {"ours/large_ball", "one ball of 320", "limit/memset_view"},
};

}  // namespace

int main(int argc, char** argv) {
  const auto add = [](const char* name, auto fn) {
    benchmark::RegisterBenchmark(name, fn)->Unit(benchmark::kMicrosecond);
  };
  const struct {
    const char* ours;
    const char* theirs;
    MetaballScene (*build)();
  } workloads[] = {{"ours/orbit", "float/orbit", Orbit},
                   {"ours/burst", "float/burst", Burst},
                   {"ours/full_pool", "float/full_pool", FullPool},
                   {"ours/large_ball", "float/large_ball", LargeBall}};
  for (const auto& w : workloads) {
    // The builder pointer is captured by value, since the lambda runs only later, from
    // RunSpecifiedBenchmarks.
    add(w.ours, [build = w.build](benchmark::State& s) { Ours(s, build); });
    add(w.theirs, [build = w.build](benchmark::State& s) { Theirs(s, build); });
  }
  // Registered once, because every scene is drawn over the same view.
  add("limit/memset_view", Memset);

  // Initialize takes out the flags it knows; anything left over ends the program with status 1
  // before a benchmark runs.
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  qrvbench::RatioReporter reporter(
      "ours / theirs, time per draw of the 512x320 view",
      std::vector<qrvbench::Comparison>(std::begin(kComparisons), std::end(kComparisons)));
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
