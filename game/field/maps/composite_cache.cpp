// The cache of finished tiles, found again by the content of the list that made them, and the
// compose-and-blit pass that uses it.
#include <cstring>

#include "game/core/devices/plugin_host.h"
#include "game/field/maps/sorted_tile_map.h"

namespace {

constexpr std::uint32_t kKeyedByList = 0x80000400u;  // a composite or a mixed list

// A plain sum modulo 65,536, so the order of words or nodes does not change it. Equal checksums
// only suggest equal lists; ListsEqual settles it.
std::uint16_t Checksum(const TileNode& node) {
  std::uint32_t sum = 0;
  for (int i = 0; i < 8; ++i) sum += node.Word(i);
  return static_cast<std::uint16_t>(sum);
}

// Both bytes of the checksum folded into one: lists that differ only in their high byte, such
// as the picture's tiles (whose positions step by whole multiples of 256), would otherwise
// crowd into one or two buckets and turn every lookup into a walk of the whole cache.
std::size_t Bucket(std::uint16_t checksum) { return (checksum ^ (checksum >> 8)) & 0xFFu; }

}  // namespace

// Puts every entry and bucket node on its free list, lowest index first. There are as many nodes
// as entries and they are taken and returned in pairs, so a free entry means a free node too.
// Pixels are not cleared here.
void SortedTileMap::ResetCache() {
  for (int b = 0; b < 256; ++b) buckets[b] = nullptr;
  freeNodes = nullptr;
  for (int i = kCompositeEntries - 1; i >= 0; --i) {
    bucketNodes[i].next = freeNodes;
    freeNodes = &bucketNodes[i];
  }
  freeEntries = nullptr;
  for (int i = kCompositeEntries - 1; i >= 0; --i) {
    entries[i].next = freeEntries;
    freeEntries = &entries[i];
  }
  lruHead = nullptr;
  lruTail = nullptr;
}

// The front is the most recently used entry and lruTail the next to be evicted. The entry must not
// be in the list already, as its old links are overwritten.
void SortedTileMap::LinkFront(CompositeEntry* entry) {
  entry->prev = nullptr;
  entry->next = lruHead;
  if (lruHead != nullptr) lruHead->prev = entry;
  lruHead = entry;
  if (lruTail == nullptr) lruTail = entry;
}

void SortedTileMap::Unlink(CompositeEntry* entry) {
  if (entry->prev != nullptr) entry->prev->next = entry->next;
  if (entry->next != nullptr) entry->next->prev = entry->prev;
  if (lruHead == entry) lruHead = entry->next;
  if (lruTail == entry) lruTail = entry->prev;
  entry->prev = entry->next = nullptr;
}

void SortedTileMap::Evict(CompositeEntry* entry) {
  CompositeBucketNode* node = entry->bucketNode;
  // The bucket is found from the checksum stored in the node, not from the key list, whose buffer
  // may have been refilled since.
  CompositeBucketNode*& bucket = buckets[Bucket(node->keyChecksum)];
  if (node->prev != nullptr) node->prev->next = node->next;
  if (node->next != nullptr) node->next->prev = node->prev;
  if (bucket == node) bucket = node->next;
  node->next = freeNodes;
  freeNodes = node;
  // Must come before the entry joins the free list: both lists use the next field, and Unlink
  // still needs the old value.
  Unlink(entry);
  entry->next = freeEntries;
  freeEntries = entry;
}

// Walks both lists in step and compares operation and operands, not node indexes, so equal lists
// may lie at different places in their buffers. They must also end together. The guard ends a walk
// over a chain that loops, and such lists count as unequal.
bool SortedTileMap::ListsEqual(const TileListHead& a, const TileListBuffer& ba,
                               const TileListHead& b, const TileListBuffer& bb) const {
  if (a.checksum != b.checksum) return false;
  std::uint16_t i = a.first;
  std::uint16_t j = b.first;
  for (int guard = 0; guard < kTileNodeCount; ++guard) {
    if (i == kNoNode || j == kNoNode) return i == j;
    const TileNode& x = ba.nodes[i];
    const TileNode& y = bb.nodes[j];
    if (x.op != y.op || std::memcmp(x.operand, y.operand, sizeof x.operand) != 0) return false;
    // Frame-dependent inputs are equal only within one buffer.
    if (x.op >= 19 && &ba != &bb) return false;
    i = x.next;
    j = y.next;
  }
  return false;
}

