/*
 * Turns battle state into a list of text events by comparing snapshots. While a trace exists, a
 * mixer observer queues the sounds played; each Record drains that queue, then compares actors,
 * units, pool sprites and the screen with the values kept from the previous Record and appends an
 * event per difference. The test must call Record once after each frame, since a change undone
 * between two calls leaves no event. The query methods only read the collected list.
 */
#include "tests/support/effect_trace.h"

#include <cstdio>
#include <ostream>

#include "game/battle/control/battle.h"
#include "game/battle/pool/sprite_effect_pool.h"
#include "game/battle/units/battle_unit.h"
#include "game/core/audio/sound_mixer.h"
#include "game/core/world/game.h"

namespace qrvtest {

namespace {

// The trace that hears the mixer; one at a time.
EffectTrace* listeningTrace = nullptr;
// A plain function pointer carries no object, so OnSound reaches the listening trace's queue
// through this pointer.
std::vector<std::int32_t>* heardSounds = nullptr;

// Lower case without prefix or padding: 255 gives "ff". Eight digits and the terminator fit the
// buffer.
std::string Hex(std::uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "%x", value);
  return text;
}

}  // namespace

std::ostream& operator<<(std::ostream& out, const EffectEvent& event) {
  return out << "{f" << event.frame << " " << event.text << "}";
}

// The rectangle and flash are copied here so that the first Record reports them only if they
// changed since construction.
EffectTrace::EffectTrace(Battle& battle, BattleEffects& engine) : battle_(battle), engine_(engine) {
  listeningTrace = this;
  heardSounds = &pendingSounds_;
  previousObserver_ = Mixer.SetPlayObserver(&EffectTrace::OnSound);
  if (const Game* game = Game::Instance()) {
    std::copy(std::begin(game->pictureRect), std::end(game->pictureRect), rect_);
    flash_ = game->screenFlash;
  }
}

// The observer goes back before the queue it fills is destroyed with this object.
EffectTrace::~EffectTrace() {
  Mixer.SetPlayObserver(previousObserver_);
  if (listeningTrace == this) {
    listeningTrace = nullptr;
    heardSounds = nullptr;
  }
}

void EffectTrace::OnSound(std::int32_t id, bool) {
  if (heardSounds != nullptr) heardSounds->push_back(id);
}

void EffectTrace::Name(EffectHandler handler, std::string name) {
  names_.emplace_back(handler, std::move(name));
}

// Linear search, so the first name registered for a handler wins.
std::string EffectTrace::HandlerName(EffectHandler handler) const {
  for (const auto& [known, name] : names_) {
    if (known == handler) return name;
  }
  return "?";
}

void EffectTrace::Add(int frame, std::string text) { events_.push_back({frame, std::move(text)}); }

