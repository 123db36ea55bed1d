/*
 * Decodes an actor's creation record by position; the reads follow ActorDescriptor's field order,
 * so both must change together.
 */
#include "game/core/world/actor_links.h"

#include "game/core/base/byte_fields.h"

ActorDescriptor ReadActorDescriptor(const std::uint8_t* bytes) {
  return ActorDescriptor{LoadU16(bytes),      LoadU16(bytes + 2), LoadU16(bytes + 4),
                         LoadU16(bytes + 6),  LoadU16(bytes + 8), LoadU16(bytes + 10),
                         LoadU16(bytes + 12), LoadU16(bytes + 14)};
}
