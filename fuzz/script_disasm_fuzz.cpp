// script_disasm: the input is bytes; their disassembly assembles to exactly the input.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "tools/script_asm/script_asm.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text = qrvtools::Disassemble({data, size}, 0x40);
  const qrvtools::AssembleResult result = qrvtools::Assemble(text, "fuzz.qs");
  if (!result.ok || result.bytes != std::vector<std::uint8_t>(data, data + size)) std::abort();
  return 0;
}
