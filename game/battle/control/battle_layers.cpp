// The battle's overlay table, its marker layer and the three draw hooks the game and the map
// views call while a battle runs.
#include <cstdint>

#include "game/battle/control/battle.h"
#include "game/battle/duel/duel_scene.h"
#include "game/battle/fx/fx_prim.h"
#include "game/battle/hud/battle_gauge.h"
#include "game/battle/hud/battle_hud.h"
#include "game/battle/turns/battle_turns.h"
#include "game/battle/units/battle_unit.h"
#include "game/core/devices/plugin_host.h"
#include "game/core/devices/screen_handles.h"
#include "game/core/graphics/chip_set.h"
#include "game/core/world/game.h"
#include "game/field/maps/map.h"
#include "game/menus/status_panel.h"

namespace {

// Valid overlay slots run from 0 to 29; 30 itself is what RegisterOverlay returns when the table
// is full.
constexpr std::int32_t kOverlayCount = 30;
constexpr std::int32_t kListedStatus = 0x2000;
constexpr std::int32_t kMarkerHidden = 0x80;
constexpr std::int32_t kMarkerListed = 0x2;
// The view rectangle on the back buffer.
constexpr std::int32_t kViewLeft = 16;
constexpr std::int32_t kViewTop = 16;
constexpr std::int32_t kViewRight = 528;
constexpr std::int32_t kViewBottom = 336;

// Left and top edges count as inside, right and bottom do not, so the view is 512 by 320 pixels.
bool InsideView(std::int32_t px, std::int32_t py) {
  return px >= kViewLeft && px < kViewRight && py >= kViewTop && py < kViewBottom;
}

// A marker is drawn when a corner of its 64 x 64 box lies in the view; the draw clips the rest.
bool MarkerVisible(std::int32_t x, std::int32_t y) {
  return InsideView(x, y - 32) || InsideView(x + 64, y - 32) || InsideView(x, y + 32) ||
         InsideView(x + 64, y + 32);
}

std::int64_t MarkerKey(const Actor& actor) {
  // Depth outweighs priority: Z 2 with priority 5 gives 131077, still below Z 3 with priority 0 at
  // 196608. The 64-bit product keeps a large Z from overflowing.
  return std::int64_t{actor.DispPosZ} * 65536 + actor.Priority;
}

}  // namespace

void Battle::ClearOverlays() {
  for (FxPrim*& overlay : overlays) overlay = nullptr;
}

// The whole table is searched for the primitive before a free slot is taken; otherwise a gap ahead
// of its old slot would list it twice and draw it twice. A full table stores nothing.
std::int32_t Battle::RegisterOverlay(FxPrim* prim) {
  for (std::int32_t i = 0; i < kOverlayCount; ++i) {
    if (overlays[i] == prim) return i;
  }
  for (std::int32_t i = 0; i < kOverlayCount; ++i) {
    if (overlays[i] == nullptr) {
      overlays[i] = prim;
      return i;
    }
  }
  return kOverlayCount;
}

// Only the pointer is cleared, nothing is freed, and the other primitives keep their slot numbers.
// A primitive must be taken out before it dies, since DrawOverlays calls through every non-null
// entry.
void Battle::UnregisterOverlay(const FxPrim* prim) {
  for (FxPrim*& overlay : overlays) {
    if (overlay == prim) overlay = nullptr;
  }
}

// A primitive belongs to exactly one of the two passes, chosen by its registeredFlag, and slot
// order decides which covers which.
void Battle::DrawOverlays(bool layerPass) {
  for (FxPrim* prim : overlays) {
    if (prim != nullptr && (prim->registeredFlag != 0) == layerPass) prim->Draw();
  }
}

void Battle::DrawGauges() {
  for (BattleUnit* unit : units) {
    if (unit == nullptr || (unit->flags & (kUnitAbsent | kUnitFallen)) != 0) continue;
    if (unit->gauge != nullptr) unit->gauge->Draw();
    if (unit->atGauge != nullptr) unit->atGauge->Draw();
  }
}

