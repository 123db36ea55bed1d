// script_asm: the input is assembler source. Assembling gives errors or bytes, never a crash;
// bytes disassemble and assemble back to themselves.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "tools/script_asm/script_asm.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view source(reinterpret_cast<const char*>(data), size);
  const qrvtools::AssembleResult result = qrvtools::Assemble(source, "fuzz.qs");
  if (!result.ok) return 0;
  const std::string text = qrvtools::Disassemble(result.bytes, result.origin);
  qrvtools::AssembleOptions options;
  options.origin = result.origin;
  const qrvtools::AssembleResult again = qrvtools::Assemble(text, "again.qs", options);
  if (!again.ok || again.bytes != result.bytes) std::abort();
  return 0;
}
