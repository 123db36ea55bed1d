#pragma once

#include <cstdint>

// The ring through which the shop window tells the event script what the player did: 16
// entries, of which 15 hold events (head = tail is empty). Both indexes move down, 15 after 0.
class ShopEventQueue {
 public:
  static constexpr int kEntries = 16;

  void Reset();
  // A full queue drops the new event and keeps the fifteen it holds.
  void Add(std::int32_t event);
  // The oldest event; 0 from an empty queue.
  std::int32_t Pop();
  bool IsEmpty() const { return head_ == tail_; }

 private:
  static int Down(int index) { return index == 0 ? kEntries - 1 : index - 1; }

  std::int32_t entries_[kEntries] = {};
  int head_ = 0;
  int tail_ = 0;
};

// The one queue of the game, empty at start-up.
ShopEventQueue& ShopEvents();

// Makes the shop window over the queue and the goods list (u16 item keys ended by 0xFFFF, in the
// script code, which outlives the window) in a window slot and opens it in front; false when
// nothing opened. Filled by the shop window; until then nothing opens.
using ShopWindowOpener = bool (*)(ShopEventQueue& queue, const std::uint8_t* goods);
// Null: no shop window. Returns the one replaced.
ShopWindowOpener SetShopWindowOpener(ShopWindowOpener opener);
ShopWindowOpener CurrentShopWindowOpener();
