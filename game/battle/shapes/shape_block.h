#pragma once

#include <cstddef>
#include <cstdint>
#include <new>

#include "game/battle/fx/fx_heap.h"
#include "game/battle/fx/fx_prim.h"

// Heap block sizes are rounded up to 8 bytes so that a shape placed after another one keeps the
// alignment of its pointers.
constexpr std::size_t ShapeBlockBytes(std::size_t bytes) { return (bytes + 7) & ~std::size_t{7}; }

// Takes a block of Shape::kBlockBytes from the battle's shape heap and constructs an empty
// shape in it; null when the heap has no such block.
template <class Shape>
Shape* TakeShapeBlock() {
  static_assert(sizeof(Shape) <= Shape::kBlockBytes, "the shape outgrows its heap block");
  static_assert(Shape::kBlockBytes % 8 == 0);
  void* block = EffectHeap.Alloc(Shape::kBlockBytes);
  return block == nullptr ? nullptr : new (block) Shape;
}

// The clock units an element ages per update: 256 / FrameDivisor.
std::int32_t ShapeClockStep();
// The game frame clock (frame counter A); 0 with no game.
std::uint32_t ShapeFrameClock();
// Plays a battle sound effect for a shape (nothing outside a battle).
void ShapeSound(std::int32_t id);
// 0x00gggggg.
std::uint32_t GreyColour(std::int32_t g);
// Sine and cosine of an angle index (256 a turn) as fractions.
double ShapeSin(std::int32_t angle);
double ShapeCos(std::int32_t angle);
