/*
 * Serialises pictures into little-endian archive entries: a size header, then the planes in row
 * order. A picture comes from BlankImage or ImageFromNetpbm as an ImageResource, and BuildImage
 * checks its planes against the size before writing anything. Mask images take the same header but
 * one byte a pixel, and frame tables have a layout of their own with no header.
 */
#include "tools/resource_writers/image_writer.h"

#include <stdexcept>

#include "tools/archive/byte_append.h"
#include "tools/resource_writers/chip_writer.h"

namespace qrvtools {

namespace {

std::size_t Area(std::int32_t width, std::int32_t height) {
  // Tested before the casts, because a negative size would turn into a huge unsigned one.
  if (width <= 0 || height <= 0) throw std::invalid_argument("an image has a positive size");
  return static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
}

}  // namespace

std::vector<std::uint8_t> BuildImageHeader(std::int32_t width, std::int32_t height) {
  std::vector<std::uint8_t> out;
  PutI32(out, width);
  PutI32(out, height);
  return out;
}

ImageResource BlankImage(std::int32_t width, std::int32_t height, bool withAlpha) {
  ImageResource image;
  image.width = width;
  image.height = height;
  const auto texels = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
  image.pixels.assign(texels, 0);
  if (withAlpha) image.alpha.assign(texels, 0);
  return image;
}

std::vector<std::uint8_t> BuildImage(const ImageResource& image) {
  const std::size_t area = Area(image.width, image.height);
  // A reader finds the alpha plane only by counting from the size, so a plane of the wrong length
  // would shift what follows it.
  if (image.pixels.size() != area) throw std::invalid_argument("pixels do not match the size");
  if (!image.alpha.empty() && image.alpha.size() != area) {
    throw std::invalid_argument("the alpha plane does not match the size");
  }
  std::vector<std::uint8_t> out = BuildImageHeader(image.width, image.height);
  // Two bytes a pixel and at most one of alpha: a 2 x 2 image with alpha takes 8 + 8 + 4 = 20
  // bytes.
  out.reserve(8 + area * 3);
  for (const std::uint16_t pixel : image.pixels) {
    out.push_back(static_cast<std::uint8_t>(pixel));
    out.push_back(static_cast<std::uint8_t>(pixel >> 8));
  }
  out.insert(out.end(), image.alpha.begin(), image.alpha.end());
  return out;
}

std::uint8_t AlphaTo32(std::uint8_t alpha) {
  // Adding 127 rounds to the nearest step: 3 gives 223 / 255 = 0, 4 gives 255 / 255 = 1, and 255
  // gives 32.
  return static_cast<std::uint8_t>((alpha * 32 + 127) / 255);
}

ImageResource ImageFromNetpbm(const NetpbmImage& picture, bool keepAlpha) {
  if (picture.depth != 3 && picture.depth != 4) {
    throw std::invalid_argument("an image needs RGB samples");
  }
  ImageResource image;
  image.width = picture.width;
  image.height = picture.height;
  // Decided once for the whole picture, so that the alpha plane ends up either empty or as long as
  // the pixels, as BuildImage demands.
  const bool withAlpha = keepAlpha && picture.depth == 4;
  for (std::int32_t y = 0; y < picture.height; ++y) {
    for (std::int32_t x = 0; x < picture.width; ++x) {
      image.pixels.push_back(
          ToRgb555(picture.Sample(x, y, 0), picture.Sample(x, y, 1), picture.Sample(x, y, 2)));
      if (withAlpha) image.alpha.push_back(AlphaTo32(picture.Sample(x, y, 3)));
    }
  }
  return image;
}

std::vector<std::uint8_t> BuildMaskImage(std::int32_t width, std::int32_t height,
                                         std::span<const std::uint8_t> plane,
                                         std::span<const std::uint8_t> extra) {
  if (plane.size() != Area(width, height)) {
    throw std::invalid_argument("the plane does not match the size");
  }
  std::vector<std::uint8_t> out = BuildImageHeader(width, height);
  out.insert(out.end(), plane.begin(), plane.end());
  // The length of `extra` is not checked or stored.
  out.insert(out.end(), extra.begin(), extra.end());
  return out;
}

std::vector<std::uint8_t> BuildFrameTable(std::span<const std::uint8_t> fixedPart,
                                          const std::vector<std::vector<FrameEntry>>& lists) {
  if (fixedPart.size() > kFrameTableFixedBytes) {
    throw std::invalid_argument("the fixed part of a frame table is 12,288 bytes");
  }
  std::vector<std::uint8_t> out(fixedPart.begin(), fixedPart.end());
  // The lists start at a fixed offset, so a short fixed part is filled up.
  out.resize(kFrameTableFixedBytes, 0);
  for (const std::vector<FrameEntry>& list : lists) {
    for (const FrameEntry& entry : list) {
      // Such an entry would read as the end of its list.
      if (entry[0] == 0xFF) throw std::invalid_argument("a list entry starts with 0xFF");
      out.insert(out.end(), entry.begin(), entry.end());
    }
    // An empty list still gets its end entry, which keeps the later lists at their numbers.
    const FrameEntry end = {0xFF, 0, 0, 0, 0, 0, 0, 0};
    out.insert(out.end(), end.begin(), end.end());
  }
  return out;
}

}  // namespace qrvtools
