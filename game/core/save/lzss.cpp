#include "game/core/save/lzss.h"

#include <algorithm>

namespace {

constexpr int kRingMask = kLzssRingSize - 1;
// Node index 0 means none, so ring position 0 is never a node; the root lies outside the ring.
constexpr int kNone = 0;
constexpr int kRoot = kLzssRingSize;

}  // namespace

// The ring and the search tree; about 53 KB, so they live on the heap rather than on the
// caller's stack.
struct LzssWriter::Tree {
  std::array<std::uint8_t, kLzssRingSize> ring;
  std::array<int, kLzssRingSize + 1> parent;
  std::array<int, kLzssRingSize + 1> left;
  std::array<int, kLzssRingSize + 1> right;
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
  tree_->parent.fill(kNone);
  tree_->left.fill(kNone);
  tree_->right.fill(kNone);
  r_ = 1;
  count_ = 0;
  remaining_ = 0;
  matchLength_ = 0;
  matchPosition_ = 0;
  // Node 1 is in the tree from the start, as the root's only child.
  tree_->right[kRoot] = 1;
  tree_->parent[1] = kRoot;
}

void LzssWriter::Put(std::uint8_t byte) {
  if (!open_) return;
  if (count_ < kLzssLookAhead) {
    tree_->ring[(r_ + count_) & kRingMask] = byte;
    ++count_;
    return;
  }
  if (remaining_ <= 0) Emit();
  DeleteNode((r_ + kLzssLookAhead) & kRingMask);
  tree_->ring[(r_ + kLzssLookAhead) & kRingMask] = byte;
  r_ = (r_ + 1) & kRingMask;
  InsertNode(r_);
  --remaining_;
}

void LzssWriter::Emit() {
  const int length = std::min(matchLength_, count_);
  if (length <= 1) {
    bits_.WriteBits(1, 1);
    bits_.WriteBits(tree_->ring[r_], 8);
    remaining_ = 1;
  } else {
    bits_.WriteBits(0, 1);
    bits_.WriteBits(static_cast<std::uint32_t>(matchPosition_), 12);
    bits_.WriteBits(static_cast<std::uint32_t>(length - 2), 4);
    remaining_ = length;
  }
}

bool LzssWriter::Close() {
  if (!open_) return false;
  open_ = false;
  // The end of the text: the look-ahead drains without new bytes.
  while (count_ > 0) {
    if (remaining_ <= 0) Emit();
    DeleteNode((r_ + kLzssLookAhead) & kRingMask);
    r_ = (r_ + 1) & kRingMask;
    --count_;
    InsertNode(r_);
    --remaining_;
  }
  bits_.WriteBits(0, 1);
  bits_.WriteBits(0, 12);
  return bits_.Close();
}

void LzssWriter::InsertNode(int r) {
  matchLength_ = 0;
  if (r == 0) return;
  Tree& t = *tree_;
  t.left[r] = kNone;
  t.right[r] = kNone;
  int p = kRoot;
  int cmp = 1;
  for (;;) {
    int& child = cmp >= 0 ? t.right[p] : t.left[p];
    if (child == kNone) {
      child = r;
      t.parent[r] = p;
      return;
    }
    p = child;
    int i = 0;
    for (; i < kLzssLookAhead; ++i) {
      cmp = t.ring[(r + i) & kRingMask] - t.ring[(p + i) & kRingMask];
      if (cmp != 0) break;
    }
    // Among equal lengths the last node on the path wins.
    if (i >= matchLength_) {
      matchPosition_ = p;
      matchLength_ = i;
      if (i >= kLzssLookAhead) break;
    }
  }
  // A full match: r takes p's place in the tree.
  t.parent[r] = t.parent[p];
  t.left[r] = t.left[p];
  t.right[r] = t.right[p];
  if (t.left[p] != kNone) t.parent[t.left[p]] = r;
  if (t.right[p] != kNone) t.parent[t.right[p]] = r;
  int& link = t.right[t.parent[p]] == p ? t.right[t.parent[p]] : t.left[t.parent[p]];
  link = r;
  t.parent[p] = kNone;
}

void LzssWriter::DeleteNode(int p) {
  Tree& t = *tree_;
  if (p == kNone || t.parent[p] == kNone) return;
  int q;
  if (t.right[p] == kNone) {
    q = t.left[p];
  } else if (t.left[p] == kNone) {
    q = t.right[p];
  } else {
    q = t.left[p];
    if (t.right[q] != kNone) {
      do {
        q = t.right[q];
      } while (t.right[q] != kNone);
      t.right[t.parent[q]] = t.left[q];
      if (t.left[q] != kNone) t.parent[t.left[q]] = t.parent[q];
      t.left[q] = t.left[p];
      t.parent[t.left[p]] = q;
    }
    t.right[q] = t.right[p];
    t.parent[t.right[p]] = q;
  }
  if (q != kNone) t.parent[q] = t.parent[p];
  int& link = t.right[t.parent[p]] == p ? t.right[t.parent[p]] : t.left[t.parent[p]];
  link = q;
  t.parent[p] = kNone;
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
