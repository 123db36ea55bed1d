// unpack: any input as a block chain, unpacked into a heap buffer of exactly 256 KiB. The
// result is a size within the buffer or a malformed chain; AddressSanitizer sees any write
// past the buffer.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "game/core/data/unpack.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  constexpr std::size_t kCapacity = 256 * 1024;
  const std::unique_ptr<std::uint8_t[]> output(new std::uint8_t[kCapacity]);
  const ChainResult result = UnpackChain(std::span(data, size), std::span(output.get(), kCapacity));
  if (result.Ok() ? result.size > kCapacity : result.faultAt > size) std::abort();
  return 0;
}
