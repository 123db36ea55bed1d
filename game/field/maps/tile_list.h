#pragma once

#include <cstdint>
#include <cstring>

#include "game/core/base/rounding.h"

// The depth-sorted draw lists of the visible tiles of a sorted tile map.

inline constexpr int kTileColumns = 33;
inline constexpr int kTileRows = 21;
inline constexpr int kTileNodeCount = 8192;
inline constexpr std::uint16_t kNoNode = 0xFFFF;
inline constexpr std::uint32_t kMixedSignature = 0xFFFFFFFF;

// The depth a tile node sorts by: the low 16 bits of a depth worked out in 64.
inline std::uint16_t TileDepthKey(std::int64_t depth) { return static_cast<std::uint16_t>(depth); }

// One draw operation on a tile. Bytes 0..7 of the operand area hold the small operands (word 0,
// word 1 or the s8 offsets dx, dy, bytes 4..7); bytes 8..15 the one pointer an op reads. Nodes
// are made through the builders, which zero the area, so equal operands compare equal.
struct TileNode {
  std::uint16_t next;
  std::uint16_t depth;
  std::uint8_t op;
  std::uint8_t unused[3];
  std::uint8_t operand[16];

  // The accessors are read and written for every node of every tile of every frame: always
  // inlined, also where a sanitizer's checks make them look too large to inline.
  [[gnu::always_inline]] std::uint16_t Word(int i) const {
    return static_cast<std::uint16_t>(operand[2 * i] | (operand[2 * i + 1] << 8));
  }
  [[gnu::always_inline]] std::int8_t Dx() const { return static_cast<std::int8_t>(operand[2]); }
  [[gnu::always_inline]] std::int8_t Dy() const { return static_cast<std::int8_t>(operand[3]); }
  [[gnu::always_inline]] std::uint8_t Byte(int i) const { return operand[i]; }
  template <typename T>
  const T* Source() const {
    const void* p = nullptr;
    std::memcpy(&p, operand + 8, sizeof p);
    return static_cast<const T*>(p);
  }
  // The second pointer of ops 24..27 (gradient or corner record), in bytes 0..7.
  template <typename T>
  const T* Second() const {
    const void* p = nullptr;
    std::memcpy(&p, operand, sizeof p);
    return static_cast<const T*>(p);
  }

  // A chip with a parameter word (ops 0, 2, 16, 17; word 1 the fade or the extra chip).
  static TileNode Chip(std::uint8_t op, std::uint16_t depth, std::uint16_t chip,
                       std::uint16_t word1, const void* source) {
    TileNode n = Make(op, depth, source);
    n.SetWord(0, chip);
    n.SetWord(1, word1);
    return n;
  }
  // A 16 x 16 source at an offset (ops 1, 5, 19).
  static TileNode Sprite(std::uint8_t op, std::uint16_t depth, std::uint16_t chip, int dx, int dy,
                         const void* source) {
    TileNode n = Make(op, depth, source);
    n.SetWord(0, chip);
    n.operand[2] = static_cast<std::uint8_t>(static_cast<std::int8_t>(dx));
    n.operand[3] = static_cast<std::uint8_t>(static_cast<std::int8_t>(dy));
    return n;
  }
  // 512 bytes of pixels (ops 3, 20, 21) with a level byte (op 3).
  static TileNode Pixels(std::uint8_t op, std::uint16_t depth, const void* pixels,
                         std::uint8_t level = 0) {
    TileNode n = Make(op, depth, pixels);
    n.operand[4] = level;
    return n;
  }
  // A colour and a level (ops 12, 13, 18).
  static TileNode Colour(std::uint8_t op, std::uint16_t depth, std::uint16_t colour,
                         std::uint16_t level) {
    TileNode n = Make(op, depth, nullptr);
    n.SetWord(0, colour);
    n.SetWord(1, level);
    return n;
  }
  // 16 span bytes and a colour (op 23).
  static TileNode Spans(std::uint8_t op, std::uint16_t depth, const std::uint8_t* spans,
                        std::uint16_t colour) {
    TileNode n = Make(op, depth, spans);
    n.SetWord(2, colour);
    return n;
  }

