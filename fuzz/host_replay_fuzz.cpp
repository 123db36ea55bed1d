// host_replay: any input as a recorded-input file. Parsing never fails badly, what it accepts
// is in frame order with values in their ranges, and written back as a recording writes it,
// it reads as the same events.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "host/replay.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::vector<host::ReplayEvent> events;
  std::string error;
  if (!host::ParseReplay(text, events, error)) {
    if (error.empty() || !events.empty()) std::abort();
    return 0;
  }
  for (std::size_t i = 0; i < events.size(); ++i) {
    const host::ReplayEvent& e = events[i];
    if (i > 0 && events[i - 1].frame > e.frame) std::abort();
    if (e.kind == host::ReplayEvent::Kind::kKey && (e.a < 1 || e.a > 255)) std::abort();
    if (e.kind == host::ReplayEvent::Kind::kButton && (e.a < 0 || e.a > 3)) std::abort();
    if (e.kind == host::ReplayEvent::Kind::kWheel && (e.a < -1000000 || e.a > 1000000)) {
      std::abort();
    }
  }
  std::string written;
  for (const host::ReplayEvent& e : events) written += host::FormatReplayEvent(e) + "\n";
  std::vector<host::ReplayEvent> again;
  if (!host::ParseReplay(written, again, error) || again.size() != events.size()) std::abort();
  for (std::size_t i = 0; i < events.size(); ++i) {
    const host::ReplayEvent& a = events[i];
    const host::ReplayEvent& b = again[i];
    if (a.frame != b.frame || a.kind != b.kind || a.a != b.a || a.b != b.b || a.down != b.down ||
        a.moves != b.moves || a.dx != b.dx || a.dy != b.dy) {
      std::abort();
    }
  }
  return 0;
}
