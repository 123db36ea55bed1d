/*
 * Gets private zeroed pages straight from the system, turning MAP_FAILED into null.
 */
#include "host/memory_block.h"

#include <sys/mman.h>

namespace host {

void* MapZeroedBlock(std::size_t size) {
  void* const block =
      mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  return block == MAP_FAILED ? nullptr : block;
}

}  // namespace host
