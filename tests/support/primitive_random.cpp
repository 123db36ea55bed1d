/*
 * Generates vertices, textures, clip rectangles and state fields for lists of triangles and lines,
 * drawing from the caller's PixelRandom. List works backwards from the wanted member: it picks
 * shade mode, flags and blend factors that lead the choice table to that row, then adds texels,
 * vertices and perhaps indices. The arrays stay in the GeneratedList, and Head ties them to the
 * record only when asked, so it must be called after the arrays are complete and again if they
 * change or move.
 */
#include "tests/support/primitive_random.h"

namespace pixel_model {

const char* const kRasterMemberNames[kRasterMemberCount] = {"FillFlat",
                                                            "FillGouraud",
                                                            "FillFlatTexture",
                                                            "FillFlatTextureKey",
                                                            "FillGouraudTexture",
                                                            "FillFlatAlpha",
                                                            "FillGouraudAlpha",
                                                            "FillFlatTextureAlpha",
                                                            "FillGouraudTextureAlpha",
                                                            "FillFlatAdd",
                                                            "FillGouraudAdd",
                                                            "FillFlatTextureAdd",
                                                            "FillGouraudTextureAdd"};

PrimitiveList GeneratedList::Head() const {
  PrimitiveList head = fields;
  // The casts only fit the record's non-const pointer fields; the arrays still belong to this
  // object.
  head.vertices = const_cast<D3DTLVERTEX*>(vertices.data());
  head.indices = indexed ? const_cast<std::uint16_t*>(indices.data()) : nullptr;
  // A zero texture is what marks a list as untextured in the choice table, so an empty `texels`
  // must not pass an address.
  head.texture = texels.empty() ? 0 : reinterpret_cast<std::intptr_t>(texels.data());
  return head;
}

float PrimitiveRandom::Coordinate(int extent) {
  // The far values stay inside the -16384..16383 that the raster model accepts.
  if (random_.OneIn(12)) return static_cast<float>(random_.Between(-16000, 16000));
  // For an extent of 480 the whole part runs from -120 to 600, a quarter of the extent beyond
  // either side.
  const int whole = random_.Between(-extent / 4, extent + extent / 4);
  return static_cast<float>(whole) + static_cast<float>(random_.Between(0, 255)) / 256.0f;
}

float PrimitiveRandom::TextureCoordinate() {
  // Steps of 1/64 and 1/1024 are exact in a float, so the values reach the bounds of 63 and 3
  // without rounding past them.
  if (random_.OneIn(10)) return static_cast<float>(random_.Between(-63 * 64, 63 * 64)) / 64.0f;
  return static_cast<float>(random_.Between(-3 * 1024, 3 * 1024)) / 1024.0f;
}

std::uint32_t PrimitiveRandom::Colour() {
  std::uint32_t alpha;
  switch (random_.Between(0, 5)) {
    case 0:
      alpha = 255;
      break;
    case 1:
      // The raster model turns alpha 0..3 into weight 0 and 4..7 into weight 1, so this range
      // straddles the point where blending starts.
      alpha = static_cast<std::uint32_t>(random_.Between(0, 7));
      break;
    default:
      alpha = static_cast<std::uint32_t>(random_.Between(0, 255));
      break;
  }
  return alpha << 24 | static_cast<std::uint32_t>(random_.Between(0, 0xFFFFFF));
}

D3DTLVERTEX PrimitiveRandom::Vertex(int width, int height, bool textured) {
  D3DTLVERTEX v{};
  v.sx = Coordinate(width);
  v.sy = Coordinate(height);
  v.sz = 0.5f;
  v.rhw = 1.0f;
  v.color = Colour();
  v.specular = static_cast<std::uint32_t>(random_.Between(0, 0x7FFFFFFF));
  // Untextured vertices get coordinates far beyond the 63 allowed for textures; the raster model
  // reads them only when the member is textured.
  v.tu = textured ? TextureCoordinate() : static_cast<float>(random_.Between(-1000, 1000));
  v.tv = textured ? TextureCoordinate() : static_cast<float>(random_.Between(-1000, 1000));
  return v;
}

std::vector<std::uint16_t> PrimitiveRandom::Texture() {
  std::vector<std::uint16_t> texels(256 * 256);
  // Texel 0 is the one that keyed members leave out and that adding members treat as nothing to
  // add.
  for (std::uint16_t& texel : texels) texel = random_.OneIn(8) ? 0 : random_.Pixel(layout_);
  return texels;
}

RECT PrimitiveRandom::Clip(int width, int height) {
  if (random_.OneIn(3)) return RECT{0, 0, width, height};
  // Both sizes must be at least 1. Stopping left at width - 1 leaves room for right to be at least
  // left + 1.
  const int left = random_.Between(0, width - 1);
  const int top = random_.Between(0, height - 1);
  return RECT{left, top, random_.Between(left + 1, width), random_.Between(top + 1, height)};
}

GeneratedList PrimitiveRandom::List(int member, int width, int height) {
  GeneratedList list;
  PrimitiveList& f = list.fields;
  // `member` indexes kRasterMemberNames, so these two tests must follow the order of that table.
  const bool flat = member == 0 || member == 2 || member == 3 || member == 5 || member == 7 ||
                    member == 9 || member == 11;
  const bool textured = member == 2 || member == 3 || member == 4 || member == 7 || member == 8 ||
                        member == 11 || member == 12;
  f.shadeMode = flat ? 1 : (random_.OneIn(2) ? 2 : random_.Between(3, 4));
  f.cullMode = random_.Between(1, 3);
  f.flags = static_cast<std::uint32_t>(random_.Between(0, 15));
  // Bit 0 alone separates FillFlatTexture from FillFlatTextureKey; for the other members it stays
  // random because their rows do not look at it.
  if (member == 2) f.flags &= ~1u;
  if (member == 3) f.flags |= 1u;
  // Blend factors: 5 source weights, destination 2 adds, anything else is opaque.
  if (member >= 5 && member <= 8) {
    f.srcBlend = 5;
    // Any destination factor will do, even 2, because the choice table tests source factor 5
    // first.
    f.destBlend = random_.Between(1, 8);
  } else if (member >= 9) {
    f.srcBlend = random_.OneIn(2) ? 2 : random_.Between(1, 4);
    f.destBlend = 2;
  } else {
    f.srcBlend = random_.OneIn(2) ? 2 : random_.Between(1, 4);
    // Skips 2, which would turn an opaque member into an adding one.
    f.destBlend = random_.OneIn(2) ? 1 : random_.Between(3, 8);
  }
  if (textured) list.texels = Texture();

  // Mostly a few triangles; now and then too few vertices for one.
  const int count = random_.OneIn(8) ? random_.Between(0, 2) : random_.Between(3, 16);
  for (int i = 0; i < count; ++i) {
    D3DTLVERTEX v = Vertex(width, height, textured);
    // Degenerate triangles: a repeated corner, or a corner on the line of two others.
    if (i % 3 == 2 && random_.OneIn(10)) {
      // Only every third vertex is altered, so the two before it already exist and belong to the
      // same triangle when the list has no indices.
      v = list.vertices[i - 1];
    } else if (i % 3 == 2 && random_.OneIn(10)) {
      const D3DTLVERTEX& a = list.vertices[i - 2];
      const D3DTLVERTEX& b = list.vertices[i - 1];
      // Mirrors a through b on whole numbers, since the model truncates positions before it
      // computes the area: (10, 20) and (30, 25) give (50, 30), exactly in line.
      v.sx = static_cast<float>(2 * static_cast<int>(b.sx) - static_cast<int>(a.sx));
      v.sy = static_cast<float>(2 * static_cast<int>(b.sy) - static_cast<int>(a.sy));
    }
    list.vertices.push_back(v);
  }
  f.vertexCount = count;
  // Without vertices there is no valid index, and Between(0, count - 1) would get an empty range.
  list.indexed = count > 0 && random_.OneIn(3);
  if (list.indexed) {
    const int indexCount = random_.Between(0, 16);
    for (int i = 0; i < indexCount; ++i) {
      list.indices.push_back(static_cast<std::uint16_t>(random_.Between(0, count - 1)));
    }
    f.indexCount = indexCount;
  }
  return list;
}

// No indices or texels are added, so Head gives null indices and texture 0. The vertex count may
// be odd or zero.
GeneratedList PrimitiveRandom::Lines(int width, int height) {
  GeneratedList list;
  list.fields.shadeMode = 1;
  list.fields.cullMode = 1;
  list.fields.srcBlend = 5;
  list.fields.destBlend = 6;
  const int count = random_.Between(0, 12);
  for (int i = 0; i < count; ++i) list.vertices.push_back(Vertex(width, height, false));
  list.fields.vertexCount = count;
  return list;
}

}  // namespace pixel_model
