/*
 * Turns vertex and index arrays into triangle lists for the screen library, drawn either through
 * the 3-D device or by software. Init puts a shape in its hidden start state, and the arrays are
 * attached after it because it clears their pointers. Draw chooses the path at each call and fills
 * list.texture for it, a handle on one path and a texel pointer on the other. For a disc, Create64
 * must come before BuildDisc, which writes only positions, colours and indices into the arrays.
 */
#include "game/battle/fx/fx_prim.h"

#include <algorithm>

#include "game/battle/control/battle.h"
#include "game/battle/fx/fx_heap.h"
#include "game/battle/fx/fx_texture_page.h"
#include "game/core/base/sine_table.h"
#include "game/core/data/settings.h"
#include "game/core/devices/plugin_host.h"
#include "game/core/devices/screen_handles.h"

namespace {

constexpr std::uint32_t kListBlendFlags = 3;
constexpr std::int32_t kGouraud = 2;
constexpr std::int32_t kBlendOne = 2;
constexpr std::int32_t kBlendZero = 1;
constexpr std::int32_t kBlendSrcAlpha = 5;
constexpr std::int32_t kDiscRing = 32;
// How much smaller the disc's dark centre is on each path: the software path's edge is harder.
constexpr std::int32_t kDiscBand3D = 32;
constexpr std::int32_t kDiscBandSoftware = 16;

}  // namespace

std::int32_t FxScale(std::int32_t radius, std::int32_t sine) {
  // The 64-bit product cannot overflow, and adding half of 65536 before the shift rounds to
  // nearest: radius 100 with sine 46341 gives 4666868 >> 16 = 71.
  return static_cast<std::int32_t>((std::int64_t{radius} * sine + 0x8000) >> 16);
}

void FxPrim::Init() {
  list.flags &= ~kListBlendFlags;
  list.shadeMode = kGouraud;
  list.cullMode = 3;
  list.texture = -1;
  list.srcBlend = kBlendOne;
  list.destBlend = kBlendOne;
  list.vertexCount = 0;
  list.indexCount = 0;
  list.vertices = nullptr;
  list.indices = nullptr;
  textureHandle = -1;
  texturePixels = nullptr;
  visible = 0;
  softwareVisible = 1;
  registeredFlag = 1;
}

void FxPrim::SetVertices(D3DTLVERTEX* array, std::int32_t n) {
  list.vertices = array;
  list.vertexCount = n;
  for (std::int32_t i = 0; i < n; ++i)
    array[i] = D3DTLVERTEX{0, 0, 256.0f, 1.0f, 0xFFFFFF, 0, 0, 0};
}

void FxPrim::SetIndices(std::uint16_t* array, std::int32_t n) {
  list.indices = array;
  list.indexCount = n;
}

void FxPrim::SetTextured(std::int32_t mode) {
  if ((mode & 1) != 0) {
    textureHandle = 1;
    texturePixels = EffectTexturePage.page.pixels;
  }
  // Tested last, so mode 3 ends untextured; mode 0 keeps the current choice.
  if ((mode & 2) != 0) {
    textureHandle = -1;
    texturePixels = nullptr;
  }
}

void FxPrim::SetBlend(std::int32_t kind) {
  switch (kind) {
    case 0:
      list.srcBlend = kBlendOne;
      list.destBlend = kBlendZero;
      return;
    case 1:
      list.srcBlend = kBlendOne;
      list.destBlend = kBlendOne;
      break;
    case 2:
      list.srcBlend = kBlendSrcAlpha;
      list.destBlend = kBlendOne;
      break;
    default:
      return;
  }
  list.flags &= ~1u;
  list.shadeMode = kGouraud;
}

std::int32_t FxPrim::Draw() {
  if (visible == 0) return 0;
  if (Settings.EnableDirect3D) {
    list.texture = textureHandle;
    return ScreenTable.DrawPrimitives(ScreenHandles.screen, &list);
  }
  if (softwareVisible != 1) return 0;
  list.texture = reinterpret_cast<std::intptr_t>(texturePixels);
  return ScreenTable.DrawPrimitivesEmu(ScreenHandles.screen, &list) ? 1 : 0;
}

void FxPrim::Release() {
  // The table is left first: once freed, the block can be handed out again, and the table must not
  // still point at it.
  Unregister();
  EffectHeap.Free(this);
}

void FxPrim::Unregister() {
  if (CurrentBattle != nullptr) CurrentBattle->UnregisterOverlay(this);
}

void FxPrim64::Create64() {
  Init();
  if (CurrentBattle != nullptr) CurrentBattle->RegisterOverlay(this);
  SetVertices(vertices, kVertices);
  SetIndices(indices, kIndices);
  registeredFlag = 0;
}

void FxPrim64::BuildDisc(std::int32_t cx, std::int32_t cy, std::int32_t radius,
                         std::uint32_t colour) {
  const std::int32_t band = Settings.EnableDirect3D ? kDiscBand3D : kDiscBandSoftware;
  // A small radius collapses the inner ring onto the centre: radius 20 gives 0 in 3-D and 4 in
  // software.
  const std::int32_t inner = std::max(0, radius - band);
  for (std::int32_t n = 0; n < kDiscRing; ++n) {
    // 32 points lie 8 apart on a turn of 256 angle units; 64 units further on, the sine table
    // reads as a cosine.
    const std::int32_t a = (n * 8) & 255;
    const std::int32_t cosine = SineTable[(a + 64) & 255];
    const std::int32_t sine = SineTable[a];
    D3DTLVERTEX& out = vertices[n];
    out.sx = static_cast<float>(cx + FxScale(radius, cosine));
    out.sy = static_cast<float>(cy + FxScale(radius, sine));
    out.color = colour;
    D3DTLVERTEX& in = vertices[n + kDiscRing];
    in.sx = static_cast<float>(cx + FxScale(inner, cosine));
    in.sy = static_cast<float>(cy + FxScale(inner, sine));
    in.color = 0;
    // The mask wraps point 31 to 0, so the last quad uses 31, 0, 63 and 0, 32, 63; this needs
    // kDiscRing to be a power of two.
    const auto next = static_cast<std::uint16_t>((n + 1) & (kDiscRing - 1));
    std::uint16_t* tri = indices + 6 * n;
    tri[0] = static_cast<std::uint16_t>(n);
    tri[1] = next;
    tri[2] = static_cast<std::uint16_t>(n + kDiscRing);
    tri[3] = next;
    tri[4] = static_cast<std::uint16_t>(next + kDiscRing);
    tri[5] = static_cast<std::uint16_t>(n + kDiscRing);
  }
  visible = 1;
}
