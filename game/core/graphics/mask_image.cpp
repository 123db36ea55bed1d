/*
 * Turns a loaded block into a mask image without copying: the header is checked against the
 * block's size, and the planes then point into that block, which must outlive their use.
 */
#include "game/core/graphics/mask_image.h"

#include <string>

#include "game/core/base/arena.h"
#include "game/core/base/byte_fields.h"
#include "game/core/base/data_error.h"
#include "game/core/data/archive.h"
#include "game/core/data/resource_read.h"

namespace {

constexpr std::size_t kMaskHeaderSize = 8;

void AttachEntry(MaskImage& image, void* block, std::size_t size, FileId id) {
  if (size < kMaskHeaderSize) {
    RefuseResource(id, "mask image of " + std::to_string(size) + " bytes has no header");
  }
  auto* bytes = static_cast<std::uint8_t*>(block);
  const auto width = static_cast<std::int32_t>(LoadU32(bytes));
  const auto height = static_cast<std::int32_t>(LoadU32(bytes + 4));
  // Both sides must be positive before the 64-bit multiply, so a negative one cannot turn into a
  // huge count.
  const std::uint64_t area =
      width > 0 && height > 0 ? static_cast<std::uint64_t>(width) * height : 0;
  if (area == 0 || area + kMaskHeaderSize > size) {
    RefuseResource(id, "mask image of size " + std::to_string(width) + "x" +
                           std::to_string(height) + " in an entry of " + std::to_string(size) +
                           " bytes");
  }
  // Set only after both checks, so a refused entry leaves the old fields alone.
  image.width = width;
  image.height = height;
  image.plane = bytes + kMaskHeaderSize;
  image.secondPlane = size >= area + kMaskHeaderSize ? bytes + kMaskHeaderSize + area : nullptr;
}

}  // namespace

void MaskImage::Load(std::int32_t fileId) {
  const auto id = static_cast<FileId>(fileId);
  std::uint32_t size = 0;
  void* const block = LoadPackedFile(id, &size);
  try {
    AttachEntry(*this, block, size, id);
  } catch (const DataError&) {
    // The block was loaded by this call, so it is given back before the error travels on; Attach
    // leaves its block to the caller.
    ArenaRelease(block);
    throw;
  }
}

void MaskImage::Attach(void* block, std::size_t size) {
  AttachEntry(*this, block, size, kMemoryResource);
}