// Within one frame the events are grouped by kind (sounds, actors, units, popups, rectangle,
// flash), not by the moment they happened; expected tables must follow that order.
void EffectTrace::Record(int frame) {
  // Sounds in the order they were played during the frame.
  for (const std::int32_t id : pendingSounds_) {
    Add(frame, "sound " + Hex(static_cast<std::uint32_t>(id)));
  }
  pendingSounds_.clear();

  for (int i = 0; i < kEffectActors; ++i) {
    const EffectActor& actor = engine_.actors[i];
    ActorState& was = actors_[i];
    const bool live = (actor.flags & kEffectFree) == 0;
    const std::string name = "actor " + std::to_string(i);
    if (live && !was.live) {
      const int parent = actor.parent != nullptr ? engine_.IndexOf(*actor.parent) : -1;
      Add(frame, name + " new " + std::to_string(parent) + " " + HandlerName(actor.handler));
      // A new actor is compared with phase 0 and running, so one that starts in phase 0 logs just
      // "new", while one already in phase 2 logs "new" and then "phase 2".
      was.phase = 0;
      was.paused = false;
    } else if (!live && was.live) {
      Add(frame, name + " free");
    }
    if (live) {
      if (actor.phase != was.phase) Add(frame, name + " phase " + std::to_string(actor.phase));
      const bool paused = (actor.flags & kEffectPaused) != 0;
      if (paused != was.paused) Add(frame, name + (paused ? " paused" : " running"));
      was.phase = actor.phase;
      was.paused = paused;
    }
    was.live = live;
  }

  units_.resize(kBattleSlots);
  for (int slot = 0; slot < kBattleSlots; ++slot) {
    const BattleUnit* unit = battle_.units[slot];
    UnitState& was = units_[static_cast<std::size_t>(slot)];
    if (unit == nullptr) {
      // Forgetting the old unit keeps a later one in this slot from being compared with its
      // values; the newcomer's first Record only sets the baseline.
      was = UnitState{};
      continue;
    }
    const UnitState now{true, unit->Hp(), unit->Mp(), unit->flags};
    const std::string tail = " " + std::to_string(slot) + " ";
    if (!first_ && was.present) {
      if (now.hp != was.hp) Add(frame, "hp" + tail + std::to_string(now.hp));
      if (now.mp != was.mp) Add(frame, "mp" + tail + std::to_string(now.mp));
      if (now.flags != was.flags) {
        // Gained bits come first, then lost ones: going from 5 to 6 gives "+2 -1".
        Add(frame, "flags" + tail + "+" + Hex(now.flags & ~was.flags) + " -" +
                       Hex(was.flags & ~now.flags));
      }
    }
    was = now;
  }

  if (const SpriteEffectPool* pool = battle_.EffectPool(); pool != nullptr) {
    for (std::int32_t i = 0; i < pool->count; ++i) {
      const SpriteSlot& slot = pool->slots[i];
      const bool busy = (slot.state & SpriteSlot::kFree) == 0;
      // The map creates a missing entry as 0, so a slot seen for the first time counts as having
      // been free.
      std::int32_t& wasBusy = popups_[i];
      // Only the step from free to busy is logged, and sprites already busy at the first Record
      // are taken as the starting state.
      if (busy && wasBusy == 0 && !first_)
        Add(frame,
            "popup " + std::to_string(slot.params[1]) + " " + std::to_string(slot.params[2]));
      wasBusy = busy ? 1 : 0;
    }
  }

  if (const Game* game = Game::Instance()) {
    if (!std::equal(std::begin(rect_), std::end(rect_), std::begin(game->pictureRect))) {
      std::copy(std::begin(game->pictureRect), std::end(game->pictureRect), rect_);
      Add(frame, "rect " + std::to_string(rect_[0]) + " " + std::to_string(rect_[1]) + " " +
                     std::to_string(rect_[2]) + " " + std::to_string(rect_[3]));
    }
    if (game->screenFlash != flash_) {
      flash_ = game->screenFlash;
      Add(frame, flash_ != 0 ? "flash on " + Hex(game->screenFlashColour) : "flash off");
    }
  }
  // From now on units and popups have a baseline to be compared with; actors need none, so those
  // live at the first Record are logged as new.
  first_ = false;
}

// Keeps the recorded order; an empty prefix list selects nothing.
std::vector<EffectEvent> EffectTrace::Events(
    std::initializer_list<std::string_view> prefixes) const {
  std::vector<EffectEvent> kept;
  for (const EffectEvent& event : events_) {
    for (const std::string_view prefix : prefixes) {
      if (std::string_view(event.text).substr(0, prefix.size()) == prefix) {
        kept.push_back(event);
        // An event that matches two prefixes, such as "actor" and "actor 1", is still kept once.
        break;
      }
    }
  }
  return kept;
}

int EffectTrace::FrameOf(std::string_view text) const {
  for (const EffectEvent& event : events_) {
    if (event.text == text) return event.frame;
  }
  return -1;
}

int EffectTrace::Count(std::string_view text) const {
  int count = 0;
  for (const EffectEvent& event : events_) count += event.text == text ? 1 : 0;
  return count;
}

}  // namespace qrvtest
