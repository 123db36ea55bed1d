#pragma once

#include <cstddef>
#include <cstdint>

// The records that cross the screen library's boundary. Plain C layouts only: the game program
// and every build of the library include this file.

// A rectangle; right and bottom are exclusive.
struct RECT {
  std::int32_t left;
  std::int32_t top;
  std::int32_t right;
  std::int32_t bottom;
};
static_assert(sizeof(RECT) == 16);

struct POINT {
  std::int32_t x;
  std::int32_t y;
};
static_assert(sizeof(POINT) == 8);

// The device record of one screen; only the library reads its fields.
struct ScreenRecord;
// One surface of the library; only the library reads its fields.
struct ScreenSurface;
// A playing movie; only the library reads its fields.
struct MovieRecord;

// Result of the entry points that report a platform result code.
using ScreenResult = std::int32_t;
inline constexpr ScreenResult kScreenOk = 0;
inline constexpr ScreenResult kScreenFailed = -1;

// One surface as the game sees it. `owned` is 1 when freeing the handle frees the surface.
struct SurfaceHandle {
  std::uint32_t owned;
  ScreenRecord* screen;
  ScreenSurface* surface;
  std::uint32_t width;
  std::uint32_t height;
};

// The target of every software drawing entry point: a locked surface, or a memory image of the
// game (then `handle` is null). `pitch` counts pixels.
struct LockInfo {
  SurfaceHandle* handle;
  std::uint32_t width;
  std::uint32_t height;
  std::uint32_t pitch;
  std::uint16_t* bits;
};

struct GdiInfo {
  SurfaceHandle* handle;
  void* dc;
};

// A 16x16 sprite cell: per row a transparency mask (bit 15 = pixel 0, set = hidden), a
// translucency flag and 16 premultiplied pixels; then one alpha 0..32 per pixel.
struct SpriteChipRow {
  std::uint16_t mask;
  std::uint16_t flag;
  std::uint16_t pixels[16];
};
struct SpriteChip {
  SpriteChipRow rows[16];
  std::uint8_t alpha[16][16];
};
static_assert(sizeof(SpriteChipRow) == 36);
static_assert(sizeof(SpriteChip) == 832);
static_assert(offsetof(SpriteChip, alpha) == 576);

// An opaque 16x16 block of pixels, rows top to bottom.
struct MapChipPixels {
  std::uint16_t pixels[16][16];
};
static_assert(sizeof(MapChipPixels) == 512);

// A 24x24 pointer image (or the save buffer of one): per row a column mask (bit 23 = column 0)
// and 24 pixels.
struct CursorRow {
  std::uint32_t mask;
  std::uint16_t pixels[24];
};
struct CursorImage {
  CursorRow rows[24];
};
static_assert(sizeof(CursorRow) == 52);
static_assert(sizeof(CursorImage) == 1248);

// A transformed and lit vertex.
struct D3DTLVERTEX {
  float sx;
  float sy;
  float sz;
  float rhw;
  std::uint32_t color;
  std::uint32_t specular;
  float tu;
  float tv;
};
static_assert(sizeof(D3DTLVERTEX) == 32);

// One row of the row table of DrawMapChipRaster.
struct RasterRow {
  std::int32_t columnOffset;
  std::int32_t sourceRow;
};
static_assert(sizeof(RasterRow) == 8);

// A triangle or line list. `texture` is an index 0..3 (negative: none) on the 3-D path and a
// pointer to 256x256 texels (0: none) on the software path.
struct PrimitiveList {
  std::uint32_t flags;
  std::int32_t shadeMode;
  std::int32_t cullMode;
  std::intptr_t texture;
  std::int32_t vertexCount;
  std::int32_t indexCount;
  std::int32_t srcBlend;
  std::int32_t destBlend;
  D3DTLVERTEX* vertices;
  std::uint16_t* indices;
};

// The fields of a metaball that DrawMetaballs reads and writes. An owner's ball record begins
// with this 20-byte prefix and goes on with its own fields; the driver reads and writes nothing
// of a record beyond the prefix, so the owner's fields after it are safe.
struct MetaballBall {
  std::int16_t x;
  std::int16_t y;
  std::int16_t size;
  std::int16_t intensity;
  std::uint32_t step;
  std::uint32_t phase;
  std::int32_t sortKey;
};
static_assert(sizeof(MetaballBall) == 20);
static_assert(offsetof(MetaballBall, x) == 0);
static_assert(offsetof(MetaballBall, y) == 2);
static_assert(offsetof(MetaballBall, size) == 4);
static_assert(offsetof(MetaballBall, intensity) == 6);
static_assert(offsetof(MetaballBall, step) == 8);
static_assert(offsetof(MetaballBall, phase) == 12);
static_assert(offsetof(MetaballBall, sortKey) == 16);

// The parameters of DrawMetaballs, passed by value.
struct MetaballParams {
  LockInfo* dst;
  const RECT* area;
  MetaballBall** balls;
  std::int32_t count;
  MetaballBall** active;
  const std::uint16_t* palette;
  const std::uint8_t* paletteMask;
  const std::uint16_t* spans;
  const std::int16_t* profile;
  std::int32_t nextBall;
  std::int32_t activeCount;
};
// The words of the record in their contract order; pointers take their native width.
static_assert(offsetof(MetaballParams, dst) < offsetof(MetaballParams, area));
static_assert(offsetof(MetaballParams, area) < offsetof(MetaballParams, balls));
static_assert(offsetof(MetaballParams, balls) < offsetof(MetaballParams, count));
static_assert(offsetof(MetaballParams, count) < offsetof(MetaballParams, active));
static_assert(offsetof(MetaballParams, active) < offsetof(MetaballParams, palette));
static_assert(offsetof(MetaballParams, palette) < offsetof(MetaballParams, paletteMask));
static_assert(offsetof(MetaballParams, paletteMask) < offsetof(MetaballParams, spans));
static_assert(offsetof(MetaballParams, spans) < offsetof(MetaballParams, profile));
static_assert(offsetof(MetaballParams, profile) < offsetof(MetaballParams, nextBall));
static_assert(offsetof(MetaballParams, nextBall) < offsetof(MetaballParams, activeCount));