  // Pixels blended with four corner weights (op 4: top-left, top-right, bottom-left,
  // bottom-right).
  static TileNode Weights(std::uint16_t depth, const void* pixels, std::uint8_t topLeft,
                          std::uint8_t topRight, std::uint8_t bottomLeft,
                          std::uint8_t bottomRight) {
    TileNode n = Make(4, depth, pixels);
    n.operand[4] = topLeft;
    n.operand[5] = topRight;
    n.operand[6] = bottomLeft;
    n.operand[7] = bottomRight;
    return n;
  }
  // Four corner light levels (op 6), 255 meaning full.
  static TileNode Levels(std::uint16_t depth, std::uint8_t topLeft, std::uint8_t topRight,
                         std::uint8_t bottomLeft, std::uint8_t bottomRight) {
    TileNode n = Make(6, depth, nullptr);
    n.operand[0] = topLeft;
    n.operand[1] = topRight;
    n.operand[2] = bottomLeft;
    n.operand[3] = bottomRight;
    return n;
  }
  // A 16 x 16 part of an image at (x, y) (ops 7, 8: a `Bitmap`; op 9: an `IndexedImage`).
  static TileNode Image(std::uint8_t op, std::uint16_t depth, std::int16_t x, std::int16_t y,
                        const void* image) {
    TileNode n = Make(op, depth, image);
    n.SetWord(0, static_cast<std::uint16_t>(x));
    n.SetWord(1, static_cast<std::uint16_t>(y));
    return n;
  }
  // Two 16 x 16 windows of an `IndexedImage` combined into one table index (ops 10, 11).
  static TileNode Windows(std::uint8_t op, std::uint16_t depth, std::uint8_t x0, std::uint8_t y0,
                          std::uint8_t x1, std::uint8_t y1, const void* image) {
    TileNode n = Make(op, depth, image);
    n.operand[0] = x0;
    n.operand[1] = y0;
    n.operand[2] = x1;
    n.operand[3] = y1;
    return n;
  }
  // Spans coloured along a gradient (ops 24, 25: span bytes or words, a `GradientRecord`).
  static TileNode Gradient(std::uint8_t op, std::uint16_t depth, const void* spans,
                           const void* gradient) {
    TileNode n = Make(op, depth, spans);
    std::memcpy(n.operand, &gradient, sizeof gradient);
    return n;
  }
  // A texture mapped over the tile (ops 26, 27: a `TileTexture`, a `TextureCorners`).
  static TileNode Texture(std::uint8_t op, std::uint16_t depth, const void* texture,
                          const void* corners) {
    TileNode n = Make(op, depth, texture);
    std::memcpy(n.operand, &corners, sizeof corners);
    return n;
  }

  [[gnu::always_inline]] void SetWord(int i, std::uint16_t v) {
    operand[2 * i] = static_cast<std::uint8_t>(v);
    operand[2 * i + 1] = static_cast<std::uint8_t>(v >> 8);
  }

 private:
  static TileNode Make(std::uint8_t op, std::uint16_t depth, const void* source) {
    TileNode n{};
    n.next = kNoNode;
    n.depth = depth;
    n.op = op;
    std::memcpy(n.operand + 8, &source, sizeof source);
    return n;
  }
};
static_assert(sizeof(TileNode) == 24);

struct TileListHead {
  std::uint16_t checksum;
  std::uint16_t first;      // main list, ascending depth
  std::uint16_t second;     // drawn after the cached part, never cached
  std::uint16_t floor;      // nodes at or below this depth are dropped
  std::uint32_t signature;  // the cell's chips for a list from the map alone, else all bits

  void Reset() {
    checksum = 0;
    first = kNoNode;
    second = kNoNode;
    floor = 0;
    signature = kMixedSignature;
  }
};
static_assert(sizeof(TileListHead) == 12);

struct TileListBuffer {
  TileListHead heads[kTileRows][kTileColumns];
  TileNode nodes[kTileNodeCount];
  std::uint32_t count;

  void Reset() {
    for (auto& row : heads) {
      for (TileListHead& head : row) head.Reset();
    }
    count = 0;
  }
};

// Non-negative remainders: scroll positions and sprites may lie left of or above the map.
constexpr std::int32_t Mod(std::int64_t v, std::int32_t m) {
  const std::int64_t r = v % m;
  return static_cast<std::int32_t>(r < 0 ? r + m : r);
}
