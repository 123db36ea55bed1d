#include "game/core/save/lzss.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace {

constexpr int kRingMask = kLzssRingSize - 1;
// Node index 0 means none, so ring position 0 is never a node; the root lies outside the ring.
constexpr int kNone = 0;
constexpr int kRoot = kLzssRingSize;
constexpr std::size_t kBlockBytes = 4096;
// A match at least this long makes the next position's key a near neighbour of the key one
// past the match's position, so the next search starts there.
constexpr int kFingerLength = 2;
// Keys a search from a neighbour may step over before it gives way to a walk from the root.
constexpr int kNearLinks = 48;

// Eight bytes in the order they compare: the first byte is the most significant.
std::uint64_t LoadKeyWord(const std::uint8_t* bytes) {
  static_assert(std::endian::native == std::endian::little);
  std::uint64_t value;
  std::memcpy(&value, bytes, sizeof value);
  return __builtin_bswap64(value);
}

// The 17 bytes of a position, as they compare.
struct MatchKey {
  std::uint64_t head0;
  std::uint64_t head1;
  std::uint32_t last;
};

// How a key stands to a node's key: the length of their common start (17: equal) and whether
// the key's first different byte is the larger one.
struct Order {
  int common;
  bool after;
};

[[gnu::always_inline]] inline Order Compare(const MatchKey& key, const MatchKey& other) {
  static_assert(kLzssLookAhead == 17);
  if (key.head0 != other.head0) {
    return {__builtin_clzll(key.head0 ^ other.head0) >> 3, key.head0 > other.head0};
  }
  if (key.head1 != other.head1) {
    return {8 + (__builtin_clzll(key.head1 ^ other.head1) >> 3), key.head1 > other.head1};
  }
  return {key.last == other.last ? kLzssLookAhead : kLzssLookAhead - 1, key.last > other.last};
}

// Whether `other` is r's key or lies beyond it, seen from a search stepping towards larger
// keys (kUp 1) or smaller ones (0). A step of a near search needs only this; the common
// lengths are taken at its end.
template <int kUp>
[[gnu::always_inline]] inline bool Reached(const MatchKey& key, const MatchKey& other) {
  if (key.head0 != other.head0) return kUp != 0 ? other.head0 > key.head0 : other.head0 < key.head0;
  if (key.head1 != other.head1) return kUp != 0 ? other.head1 > key.head1 : other.head1 < key.head1;
  return kUp != 0 ? other.last >= key.last : other.last <= key.last;
}

}  // namespace

// The ring and the search tree; about 33 KB, so they live on the heap rather than on the
// caller's stack. The tree orders the nodes by their keys, the 17 bytes from their position;
// no two nodes have the same key.
struct LzssWriter::Tree {
  struct Node {
    std::uint16_t child[2];  // left, right
  };
  struct Match {
    int length;
    int position;
  };

  // The first 17 bytes of the ring are kept again behind its end, so the key of every
  // position lies in one piece and a compare needs no masking.
  std::array<std::uint8_t, kLzssRingSize + kLzssLookAhead> ring;
  std::array<Node, kLzssRingSize + 1> nodes;
  std::array<std::uint16_t, kLzssRingSize + 1> parent;
  // The nodes before and after each node in key order, so a search from a near node steps to
  // the next key with one load rather than a climb through the tree.
  std::array<std::uint16_t, kLzssRingSize + 1> before;
  std::array<std::uint16_t, kLzssRingSize + 1> after;
  std::array<std::uint8_t, kBlockBytes> block;

  void Store(int position, std::uint8_t byte) {
    ring[position] = byte;
    if (position < kLzssLookAhead) ring[position + kLzssRingSize] = byte;
  }

  MatchKey KeyAt(int position) const {
    const std::uint8_t* bytes = &ring[position];
    return {LoadKeyWord(bytes), LoadKeyWord(bytes + 8), bytes[16]};
  }

  bool InTree(int node) const { return node != kNone && parent[node] != kNone; }

  void Attach(int r, int owner, int side) {
    nodes[owner].child[side] = static_cast<std::uint16_t>(r);
    parent[r] = static_cast<std::uint16_t>(owner);
    // A new leaf lies between its parent and the parent's neighbour on the same side.
    int previous = kNone;
    int next = kNone;
    if (owner != kRoot) {
      previous = side != 0 ? owner : before[owner];
      next = side != 0 ? after[owner] : owner;
    }
    Link(previous, r, next);
  }

