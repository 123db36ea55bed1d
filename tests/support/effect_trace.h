#pragma once

// A phase trace of battle effects: after every frame a test records what each live effect actor
// is doing, the sounds played, and what the effects did to the units and the screen. The trace
// turns into a list of events (frame, text) that a test compares with a table it writes by
// hand from what the effect is meant to do.
//
// Event texts, one kind per prefix (a test filters by prefix):
//   "actor I new P H"    effect actor I came alive, parent P (-1 a root), handler H (HandlerName)
//   "actor I phase N"    its phase changed to N
//   "actor I paused" / "actor I running"   its pause bit changed
//   "actor I free"       it went back to the pool
//   "sound X"            sound id X (hex) started
//   "hp S N" / "mp S N"  unit slot S now has N
//   "flags S +X -Y"      unit slot S gained bits X and lost bits Y (hex)
//   "popup C V"          a sprite of the pool started with words C and V (a number popup:
//                        its chip base and value)
//   "rect L T R B"       the picture view's source rectangle changed
//   "flash on C" / "flash off"   the field view's one-colour flash

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "game/battle/effects/battle_effects.h"

class Battle;

namespace qrvtest {

struct EffectEvent {
  int frame;
  std::string text;
  bool operator==(const EffectEvent&) const = default;
};
std::ostream& operator<<(std::ostream& out, const EffectEvent& event);

class EffectTrace {
 public:
  // Starts listening to the mixer; the battle's units, its engine and the game are read at each
  // Record.
  EffectTrace(Battle& battle, BattleEffects& engine);
  ~EffectTrace();
  EffectTrace(const EffectTrace&) = delete;
  EffectTrace& operator=(const EffectTrace&) = delete;

  // A name for a handler in the trace; handlers without one show as "?".
  void Name(EffectHandler handler, std::string name);
  // Takes the state after frame `frame` and adds what changed since the last one.
  void Record(int frame);

  const std::vector<EffectEvent>& Events() const { return events_; }
  // The events whose text starts with one of the prefixes, e.g. {"sound", "hp"}.
  std::vector<EffectEvent> Events(std::initializer_list<std::string_view> prefixes) const;
  // The first frame with an event of exactly this text; -1 none.
  int FrameOf(std::string_view text) const;
  int Count(std::string_view text) const;

 private:
  struct ActorState {
    bool live = false;
    std::int32_t phase = 0;
    bool paused = false;
  };
  struct UnitState {
    bool present = false;
    std::int32_t hp = 0;
    std::int32_t mp = 0;
    std::uint32_t flags = 0;
  };
  void Add(int frame, std::string text);
  std::string HandlerName(EffectHandler handler) const;
  static void OnSound(std::int32_t id, bool loop);

  Battle& battle_;
  BattleEffects& engine_;
  std::vector<std::pair<EffectHandler, std::string>> names_;
  std::vector<EffectEvent> events_;
  std::vector<std::int32_t> pendingSounds_;
  ActorState actors_[kEffectActors];
  std::vector<UnitState> units_;
  std::map<std::int32_t, std::int32_t> popups_;
  std::int32_t rect_[4] = {0, 0, 512, 320};
  std::uint8_t flash_ = 0;
  bool first_ = true;
  void (*previousObserver_)(std::int32_t, bool) = nullptr;
};

}  // namespace qrvtest
