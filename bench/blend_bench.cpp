// The screen library's blends on a 640x480 RGB565 target beside SDL2's 16-bit alpha blits and
// pixman's composites of the same pixel counts. After the run a table of ours / theirs time
// ratios follows the figures. Inputs are random with a fixed seed and built before timing.

#include <SDL.h>
#include <benchmark/benchmark.h>
#include <pixman.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench/ratio_table.h"
#include "drivers/screen/screen_core.h"
#include "drivers/screen/shared/blend_path.h"

namespace {

using Layout = screen::Rgb565;

// Both sides are multiples of 16, so the chips tile the target exactly: 40 x 30 = 1200 chips of
// 256 pixels make 307,200, which is kPixels. The chip benchmarks rely on this when they report
// kPixels items per iteration.
constexpr int kWidth = 640;
constexpr int kHeight = 480;
constexpr int kPixels = kWidth * kHeight;
// 40 x 30 chips of 16 x 16 tile the target.
constexpr int kChipColumns = kWidth / 16;
constexpr int kChipRows = kHeight / 16;
constexpr int kChips = kChipColumns * kChipRows;

// One engine serves all the inputs, so each value depends on how many draws came before it.
// Adding, removing or reordering a draw changes everything built later.
std::mt19937& Random() {
  static std::mt19937 engine(20240607);
  return engine;
}

// Both ends are included. The distribution is made anew for each call, and the sequence lives in
// the shared engine. The standard leaves the distribution's algorithm open, so another standard
// library may give other values from the same seed.
int Between(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(Random()); }

std::uint16_t AnyPixel() { return static_cast<std::uint16_t>(Between(0, 0xFFFF)); }

// An RGB565 pixel premultiplied by alpha (0..32).
std::uint16_t Premultiplied(int alpha) {
  // One draw a statement: the operands of | are evaluated in no fixed order.
  const int red = Between(0, 31 * alpha / 32);
  // Green has six bits, hence 63 where red and blue have 31. At alpha 16 the limits are 15, 31 and
  // 15; at alpha 0 all three channels are 0, and at 32 they span their full range.
  const int green = Between(0, 63 * alpha / 32);
  const int blue = Between(0, 31 * alpha / 32);
  return static_cast<std::uint16_t>(red << 11 | green << 5 | blue);
}

// The same colour as 8-bit channels, premultiplied, with the alpha in 0..255.
std::uint32_t ToArgb8888(std::uint16_t pixel, int alpha) {
  // Alpha 32 becomes 255 and alpha 16 becomes 127, rounded down.
  const std::uint32_t a = static_cast<std::uint32_t>(alpha * 255 / 32);
  const std::uint32_t r = (pixel >> 11) * 255 / 31;
  const std::uint32_t g = (pixel >> 5 & 63) * 255 / 63;
  const std::uint32_t b = (pixel & 31) * 255 / 31;
  // A premultiplied channel may not exceed its alpha, so each is capped. A pixel made for the same
  // alpha is within the cap already: at alpha 16, red 15 widens to 123 against 127. With alpha 32
  // the cap is 255 and changes nothing, which gives the straight colour SdlPerPixelAlpha wants.
  return a << 24 | std::min(r, a) << 16 | std::min(g, a) << 8 | std::min(b, a);
}

// A 640x480 RGB565 image in memory.
struct Image {
  std::vector<std::uint16_t> pixels = std::vector<std::uint16_t>(kPixels);
  // The last field is set in the constructor, once the vector has its storage. A copied Image
  // would still point at the first one's pixels, so build each one in place.
  LockInfo lock{nullptr, kWidth, kHeight, kWidth, nullptr};

