/*
 * Passes shop events from Add to Pop in order of arrival through one shared queue, and keeps the
 * replaceable function that opens the shop window.
 */
#include "game/field/commands/shop_event_queue.h"

namespace {

ShopEventQueue queue;
ShopWindowOpener opener = nullptr;

}  // namespace

void ShopEventQueue::Reset() {
  head_ = 0;
  tail_ = 0;
}

void ShopEventQueue::Add(std::int32_t event) {
  const int next = Down(tail_);
  // From head 0, fifteen adds fill slots 15 down to 1; a sixteenth would land on head and look
  // like an empty queue.
  if (next == head_) return;
  tail_ = next;
  entries_[tail_] = event;
}

std::int32_t ShopEventQueue::Pop() {
  if (IsEmpty()) return 0;
  head_ = Down(head_);
  return entries_[head_];
}

ShopEventQueue& ShopEvents() { return queue; }

ShopWindowOpener SetShopWindowOpener(ShopWindowOpener next) {
  const ShopWindowOpener previous = opener;
  opener = next;
  return previous;
}

ShopWindowOpener CurrentShopWindowOpener() { return opener; }
