// settings_file: any input as a settings file. Parsing never crashes, and writing the parsed
// values and parsing again gives the same (name, type, bytes) list.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "host/registry.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const host::RegistryFileContents parsed =
      host::ParseRegistryFile(std::string_view(reinterpret_cast<const char*>(data), size));
  const std::string written =
      host::FormatRegistryFile("HKEY_CURRENT_USER\\SOFTWARE\\VANTOR\\QRV_WIN", parsed.values);
  const host::RegistryFileContents again = host::ParseRegistryFile(written);
  if (again.malformedLines != 0 || again.values != parsed.values) std::abort();
  return 0;
}
