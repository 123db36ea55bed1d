#include "game/effects/event_scene/event_scene_seq2.h"

// The flight is not built yet: the sequence starts and draws nothing.
void EventSceneSequence2::Start(std::uint32_t now) { (void)now; }

void EventSceneSequence2::DrawBeforeMap(std::uint32_t now, std::uint32_t startClock) {
  (void)now;
  (void)startClock;
}

void EventSceneSequence2::DrawLast(std::uint32_t now, std::uint32_t startClock) {
  (void)now;
  (void)startClock;
}
