/*
 * Holds 16-bit pictures with an optional alpha plane and draws them through the screen library's
 * ScreenTable. A picture comes from a packed file, a block in memory, a fresh arena block or the
 * caller's own buffers; loaded blocks pass through AttachEntry, which checks the header before any
 * field changes. The drawing methods describe the pixels with GetDesc, and several cut the area
 * with ClipRect first. Conversion, filling and drawing call ScreenTable without a null check, so a
 * screen library must be bound before them. Alpha runs from 0 to 32, where 32 is opaque.
 */
#include "game/core/graphics/bitmap.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <limits>

#include "game/core/base/arena.h"
#include "game/core/base/byte_fields.h"
#include "game/core/base/data_error.h"
#include "game/core/data/archive.h"
#include "game/core/data/resource_read.h"
#include "game/core/devices/plugin_host.h"
#include "game/core/devices/screen_handles.h"
#include "host/output_file.h"
#include "host/paths.h"

namespace {

// The 14-byte file header and the 40-byte info header; the pixel rows start right after them.
constexpr std::uint32_t kBmpHeadersSize = 54;

std::int32_t ToI32(std::int64_t value) { return static_cast<std::int32_t>(value); }

}  // namespace

ChannelScale::ChannelScale(std::int32_t red, std::int32_t green, std::int32_t blue) {
  for (int c = 0; c < 32; ++c) {
    // A factor of 32 keeps a channel as it is. With 48, channel 20 gives 960 >> 5 = 30, while 31
    // gives 46 and is clamped to 31; a negative factor gives 0. The product is 64-bit because a
    // large factor would overflow 32 bits.
    const auto scale = [c](std::int32_t factor) {
      return static_cast<std::uint8_t>(
          std::clamp<std::int64_t>(std::int64_t{c} * factor >> 5, 0, 31));
    };
    reds_[c] = scale(red);
    greens_[c] = scale(green);
    blues_[c] = scale(blue);
  }
}

void Bitmap::Create(std::int32_t newWidth, std::int32_t newHeight, bool withAlpha,
                    std::uint16_t* pixelBuffer, std::uint8_t* alphaBuffer) {
  // Negative sizes become 0, so the area below cannot wrap through a negative factor.
  width = std::max(newWidth, 0);
  height = std::max(newHeight, 0);
  if (pixelBuffer != nullptr) {
    pixels = pixelBuffer;
    alpha = alphaBuffer;
    // Zero marks buffers that belong to the caller; Reload refuses such a bitmap. The withAlpha
    // flag has no effect here, as alphaBuffer alone decides.
    blockSize = 0;
    return;
  }
  const std::size_t area = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
  // One block holds the header space, two bytes per pixel and then one alpha byte per pixel. A 4x3
  // picture with alpha takes 36 bytes after the header.
  blockSize = area * (withAlpha ? 3 : 2) + kImageHeaderSize;
  auto* block = static_cast<std::uint8_t*>(ArenaAlloc(blockSize));
  pixels = reinterpret_cast<std::uint16_t*>(block + kImageHeaderSize);
  alpha = withAlpha ? block + kImageHeaderSize + 2 * area : nullptr;
}

void Bitmap::Load(std::int32_t fileId, bool prepare) {
  const auto id = static_cast<FileId>(fileId);
  std::uint32_t size = 0;
  void* const block = LoadPackedFile(id, &size);
  try {
    AttachEntry(block, size, prepare, id);
  } catch (const DataError&) {
    // The bitmap has not taken the block over when the entry is refused, so it is released here
    // before the error goes on.
    ArenaRelease(block);
    throw;
  }
  blockSize = size;
}

void Bitmap::Reload(std::int32_t fileId, bool prepare) {
  const auto id = static_cast<FileId>(fileId);
  if (blockSize == 0 || pixels == nullptr) {
    RefuseResource(id, "the bitmap wraps buffers of its caller and has no block to read into");
  }
  // The block start is not stored; it is found by stepping back over the header from the pixels.
  auto* block = reinterpret_cast<std::uint8_t*>(pixels) - kImageHeaderSize;
  // The old picture is overwritten in place. blockSize stays the capacity of the block, so a
  // smaller picture does not shrink the room for a later one.
  const std::uint32_t size = ReadPackedInto(block, blockSize, id);
  AttachEntry(block, size, prepare, id);
}