// Returns the cached tile for this list, or null. A hit also becomes the most recently used entry
// and moves to the front of its bucket, so tiles in steady use are found early and evicted last.
CompositeEntry* SortedTileMap::FindComposite(const TileListHead& head,
                                             const TileListBuffer& buffer) {
  CompositeBucketNode*& bucket = buckets[Bucket(head.checksum)];
  for (CompositeBucketNode* node = bucket; node != nullptr; node = node->next) {
    CompositeEntry* entry = node->entry;
    if (entry->keyHead == &head) continue;
    // All mixed lists share one signature, so they are told apart by checksum and then content.
    // For any other list the signature alone is the key.
    if (head.signature == kMixedSignature) {
      if (node->keyChecksum != head.checksum || node->keySignature != kMixedSignature ||
          !ListsEqual(head, buffer, *entry->keyHead, *entry->keyBuffer)) {
        continue;
      }
    } else if (node->keySignature != head.signature) {
      continue;
    }
    // The hit is tied to the new list, because ReleaseTiedComposites drops mixed entries still
    // keyed to the buffer that is filled next.
    entry->keyHead = &head;
    entry->keyBuffer = &buffer;
    if (lruHead != entry) {
      Unlink(entry);
      LinkFront(entry);
    }
    if (bucket != node) {
      // The node is not the first of its bucket, so prev is not null.
      node->prev->next = node->next;
      if (node->next != nullptr) node->next->prev = node->prev;
      node->prev = nullptr;
      node->next = bucket;
      bucket->prev = node;
      bucket = node;
    }
    return entry;
  }
  return nullptr;
}

CompositeEntry* SortedTileMap::AllocComposite(const TileListHead& head,
                                              const TileListBuffer& buffer) {
  ++cacheAllocations;
  // With no free entry the least recently used one gives way, which also returns the bucket node
  // taken below.
  if (freeEntries == nullptr) Evict(lruTail);
  CompositeEntry* entry = freeEntries;
  freeEntries = entry->next;
  entry->isVolatile = 0;
  entry->keyHead = &head;
  entry->keyBuffer = &buffer;
  // Runs after freeEntries has moved on, since linking overwrites the entry's next field.
  LinkFront(entry);
  CompositeBucketNode* node = freeNodes;
  freeNodes = node->next;
  node->entry = entry;
  node->keyChecksum = head.checksum;
  node->keySignature = head.signature;
  CompositeBucketNode*& bucket = buckets[Bucket(head.checksum)];
  node->prev = nullptr;
  node->next = bucket;
  if (bucket != nullptr) bucket->prev = node;
  bucket = node;
  entry->bucketNode = node;
  return entry;
}

// The pixels belong to the cache and hold until their entry is evicted and used again, so callers
// must neither keep nor change them.
const std::uint16_t* SortedTileMap::GetComposite(const TileListHead& head,
                                                 const TileListBuffer& buffer) {
  if (CompositeEntry* found = FindComposite(head, buffer)) return found->pixels;
  CompositeEntry* entry = AllocComposite(head, buffer);
  // Composed from black: an empty list shows black.
  std::memset(entry->pixels, 0, sizeof entry->pixels);
  // ComposeTile's result marks tiles that must not outlive the frame; ReleaseTiedComposites drops
  // them.
  entry->isVolatile = ComposeTile(entry->pixels, head.first, buffer) ? 1 : 0;
  return entry->pixels;
}

void SortedTileMap::ReleaseTiedComposites() {
  CompositeEntry* entry = lruHead;
  while (entry != nullptr) {
    // Read before Evict, which reuses the field for the free list.
    CompositeEntry* next = entry->next;
    if (entry->isVolatile != 0 ||
        (entry->keyHead->signature == kMixedSignature && entry->keyBuffer == lists)) {
      Evict(entry);
    }
    entry = next;
  }
}

