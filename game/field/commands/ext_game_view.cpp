/*
 * Gives a script extension access to a game's actors through a table of plain functions. The actor
 * functions take the game as an untyped context pointer, find the actor through Entry and its
 * member through Field; a bad index or an unknown field reads as 0 and drops a write.
 */
#include "game/field/commands/ext_game_view.h"

#include <cstdint>

#include "game/core/data/settings.h"
#include "game/core/state/actor.h"
#include "game/core/world/game.h"

namespace {

std::int32_t ActorCountOf(void* context) {
  const Game* game = static_cast<const Game*>(context);
  return game->actorCount < 0 ? 0 : game->actorCount;
}

// Null for an index outside the registered actors or an empty entry.
Actor* Entry(void* context, std::int32_t index) {
  Game* game = static_cast<Game*>(context);
  // The index is held below kMaxActors as well, so a larger actor count cannot widen the range.
  if (game->actors == nullptr || index < 0 || index >= ActorCountOf(context) ||
      index >= kMaxActors) {
    return nullptr;
  }
  return game->actors[index];
}

std::int32_t* Field(Actor& actor, std::int32_t field) {
  switch (field) {
    case kExtX:
      return &actor.X;
    case kExtY:
      return &actor.Y;
    case kExtZ:
      return &actor.Z;
    case kExtStatus:
      return &actor.Status;
    case kExtDispPosX:
      return &actor.DispPosX;
    case kExtDispPosY:
      return &actor.DispPosY;
    case kExtDispPosZ:
      return &actor.DispPosZ;
    case kExtPriority:
      return &actor.Priority;
    default:
      return nullptr;
  }
}

std::int32_t GetActorField(void* context, std::int32_t index, std::int32_t field) {
  Actor* actor = Entry(context, index);
  std::int32_t* value = actor != nullptr ? Field(*actor, field) : nullptr;
  return value != nullptr ? *value : 0;
}

void SetActorField(void* context, std::int32_t index, std::int32_t field, std::int32_t value) {
  Actor* actor = Entry(context, index);
  if (std::int32_t* target = actor != nullptr ? Field(*actor, field) : nullptr) *target = value;
}

std::int32_t FrameDivisor(void*) { return Settings.frame.divisor; }

}  // namespace

ExtGameView* LiveExtGameView(Game& game) {
  // Built once and shared, so a later call with another game also redirects the pointers handed
  // out earlier.
  static ExtGameView view{sizeof(ExtGameView), nullptr,       ActorCountOf,
                          GetActorField,       SetActorField, FrameDivisor};
  view.game = &game;
  return &view;
}