  void Link(int previous, int r, int next) {
    before[r] = static_cast<std::uint16_t>(previous);
    after[r] = static_cast<std::uint16_t>(next);
    // Index 0 stands for none: its links are written but never read.
    after[previous] = static_cast<std::uint16_t>(r);
    before[next] = static_cast<std::uint16_t>(r);
  }

  void Unlink(int p) {
    after[before[p]] = after[p];
    before[after[p]] = before[p];
  }

  // r takes the place of `old`, whose key is the same.
  void Replace(int old, int r) {
    const Node links = nodes[old];
    nodes[r] = links;
    parent[r] = parent[old];
    // A missing child is index 0, whose parent slot is written but never read: no branch.
    parent[links.child[0]] = static_cast<std::uint16_t>(r);
    parent[links.child[1]] = static_cast<std::uint16_t>(r);
    Node& up = nodes[parent[old]];
    up.child[up.child[1] == old ? 1 : 0] = static_cast<std::uint16_t>(r);
    parent[old] = kNone;
    Link(before[old], r, after[old]);
  }

  // Inserts r by walking from the root, comparing with every node on the path; each node
  // whose common length is at least the best so far becomes the best, so among equal lengths
  // the last one wins. A full match replaces that node.
  Match Walk(int r, const MatchKey& key) {
    Match best{0, 0};
    int p = kRoot;
    int side = 1;
    for (;;) {
      const int child = nodes[p].child[side];
      if (child == kNone) {
        Attach(r, p, side);
        return best;
      }
      p = child;
      // The direction of a walk is not predictable: the step selects rather than branches,
      // but for keys that agree on sixteen bytes.
      const MatchKey other = KeyAt(p);
      const bool firstDiffers = key.head0 != other.head0;
      const bool secondDiffers = key.head1 != other.head1;
      int common;
      if (firstDiffers || secondDiffers) {
        const int after0 = key.head0 > other.head0 ? 1 : 0;
        const int after1 = key.head1 > other.head1 ? 1 : 0;
        side = firstDiffers ? after0 : after1;
        const int common0 = __builtin_clzll((key.head0 ^ other.head0) | 1) >> 3;
        const int common1 = 8 + (__builtin_clzll((key.head1 ^ other.head1) | 1) >> 3);
        common = firstDiffers ? common0 : common1;
      } else {
        const Order order = Compare(key, other);
        common = order.common;
        side = order.after ? 1 : 0;
      }
      const bool better = common >= best.length;
      best.length = better ? common : best.length;
      best.position = better ? p : best.position;
      if (common == kLzssLookAhead) break;
    }
    Replace(p, r);
    return best;
  }

  // The same insertion and result as Walk, found from `finger`, a node whose key is near r's.
  // The walk's path holds r's neighbours in key order: the one whose free side takes r is the
  // last node of the path, and no node between them on the path has a longer common start
  // than the nearer one. So the result is the last node's common length unless the other
  // neighbour's is longer. False, with nothing changed, when the neighbours are too far.
  template <int kAfter>
  bool Near(int r, const MatchKey& key, int finger, const Order& fingerOrder, Match& out) {
    // `from` walks from the finger towards r; `past` is the first node at or beyond r.
    int from = finger;
    int past = kNone;
    for (int budget = kNearLinks;; --budget) {
      if (budget == 0) return false;
      const int next = kAfter != 0 ? after[from] : before[from];
      if (next == kNone) break;
      if (Reached<kAfter>(key, KeyAt(next))) {
        past = next;
        break;
      }
      from = next;
    }
    int pastCommon = 0;
    if (past != kNone) {
      pastCommon = Compare(key, KeyAt(past)).common;
      if (pastCommon == kLzssLookAhead) {
        Replace(past, r);
        out = {kLzssLookAhead, past};
        return true;
      }
    }
    const int fromCommon = from == finger ? fingerOrder.common : Compare(key, KeyAt(from)).common;
    const int previous = kAfter != 0 ? from : past;
    const int next = kAfter != 0 ? past : from;
    const int previousCommon = kAfter != 0 ? fromCommon : pastCommon;
    const int nextCommon = kAfter != 0 ? pastCommon : fromCommon;
    // r hangs right of its predecessor when that side is free, else left of its successor.
    const bool right = (previous != kNone) & (nodes[previous].child[1] == kNone);
    const int owner = right ? previous : next;
    const int other = right ? next : previous;
    const int ownerCommon = right ? previousCommon : nextCommon;
    const int otherCommon = right ? nextCommon : previousCommon;
    nodes[owner].child[right ? 1 : 0] = static_cast<std::uint16_t>(r);
    parent[r] = static_cast<std::uint16_t>(owner);
    Link(previous, r, next);
    out = other == kNone || ownerCommon >= otherCommon ? Match{ownerCommon, owner}
                                                       : Match{otherCommon, other};
    return true;
  }

