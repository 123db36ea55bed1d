/*
 * Provides two textured quads that differ in how they move: one is a rectangle placed, turned and
 * tinted by the caller, the other stands on a point and stretches upward while it narrows. Create
 * returns null when no block is available and otherwise runs Setup, which writes the texture
 * corners and indices once. Update rewrites only positions and colours, so it depends on Setup
 * having run.
 */
#include "game/battle/shapes/quad_shapes.h"

#include <cmath>

#include "game/battle/fx/fx_texture_page.h"
#include "game/battle/shapes/effect_curve.h"
#include "game/battle/shapes/shape_block_internal.h"

namespace {

// Two triangles over the corners 0..3, and the texture rectangle on the corners in order (left,
// top), (right, top), (right, bottom), (left, bottom).
void SetQuadTexels(D3DTLVERTEX* vertices, std::uint16_t* indices, std::int32_t u, std::int32_t v,
                   std::int32_t w, std::int32_t h) {
  const float left = Texel(u);
  const float top = Texel(v);
  // The far edges name the last texel inside the rectangle, not the one after it: u = 48 and w =
  // 48 span 48 to 95.
  const float right = Texel(u + w - 1);
  const float bottom = Texel(v + h - 1);
  const float us[4] = {left, right, right, left};
  const float vs[4] = {top, top, bottom, bottom};
  for (int i = 0; i < 4; ++i) {
    vertices[i].tu = us[i];
    vertices[i].tv = vs[i];
  }
  static constexpr std::uint16_t kQuad[6] = {0, 1, 2, 0, 2, 3};
  for (int i = 0; i < 6; ++i) indices[i] = kQuad[i];
}

}  // namespace

// ---- SpriteQuadShape

SpriteQuadShape* SpriteQuadShape::Create(std::int32_t textureFile, std::int32_t blendKind,
                                         std::int32_t u, std::int32_t v, std::int32_t w,
                                         std::int32_t h) {
  SpriteQuadShape* shape = TakeShapeBlock<SpriteQuadShape>();
  if (shape != nullptr) shape->Setup(textureFile, blendKind, u, v, w, h);
  return shape;
}

void SpriteQuadShape::Setup(std::int32_t textureFile, std::int32_t blendKind, std::int32_t u,
                            std::int32_t v, std::int32_t w, std::int32_t h) {
  Init();
  RegisterShape(this);
  SetVertices(vertices, 4);
  SetIndices(indices, 6);
  // Without a texture file the caller's rectangle is ignored, and all four corners get the same
  // texel coordinates.
  if (textureFile > 0) {
    TextureShape(this, textureFile);
    SetQuadTexels(vertices, indices, u, v, w, h);
  } else {
    SetQuadTexels(vertices, indices, 1, 1, 1, 1);
  }
  SetBlend(blendKind);
}

void SpriteQuadShape::Update(std::int32_t x, std::int32_t y, std::int32_t width,
                             std::int32_t height, std::int32_t rotation, std::int32_t grey) {
  const std::int32_t dxs[4] = {0, width, width, 0};
  const std::int32_t dys[4] = {0, 0, height, height};
  const double c = ShapeCos(rotation);
  const double s = ShapeSin(rotation);
  const std::uint32_t colour = GreyColour(grey);
  for (int i = 0; i < 4; ++i) {
    double px = x + dxs[i];
    double py = y + dys[i];
    // Only a positive rotation turns the quad; zero and negative values leave it upright. A
    // rotation of 64 is a quarter turn: the top right corner moves to straight below the top left
    // one.
    if (rotation > 0) {
      px = x + dxs[i] * c - dys[i] * s;
      py = y + dys[i] * c + dxs[i] * s;
    }
    vertices[i].sx = static_cast<float>(px);
    vertices[i].sy = static_cast<float>(py);
    vertices[i].color = colour;
  }
  visible = 1;
}

// ---- QuadShape

QuadShape* QuadShape::Create(std::int32_t u, std::int32_t v, std::int32_t w, std::int32_t h) {
  QuadShape* shape = TakeShapeBlock<QuadShape>();
  if (shape != nullptr) shape->Setup(u, v, w, h);
  return shape;
}

void QuadShape::Setup(std::int32_t u, std::int32_t v, std::int32_t w, std::int32_t h) {
  Init();
  RegisterShape(this);
  SetVertices(vertices, 4);
  SetIndices(indices, 6);
  TextureShape(this, kPage);
  list.cullMode = 1;
  SetQuadTexels(vertices, indices, u, v, w, h);
  // The size is kept because Update scales its curves from it on each call.
  width = w;
  height = h;
}

// With w = 32, h = 40 and A = 1000, t = 0 gives a quad 32 wide and 40 tall, t = 500 gives 9.6 by
// 80, and t = 1000 gives no width and a height of 200. t is not clamped, so past A the parabolas
// would run on.
void QuadShape::Update(std::int32_t x, std::int32_t y, std::int32_t A, std::int32_t t) {
  const double w = width;
  const double h = height;
  double hw = 0;
  double ht = 5 * h;
  // A span of no length has no curve through it: the quad is shown in its end state.
  if (A > 0) {
    const double end = A;
    const CurvePoint halfWidth[] = {{0, w}, {end / 2, 0.3 * w}, {end, 0}};
    const CurvePoint tall[] = {{0, h}, {end / 2, 2 * h}, {end, 5 * h}};
    // The curve holds the full width, and half of it goes to each side of x.
    hw = 0.5 * EffectCurve::Lagrange(halfWidth, 3, t);
    ht = EffectCurve::Lagrange(tall, 3, t);
  }
  const double xs[4] = {x - hw, x + hw, x + hw, x - hw};
  // The lower corners stay on y, so all growth goes upward. The corner order must match the one
  // SetQuadTexels used.
  const double ys[4] = {y - ht, y - ht, static_cast<double>(y), static_cast<double>(y)};
  for (int i = 0; i < 4; ++i) {
    vertices[i].sx = static_cast<float>(xs[i]);
    vertices[i].sy = static_cast<float>(ys[i]);
    vertices[i].color = 0xFFFFFF;
  }
  visible = 1;
}
