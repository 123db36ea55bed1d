#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <utility>

// Reference model of the sorted tile map's tile operations, one pixel at a time, written from
// the rules of each operation (closed forms where the rule is an exact interpolation). It
// shares no code with the composer.
namespace tile_model {

using Tile = std::array<std::uint16_t, 256>;

// Per-pixel rules. The high channel is bits 10..15 (the marker bit with it).
std::uint16_t Blend(std::uint16_t s, std::uint16_t d, int a);          // weight 0..255
std::uint16_t ConstantBlend(std::uint16_t s, std::uint16_t d, int w);  // 0..256
std::uint16_t Fade(std::uint16_t colour, std::uint16_t p, int level);  // 255 means 256
std::uint16_t Quarter(std::uint16_t p);
std::uint16_t SaturatingAdd(std::uint16_t p, std::uint16_t c);

struct Chip {
  const std::uint16_t* pixels;  // 256
  const std::uint8_t* alpha;    // 256, 0..255
};
struct Image {
  int width;
  int height;
  const std::uint16_t* pixels;
  const std::uint8_t* alpha;  // 0..32, null: opaque
};
struct Indexed {
  int width;
  int height;
  const std::uint8_t* pixels;
  const std::uint32_t* table;
};

void ChipOver(Tile& t, const Chip& chip, bool quarter);                          // ops 0, 16
void ChipWithExtra(Tile& t, const Chip& chip, const Chip& extra, bool quarter);  // 2, 17
void ChipAt(Tile& t, const Chip& chip, int dx, int dy);                          // ops 1, 5
void PixelsAtLevel(Tile& t, const std::uint16_t* pixels, int level);             // op 3
void CornerWeights(Tile& t, const std::uint16_t* pixels, const int weights[4]);  // op 4
void CornerLevels(Tile& t, const int levels[4]);                                 // op 6
void ImagePart(Tile& t, const Image& image, int x, int y, bool opaque);          // ops 7, 8
void IndexedPart(Tile& t, const Indexed& image, int x, int y);                   // op 9
void IndexedWindows(Tile& t, const Indexed& image, int x0, int y0, int x1, int y1,
                    bool sum);  // ops 10, 11
// The picture: a 16 x 16 part at (x, y) faded toward the colour (op 14); point samples from
// (x / 128, y / 128) a step (8.8 pixels) apart, faded toward black (op 15). Samples outside the
// picture take its nearest edge pixel.
void PicturePart(Tile& t, const Image& picture, int x, int y, std::uint16_t colour, int level);
void ScaledPicture(Tile& t, const Image& picture, int x128, int y128, int stepX, int stepY,
                   int level);
void FadeAll(Tile& t, std::uint16_t colour, int level);         // op 12
void AddAll(Tile& t, std::uint16_t colour);                     // op 13
void Copy(Tile& t, const std::uint16_t* pixels, bool quarter);  // ops 20, 21
// Spans: one byte a row (op 23, 24) or {u16 span, u16 step} a row (op 25, steps given).
void SolidSpans(Tile& t, const std::uint8_t* spans, std::uint16_t colour);
void GradientSpans(Tile& t, const std::uint8_t* spans, const std::uint16_t* rowSteps,
                   std::uint16_t value, std::uint16_t stepX, std::uint16_t stepY,
                   const std::uint32_t* table);
// Ops 26 (plane null: level) and 27.
void Textured(Tile& t, const std::uint16_t* texels, const std::uint8_t* weights, const int u[4],
              const int v[4], int level, const std::uint8_t* plane);

// The pixel rows of a filled triangle with corners in whole pixels, as row -> [left, right):
// each edge walked down its rows in 16.16 from half a step in, rounded by one half. Empty when
// the corners wind the wrong way (or lie on one line).
std::map<long long, std::pair<long long, long long>> TriangleRows(const long long x[3],
                                                                  const long long y[3]);

}  // namespace tile_model
