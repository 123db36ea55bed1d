#pragma once

#include <cstdint>

struct Actor;

// Sequence 1 of the event scene (scene effect 32): textured copies of a mesh fly along keyframe
// tracks, each trailing a textured tube, drawn in the actor pass with the map's actors between
// the triangles. The event scene owns one and calls it while sequence 1 plays; `now` is the
// game's frame counter A and `startClock` its value when the sequence began.
class EventSceneSequence1 {
 public:
  // Loads what the sequence keeps the first time it runs and resets the run every time.
  void Start(std::uint32_t now);
  // The track pass. False when `phase` is 0 or the run is over (then `phase` becomes 0): the
  // map draws its actors itself.
  bool DrawActors(Actor* const* drawList, std::int32_t statusValue, std::int32_t statusMask,
                  std::uint32_t now, std::uint32_t startClock, std::int32_t& phase);
};
