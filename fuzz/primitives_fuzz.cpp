// primitives: the input is a clip rectangle, a primitive list with raw vertex bit patterns
// (NaN, infinities and huge values among them), optional indices and texture, and a few lines
// (see qrvtools::ReadPrimitivesFuzzInput). The list is rasterised and drawn as lines, pairs
// and strip, and the lines are drawn one by one, through the in-process RGB565 cores into a
// canary-guarded 640x480 target; nothing outside the clip rectangle may change.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "drivers/screen/primitive_cores.h"
#include "drivers/screen/screen_core.h"
#include "fuzz/canary_target.h"
#include "tools/fuzz_seeds/primitives_input.h"

namespace {

// One target for every input: pixels inside a clip may change, the rest never.
CanaryTarget* target = nullptr;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  target = new CanaryTarget;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using Layout = screen::Rgb565;
  const qrvtools::PrimitivesFuzzInput input =
      qrvtools::ReadPrimitivesFuzzInput(std::span(data, size));
  // Exact-size copies, so that a read past the arrays is seen by the address sanitizer.
  const std::size_t vertexCount = input.vertices.size();
  auto vertices = std::make_unique<D3DTLVERTEX[]>(vertexCount);
  for (std::size_t k = 0; k < vertexCount; ++k) vertices[k] = input.vertices[k];
  auto indices = std::make_unique<std::uint16_t[]>(input.indices.size());
  for (std::size_t k = 0; k < input.indices.size(); ++k) indices[k] = input.indices[k];
  std::vector<std::uint16_t> texels;
  if (input.options & qrvtools::PrimitivesFuzzInput::kTextured) {
    texels = qrvtools::PrimitivesFuzzTexels(input.textureSeed);
  }
  PrimitiveList list = input.fields;
  list.vertices = vertices.get();
  list.indices =
      (input.options & qrvtools::PrimitivesFuzzInput::kIndexed) ? indices.get() : nullptr;
  list.texture = texels.empty() ? 0 : reinterpret_cast<std::intptr_t>(texels.data());

  const RECT clip = input.Clip();
  screen::RasterizeList<Layout>(target->Info(), &list, &clip);
  screen::DrawLineList<Layout>(target->Info(), &list, false, &clip);
  screen::DrawLineList<Layout>(target->Info(), &list, true, &clip);
  for (const qrvtools::PrimitivesLine& line : input.lines) {
    screen::DrawLine<Layout>(target->Info(), line.x1, line.y1, line.x2, line.y2, line.colour,
                             line.alpha, &clip);
  }
  target->RequireUnchangedOutside(clip);
  target->RestoreInside(clip);
  return 0;
}
