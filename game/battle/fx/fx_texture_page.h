#pragma once

#include <cstdint>

#include "game/core/graphics/bitmap.h"

// The one 256 x 256 texture the effect shapes sample: the device's texture slot 1 on the 3-D
// path and these texels on the software path.
class FxTexturePage {
 public:
  static constexpr std::int32_t kSide = 256;
  // The common effect page every battle starts with.
  static constexpr std::int32_t kCommonPage = 8653;

  // At the start of every battle: a new page block, the common page, and a new shape heap in
  // a new arena block. The battle's arena release takes both back.
  void Init();
  // Makes `fileId` the page unless it already is. A picture of another size leaves the page
  // black.
  void Select(std::int32_t fileId);

  Bitmap page;
  // The file the page holds, -1 none.
  std::int32_t current = -1;
};

extern FxTexturePage EffectTexturePage;
