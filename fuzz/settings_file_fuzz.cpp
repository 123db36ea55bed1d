// settings_file: any input as a settings file. Parsing never crashes; writing the parsed file
// back and parsing it again gives the same values and keeps every unparsed line, and a second
// rewrite changes nothing. Writing the values alone gives a file without unparsed lines.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "host/registry.h"

namespace {

constexpr std::string_view kKeyName = "HKEY_CURRENT_USER\\SOFTWARE\\VANTOR\\QRV_WIN";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const host::RegistryFileContents parsed =
      host::ParseRegistryFile(std::string_view(reinterpret_cast<const char*>(data), size));
  const std::string rewritten = host::FormatRegistryFile(kKeyName, parsed);
  const host::RegistryFileContents again = host::ParseRegistryFile(rewritten);
  if (again.values != parsed.values || again.malformedLines != parsed.malformedLines) std::abort();
  if (host::FormatRegistryFile(kKeyName, again) != rewritten) std::abort();

  const std::string valuesOnly = host::FormatRegistryFile(kKeyName, parsed.values);
  const host::RegistryFileContents clean = host::ParseRegistryFile(valuesOnly);
  if (clean.malformedLines != 0 || clean.values != parsed.values) std::abort();
  return 0;
}
