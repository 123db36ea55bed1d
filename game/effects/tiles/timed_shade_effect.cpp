/*
 * Turns a script-set stage and the time since it was set into a disc radius, and that radius into
 * nodes in the map's tile lists. Messages and the drawing pass both change the stage through
 * SetStage, which restarts the clock that Radius is measured against. On each draw the radius
 * comes first, then any timed stage change, then the leading actors, then the disc. Nothing is put
 * before Prepare has run, on a map that is not a sorted tile map, or in a stage with a negative
 * radius.
 */
#include "game/effects/tiles/timed_shade_effect.h"

#include <algorithm>
#include <cmath>

#include "game/core/state/actor.h"
#include "game/core/world/actor_math.h"
#include "game/core/world/game.h"
#include "game/effects/base/effect_maths.h"
#include "game/effects/base/map_guards.h"
#include "game/field/maps/sorted_tile_map.h"

namespace {

// The display depth the leading actors are put at, in front of the disc.
constexpr std::int32_t kActorDepth = 528;

}  // namespace

TimedShadeEffect::TimedShadeEffect(const SceneEffectParams& params) { (void)params; }

// Setting the stage it already has still restarts the clock, so the same stage plays again from
// its beginning.
void TimedShadeEffect::SetStage(std::int32_t stage) {
  stage_ = stage;
  Game* game = Game::Instance();
  stageStart_ = game != nullptr ? game->frameCounterB : 0;
}

void TimedShadeEffect::Start() { SetStage(0); }

void TimedShadeEffect::Prepare() { ready_.Set(); }

double TimedShadeEffect::Radius(std::int32_t stage, std::uint32_t t) {
  switch (stage) {
    case 1:
      return kFullRadius * std::min(1.0, t / static_cast<double>(kGrowTime));
    case 2:
      return kFullRadius;
    case 10:
      return kFullRadius * (1.0 - std::min(1.0, t / static_cast<double>(kShrinkTime)));
    default:
      return -1.0;
  }
}

// The level falls from 128 to 0 over the last tile inside the radius. For r = 11 on row 10, column
// 31 is 10 away and gets 128, while column 32 is 10.67 away and gets 42. The clamp must come
// before the narrowing, because far corners go negative and near ones pass 255.
TimedShadeEffect::CornerGrid TimedShadeEffect::Corners(double r) {
  CornerGrid grid{};
  for (int i = 0; i < kGridRows; ++i) {
    for (int j = 0; j < kGridColumns; ++j) {
      const double dy = i - 10;
      const double dx = (j - 16) * 2.0 / 3.0;
      const double level = std::trunc((r - std::sqrt(dy * dy + dx * dx)) * 128.0);
      grid[i][j] = static_cast<std::uint8_t>(std::clamp(level, 0.0, 128.0));
    }
  }
  return grid;
}

void TimedShadeEffect::DrawAfterActors() {
  Game* game = Game::Instance();
  if (!Ready() || game == nullptr) return;
  SortedTileMap* tiles = SortedTiles(*game);
  if (tiles == nullptr) return;
  const std::uint32_t t = game->frameCounterB - stageStart_;
  const double r = Radius(stage_, t);
  if (r < 0) return;
  // The radius is taken before the stage moves on, so this frame still draws the end of the old
  // stage: 11 for growth, as in stage 2, and 0 for shrinking, where PutDisc adds nothing.
  if (stage_ == 1 && t >= kGrowTime) SetStage(2);
  if (stage_ == 10 && t >= kShrinkTime) SetStage(11);
  PutLeadingActors(*game, *tiles);
  PutDisc(*tiles, r);
}

// Actors 0, 1 and 2 (those the table holds) again, in front of the disc, with their shadows.
void TimedShadeEffect::PutLeadingActors(Game& game, SortedTileMap& tiles) {
  const std::int32_t count = std::min(3, actor_math::LoopCount(game.actorCount));
  for (std::int32_t i = 0; i < count && game.actors != nullptr; ++i) {
    Actor* actor = game.actors[i];
    if (actor == nullptr) continue;
    // The depth is swapped only for the PutActor call; the shadow is put after the actor's own
    // depth is back.
    const std::int32_t z = actor->DispPosZ;
    actor->DispPosZ = kActorDepth;
    tiles.PutActor(*actor);
    actor->DispPosZ = z;
    tiles.PutActorShadow(*actor, 0);
  }
}

// Each visible tile with a lit corner gets the base texture at the cell's offset: one level
// when its corners agree, else blended by the four corners. Without a base texture there is
// nothing to lay over the tiles.
void TimedShadeEffect::PutDisc(SortedTileMap& tiles, double r) {
  if (tiles.waterBase == nullptr || r <= 0) return;
  const CornerGrid grid = Corners(r);
  const std::int32_t firstColumn = FloorDiv(tiles.scrollX, 16);
  const std::int32_t firstRow = FloorDiv(tiles.scrollY, 16);
  for (int i = 0; i < kTileRows; ++i) {
    for (int j = 0; j < kTileColumns; ++j) {
      const std::uint8_t tl = grid[i][j];
      const std::uint8_t tr = grid[i][j + 1];
      const std::uint8_t bl = grid[i + 1][j];
      const std::uint8_t br = grid[i + 1][j + 1];
      if ((tl | tr | bl | br) == 0) continue;
      const std::int32_t x = firstColumn + j;
      const std::int32_t y = firstRow + i;
      TileListHead* head = tiles.CellListAt(x, y);
      if (head == nullptr) continue;
      const std::uint16_t* pixels = tiles.waterBase + tiles.CellAt(x, y).textureOffset;
      const TileNode node = tl == tr && tl == bl && tl == br
                                ? TileNode::Pixels(3, kDiscDepth, pixels, tl)
                                : TileNode::Weights(kDiscDepth, pixels, tl, tr, bl, br);
      const std::uint16_t n = tiles.AddNode(node);
      // Once the map has no node left the remaining tiles go without the disc.
      if (n == kNoNode) return;
      tiles.InsertNode(*head, n, n, true);
    }
  }
}

bool TimedShadeEffect::Message(std::int32_t id, EffectMessageData& data) {
  switch (id) {
    case kStepMessage:
      // The step stops at the largest value rather than overflow, though the clock restarts even
      // then.
      SetStage(stage_ < INT32_MAX ? stage_ + 1 : stage_);
      return false;
    case kQueryMessage:
      data.word[0] = stage_;
      SetStage(stage_);
      return false;
    case kSetMessage:
      SetStage(data.word[0]);
      return false;
    default:
      return true;
  }
}
