#pragma once

#include <cstdint>

// The battle as the game object's drawing sees it: the running battle, and the hooks every
// frame calls. Outside a battle the hooks do nothing.
class Battle {
 public:
  // The actor index of the battle's first actor; script operands above 256 count from it.
  std::int32_t GetActorBase() const;
};

// The running battle; null at all other times.
extern Battle* CurrentBattle;

// The battle's effect-actor layers, at the end of every view draw.
void DrawBattleLayers();
// The battle's panels and overlay layers, in a full redraw.
void DrawBattlePanels();
// The battle's overlay primitives, once in every map frame draw.
void DrawBattleOverlays();