  bool InsertNear(int r, const MatchKey& key, int finger, Match& out) {
    if (!InTree(finger)) return false;
    const Order order = Compare(key, KeyAt(finger));
    if (order.common == kLzssLookAhead) {
      Replace(finger, r);
      out = {kLzssLookAhead, finger};
      return true;
    }
    return order.after ? Near<1>(r, key, finger, order, out) : Near<0>(r, key, finger, order, out);
  }

  void Delete(int p) {
    if (p == kNone || parent[p] == kNone) return;
    Unlink(p);
    Node* const n = nodes.data();
    const int left = n[p].child[0];
    const int right = n[p].child[1];
    int q;
    if (left == kNone || right == kNone) {
      q = left | right;  // the missing one is 0
    } else {
      // The node before p in key order, the last of its left subtree, takes its place.
      q = before[p];
      if (q != left) {
        const int up = parent[q];
        const int lower = n[q].child[0];
        n[up].child[1] = static_cast<std::uint16_t>(lower);
        parent[lower] = static_cast<std::uint16_t>(up);
        n[q].child[0] = static_cast<std::uint16_t>(left);
        parent[left] = static_cast<std::uint16_t>(q);
      }
      n[q].child[1] = static_cast<std::uint16_t>(right);
      parent[right] = static_cast<std::uint16_t>(q);
    }
    parent[q] = parent[p];
    Node& up = n[parent[p]];
    up.child[up.child[1] == p ? 1 : 0] = static_cast<std::uint16_t>(q);
    parent[p] = kNone;
  }
};

LzssWriter::LzssWriter() : tree_(std::make_unique<Tree>()) { Reset(); }

LzssWriter::~LzssWriter() { Close(); }

bool LzssWriter::Open(const std::string& path) {
  Close();
  Reset();
  open_ = bits_.Open(path);
  return open_;
}

void LzssWriter::Open(ByteSink& sink) {
  Close();
  Reset();
  bits_.Open(sink);
  open_ = true;
}

void LzssWriter::Reset() {
  tree_->ring.fill(0);
  tree_->nodes.fill({{kNone, kNone}});
  tree_->parent.fill(kNone);
  tree_->before.fill(kNone);
  tree_->after.fill(kNone);
  r_ = 1;
  count_ = 0;
  inputCount_ = 0;
  remaining_ = 0;
  matchLength_ = 0;
  matchPosition_ = 0;
  finger_ = kNone;
  pendingBits_ = 0;
  pendingCount_ = 0;
  blockSize_ = 0;
  // Node 1 is in the tree from the start, as the root's only child.
  tree_->nodes[kRoot].child[1] = 1;
  tree_->parent[1] = kRoot;
}

// Bytes put while no stream is open are dropped here.
void LzssWriter::Drain() {
  const int n = inputCount_;
  inputCount_ = 0;
  if (!open_) return;
  int i = 0;
  for (; i < n && count_ < kLzssLookAhead; ++i) {
    tree_->Store((r_ + count_) & kRingMask, input_[i]);
    ++count_;
  }
  for (; i < n; ++i) Step(input_[i]);
}

[[gnu::always_inline]] inline void LzssWriter::Step(std::uint8_t byte) {
  Tree& t = *tree_;
  if (remaining_ <= 0) Emit();
  const int incoming = (r_ + kLzssLookAhead) & kRingMask;
  t.Delete(incoming);
  t.Store(incoming, byte);
  r_ = (r_ + 1) & kRingMask;
  InsertNode(r_);
  --remaining_;
}

