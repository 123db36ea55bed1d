#pragma once

#include <cstdint>

#include "game/effects/base/fixed_pool.h"

// One record of the small node pool: three words whose meaning the user gives (a splash keeps
// its birth time and its position in them).
struct NodeRecord16 {
  std::int32_t word[3];
};

// The sixteen-record pool several effects keep their short-lived nodes in: the fixed pool with
// a free list (a full pool hands out nothing; a record given back is the next one taken), and
// an iterator over the records in use in index order, index 16 being the end.
class NodePool16 : public FixedPool<NodeRecord16, 16> {
 public:
  using Iterator = FixedPool::Iterator<FixedPool, NodeRecord16>;
  static constexpr std::int32_t kEnd = 16;

  // At the first record in use, or at the end when none is.
  static Iterator Begin(NodePool16& pool) { return pool.begin(); }
  static Iterator End(NodePool16& pool) { return pool.end(); }
};
