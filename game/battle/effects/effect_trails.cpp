/*
 * Lets an effect actor leave afterimages of where it has been. A fixed pool of trails keeps recent
 * display positions in rings, and index links thread the pool into a free list and a doubly linked
 * used list. InitTrails must come first; an action then creates its trail and images, resets them,
 * pushes positions as it moves, places each image at a chosen delay, and frees images and trail
 * together.
 */
#include "game/battle/effects/effect_trails.h"

#include <algorithm>

namespace {

bool IsTrail(std::int32_t index) { return index >= 0 && index < kEffectTrails; }

std::int32_t TrailOf(const Actor& actor) {
  return PackTrailPosition(actor.DispPosX, actor.DispPosY);
}

}  // namespace

void BattleEffects::InitTrails() {
  for (std::int32_t i = 0; i < kEffectTrails; ++i) {
    trails[i] = EffectTrail{};
    trails[i].next = i + 1 < kEffectTrails ? i + 1 : -1;
  }
  usedHead = -1;
  usedTail = -1;
  freeHead = 0;
}

// Takes the free list's head and appends it to the used list's tail. With the pool empty the actor
// gets -1, which the other methods test for.
bool BattleEffects::AllocTrail(EffectActor& actor) {
  if (!IsTrail(freeHead)) {
    actor.trail = -1;
    return false;
  }
  const std::int32_t index = freeHead;
  EffectTrail& trail = trails[index];
  freeHead = trail.next;
  trail.previous = usedTail;
  trail.next = -1;
  if (IsTrail(usedTail)) {
    trails[usedTail].next = index;
  } else {
    usedHead = index;
  }
  usedTail = index;
  actor.trail = index;
  return true;
}

void BattleEffects::FreeTrail(EffectActor& actor) {
  const std::int32_t index = actor.trail;
  if (!IsTrail(index)) return;
  EffectTrail& trail = trails[index];
  if (IsTrail(trail.previous)) {
    trails[trail.previous].next = trail.next;
  } else {
    usedHead = trail.next;
  }
  if (IsTrail(trail.next)) {
    trails[trail.next].previous = trail.previous;
  } else {
    usedTail = trail.previous;
  }
  trail.previous = -1;
  trail.next = freeHead;
  freeHead = index;
  actor.trail = -1;
}

// A false return may leave the trail and the images made so far on the actor; FreeTrailImages
// gives both back.
bool BattleEffects::CreateTrail(EffectActor& actor, std::int32_t n) {
  if (!AllocTrail(actor)) return false;
  n = std::clamp(n, 0, kEffectChildren);
  for (std::int32_t i = 0; i < n; ++i) {
    EffectActor* image = CreateChild(actor, actor.targets, nullptr, 0, 0);
    if (image == nullptr) return false;
    // Images are placed by their actor and never run.
    image->handler = nullptr;
    actor.children[i] = image;
  }
  return true;
}

void BattleEffects::ResetTrail(EffectActor& actor, std::int32_t n) {
  n = std::clamp(n, 0, kEffectChildren);
  for (std::int32_t i = 0; i < n; ++i) {
    EffectActor* image = actor.children[i];
    if (image == nullptr) continue;
    image->actor.Status |= kEffectMoving;
    // With four images the blends are 8, 12, 16 and 20; an n of 0 does not reach the division.
    image->actor.Blend = 16 * (i + 1) / n + 4;
    image->actor.Priority = actor.actor.Priority - 1;
  }
  if (!IsTrail(actor.trail)) return;
  EffectTrail& trail = trails[actor.trail];
  // Filling the whole ring keeps delayed images on the actor until real positions are pushed.
  std::fill(std::begin(trail.positions), std::end(trail.positions), TrailOf(actor.actor));
  trail.head = 0;
}

void BattleEffects::PushTrail(EffectActor& actor) {
  if (!IsTrail(actor.trail)) return;
  EffectTrail& trail = trails[actor.trail];
  // Head steps backwards, so the newest position is at head and older ones follow it.
  trail.head = (trail.head + kTrailPositions - 1) % kTrailPositions;
  trail.positions[trail.head] = TrailOf(actor.actor);
}

void BattleEffects::PlaceTrailImage(EffectActor& actor, std::int32_t i, std::int32_t delay) {
  if (!IsTrail(actor.trail) || i < 0 || i >= kEffectChildren || actor.children[i] == nullptr) {
    return;
  }
  const EffectTrail& trail = trails[actor.trail];
  // Delay 1 is the newest position; the second modulo brings a negative sum back into range.
  const std::int32_t at =
      ((trail.head + delay - 1) % kTrailPositions + kTrailPositions) % kTrailPositions;
  const std::int32_t packed = trail.positions[at];
  EffectActor& image = *actor.children[i];
  image.actor.DispPosX = TrailX(packed);
  image.actor.DispPosY = TrailY(packed);
  image.actor.DispPosZ = actor.actor.DispPosZ;
  Show(image);
}

void BattleEffects::FreeTrailImages(EffectActor& actor, std::int32_t n) {
  n = std::clamp(n, 0, kEffectChildren);
  for (std::int32_t i = 0; i < n; ++i) {
    EffectActor* image = actor.children[i];
    if (image == nullptr) continue;
    image->actor.Status = (image->actor.Status & ~kEffectMoving) | kEffectHidden;
    FreeActor(image);
    actor.children[i] = nullptr;
  }
  FreeTrail(actor);
}