void Bitmap::Attach(void* block, std::size_t size, bool prepare) {
  AttachEntry(block, size, prepare, kMemoryResource);
  blockSize = size;
}

void Bitmap::AttachEntry(void* block, std::size_t size, bool prepare, std::uint32_t fileId) {
  if (size < kImageHeaderSize) {
    RefuseResource(fileId, "image of " + std::to_string(size) + " bytes has no header");
  }
  auto* bytes = static_cast<std::uint8_t*>(block);
  const auto newWidth = static_cast<std::int32_t>(LoadU32(bytes));
  const auto newHeight = static_cast<std::int32_t>(LoadU32(bytes + 4));
  const std::string sizeText = std::to_string(newWidth) + "x" + std::to_string(newHeight);
  // The signs are checked before the product, because a negative size would turn into a huge
  // unsigned one.
  if (newWidth <= 0 || newHeight <= 0) RefuseResource(fileId, "image of size " + sizeText);
  const std::uint64_t area = static_cast<std::uint64_t>(newWidth) * newHeight;
  // The area must fit a signed 32-bit count, which PixelCount relies on, and the entry must hold
  // at least the colour plane.
  if (area > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max()) ||
      2 * area + kImageHeaderSize > size) {
    RefuseResource(
        fileId, "image of size " + sizeText + " in an entry of " + std::to_string(size) + " bytes");
  }
  width = newWidth;
  height = newHeight;
  pixels = reinterpret_cast<std::uint16_t*>(bytes + kImageHeaderSize);
  // The entry size alone tells whether there is alpha: a 10x10 picture needs 300 bytes after the
  // header for it, and with 200 to 299 it counts as opaque.
  alpha = size >= 3 * area + kImageHeaderSize ? bytes + kImageHeaderSize + 2 * area : nullptr;
  if (prepare) {
    // Premultiply unpacks 5-5-5 channels, so it has to run before the pixels are converted for the
    // screen.
    Premultiply();
    ToScreenFormat();
  }
}

std::int32_t Bitmap::PixelCount() const {
  if (width <= 0 || height <= 0) return 0;
  return ToI32(std::int64_t{width} * height);
}

// Scales each channel by alpha / 32 and keeps bit 15: channel 20 with alpha 16 becomes 10, and
// alpha 32 changes nothing. A second call would darken the pixels again.
void Bitmap::Premultiply() {
  if (alpha == nullptr) return;
  const std::int32_t count = PixelCount();
  for (std::int32_t i = 0; i < count; ++i) {
    const unsigned p = pixels[i];
    const unsigned a = alpha[i];
    pixels[i] = static_cast<std::uint16_t>(
        (p & 0x8000) |
        Pack555(((p >> 10) & 31) * a >> 5, ((p >> 5) & 31) * a >> 5, (p & 31) * a >> 5));
  }
}

void Bitmap::ToScreenFormat() {
  ScreenTable.ConvertPixel(ScreenHandles.screen, pixels, PixelCount());
}

// Works in place. SaveBmp does not call this itself, though it reads the pixels as 5-5-5.
void Bitmap::RestorePixels() {
  ScreenTable.RestorePixel(ScreenHandles.screen, pixels, PixelCount());
}

void Bitmap::Clear() {
  const auto count = static_cast<std::size_t>(PixelCount());
  if (count == 0) return;
  std::memset(pixels, 0, count * sizeof(std::uint16_t));
  if (alpha != nullptr) std::memset(alpha, 0, count);
}

// The colour is given unconverted; converting one pixel and repeating it spares a conversion of
// the whole picture. An alpha plane is set to opaque.
void Bitmap::Fill(std::uint16_t colour) {
  std::uint16_t converted = colour;
  ScreenTable.ConvertPixel(ScreenHandles.screen, &converted, 1);
  const auto count = static_cast<std::size_t>(PixelCount());
  if (count == 0) return;
  std::fill_n(pixels, count, converted);
  if (alpha != nullptr) std::memset(alpha, 32, count);
}

// The width is given twice, as picture width and as row length, because rows follow each other
// without padding. The description points at the live pixels, so writes through it change this
// bitmap.
void Bitmap::GetDesc(LockInfo* out) const {
  *out = LockInfo{nullptr, static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height),
                  static_cast<std::uint32_t>(width), pixels};
}

