#pragma once

#include <cstdint>

#include "drivers/contracts/screen_records.h"

// A triangle list of the battle's effects, handed to the screen library as it stands: the
// list head comes first. Shapes keep their vertex and index arrays inline after these fields,
// so building and animating one allocates nothing.
struct FxPrim {
  // Nothing is drawn until a shape is built.
  FxPrim() = default;

  // No blending flags, Gouraud, cull mode 3, additive blend, no arrays, no texture, hidden,
  // drawn on both paths, drawn in the battle's layer pass.
  void Init();
  // Points the list at `array` and sets its n vertices to the neutral vertex.
  void SetVertices(D3DTLVERTEX* array, std::int32_t n);
  void SetIndices(std::uint16_t* array, std::int32_t n);
  // Bit 0: sample the effect texture page; bit 1: untextured.
  void SetTextured(std::int32_t mode);
  // 0 opaque, 1 additive, 2 additive by source alpha; other kinds change nothing.
  void SetBlend(std::int32_t kind);
  // The screen library's answer (the 3-D path's result code, 1 for a software draw); 0 when
  // nothing was drawn.
  std::int32_t Draw();
  // Leaves the battle's overlay table and gives the shape's heap block back.
  void Release();
  // Leaves the battle's overlay table only (for shapes that do not live in the heap).
  void Unregister();

  PrimitiveList list{0, 2, 3, -1, 0, 0, 2, 2, nullptr, nullptr};
  // The device's texture slot for the 3-D path (1), -1 none.
  std::int32_t textureHandle = -1;
  // The page's texels for the software path, null none.
  const std::uint16_t* texturePixels = nullptr;
  std::uint8_t visible = 0;
  // 0 keeps the shape off the software path.
  std::uint8_t softwareVisible = 1;
  // 0: drawn in the map views' pass; otherwise in the battle's layer pass.
  std::uint8_t registeredFlag = 1;
};

// A shape of 64 vertices and 64 triangles: the selectors' discs.
struct FxPrim64 : FxPrim {
  static constexpr std::int32_t kVertices = 64;
  static constexpr std::int32_t kIndices = 192;

  // Init, registered for the map views' pass, with its inline arrays.
  void Create64();
  // Two rings of 32 around (cx, cy): the outer one of `radius` and `colour`, the inner one
  // black and smaller, joined by 64 triangles; shows the disc.
  void BuildDisc(std::int32_t cx, std::int32_t cy, std::int32_t radius, std::uint32_t colour);

  D3DTLVERTEX vertices[kVertices];
  std::uint16_t indices[kIndices];
};

// 16.16 product of a radius and a sine table entry, rounded to whole pixels.
std::int32_t FxScale(std::int32_t radius, std::int32_t sine);
