#pragma once

#include <cstddef>
#include <cstdint>

// The battle's shape heap: one fixed arena block shared out first fit in address order, with
// a fixed table of list nodes. Blocks have exact sizes; a split needs a free list node.
class FxHeap {
 public:
  static constexpr std::size_t kBlockBytes = 102'400;
  static constexpr std::int32_t kNodeCount = 50;

  // One block of the heap; its address is the base plus the sizes of the nodes before it.
  struct Node {
    std::uint8_t inUse = 0;      // the list node itself is taken
    std::uint8_t allocated = 0;  // the block is handed out
    std::uint32_t size = 0;
    Node* next = nullptr;
  };

  // Takes `block` (kBlockBytes, 8-aligned) as the heap's space: one free block over all of it.
  void Init(void* block);
  // The first free block large enough, cut to `size`; null when none fits or a cut would need
  // a list node and all are taken.
  void* Alloc(std::size_t size);
  // Frees the block starting at `block` and merges it with free neighbours; an address that
  // starts no block changes nothing.
  void Free(const void* block);

  std::uint8_t* base = nullptr;
  // Node 0 is the permanent head: taken, allocated, size 0.
  Node nodes[kNodeCount];

 private:
  Node* FreeListNode();
};

// The heap of the running battle, renewed by FxTexturePage::Init.
extern FxHeap EffectHeap;
