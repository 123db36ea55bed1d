// Seeds of the settings_file fuzz target: settings files as the store writes them and as a
// hand might edit them.
#include <string>
#include <string_view>
#include <vector>

#include "host/registry.h"
#include "tools/fuzz_seeds/seed_writers.h"

namespace {

void WriteSettingsFileSeeds(const std::filesystem::path& folder) {
  // The first two rows hold four little-endian bytes, so {3, 0, 0, 0} is 3. Later rows vary the
  // shape: two bytes under kRegDword, no data, and a name with a quote and a backslash.
  const std::vector<host::RegistryValue> values = {
      {"FrameRate", host::kRegDword, {3, 0, 0, 0}},
      {"ScreenMode", host::kRegDword, {1, 0, 0, 0}},
      {"SaveNumber", host::kRegNone, {0x10, 0, 0, 0}},
      {"Short", host::kRegDword, {0x10, 0}},
      {"Blob", host::kRegBinary, {}},
      {"Quote\"Back\\slash", 0x1234, {0xFF, 0x00, 0x7F}},
  };
  qrvtools::WriteSeed(
      folder, "written",
      host::FormatRegistryFile("HKEY_CURRENT_USER\\SOFTWARE\\VANTOR\\QRV_WIN", values));
  // The texts mix CRLF, LF and a lone CR, names that differ only in case, and a dword of seven
  // digits instead of eight. The space after \xFF ends the escape, since the b of binary would
  // otherwise count as a hex digit.
  const std::string_view edited[] = {
      "; hand edited\r\n  \"screenmode\"=dword:00000000  \r\n\"BGM\"=hex:02,00,00,00\r\n",
      "\"Dup\"=dword:00000001\n\"DUP\"=dword:00000002\n# comment\n\"x\"=hex(4):\n",
      "\"Missing=dword:1\n\"Seven\"=dword:0000001\n\"Bad\"=hex(zz):01\n\"Digit\"=hex:0g\n",
      "\"Tab\there\"=dword:00000001\n\"A\"=hex(ffffffff):01,02",
      "\n; HKEY_CURRENT_USER\\SOFTWARE\\VANTOR\\QRV_WIN\n\x01\xFF "
      "binary\n\n\"BGM\"=dword:00000002\r",
      "",
  };
  int index = 0;
  for (const std::string_view text : edited) {
    qrvtools::WriteSeed(folder, "edited-" + std::to_string(index++), text);
  }
}

}  // namespace

QRV_SEED_WRITER("settings_file", WriteSettingsFileSeeds);
