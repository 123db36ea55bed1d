#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "tools/resource_writers/netpbm.h"

// Image, mask-image and frame-table entries as the archives hold them (little-endian).

namespace qrvtools {

// {i32 width, i32 height, RGB555 pixels, optional alpha plane 0..32}, rows top first.
struct ImageResource {
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::vector<std::uint16_t> pixels;
  std::vector<std::uint8_t> alpha;  // empty: no alpha plane
};

// A `width` x `height` picture with every pixel 0 and, with `withAlpha`, an alpha plane of 0
// (fully transparent), for a writer to paint into.
ImageResource BlankImage(std::int32_t width, std::int32_t height, bool withAlpha);

// The 8-byte header alone, so that a test can pair any header with any body.
std::vector<std::uint8_t> BuildImageHeader(std::int32_t width, std::int32_t height);

// Throws std::invalid_argument when the planes do not match the size.
std::vector<std::uint8_t> BuildImage(const ImageResource& image);

// Alpha 0..255 to the game's 0..32, rounded: (a x 32 + 127) / 255.
std::uint8_t AlphaTo32(std::uint8_t alpha);

// From an RGB (depth 3) or RGB and alpha (depth 4) picture; the alpha plane is kept when the
// picture has one and `keepAlpha` is set.
ImageResource ImageFromNetpbm(const NetpbmImage& picture, bool keepAlpha);

// {i32 width, i32 height, width x height bytes, then `extra` (a second plane or a table)}.
// Throws std::invalid_argument when the plane does not match the size.
std::vector<std::uint8_t> BuildMaskImage(std::int32_t width, std::int32_t height,
                                         std::span<const std::uint8_t> plane,
                                         std::span<const std::uint8_t> extra = {});

// The duel's frame table: a fixed part of 12,288 bytes, then lists of 8-byte entries, each
// list ended by an entry whose first byte is 0xFF (appended here).
inline constexpr std::size_t kFrameTableFixedBytes = 12'288;
using FrameEntry = std::array<std::uint8_t, 8>;

// `fixedPart` is padded with zeros to 12,288 bytes. Throws std::invalid_argument for a longer
// fixed part or an entry that starts with 0xFF.
std::vector<std::uint8_t> BuildFrameTable(std::span<const std::uint8_t> fixedPart,
                                          const std::vector<std::vector<FrameEntry>>& lists);

}  // namespace qrvtools
