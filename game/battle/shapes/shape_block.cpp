/*
 * Small services that the effect shapes build on: clock and sound access, colour and sine lookups,
 * registration, texturing and quad indices. Calls that need a game or a battle test for one first,
 * so without it the frame clock reads 0 and sounds and registrations are dropped.
 */
#include "game/battle/shapes/shape_block.h"

#include "game/battle/control/battle.h"
#include "game/battle/fx/fx_texture_page.h"
#include "game/battle/shapes/shape_block_internal.h"
#include "game/core/base/sine_table.h"
#include "game/core/data/settings.h"
#include "game/core/world/game.h"

std::int32_t ShapeClockStep() { return Settings.FrameStep(); }

std::uint32_t ShapeFrameClock() {
  const Game* game = Game::Instance();
  return game != nullptr ? game->frameCounterA : 0;
}

void ShapeSound(std::int32_t id) {
  if (CurrentBattle != nullptr) CurrentBattle->PlaySe(id, 0);
}

// Only the low byte counts: 255 gives 0x00FFFFFF, but 256 wraps to black.
std::uint32_t GreyColour(std::int32_t g) {
  const auto grey = static_cast<std::uint32_t>(g) & 0xFF;
  return (grey << 16) | (grey << 8) | grey;
}

// The mask wraps negative angles too, so -1 reads entry 255; an entry of 65536 means 1.0.
double ShapeSin(std::int32_t angle) {
  return static_cast<double>(SineTable[angle & 255]) / 65536.0;
}

double ShapeCos(std::int32_t angle) {
  return static_cast<double>(SineTable[(angle + 64) & 255]) / 65536.0;
}

void RegisterShape(FxPrim* prim) {
  if (CurrentBattle != nullptr) CurrentBattle->RegisterOverlay(prim);
}

void TextureShape(FxPrim* prim, std::int32_t fileId) {
  EffectTexturePage.Select(fileId);
  prim->SetTextured(1);
}

void WriteQuadIndices(std::uint16_t* indices, std::int32_t quads) {
  for (std::int32_t k = 0; k < quads; ++k) {
    const auto base = static_cast<std::uint16_t>(4 * k);
    std::uint16_t* out = indices + 6 * k;
    out[0] = base;
    out[1] = static_cast<std::uint16_t>(base + 1);
    out[2] = static_cast<std::uint16_t>(base + 2);
    out[3] = base;
    out[4] = static_cast<std::uint16_t>(base + 2);
    out[5] = static_cast<std::uint16_t>(base + 3);
  }
}
