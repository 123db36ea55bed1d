/*
 * Builds five nested rectangles as forty line vertices in temporary memory, takes one pulse
 * position from the installed hooks' clock, and hands all the rings to the screen in a single line
 * draw.
 */
#include "game/core/graphics/highlight_rect.h"

#include "game/core/base/arena.h"
#include "game/core/devices/plugin_host.h"
#include "game/core/devices/screen_handles.h"
#include "game/core/graphics/graphics_hooks.h"

namespace {

constexpr int kRings = 5;
constexpr int kVertices = kRings * 4 * 2;
// Each ring's alpha at the start and at the end of the pulse, from the outside in.
constexpr std::int32_t kRingAlpha[kRings][2] = {{64, 0}, {128, 32}, {255, 96}, {128, 32}, {64, 0}};

}  // namespace

void DrawHighlightRect(const RECT* rect, std::uint32_t colour) {
  TempBlock block(kVertices * sizeof(D3DTLVERTEX));
  auto* vertices = static_cast<D3DTLVERTEX*>(block.Get());
  const GraphicsHooks* hooks = CurrentGraphicsHooks();
  const std::uint32_t clock = hooks != nullptr ? hooks->FrameCounterA() : 0;
  // The pulse falls from 255 to 16 within 16 steps of c, jumps to 0 and climbs back.
  const std::int32_t c = static_cast<std::int32_t>(clock / 64 % 256);
  // c moves one step per 64 clock counts. c = 8 gives d = 128, c = 15 gives 16, c = 16 gives 0 and
  // c = 255 gives 253; d is then 255 again at c = 0.
  const std::int32_t d = c < 16 ? 255 - c * 255 / 16 : (c - 16) * 255 / 240;
  D3DTLVERTEX* v = vertices;
  const auto point = [&v](std::int32_t x, std::int32_t y, std::uint32_t rgba) {
    *v++ = D3DTLVERTEX{static_cast<float>(x), static_cast<float>(y), 1280.0f, 1.0f, rgba, 0, 0, 0};
  };
  for (int k = 0; k < kRings; ++k) {
    // The middle ring, k = 2, lies on the rectangle's own edge: left 10 and right 20 give columns
    // 10 and 19, taking right as exclusive.
    const std::int32_t l = rect->left - 2 + k;
    const std::int32_t t = rect->top - 2 + k;
    const std::int32_t r = rect->right + 1 - k;
    const std::int32_t b = rect->bottom + 1 - k;
    const std::int32_t a0 = kRingAlpha[k][0];
    // At d = 128 the middle ring gets 255 - 79 = 176.
    const std::int32_t alpha = a0 + (kRingAlpha[k][1] - a0) * d / 255;
    const std::uint32_t rgba = static_cast<std::uint32_t>(alpha) << 24 | (colour & 0xFFFFFF);
    point(l, t, rgba);
    point(r, t, rgba);
    point(r, t, rgba);
    point(r, b + 1, rgba);
    point(r, b, rgba);
    point(l, b, rgba);
    point(l, b, rgba);
    point(l, t, rgba);
  }
  PrimitiveList list{0, 1, 1, -1, kVertices, 0, 5, 6, vertices, nullptr};
  ScreenTable.DrawLines(ScreenHandles.screen, &list, false);
}