void Battle::DrawMarkerLayer() {
  const Game* game = Game::Instance();
  const Map* map = game != nullptr ? game->scene : nullptr;
  const std::int32_t scrollX = map != nullptr ? map->scrollX : 0;
  const std::int32_t scrollY = map != nullptr ? map->scrollY : 0;

  // Insertion by depth key: a marker goes in front of every earlier one whose key is not
  // smaller, so of equal keys the later marker is drawn first.
  std::int32_t listed[kBattleMarkers];
  std::int32_t count = 0;
  for (std::int32_t k = 0; k < kBattleMarkers; ++k) {
    Actor& actor = markers[k].actor;
    if ((actor.Status & kListedStatus) == 0 || (actor.Status & kMarkerHidden) != 0) {
      // The listed bit is refreshed for every marker on each call, even when the draw is skipped
      // below for want of a sheet or a surface.
      actor.Status &= ~kMarkerListed;
      continue;
    }
    actor.Status |= kMarkerListed;
    const std::int64_t key = MarkerKey(actor);
    std::int32_t at = count;
    // With keys 5, 9, 5 for markers 0, 1, 2 the list grows as 0, then 0 1, then 2 0 1. Larger keys
    // are drawn later and so end up on top.
    while (at > 0 && MarkerKey(markers[listed[at - 1]].actor) >= key) {
      listed[at] = listed[at - 1];
      --at;
    }
    listed[at] = k;
    ++count;
  }
  if (count == 0 || layerSheet == nullptr || ScreenHandles.back == nullptr) return;

  LockInfo back{};
  // From here to Unlock the loop may skip a marker but must not return, or the back buffer would
  // stay locked.
  if (!ScreenTable.Lock(ScreenHandles.back, &back)) return;
  for (std::int32_t i = 0; i < count; ++i) {
    const Actor& actor = markers[listed[i]].actor;
    const std::int32_t x = actor.DispPosX - scrollX;
    const std::int32_t y = actor.DispPosY - scrollY;
    if (!MarkerVisible(x, y)) continue;
    std::uint32_t fill = 0;
    // Colour 0 means no fill. Any other is cut to 16 bits and converted in place for the screen
    // surface before use.
    if (actor.Color != 0) {
      auto colour = static_cast<std::uint16_t>(actor.Color);
      ScreenTable.ConvertPixel(ScreenHandles.screen, &colour, 1);
      fill = colour;
    }
    layerSheet->DrawPatternClipped(&back, x + kViewLeft, y + kViewTop, actor.PtnNo, 0, nullptr, 0,
                                   static_cast<std::uint32_t>(actor.Blend), fill, nullptr, nullptr,
                                   nullptr, 0, 0);
  }
  ScreenTable.Unlock(&back);
}

void DrawBattleOverlays() {
  if (CurrentBattle == nullptr) return;
  CurrentBattle->DrawOverlays(false);
}

// The order is the stacking: markers are drawn last and cover the gauges, overlays and pools.
void DrawBattleLayers() {
  if (CurrentBattle == nullptr) return;
  Battle& battle = *CurrentBattle;
  battle.DrawGauges();
  battle.DrawOverlays(true);
  battle.DrawPools();
  battle.DrawMarkerLayer();
}

// Without a HUD the field's status panel stands in its place.
void DrawBattlePanels() {
  if (CurrentBattle == nullptr) return;
  Battle& battle = *CurrentBattle;
  if (battle.hud != nullptr) {
    battle.hud->Draw();
  } else {
    const Game* game = Game::Instance();
    if (game != nullptr && game->statusPanel != nullptr) game->statusPanel->Redraw();
  }
  // The same layers as DrawBattleLayers except the markers, with the duel's panels on top.
  battle.DrawGauges();
  battle.DrawOverlays(true);
  battle.DrawPools();
  if (battle.duel != nullptr) battle.duel->DrawPanels();
}
