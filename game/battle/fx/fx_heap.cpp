#include "game/battle/fx/fx_heap.h"

void FxHeap::Init(void* block) {
  base = static_cast<std::uint8_t*>(block);
  for (Node& node : nodes) node = Node{};
  nodes[0] = Node{1, 1, 0, &nodes[1]};
  nodes[1] = Node{1, 0, static_cast<std::uint32_t>(kBlockBytes), nullptr};
}

FxHeap::Node* FxHeap::FreeListNode() {
  for (Node& node : nodes) {
    if (node.inUse == 0) return &node;
  }
  return nullptr;
}

void* FxHeap::Alloc(std::size_t size) {
  if (base == nullptr || size > kBlockBytes) return nullptr;
  std::size_t address = 0;
  for (Node* node = nodes[0].next; node != nullptr; node = node->next) {
    if (node->allocated == 0 && node->size >= size) {
      if (node->size > size) {
        Node* rest = FreeListNode();
        // Without a node for the remainder the block cannot be cut: nothing is handed out
        // rather than a block whose size the list would lose.
        if (rest == nullptr) return nullptr;
        *rest = Node{1, 0, static_cast<std::uint32_t>(node->size - size), node->next};
        node->next = rest;
        node->size = static_cast<std::uint32_t>(size);
      }
      node->allocated = 1;
      return base + address;
    }
    address += node->size;
  }
  return nullptr;
}

void FxHeap::Free(const void* block) {
  if (base == nullptr || block == nullptr) return;
  std::size_t address = 0;
  Node* before = &nodes[0];
  for (Node* node = nodes[0].next; node != nullptr; before = node, node = node->next) {
    if (base + address == block) {
      node->allocated = 0;
      // The head is always allocated, so the first block never merges into it.
      if (before->allocated == 0) {
        before->size += node->size;
        before->next = node->next;
        node->inUse = 0;
        node = before;
      }
      Node* next = node->next;
      if (next != nullptr && next->allocated == 0) {
        node->size += next->size;
        node->next = next->next;
        next->inUse = 0;
      }
      return;
    }
    address += node->size;
  }
}
