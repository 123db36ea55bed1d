/*
 * Packs a text into literals and back references, as a yardstick for the coder under test. Put
 * fills the look-ahead first; from then on each byte moves the window by one: Emit writes a code
 * when the last one is used up, Delete drops the position about to be overwritten, and Insert adds
 * the new start to a search tree while finding the longest match, which the next Emit uses. Code
 * drains the look-ahead and writes the end mark; one object serves for one text.
 */
#include "tests/game/core/save/lzss_model.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "game/core/save/bit_file.h"
#include "game/core/save/byte_stream.h"
#include "game/core/save/lzss.h"

namespace qrvtest {
namespace {

// Byte-by-byte compares over a masked ring, a tree walk from the root for every position, one
// WriteBits call per field.
class ModelCoder {
 public:
  ModelCoder() {
    // Position 1 is linked by hand, since coding starts there and Insert first runs for the
    // position after it.
    right_[kRoot] = 1;
    up_[1] = kRoot;
  }

  std::string Code(const std::string& text) {
    MemorySink sink;
    bits_.Open(sink);
    for (const char c : text) Put(static_cast<std::uint8_t>(c));
    while (count_ > 0) {
      if (remaining_ <= 0) Emit();
      Delete((r_ + kLook) & kMask);
      r_ = (r_ + 1) & kMask;
      --count_;
      Insert(r_);
      --remaining_;
    }
    // A match at position 0 is the end mark; Insert keeps 0 out of the tree, so no real match can
    // have it.
    bits_.WriteBits(0, 1);
    bits_.WriteBits(0, 12);
    bits_.Close();
    return sink.Bytes();
  }

 private:
  static constexpr int kSize = kLzssRingSize;
  static constexpr int kMask = kSize - 1;
  static constexpr int kLook = kLzssLookAhead;
  static constexpr int kRoot = kSize;

  void Put(std::uint8_t byte) {
    if (count_ < kLook) {
      ring_[(r_ + count_++) & kMask] = byte;
      return;
    }
    if (remaining_ <= 0) Emit();
    Delete((r_ + kLook) & kMask);
    ring_[(r_ + kLook) & kMask] = byte;
    r_ = (r_ + 1) & kMask;
    Insert(r_);
    --remaining_;
  }

  void Emit() {
    // Insert also compares ring bytes beyond the end of the text, so the match is cut to what is
    // left.
    const int length = std::min(length_, count_);
    if (length <= 1) {
      bits_.WriteBits(1, 1);
      bits_.WriteBits(ring_[r_], 8);
      remaining_ = 1;
    } else {
      // A match takes 17 bits and a literal 9, so 2 bytes already gain one bit. Length 2 is stored
      // as 0, length 17 as 15.
      bits_.WriteBits(0, 1);
      bits_.WriteBits(static_cast<std::uint32_t>(position_), 12);
      bits_.WriteBits(static_cast<std::uint32_t>(length - 2), 4);
      remaining_ = length;
    }
  }

  void Insert(int r) {
    length_ = 0;
    if (r == 0) return;
    left_[r] = right_[r] = 0;
    int p = kRoot;
    int cmp = 1;
    for (;;) {
      int& child = cmp >= 0 ? right_[p] : left_[p];
      if (child == 0) {
        child = r;
        up_[r] = p;
        return;
      }
      p = child;
      int i = 0;
      for (; i < kLook; ++i) {
        cmp = ring_[(r + i) & kMask] - ring_[(p + i) & kMask];
        if (cmp != 0) break;
      }
      // On a tie the node met later on the walk wins, so the shape of the tree decides the packed
      // bytes.
      if (i >= length_) {
        position_ = p;
        length_ = i;
        if (i >= kLook) break;
      }
    }
    // All kLook bytes are equal: r takes over p's links, and the newer position stays in the ring
    // longer.
    up_[r] = up_[p];
    left_[r] = left_[p];
    right_[r] = right_[p];
    up_[left_[p]] = r;
    up_[right_[p]] = r;
    (right_[up_[p]] == p ? right_[up_[p]] : left_[up_[p]]) = r;
    up_[p] = 0;
  }

  void Delete(int p) {
    if (p == 0 || up_[p] == 0) return;
    int q;
    if (right_[p] == 0) {
      q = left_[p];
    } else if (left_[p] == 0) {
      q = right_[p];
    } else {
      // With two children, the largest node of the left subtree moves into p's place, and its own
      // left child fills the gap.
      q = left_[p];
      if (right_[q] != 0) {
        do {
          q = right_[q];
        } while (right_[q] != 0);
        right_[up_[q]] = left_[q];
        up_[left_[q]] = up_[q];
        left_[q] = left_[p];
        up_[left_[p]] = q;
      }
      right_[q] = right_[p];
      up_[right_[p]] = q;
    }
    up_[q] = up_[p];
    (right_[up_[p]] == p ? right_[up_[p]] : left_[up_[p]]) = q;
    up_[p] = 0;
  }

  BitFileWriter bits_;
  std::vector<std::uint8_t> ring_ = std::vector<std::uint8_t>(kSize, 0);
  // Index 0 stands for none; its links are written but never followed.
  std::vector<int> left_ = std::vector<int>(kSize + 1, 0);
  std::vector<int> right_ = std::vector<int>(kSize + 1, 0);
  std::vector<int> up_ = std::vector<int>(kSize + 1, 0);
  int r_ = 1;
  int count_ = 0;
  int remaining_ = 0;
  int length_ = 0;
  int position_ = 0;
};

}  // namespace

std::string LzssModelCode(const std::string& text) { return ModelCoder().Code(text); }

}  // namespace qrvtest
