#include "host/ticket_lock.h"

namespace host {

void TicketLock::Lock() {
  const std::uint32_t ticket = next_.fetch_add(1, std::memory_order_relaxed);
  for (;;) {
    const std::uint32_t serving = serving_.load(std::memory_order_acquire);
    if (serving == ticket) break;
    serving_.wait(serving, std::memory_order_acquire);
  }
  owner_.store(std::this_thread::get_id(), std::memory_order_relaxed);
}

void TicketLock::Unlock() {
  owner_.store(std::thread::id{}, std::memory_order_relaxed);
  serving_.fetch_add(1, std::memory_order_release);
  // Every waiter checks whether its ticket came up; only one proceeds.
  serving_.notify_all();
}

bool TicketLock::IsHeldByCurrentThread() const {
  return owner_.load(std::memory_order_relaxed) == std::this_thread::get_id();
}

int TicketLock::WaitingCount() const {
  const std::uint32_t taken = next_.load() - serving_.load();
  // The holder has a ticket too.
  return taken == 0 ? 0 : static_cast<int>(taken - 1);
}

}  // namespace host
