#pragma once

#include <array>
#include <cstdint>

#include "drivers/contracts/script_extension.h"

namespace qrvtest {

// A game for the script extension's handlers: 128 actors of the eight fields the view
// exposes and a frame divisor the test sets. View() is the C view a handler receives.
class ExtGameDouble {
 public:
  static constexpr std::int32_t kActors = 128;
  static constexpr std::int32_t kFields = 8;
  using Actor = std::array<std::int32_t, kFields>;

  ExtGameDouble();
  ExtGameDouble(const ExtGameDouble&) = delete;
  ExtGameDouble& operator=(const ExtGameDouble&) = delete;

  ExtGameView* View() { return &view_; }

  Actor& ActorAt(std::int32_t index) { return actors_[static_cast<std::size_t>(index)]; }
  std::int32_t Field(std::int32_t index, ExtActorField field) const {
    return actors_[static_cast<std::size_t>(index)][static_cast<std::size_t>(field)];
  }
  void SetFrameDivisor(std::int32_t divisor) { frameDivisor_ = divisor; }
  // Fills every field of every actor with a value made from its actor and field numbers.
  void FillWithPattern();
  const std::array<Actor, kActors>& Actors() const { return actors_; }

 private:
  static std::int32_t ActorCount(void* game);
  static std::int32_t GetActorField(void* game, std::int32_t actor, std::int32_t field);
  static void SetActorField(void* game, std::int32_t actor, std::int32_t field, std::int32_t value);
  static std::int32_t FrameDivisor(void* game);

  std::array<Actor, kActors> actors_{};
  std::int32_t frameDivisor_ = 1;
  ExtGameView view_;
};

}  // namespace qrvtest
