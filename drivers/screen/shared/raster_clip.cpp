#include "drivers/screen/shared/raster_clip.h"

#include <initializer_list>

namespace screen {
namespace {

// diff times d / den in 16.16 with rounding; |d| <= |den|, so no product leaves 32 bits.
std::int32_t Interpolate(std::int32_t diff, std::int32_t den, std::int32_t d) {
  return ((diff * 65536) / den * d + 0x8000) >> 16;
}

std::int16_t InterpolateChannel(std::int16_t from, std::int16_t to, std::int32_t den,
                                std::int32_t d) {
  return static_cast<std::int16_t>(from + Interpolate(to - from, den, d));
}

// Texture positions already carry 24 fraction bits, so they are stepped without the 16.16
// scaling and without rounding.
std::int32_t InterpolateTexture(std::int32_t from, std::int32_t to, std::int32_t den,
                                std::int32_t d) {
  return from + (to - from) / den * d;
}

// The point where the polygon edge prev -> cur crosses the clip edge of `bit`.
RasterVertex Intersect(const RasterVertex& prev, const RasterVertex& cur, std::uint8_t bit,
                       const RECT& clip) {
  RasterVertex out;
  std::int32_t den;
  std::int32_t d;
  if (bit == kOutLeft || bit == kOutRight) {
    const std::int32_t edge = bit == kOutLeft ? clip.left : clip.right;
    den = cur.x - prev.x;
    d = edge - prev.x;
    out.x = edge;
    out.y = prev.y + Interpolate(cur.y - prev.y, den, d);
  } else {
    const std::int32_t edge = bit == kOutTop ? clip.top : clip.bottom;
    den = cur.y - prev.y;
    d = edge - prev.y;
    out.x = prev.x + Interpolate(cur.x - prev.x, den, d);
    out.y = edge;
  }
  out.r = InterpolateChannel(prev.r, cur.r, den, d);
  out.g = InterpolateChannel(prev.g, cur.g, den, d);
  out.b = InterpolateChannel(prev.b, cur.b, den, d);
  out.a = InterpolateChannel(prev.a, cur.a, den, d);
  out.u = InterpolateTexture(prev.u, cur.u, den, d);
  out.v = InterpolateTexture(prev.v, cur.v, den, d);
  out.outcode = Outcode(out.x, out.y, clip);
  return out;
}

// One pass against the clip edge of `bit`: the corners inside it, with a crossing point
// wherever an edge of the polygon crosses it. -1 when the result would not fit.
int ClipPass(const RasterVertex* in, int count, RasterVertex* out, std::uint8_t bit,
             const RECT& clip) {
  int written = 0;
  const RasterVertex* prev = &in[count - 1];
  for (int i = 0; i < count; ++i) {
    const RasterVertex& cur = in[i];
    if ((prev->outcode ^ cur.outcode) & bit) {
      if (written == kMaxClipVertices) return -1;
      out[written++] = Intersect(*prev, cur, bit, clip);
    }
    if (!(cur.outcode & bit)) {
      if (written == kMaxClipVertices) return -1;
      out[written++] = cur;
    }
    prev = &cur;
  }
  return written;
}

void SetChain(EdgeChain* chain, std::initializer_list<const RasterVertex*> entries) {
  chain->count = 0;
  for (const RasterVertex* entry : entries) chain->entries[chain->count++] = entry;
}

// From the top corner in one direction while y does not decrease; of corners on one row the
// chain keeps the outermost. Closed at the bottom corner when the walk stopped above it.
template <bool kLeft>
void WalkChain(EdgeChain* chain, const RasterVertex* polygon, int count, int top, int bottom) {
  chain->entries[0] = &polygon[top];
  chain->count = 1;
  int i = top;
  for (int step = 1; step < count; ++step) {
    i = kLeft ? (i == 0 ? count - 1 : i - 1) : (i == count - 1 ? 0 : i + 1);
    const RasterVertex* last = chain->entries[chain->count - 1];
    const RasterVertex* next = &polygon[i];
    if (next->y < last->y) break;
    if (next->y == last->y) {
      if (kLeft ? next->x < last->x : next->x > last->x) chain->entries[chain->count - 1] = next;
      continue;
    }
    chain->entries[chain->count++] = next;
  }
  if (chain->entries[chain->count - 1]->y < polygon[bottom].y) {
    chain->entries[chain->count++] = &polygon[bottom];
  }
}

}  // namespace

void BuildEdgeChains(TriangleSetup* setup) {
  const RasterVertex* v[3] = {setup->first, setup->second, setup->third};
  int t = 0;
  if (v[1]->y < v[t]->y) t = 1;
  if (v[2]->y < v[t]->y) t = 2;
  const RasterVertex* p0 = v[t];
  const RasterVertex* p1 = v[t == 2 ? 0 : t + 1];
  const RasterVertex* p2 = v[t == 0 ? 2 : t - 1];
  // Clockwise with y down: going forwards from the top corner is the right side.
  setup->topRow = p0->y;
  if (p1->y == p0->y) {
    // Flat top, p1 to the right of p0.
    SetChain(&setup->left, {p0, p2});
    SetChain(&setup->right, {p1, p2});
    setup->bottomRow = p2->y;
  } else if (p2->y == p0->y) {
    // Flat top, p2 to the left of p0.
    SetChain(&setup->left, {p2, p1});
    SetChain(&setup->right, {p0, p1});
    setup->bottomRow = p1->y;
  } else if (p1->y < p2->y) {
    SetChain(&setup->left, {p0, p2});
    SetChain(&setup->right, {p0, p1, p2});
    setup->bottomRow = p2->y;
  } else if (p1->y > p2->y) {
    SetChain(&setup->left, {p0, p2, p1});
    SetChain(&setup->right, {p0, p1});
    setup->bottomRow = p1->y;
  } else {
    // Flat bottom.
    SetChain(&setup->left, {p0, p2});
    SetChain(&setup->right, {p0, p1});
    setup->bottomRow = p1->y;
  }
}

bool BuildPolygonChains(TriangleSetup* setup, const RasterVertex* polygon, int count) {
  if (count < 2) return false;
  int top = 0;
  int bottom = 0;
  for (int i = 1; i < count; ++i) {
    if (polygon[i].y < polygon[top].y) top = i;
    if (polygon[i].y > polygon[bottom].y) bottom = i;
  }
  if (top == bottom) return false;
  setup->topRow = polygon[top].y;
  setup->bottomRow = polygon[bottom].y;
  WalkChain<true>(&setup->left, polygon, count, top, bottom);
  WalkChain<false>(&setup->right, polygon, count, top, bottom);
  return true;
}

bool PrepareTriangle(TriangleSetup* setup, const RECT& clip, ClipStore* store) {
  RasterVertex* corners = setup->corners;
  for (int i = 0; i < 3; ++i) corners[i].outcode = Outcode(corners[i].x, corners[i].y, clip);
  const std::uint8_t all = corners[0].outcode | corners[1].outcode | corners[2].outcode;
  if (corners[0].outcode & corners[1].outcode & corners[2].outcode) return false;
  if (all == 0) {
    BuildEdgeChains(setup);
    return true;
  }
  RasterVertex* in = store->polygon[0];
  RasterVertex* out = store->polygon[1];
  in[0] = *setup->first;
  in[1] = *setup->second;
  in[2] = *setup->third;
  int count = 3;
  for (std::uint8_t bit : {kOutLeft, kOutTop, kOutRight, kOutBottom}) {
    if (!(all & bit)) continue;
    count = ClipPass(in, count, out, bit, clip);
    if (count <= 0) return false;
    RasterVertex* written = out;
    out = in;
    in = written;
  }
  return BuildPolygonChains(setup, in, count);
}

}  // namespace screen