  Image() {
    for (std::uint16_t& pixel : pixels) pixel = AnyPixel();
    lock.bits = pixels.data();
  }
};

// Mask and flag stay 0 here, where TranslucentChips sets the flag to 0x8000. Only the pixels are
// random; the alpha plane is left as the vector made it.
std::vector<SpriteChip> OpaqueChips() {
  std::vector<SpriteChip> chips(kChips);
  for (SpriteChip& chip : chips) {
    for (SpriteChipRow& row : chip.rows) {
      row = {0, 0, {}};
      for (std::uint16_t& pixel : row.pixels) pixel = AnyPixel();
    }
  }
  return chips;
}

// Every row translucent, alphas 0..32, pixels premultiplied.
std::vector<SpriteChip> TranslucentChips() {
  std::vector<SpriteChip> chips(kChips);
  for (SpriteChip& chip : chips) {
    for (int r = 0; r < 16; ++r) {
      chip.rows[r].mask = 0;
      chip.rows[r].flag = 0x8000;
      for (int i = 0; i < 16; ++i) {
        // The alpha is drawn and stored first because the pixel's channel limits are taken from
        // it.
        chip.alpha[r][i] = static_cast<std::uint8_t>(Between(0, 32));
        chip.rows[r].pixels[i] = Premultiplied(chip.alpha[r][i]);
      }
    }
  }
  return chips;
}

// The inputs every benchmark shares, made once.
struct Inputs {
  // Members are initialised in the order they are declared, and several of them draw from
  // Random(), so moving one changes the data of those after it. The constructor body runs last and
  // draws the overlay and the picture's alphas.
  std::vector<SpriteChip> opaque = OpaqueChips();
  std::vector<SpriteChip> translucent = TranslucentChips();
  std::vector<std::uint16_t> cover = std::vector<std::uint16_t>(16 * 5, 0);
  SpriteChip noMask{};
  std::vector<std::uint16_t> overlayColour = std::vector<std::uint16_t>(80 * 16);
  std::vector<std::uint8_t> overlayWeight = std::vector<std::uint8_t>(80 * 16);
  // A picture with an alpha plane: a quarter 0, a quarter 32, half random.
  Image picture;
  std::vector<std::uint8_t> pictureAlpha = std::vector<std::uint8_t>(kPixels);
  Image second;

