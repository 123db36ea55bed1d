#pragma once

#include <cstdint>

// The path search's queue: a ring of 256 entries filled downwards from the tail and emptied
// downwards from the head, so entries leave in the order they came. One slot stays free: a
// push that would make the ring look empty is dropped.
struct PathQueueEntry {
  std::int16_t x;
  std::int16_t y;
  std::int16_t z;
  std::uint8_t direction;
  std::uint8_t steps;
};

// A cell of the search window.
struct PathNode {
  std::int16_t state;  // 0 unvisited, 1..63 steps left when reached, 64 an actor's cell
  std::int16_t direction;
  std::int32_t parent;
};
static_assert(sizeof(PathNode) == 8);

struct PathQueue {
  PathQueueEntry ring[256];
  std::int32_t head = 0;
  std::int32_t tail = 0;

  bool Empty() const { return head == tail; }
  // False when the ring is full and the entry was dropped.
  bool Push(const PathQueueEntry& entry) {
    const std::int32_t slot = (tail + 255) & 255;
    if (slot == head) return false;
    ring[slot] = entry;
    tail = slot;
    return true;
  }
  PathQueueEntry Pop() {
    head = (head + 255) & 255;
    return ring[head];
  }
};