// Sums the checksums of all cells first, as the cache and ListsEqual depend on them, then draws
// only the cells that differ from the previous frame, and last swaps the two list buffers.
void SortedTileMap::ComposeAndBlit(LockInfo* view) {
  TileListBuffer& current = *lists;
  const TileListBuffer& previous = *previousLists;
  for (auto& row : current.heads) {
    for (TileListHead& head : row) {
      std::uint32_t sum = 0;
      std::uint16_t n = head.first;
      for (int guard = 0; guard < kTileNodeCount && n != kNoNode; ++guard) {
        sum += Checksum(current.nodes[n]);
        n = current.nodes[n].next;
      }
      head.checksum = static_cast<std::uint16_t>(sum);
    }
  }
  std::uint16_t copy[256];
  for (int r = 0; r < kTileRows; ++r) {
    for (int c = 0; c < kTileColumns; ++c) {
      const TileListHead& head = current.heads[r][c];
      const TileListHead& old = previous.heads[r][c];
      const std::uint16_t* pixels = nullptr;
      // Only cells without a second list, now and in the previous frame, can be skipped as
      // unchanged. A cell that has or had one is drawn again.
      if (head.second == kNoNode) {
        bool equal = false;
        if (old.second == kNoNode) {
          if (head.signature != kMixedSignature || old.signature != kMixedSignature) {
            equal = head.signature == old.signature;
          } else {
            equal = ListsEqual(head, current, old, previous);
          }
        }
        if (equal) {
          // Nothing is drawn, but the lookup keeps the tile recent and ties it to the current
          // buffer, so it survives the release below.
          if ((head.signature & kKeyedByList) != 0) FindComposite(head, current);
          continue;
        }
        if ((head.signature & kKeyedByList) == 0) {
          // A plain cell drawn by one chip: its own pixels.
          const TileNode* only = head.first != kNoNode && current.nodes[head.first].next == kNoNode
                                     ? &current.nodes[head.first]
                                     : nullptr;
          if (only != nullptr && only->op == 0 && only->Source<MapChip>() == table.chips &&
              only->Word(0) < table.chipCount) {
            const std::uint16_t k = only->Word(0);
            const std::uint32_t f = table.chips[k].flags;
            // A plain signature holds the lower chip in its low bits and the extra chip from bit
            // 11 up: 0x1805 gives lower 5 and extra 3.
            const std::uint32_t lower = head.signature & 0x7FF;
            const std::uint32_t extra = (head.signature >> 11) & 0x3FF;
            const bool lowerHidden = lower < static_cast<std::uint32_t>(table.chipCount) &&
                                     (table.chips[lower].flags & 0x40000000u) != 0 && k == extra;
            if (lowerHidden || ((f & 0x80000000u) != 0 && (f & 0x20000000u) == 0)) {
              pixels = table.chips[k].pixels;
            }
          }
        }
        if (pixels == nullptr) pixels = GetComposite(head, current);
      } else {
        // The second list is composed over a copy, since drawing into the cached pixels would
        // spoil them for other cells with the same first list.
        std::memcpy(copy, GetComposite(head, current), sizeof copy);
        ComposeTile(copy, head.second, current);
        pixels = copy;
      }
      ScreenTable.DrawMapChipCv(view, 16 * c, 16 * r,
                                reinterpret_cast<const MapChipPixels*>(pixels));
    }
  }
  currentBuffer ^= 1;
  std::swap(lists, previousLists);
  // The linked map uses the same pair of buffers, so its pointers must follow the swap.
  if (linkedMap != nullptr) {
    linkedMap->lists = lists;
    linkedMap->previousLists = previousLists;
  }
  // Must follow the swap, when lists is the older buffer, and come before that buffer is refilled,
  // as mixed entries keyed to it would then point at changed lists.
  ReleaseTiedComposites();
  lists->count = 0;
}