  Inputs() {
    for (std::size_t k = 0; k < overlayWeight.size(); ++k) {
      // Weight and colour are made as a pair: the colour is premultiplied by the weight at the
      // same index.
      overlayWeight[k] = static_cast<std::uint8_t>(Between(0, 32));
      overlayColour[k] = Premultiplied(overlayWeight[k]);
    }
    for (int k = 0; k < kPixels; ++k) {
      const int kind = Between(0, 3);
      // Four equally likely kinds: 0 gives a clear pixel, 1 a solid one, 2 and 3 a random alpha.
      // The picture thus mixes the two extremes with true blends.
      const int alpha = kind == 0 ? 0 : kind == 1 ? 32 : Between(0, 32);
      pictureAlpha[k] = static_cast<std::uint8_t>(alpha);
      // Replaces the random pixel that Image's constructor put here, so that the colour agrees
      // with pictureAlpha[k].
      picture.pixels[k] = Premultiplied(alpha);
    }
  }
  // Chip n's pixel (i, r) as it lands on the target.
  template <class PixelOf>
  void ForEachChipPixel(PixelOf pixelOf) const {
    for (int n = 0; n < kChips; ++n) {
      for (int r = 0; r < 16; ++r) {
        for (int i = 0; i < 16; ++i) {
          // The same placing as in TileChips, as an index into a 640-pixel row. Chip 41 is column
          // 1 of row 1, so its first pixel is 16 * 640 + 16 = 10256.
          pixelOf((n / kChipColumns * 16 + r) * kWidth + n % kChipColumns * 16 + i, n, r, i);
        }
      }
    }
  }
};

// Built on the first call. Callers fetch it before their timing loop, which keeps the building out
// of the figures.
const Inputs& Shared() {
  static const Inputs inputs;
  return inputs;
}

// One iteration draws all 1200 chips, each with its own call. The target is not reset between
// iterations, so a blend reads what the previous iteration left.
template <class DrawOne>
void TileChips(benchmark::State& state, DrawOne drawOne) {
  Image target;
  for (auto _ : state) {
    for (int n = 0; n < kChips; ++n) {
      drawOne(&target.lock, n % kChipColumns * 16, n / kChipColumns * 16, n);
    }
    // Makes the compiler treat the target's memory as read, so it can't drop or postpone the
    // drawing past the iteration.
    benchmark::ClobberMemory();
  }
  // Items are pixels, as in the SDL and pixman rows, so the rates can be set side by side.
  state.SetItemsProcessed(state.iterations() * kPixels);
}

void OursDrawChipA(benchmark::State& state) {
  const Inputs& in = Shared();
  TileChips(state, [&](LockInfo* dst, int x, int y, int n) {
    screen::DrawChipA<Layout>(dst, x, y, &in.opaque[n], in.cover.data(), 0, 16);
  });
}

// The same through the portable inner loop, which builds without SSE2 take.
void OursDrawChipAPortable(benchmark::State& state) {
  // The switch stays on after this call, so it has to be turned off again below or later rows
  // would run with it.
  screen::UsePortableChipBlendForTests(true);
  OursDrawChipA(state);
  screen::UsePortableChipBlendForTests(false);
}

void OursDrawChipTranslucent(benchmark::State& state) {
  const Inputs& in = Shared();
  TileChips(state, [&](LockInfo* dst, int x, int y, int n) {
    screen::DrawChip<Layout>(dst, x, y, &in.translucent[n], in.cover.data(), 0);
  });
}

void OursDrawChipF(benchmark::State& state) {
  const Inputs& in = Shared();
  // The colour 0xC618 sits in the low 16 bits and 32 above them. As 565 fields the colour is red
  // 24, green 48, blue 24, which PixmanSolidThroughMask comes close to.
  const std::uint32_t fill = 0xC618u | 32u << 16;
  TileChips(state, [&](LockInfo* dst, int x, int y, int n) {
    screen::DrawChipF<Layout>(dst, x, y, &in.translucent[n], in.cover.data(), 0, fill);
  });
}

void OursDrawChipAFCM(benchmark::State& state) {
  const Inputs& in = Shared();
  // Here the upper half holds 8, and the same 8 goes in as a separate argument. Each chip gets the
  // same overlay arrays and the same empty mask chip.
  const std::uint32_t fill = 0xC618u | 8u << 16;
  TileChips(state, [&](LockInfo* dst, int x, int y, int n) {
    screen::DrawChipAFCM<Layout>(dst, x, y, &in.translucent[n], in.cover.data(), 0, 8, fill,
                                 in.overlayColour.data(), in.overlayWeight.data(), &in.noMask);
  });
}

void OursBltAlpha(benchmark::State& state) {
  const Inputs& in = Shared();
  Image target;
  // Right and bottom are one past the last pixel, so this covers the whole frame in a single call.
  const RECT all{0, 0, kWidth, kHeight};
  for (auto _ : state) {
    screen::BltAlpha<Layout>(&target.lock, &in.picture.lock, &in.second.lock, 0, 0, &all, 16);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kPixels);
}

void OursDrawBitmap(benchmark::State& state, bool withAlpha) {
  const Inputs& in = Shared();
  Image target;
  const RECT all{0, 0, kWidth, kHeight};
  // The null pointer makes the row registered as ours/DrawBitmap_copy; the alpha plane makes
  // ours/DrawBitmap_alpha. The picture's pixels are the same for both.
  const std::uint8_t* alpha = withAlpha ? in.pictureAlpha.data() : nullptr;
  for (auto _ : state) {
    screen::DrawBitmap<Layout>(&target.lock, 0, 0, &in.picture.lock, alpha, &all);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kPixels);
}

// SDL surfaces need no video subsystem.
using Surface = std::unique_ptr<SDL_Surface, decltype(&SDL_FreeSurface)>;

// If SDL fails, the pointer is null and its deleter does not run. Callers must test it, as SdlBlit
// does for both source and target.
Surface NewSurface(std::uint32_t format) {
  const int depth = SDL_BITSPERPIXEL(format);
  return Surface(SDL_CreateRGBSurfaceWithFormat(0, kWidth, kHeight, depth, format),
                 &SDL_FreeSurface);
}

// The source is borrowed and stays with the caller. A null source is allowed: the row is then
// marked as failed rather than timed.
void SdlBlit(benchmark::State& state, SDL_Surface* source) {
  Surface target = NewSurface(SDL_PIXELFORMAT_RGB565);
  if (!source || !target) {
    state.SkipWithError("SDL could not make the surfaces");
    return;
  }
  for (auto _ : state) {
    SDL_BlitSurface(source, nullptr, target.get(), nullptr);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kPixels);
}

void SdlConstantAlpha(benchmark::State& state) {
  const Inputs& in = Shared();
  Surface source = NewSurface(SDL_PIXELFORMAT_RGB565);
  if (source) {
    // Copied row by row because the pitch is SDL's choice, in bytes, and may be more than the 1280
    // bytes of pixels in a row.
    for (int y = 0; y < kHeight; ++y) {
      std::memcpy(static_cast<std::uint8_t*>(source->pixels) + y * source->pitch,
                  &in.second.pixels[y * kWidth], kWidth * 2);
    }
    SDL_SetSurfaceBlendMode(source.get(), SDL_BLENDMODE_BLEND);
    // 128 of 255 is about 50 %, the nearest match to level 16 of 32 in our rows.
    SDL_SetSurfaceAlphaMod(source.get(), 128);
  }
  SdlBlit(state, source.get());
}

void SdlPerPixelAlpha(benchmark::State& state) {
  const Inputs& in = Shared();
  Surface source = NewSurface(SDL_PIXELFORMAT_ARGB8888);
  if (source) {
    // SDL blends straight (not premultiplied) colours.
    in.ForEachChipPixel([&](int at, int n, int r, int i) {
      // The alphas are those of our translucent chips, but the colours are new draws. Alpha 32
      // widens the colour without a cap, then the mask clears its alpha byte to make room for the
      // chip's own.
      const int alpha = in.translucent[n].alpha[r][i];
      const std::uint32_t straight = ToArgb8888(AnyPixel(), 32) & 0x00FFFFFF;
      // The index counts rows of exactly 640 pixels, so it relies on a pitch of 2560 bytes.
      static_cast<std::uint32_t*>(source->pixels)[at] =
          static_cast<std::uint32_t>(alpha * 255 / 32) << 24 | straight;
    });
    SDL_SetSurfaceBlendMode(source.get(), SDL_BLENDMODE_BLEND);
  }
  SdlBlit(state, source.get());
}

using PixmanImage = std::unique_ptr<pixman_image_t, decltype(&pixman_image_unref)>;

// The stride is in bytes, and pixman wants a multiple of four. The image borrows the buffer, so
// the buffer must outlive it; callers declare the buffer first, and it is therefore destroyed
// last.
PixmanImage Bits(pixman_format_code_t format, void* bits, int stride) {
  return PixmanImage(
      pixman_image_create_bits(format, kWidth, kHeight, static_cast<std::uint32_t*>(bits), stride),
      &pixman_image_unref);
}

// OVER expects a premultiplied source and adds to it the target scaled by the rest of the alpha. A
// null mask means full coverage.
void PixmanOver(benchmark::State& state, pixman_image_t* source, pixman_image_t* mask) {
  Image target;
  PixmanImage dst = Bits(PIXMAN_r5g6b5, target.pixels.data(), kWidth * 2);
  for (auto _ : state) {
    pixman_image_composite32(PIXMAN_OP_OVER, source, mask, dst.get(), 0, 0, 0, 0, 0, 0, kWidth,
                             kHeight);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kPixels);
}

// The chips' pixels and alphas are laid out as one frame before timing, so pixman makes one
// composite where OursDrawChipTranslucent makes 1200 calls.
void PixmanOverChips(benchmark::State& state) {
  const Inputs& in = Shared();
  std::vector<std::uint32_t> argb(kPixels);
  in.ForEachChipPixel([&](int at, int n, int r, int i) {
    argb[at] = ToArgb8888(in.translucent[n].rows[r].pixels[i], in.translucent[n].alpha[r][i]);
  });
  PixmanImage source = Bits(PIXMAN_a8r8g8b8, argb.data(), kWidth * 4);
  PixmanOver(state, source.get(), nullptr);
}

void PixmanOverPicture(benchmark::State& state) {
  const Inputs& in = Shared();
  std::vector<std::uint32_t> argb(kPixels);
  for (int k = 0; k < kPixels; ++k) argb[k] = ToArgb8888(in.picture.pixels[k], in.pictureAlpha[k]);
  PixmanImage source = Bits(PIXMAN_a8r8g8b8, argb.data(), kWidth * 4);
  PixmanOver(state, source.get(), nullptr);
}

void PixmanSolidThroughMask(benchmark::State& state) {
  const Inputs& in = Shared();
  std::vector<std::uint8_t> coverage(kPixels);
  in.ForEachChipPixel([&](int at, int n, int r, int i) {
    coverage[at] = static_cast<std::uint8_t>(in.translucent[n].alpha[r][i] * 255 / 32);
  });
  // Channels are 16 bits wide here. Red 24 of 31 and green 48 of 63 come to about 0xC600 and
  // 0xC300, so the colour nearly equals 0xC618 in OursDrawChipF. The chips' alphas act as the
  // mask.
  const pixman_color_t colour{0xC600, 0xC300, 0xC600, 0xFFFF};
  PixmanImage solid(pixman_image_create_solid_fill(&colour), &pixman_image_unref);
  PixmanImage mask = Bits(PIXMAN_a8, coverage.data(), kWidth);
  PixmanOver(state, solid.get(), mask.get());
}

// The pairs the table compares: ours, the workload, theirs (null: ours alone, for reference).
const std::vector<qrvbench::Comparison> kComparisons = {
    {"ours/DrawChipA_t16_opaque", "constant 50 % alpha over 565", "sdl/constant_alpha_565"},
    {"ours/DrawChipA_t16_opaque_portable", "the same, portable loop", "sdl/constant_alpha_565"},
    {"ours/BltAlpha_level16", "constant cross-fade", "sdl/constant_alpha_565"},
    {"ours/DrawChip_translucent", "per-pixel alpha over 565", "pixman/over_8888_0565_chips"},
    {"ours/DrawChip_translucent", "per-pixel alpha over 565", "sdl/per_pixel_alpha_8888"},
    {"ours/DrawBitmap_alpha", "per-pixel alpha over 565", "pixman/over_8888_0565_picture"},
    {"ours/DrawChipF_f32", "solid colour through an alpha mask", "pixman/over_n_8_0565"},
    {"ours/DrawChipAFCM", "for reference", nullptr},
    {"ours/DrawBitmap_copy", "for reference", nullptr},
};

}  // namespace

