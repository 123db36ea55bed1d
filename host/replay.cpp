#include "host/replay.h"

#include <SDL.h>

#include <array>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <mutex>
#include <sstream>

#include "host/clock.h"
#include "host/input_state.h"

namespace host {
namespace {

// Where the fake clock starts: far from 0, so nothing mistakes it for "never".
constexpr std::uint32_t kReplayClockStart = 1000000;

std::atomic<bool> gActive{false};
std::mutex gReplayMutex;
std::vector<ReplayEvent> gEvents;
std::size_t gNext = 0;
std::int32_t gPointerX = 0;
std::int32_t gPointerY = 0;

bool ParseNumber(const std::string& text, std::int64_t& out) {
  if (text.empty()) return false;
  char* end = nullptr;
  const long long value = std::strtoll(text.c_str(), &end, 0);
  if (end == nullptr || *end != '\0') return false;
  out = value;
  return true;
}

void Apply(const ReplayEvent& event) {
  if (event.kind == ReplayEvent::Kind::kClose) {
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
    return;
  }
  std::lock_guard lock(detail::InputMutex());
  detail::InputSnapshot& snapshot = detail::Snapshot();
  switch (event.kind) {
    case ReplayEvent::Kind::kKey:
      snapshot.keys.Set(static_cast<std::size_t>(event.a), event.down);
      break;
    case ReplayEvent::Kind::kPointer:
      snapshot.mouseX += event.a - gPointerX;
      snapshot.mouseY += event.b - gPointerY;
      gPointerX = event.a;
      gPointerY = event.b;
      break;
    case ReplayEvent::Kind::kButton:
      snapshot.mouseButtons.Set(static_cast<std::size_t>(event.a), event.down);
      break;
    case ReplayEvent::Kind::kClose:
      break;
  }
}

}  // namespace

bool ParseReplay(const std::string& text, std::vector<ReplayEvent>& out, std::string& error) {
  std::istringstream lines(text);
  std::string line;
  int number = 0;
  std::vector<ReplayEvent> events;
  while (std::getline(lines, line)) {
    ++number;
    const std::size_t hash = line.find('#');
    if (hash != std::string::npos) line.resize(hash);
    std::istringstream words(line);
    std::vector<std::string> w(std::istream_iterator<std::string>(words), {});
    if (w.empty()) continue;
    const auto fail = [&](const char* why) {
      error = "line " + std::to_string(number) + ": " + why;
      return false;
    };
    std::int64_t frame = 0;
    if (!ParseNumber(w[0], frame) || frame < 0) return fail("a frame number first");
    ReplayEvent event;
    event.frame = static_cast<std::uint64_t>(frame);
    std::int64_t a = 0;
    std::int64_t b = 0;
    if (w.size() == 4 && w[1] == "key") {
      if (!ParseNumber(w[2], a) || a < 1 || a > 255) return fail("a scan code 1..255");
      event.kind = ReplayEvent::Kind::kKey;
    } else if (w.size() == 4 && w[1] == "button") {
      if (!ParseNumber(w[2], a) || a < 0 || a > 3) return fail("a button 0..3");
      event.kind = ReplayEvent::Kind::kButton;
    } else if (w.size() == 4 && w[1] == "pointer") {
      if (!ParseNumber(w[2], a) || !ParseNumber(w[3], b) || a < -100000 || a > 100000 ||
          b < -100000 || b > 100000) {
        return fail("a pointer position");
      }
      event.kind = ReplayEvent::Kind::kPointer;
    } else if (w.size() == 2 && w[1] == "close") {
      event.kind = ReplayEvent::Kind::kClose;
    } else {
      return fail("not an event");
    }
    if (event.kind == ReplayEvent::Kind::kKey || event.kind == ReplayEvent::Kind::kButton) {
      if (w[3] != "down" && w[3] != "up") return fail("down or up last");
      event.down = w[3] == "down";
    }
    event.a = static_cast<std::int32_t>(a);
    event.b = static_cast<std::int32_t>(b);
    if (!events.empty() && events.back().frame > event.frame) return fail("frames out of order");
    events.push_back(event);
  }
  out = std::move(events);
  return true;
}

bool StartReplayFromEnvironment() {
  static bool started = false;
  if (started) return gActive.load();
  started = true;
  const char* path = std::getenv("QRV_REPLAY");
  if (path == nullptr || *path == '\0') return false;
  static FakeClock clock(kReplayClockStart);
  SetClock(&clock);
  std::ifstream in(path, std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), {});
  std::string error;
  std::vector<ReplayEvent> events;
  if (!in && text.empty()) {
    std::fprintf(stderr, "QRV_REPLAY: cannot read %s\n", path);
  } else if (!ParseReplay(text, events, error)) {
    std::fprintf(stderr, "QRV_REPLAY: %s: %s\n", path, error.c_str());
  } else {
    std::lock_guard lock(gReplayMutex);
    gEvents = std::move(events);
  }
  gActive = true;
  return true;
}

bool ReplayActive() { return gActive.load(); }

std::uint32_t Crc32(const void* data, std::size_t size) {
  static const std::array<std::uint32_t, 256> table = [] {
    std::array<std::uint32_t, 256> t{};
    for (std::uint32_t n = 0; n < 256; ++n) {
      std::uint32_t c = n;
      for (int k = 0; k < 8; ++k) c = (c & 1) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[n] = c;
    }
    return t;
  }();
  std::uint32_t crc = 0xFFFFFFFFu;
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  for (std::size_t i = 0; i < size; ++i) crc = table[(crc ^ bytes[i]) & 0xFF] ^ (crc >> 8);
  return crc ^ 0xFFFFFFFFu;
}

namespace detail {

void ReplayFrame(std::uint64_t sequence, const std::uint16_t* pixels, int width, int height) {
  const char* sums = std::getenv("QRV_FRAME_SUMS");
  if (sums != nullptr && *sums != '\0' && width > 0 && height > 0) {
    std::vector<std::uint8_t> bytes;
    bytes.reserve(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 2);
    for (std::size_t i = 0; i < static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
         ++i) {
      bytes.push_back(static_cast<std::uint8_t>(pixels[i]));
      bytes.push_back(static_cast<std::uint8_t>(pixels[i] >> 8));
    }
    if (FILE* out = std::fopen(sums, "a")) {
      std::fprintf(out, "%08x\n", Crc32(bytes.data(), bytes.size()));
      std::fclose(out);
    }
  }
  if (!gActive.load()) return;
  std::lock_guard lock(gReplayMutex);
  while (gNext < gEvents.size() && gEvents[gNext].frame <= sequence) Apply(gEvents[gNext++]);
}

}  // namespace detail
}  // namespace host