// The rectangle is in source coordinates and is not clipped here. No alpha is passed.
void Bitmap::CopyFrom(std::int32_t x, std::int32_t y, const LockInfo* source, const RECT* rect) {
  if (rect->right <= rect->left || rect->bottom <= rect->top) return;
  LockInfo desc;
  GetDesc(&desc);
  ScreenTable.DrawBitmap(&desc, x, y, source, nullptr, rect);
}

// Builds in this bitmap what the overlay would look like at (x, y) on the source: the background
// is copied to the top left corner, then the overlay is drawn on it.
void Bitmap::CaptureBehind(const Bitmap& overlay, const LockInfo* source, std::int32_t x,
                           std::int32_t y) {
  // A negative position would read before the source.
  if (x < 0 || y < 0) return;
  // The smallest of the three widths wins: bitmap 100, overlay 80 and a 640 wide source at x = 600
  // leave 40. A position past the source gives a negative width and stops below.
  const std::int64_t w =
      std::min({std::int64_t{width}, std::int64_t{overlay.width}, std::int64_t{source->width} - x});
  const std::int64_t h = std::min(
      {std::int64_t{height}, std::int64_t{overlay.height}, std::int64_t{source->height} - y});
  if (w <= 0 || h <= 0) return;
  LockInfo desc;
  GetDesc(&desc);
  const RECT area{x, y, ToI32(x + w), ToI32(y + h)};
  ScreenTable.DrawBitmap(&desc, 0, 0, source, nullptr, &area);
  const RECT clip{0, 0, ToI32(w), ToI32(h)};
  overlay.DrawRect(&desc, 0, 0, &clip);
}

// Only the normal mode uses the alpha plane; the add and subtract modes take composeParam instead,
// and an unknown mode draws nothing.
void Bitmap::Draw(LockInfo* surface, std::int32_t x, std::int32_t y) const {
  if (width <= 0 || height <= 0) return;
  LockInfo desc;
  GetDesc(&desc);
  const RECT whole{0, 0, width, height};
  switch (drawMode) {
    case kDrawNormal:
      ScreenTable.DrawBitmap(surface, x, y, &desc, alpha, &whole);
      break;
    case kDrawAdd:
      ScreenTable.AddCompose(surface, x, y, &desc, &whole, composeParam);
      break;
    case kDrawSubtract:
      ScreenTable.SubCompose(surface, x, y, &desc, &whole, composeParam);
      break;
    default:
      break;
  }
}

// Turns a clip in surface coordinates into the visible part in bitmap coordinates. A 100x50
// picture at (-20, 10) under a 640x480 clip gives {20, 0, 100, 50}, which callers then draw at x +
// left = 0.
bool Bitmap::ClipRect(RECT* out, std::int32_t x, std::int32_t y, const RECT* clip) const {
  // In 64 bits: a far position must give an empty rectangle, not a wrapped one.
  const std::int64_t left = std::max<std::int64_t>(0, std::int64_t{clip->left} - x);
  const std::int64_t top = std::max<std::int64_t>(0, std::int64_t{clip->top} - y);
  const std::int64_t right = std::min<std::int64_t>(width, std::int64_t{clip->right} - x);
  const std::int64_t bottom = std::min<std::int64_t>(height, std::int64_t{clip->bottom} - y);
  if (left >= right || top >= bottom) {
    *out = RECT{0, 0, 0, 0};
    return false;
  }
  *out = RECT{ToI32(left), ToI32(top), ToI32(right), ToI32(bottom)};
  return true;
}

// Draws with alpha whatever drawMode says.
void Bitmap::DrawRect(LockInfo* surface, std::int32_t x, std::int32_t y, const RECT* clip) const {
  RECT visible;
  if (!ClipRect(&visible, x, y, clip)) return;
  LockInfo desc;
  GetDesc(&desc);
  ScreenTable.DrawBitmap(surface, x + visible.left, y + visible.top, &desc, alpha, &visible);
}

void Bitmap::DrawDarkened(LockInfo* surface, std::int32_t x, std::int32_t y, const RECT* clip,
                          std::int32_t shift) const {
  RECT visible;
  if (!ClipRect(&visible, x, y, clip)) return;
  LockInfo desc;
  GetDesc(&desc);
  // The alpha plane is not passed, so the darkening covers the whole visible rectangle.
  ScreenTable.DarkenBitmap(surface, x + visible.left, y + visible.top, &desc, &visible, shift);
}