void LzssWriter::Emit() {
  const int length = std::min(matchLength_, count_);
  if (length <= 1) {
    PutCode(0x100u | tree_->ring[r_], 9);
    remaining_ = 1;
  } else {
    PutCode(static_cast<std::uint32_t>(matchPosition_ << 4 | (length - 2)), 17);
    remaining_ = length;
  }
}

void LzssWriter::PutCode(std::uint32_t code, int n) {
  pendingBits_ = pendingBits_ << n | code;
  pendingCount_ += n;
  while (pendingCount_ >= 8) {
    pendingCount_ -= 8;
    tree_->block[blockSize_++] = static_cast<std::uint8_t>(pendingBits_ >> pendingCount_);
    if (blockSize_ == kBlockBytes) FlushCodes();
  }
  pendingBits_ &= (std::uint64_t{1} << pendingCount_) - 1;
}

void LzssWriter::FlushCodes() {
  bits_.WriteBytes(tree_->block.data(), blockSize_);
  blockSize_ = 0;
}

bool LzssWriter::Close() {
  if (!open_) return false;
  Drain();
  open_ = false;
  // The end of the text: the look-ahead drains without new bytes.
  while (count_ > 0) {
    if (remaining_ <= 0) Emit();
    tree_->Delete((r_ + kLzssLookAhead) & kRingMask);
    r_ = (r_ + 1) & kRingMask;
    --count_;
    InsertNode(r_);
    --remaining_;
  }
  FlushCodes();
  if (pendingCount_ > 0) bits_.WriteBits(static_cast<std::uint32_t>(pendingBits_), pendingCount_);
  bits_.WriteBits(0, 1);
  bits_.WriteBits(0, 12);
  return bits_.Close();
}

// Position 0 is never a node: its insertion finds no match.
[[gnu::always_inline]] inline void LzssWriter::InsertNode(int r) {
  matchLength_ = 0;
  const int finger = finger_;
  finger_ = kNone;
  if (r == 0) return;
  Tree& t = *tree_;
  const MatchKey key = t.KeyAt(r);
  t.nodes[r] = {{kNone, kNone}};
  Tree::Match match{};
  if (finger == kNone || !t.InsertNear(r, key, (finger + 1) & kRingMask, match)) {
    match = t.Walk(r, key);
  }
  matchLength_ = match.length;
  matchPosition_ = match.position;
  if (match.length >= kFingerLength) finger_ = match.position;
}

bool LzssReader::Open(const std::string& path) {
  Close();
  return bits_.Open(path);
}

void LzssReader::Open(ByteSource& source) {
  Close();
  bits_.Open(source);
}

void LzssReader::Close() {
  bits_.Close();
  Reset();
}

void LzssReader::Reset() {
  ring_.fill(0);
  r_ = 1;
  copyPosition_ = 0;
  copyLeft_ = 0;
  ended_ = false;
  truncated_ = false;
}

int LzssReader::ReadByte() {
  if (ended_) return -1;
  if (copyLeft_ == 0) {
    const bool literal = bits_.ReadBits(1) != 0;
    const std::uint32_t value = bits_.ReadBits(literal ? 8 : 12);
    if (!literal && value != 0 && !bits_.Failed()) {
      copyPosition_ = static_cast<int>(value);
      copyLeft_ = static_cast<int>(bits_.ReadBits(4)) + 2;
    }
    if (bits_.Failed()) {
      ended_ = true;
      truncated_ = true;
      copyLeft_ = 0;
      return -1;
    }
    if (literal) {
      const auto byte = static_cast<std::uint8_t>(value);
      ring_[r_] = byte;
      r_ = (r_ + 1) & kRingMask;
      return byte;
    }
    if (value == 0) {
      ended_ = true;
      return -1;
    }
  }
  const std::uint8_t byte = ring_[copyPosition_];
  ring_[r_] = byte;
  r_ = (r_ + 1) & kRingMask;
  copyPosition_ = (copyPosition_ + 1) & kRingMask;
  --copyLeft_;
  return byte;
}
