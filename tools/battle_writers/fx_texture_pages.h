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

// The picture of page 0 (the common page, warm white) or 1 (cool blue), as written to the
// archive: an image resource without alpha plane.
std::vector<std::uint8_t> EffectTexturePagePicture(int page);

// The page's pixels alone (RGB555, rows top first), for tests that compare the page.
std::vector<std::uint16_t> EffectTexturePagePixels(int page);

}  // namespace qrvtools
