#pragma once

#include <cstdint>
#include <vector>

// The effect shapes' texture pages: 256 x 256 pictures without alpha, cut into a 4 x 4 grid of
// 64 x 64 cells. Black is transparent on both drawing paths, so every cell fades to black at
// its edges.
namespace qrvtools {

inline constexpr int kEffectPageSide = 256;
inline constexpr int kEffectCellSide = 64;

// Cell rows of both pages, top to bottom.
inline constexpr int kRingCellRow = 0;   // rings: thin, wide, soft, double
inline constexpr int kGlowCellRow = 1;   // round glows from small and hard to large and soft
inline constexpr int kSparkCellRow = 2;  // four-point, eight-point and cross sparks, a dot
inline constexpr int kBandCellRow = 3;   // bands bright at the top fading down, for ring strips

// Over the grid, the rectangles the effect shapes sample: on page 0 spark streaks (0, 80, 64 x
// 16), burst streaks (64, 192, 16 x 16), shard frames (0, 144, 5 x 48 x 48), column chips (144,
// 128, 7 x 8 x 8), aura beams (64, 128, 16 x 16), spin ring bands (64, 0) and (192, 64), 64 x 16
// each, the bloom (0, 208, 32 x 32) and petal ribbons (0, 192, 64 x 16); on page 1 the portal
// (0, 0, 64 x 128).

// The picture of page 0 (the common page, warm white) or 1 (cool blue), as written to the
// archive: an image resource without alpha plane.
std::vector<std::uint8_t> EffectTexturePagePicture(int page);

// The page's pixels alone (RGB555, rows top first), for tests that compare the page.
std::vector<std::uint16_t> EffectTexturePagePixels(int page);

}  // namespace qrvtools
