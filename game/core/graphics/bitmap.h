#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "drivers/contracts/screen_records.h"

// An RGB555 pixel of three 5-bit channels.
inline std::uint16_t Pack555(int red, int green, int blue) {
  return static_cast<std::uint16_t>(red << 10 | green << 5 | blue);
}
// A channel multiply of RGB555 pixels: each channel times its factor in 32nds, held at 0..31.
// Three tables of 32 serve every pixel of a set.
class ChannelScale {
 public:
  ChannelScale(std::int32_t red, std::int32_t green, std::int32_t blue);
  std::uint16_t operator()(std::uint16_t pixel) const {
    return Pack555(reds_[(pixel >> 10) & 31], greens_[(pixel >> 5) & 31], blues_[pixel & 31]);
  }

 private:
  std::array<std::uint8_t, 32> reds_{};
  std::array<std::uint8_t, 32> greens_{};
  std::array<std::uint8_t, 32> blues_{};
};
// A 5-bit channel widened to 8 bits.
inline std::uint32_t Expand5(std::uint32_t channel) { return channel << 3 | channel >> 2; }

// A map chip of black pixels.
inline constexpr MapChipPixels kBlackChip{};

// The pixels of one 16 x 16 map chip, as the screen library's chip routines take them.
inline const MapChipPixels* AsChipBlock(const std::uint16_t* pixels) {
  return reinterpret_cast<const MapChipPixels*>(pixels);
}

// 16-bit images with an optional alpha plane, read from image resources or made in the arena,
// drawn through the screen driver's bitmap entries and written as 24-bit BMP files.
//
// Image resource (little-endian): i32 width, i32 height, width x height RGB555 pixels rows top
// first, then optionally width x height alphas 0..32.

struct Size {
  std::int32_t width = 0;
  std::int32_t height = 0;

  void Get(Size* out) const { *out = Size{width, height}; }
};

inline constexpr std::int32_t kDrawNormal = 0;
inline constexpr std::int32_t kDrawAdd = 1;
inline constexpr std::int32_t kDrawSubtract = 2;

inline constexpr std::size_t kImageHeaderSize = 8;

class Bitmap : public Size {
 public:
  // Wraps `pixels` (and `alpha`) when pixels is given; otherwise takes an arena block laid out
  // as an image resource (header not written) of width x height x (3 with alpha, else 2) + 8
  // bytes.
  void Create(std::int32_t newWidth, std::int32_t newHeight, bool withAlpha,
              std::uint16_t* pixelBuffer = nullptr, std::uint8_t* alphaBuffer = nullptr);
  // Reads an image entry at the arena's mark and keeps it.
  void Load(std::int32_t fileId, bool prepare);
  // Reads an image entry into the bitmap's own block; it must fit the block.
  void Reload(std::int32_t fileId, bool prepare);
  // Uses an image resource in memory; refuses a header that does not fit the block.
  void Attach(void* block, std::size_t size, bool prepare);

  void Premultiply();
  // RGB555 to the screen format and back, through the screen driver.
  void ToScreenFormat();
  void RestorePixels();
  void Clear();
  // colour is RGB555.
  void Fill(std::uint16_t colour);
  // The bitmap as a drawing target or source.
  void GetDesc(LockInfo* out) const;

  // Copies rect of source into this bitmap at (x, y).
  void CopyFrom(std::int32_t x, std::int32_t y, const LockInfo* source, const RECT* rect);
  // This bitmap becomes the source's rectangle at (x, y) with the overlay drawn over it.
  void CaptureBehind(const Bitmap& overlay, const LockInfo* source, std::int32_t x, std::int32_t y);

  // By drawMode: blended by the alpha plane, or a copy with composeParam added or subtracted.
  void Draw(LockInfo* surface, std::int32_t x, std::int32_t y) const;
  // Placed at (x, y), drawn only inside clip.
  void DrawRect(LockInfo* surface, std::int32_t x, std::int32_t y, const RECT* clip) const;
  void DrawDarkened(LockInfo* surface, std::int32_t x, std::int32_t y, const RECT* clip,
                    std::int32_t shift) const;
  // sourceRect of the bitmap at (x, y), without clipping.
  void DrawPart(LockInfo* surface, std::int32_t x, std::int32_t y, const RECT* sourceRect) const;
  // As DrawRect, then merges the alpha plane into a coverage plane of the surface's pitch.
  // The bitmap must have an alpha plane.
  void DrawMergeAlpha(LockInfo* surface, std::uint8_t* coverage, std::int32_t x, std::int32_t y,
                      const RECT* clip) const;
  // The part of the bitmap placed at (x, y) that lies inside clip, in bitmap pixels; false when
  // it is empty.
  bool ClipRect(RECT* out, std::int32_t x, std::int32_t y, const RECT* clip) const;

  // Writes a 24-bit BMP file (`path` uses '\'); the pixels must be RGB555. False when the file
  // cannot be created or a write or the close fails; a partly written file is removed.
  bool SaveBmp(const std::string& path) const;

  std::uint16_t* pixels = nullptr;
  std::uint8_t* alpha = nullptr;
  std::int32_t drawMode = kDrawNormal;
  std::uint16_t composeParam = 0;
  // The block the bitmap owns, header included; 0 when it wraps the caller's buffers.
  std::size_t blockSize = 0;

 private:
  void AttachEntry(void* block, std::size_t size, bool prepare, std::uint32_t fileId);
  std::int32_t PixelCount() const;
};
