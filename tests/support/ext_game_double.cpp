/*
 * Backs the C view of script extension handlers with an in-memory actor table. The view carries
 * the object's address as its context, and the static callbacks cast it back to reach the actors
 * and the divisor.
 */
#include "tests/support/ext_game_double.h"

namespace qrvtest {
namespace {

// Shared by the getter, which answers 0 for a bad index, and the setter, which then writes
// nothing.
bool IsValid(std::int32_t actor, std::int32_t field) {
  return actor >= 0 && actor < ExtGameDouble::kActors && field >= 0 &&
         field < ExtGameDouble::kFields;
}

}  // namespace

ExtGameDouble::ExtGameDouble()
    : view_{sizeof(ExtGameView), this, ActorCount, GetActorField, SetActorField, FrameDivisor} {}

// Values are distinct and never 0: actor 2, field 3 holds 2 * 16 + 3 + 7 = 42.
void ExtGameDouble::FillWithPattern() {
  for (std::int32_t a = 0; a < kActors; ++a) {
    for (std::int32_t f = 0; f < kFields; ++f)
      ActorAt(a)[static_cast<std::size_t>(f)] = a * 16 + f + 7;
  }
}

std::int32_t ExtGameDouble::ActorCount(void*) { return kActors; }

std::int32_t ExtGameDouble::GetActorField(void* game, std::int32_t actor, std::int32_t field) {
  if (!IsValid(actor, field)) return 0;
  return static_cast<ExtGameDouble*>(game)->Field(actor, static_cast<ExtActorField>(field));
}

void ExtGameDouble::SetActorField(void* game, std::int32_t actor, std::int32_t field,
                                  std::int32_t value) {
  if (!IsValid(actor, field)) return;
  static_cast<ExtGameDouble*>(game)->ActorAt(actor)[static_cast<std::size_t>(field)] = value;
}

std::int32_t ExtGameDouble::FrameDivisor(void* game) {
  return static_cast<ExtGameDouble*>(game)->frameDivisor_;
}

}  // namespace qrvtest