// The names registered here must be spelled as in kComparisons, since the table refers to its rows
// by name. A flag the library doesn't know ends the run with 1 before any timing.
int main(int argc, char** argv) {
  const auto add = [](const char* name, auto fn) {
    benchmark::RegisterBenchmark(name, fn)->Unit(benchmark::kMicrosecond);
  };
  add("ours/DrawChipA_t16_opaque", OursDrawChipA);
  add("ours/DrawChipA_t16_opaque_portable", OursDrawChipAPortable);
  add("ours/BltAlpha_level16", OursBltAlpha);
  add("sdl/constant_alpha_565", SdlConstantAlpha);
  add("ours/DrawChip_translucent", OursDrawChipTranslucent);
  add("pixman/over_8888_0565_chips", PixmanOverChips);
  add("sdl/per_pixel_alpha_8888", SdlPerPixelAlpha);
  add("ours/DrawBitmap_alpha", [](benchmark::State& state) { OursDrawBitmap(state, true); });
  add("pixman/over_8888_0565_picture", PixmanOverPicture);
  add("ours/DrawChipF_f32", OursDrawChipF);
  add("pixman/over_n_8_0565", PixmanSolidThroughMask);
  add("ours/DrawChipAFCM", OursDrawChipAFCM);
  add("ours/DrawBitmap_copy", [](benchmark::State& state) { OursDrawBitmap(state, false); });

  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  qrvbench::RatioReporter reporter("ours / theirs, time per 640x480 frame", kComparisons);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
