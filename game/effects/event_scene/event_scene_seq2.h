#pragma once

#include <cstdint>

// Sequence 2 of the event scene (scene effect 32): a camera flight through a star field over the
// picture view, spheres flying by, a mesh that falls onto the leader and a curtain of light.
// The event scene owns one and calls it while sequence 2 plays; `now` is the game's frame
// counter A and `startClock` its value when the sequence began.
class EventSceneSequence2 {
 public:
  // Loads what the sequence keeps the first time it runs and resets the run every time.
  void Start(std::uint32_t now);
  // The picture and star pass, before the map.
  void DrawBeforeMap(std::uint32_t now, std::uint32_t startClock);
  // The flight pass, after everything else.
  void DrawLast(std::uint32_t now, std::uint32_t startClock);
};
