#include "game/effects/event_scene/event_scene_seq1.h"

// The flying meshes are not built yet: the sequence starts and hands the actors to the map.
void EventSceneSequence1::Start(std::uint32_t now) { (void)now; }

bool EventSceneSequence1::DrawActors(Actor* const* drawList, std::int32_t statusValue,
                                     std::int32_t statusMask, std::uint32_t now,
                                     std::uint32_t startClock, std::int32_t& phase) {
  (void)drawList;
  (void)statusValue;
  (void)statusMask;
  (void)now;
  (void)startClock;
  phase = 0;
  return false;
}