void Bitmap::DrawPart(LockInfo* surface, std::int32_t x, std::int32_t y,
                      const RECT* sourceRect) const {
  if (sourceRect->right <= sourceRect->left || sourceRect->bottom <= sourceRect->top) return;
  LockInfo desc;
  GetDesc(&desc);
  ScreenTable.DrawBitmap(surface, x, y, &desc, alpha, sourceRect);
}

// Draws the picture and merges its alpha into a coverage plane, which must have the surface's
// pitch at one byte per pixel. Since the coverage is written directly, the clip must lie inside
// that plane.
void Bitmap::DrawMergeAlpha(LockInfo* surface, std::uint8_t* coverage, std::int32_t x,
                            std::int32_t y, const RECT* clip) const {
  assert(alpha != nullptr);
  RECT visible;
  if (!ClipRect(&visible, x, y, clip)) return;
  LockInfo desc;
  GetDesc(&desc);
  ScreenTable.DrawBitmap(surface, x + visible.left, y + visible.top, &desc, alpha, &visible);
  for (std::int32_t r = visible.top; r < visible.bottom; ++r) {
    std::uint8_t* cover = coverage + (std::int64_t{y} + r) * surface->pitch + x + visible.left;
    const std::uint8_t* source = alpha + std::int64_t{r} * width + visible.left;
    for (std::int32_t i = 0; i < visible.right - visible.left; ++i) {
      // Only the low six bits count as old coverage.
      const int d = cover[i] & 0x3F;
      const int s = source[i];
      // Multiplies what each layer lets through: 16 over 16 gives 32 - (16 * 16 >> 5) = 24, and 32
      // on either side stays 32. For an empty cell the formula would give s as well.
      cover[i] = static_cast<std::uint8_t>(d == 0 ? s : 32 - ((32 - d) * (32 - s) >> 5));
    }
  }
}

bool Bitmap::SaveBmp(const std::string& path) const {
  if (width <= 0 || height <= 0 || pixels == nullptr) return false;
  // Rows are padded to a multiple of four bytes: width 5 needs 15 and takes 16.
  const std::uint64_t rowSize = (3 * std::uint64_t{static_cast<std::uint32_t>(width)} + 3) & ~3ull;
  const std::uint64_t imageSize = rowSize * static_cast<std::uint32_t>(height);
  // The file size, headers included, must fit the 32-bit field written below.
  if (imageSize > std::numeric_limits<std::uint32_t>::max() - kBmpHeadersSize) return false;
  const TempBlock rowBlock(rowSize);
  auto* row = static_cast<std::uint8_t*>(rowBlock.Get());

  std::uint8_t headers[kBmpHeadersSize] = {'B', 'M'};
  StoreU32(headers + 2, static_cast<std::uint32_t>(imageSize) + kBmpHeadersSize);
  StoreU32(headers + 10, kBmpHeadersSize);
  StoreU32(headers + 14, 40);
  StoreU32(headers + 18, static_cast<std::uint32_t>(width));
  StoreU32(headers + 22, static_cast<std::uint32_t>(height));
  StoreU16(headers + 26, 1);
  StoreU16(headers + 28, 24);
  StoreU32(headers + 34, static_cast<std::uint32_t>(imageSize));
  StoreU32(headers + 38, 4096);
  StoreU32(headers + 42, 4096);

  const std::string native = host::GamePathToNative(path);
  host::OutputFile file = host::OutputFile::Create(native);
  if (!file.IsOpen()) return false;
  bool written = file.Write(headers, sizeof headers);
  // Padding zeros make the same picture give the same file.
  std::memset(row, 0, rowSize);
  // A positive height in the header means the bottom row comes first. The loop ends at the first
  // failed write.
  for (std::int32_t y = height - 1; y >= 0 && written; --y) {
    const std::uint16_t* source = pixels + std::int64_t{y} * width;
    for (std::int32_t x = 0; x < width; ++x) {
      const unsigned p = source[x];
      // The file wants blue, green, red, and blue sits in the lowest five bits.
      row[3 * x] = Expand5(p & 31);
      row[3 * x + 1] = Expand5((p >> 5) & 31);
      row[3 * x + 2] = Expand5((p >> 10) & 31);
    }
    written = file.Write(row, rowSize);
  }
  const bool closed = file.Close(false);
  // A failed close counts as a failed save, and the partial file is removed.
  if (written && closed) return true;
  host::RemoveFile(native);
  return false;
}
