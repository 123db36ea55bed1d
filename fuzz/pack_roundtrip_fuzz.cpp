// pack_roundtrip: byte 0 picks the method (tokens, bits, alternating), byte 1 the body limit
// (16 + 256 * byte, at most 65,534), the rest is data. Packed and unpacked again into exactly
// its size, the data must come back unchanged.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "game/core/data/unpack.h"
#include "tools/archive/packer.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  constexpr qrvtools::PackMethod kMethods[] = {qrvtools::PackMethod::kTokens,
                                               qrvtools::PackMethod::kBits,
                                               qrvtools::PackMethod::kAlternating};
  const qrvtools::PackOptions options{
      .method = kMethods[data[0] % 3],
      .bodyLimit = std::min<std::size_t>(16 + 256 * std::size_t{data[1]}, qrvtools::kMaxBodyLimit)};
  const std::span<const std::uint8_t> input(data + 2, size - 2);
  const std::vector<std::uint8_t> chain = qrvtools::Pack(input, options);
  std::vector<std::uint8_t> output(input.size());
  const ChainResult result = UnpackChain(chain, output);
  if (!result.Ok() || result.size != input.size() ||
      !std::equal(output.begin(), output.end(), input.begin())) {
    std::abort();
  }
  return 0;
}
