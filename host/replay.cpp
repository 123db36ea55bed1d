/*
 * Feeds input events to the game at fixed frame numbers, either read from a file or taken from the
 * player and written to one. StartReplayFromEnvironment picks the mode and installs the clock, and
 * from then on ReplayFrame drives everything, once for each frame handed over. In a replay it
 * walks the parsed events forward; in a recording the Record functions queue events, and
 * ReplayFrame stamps, applies and writes them. Both modes pass through Apply, so the game receives
 * a recorded event the same way it will on replay. The shared state sits behind gReplayMutex, with
 * atomic flags for early exits.
 */
#include "host/replay.h"

#include <SDL.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <mutex>
#include <sstream>
#include <thread>

#include "host/clock.h"
#include "host/input_state.h"
#include "host/pointer.h"

namespace host {
namespace {

// Where the fake clock starts: far from 0, so nothing mistakes it for "never".
constexpr std::uint32_t kReplayClockStart = 1000000;

// Also set when the replay file was bad or the recording could not be opened: the fake time stays
// in force either way.
std::atomic<bool> gActive{false};
// Set only when the recording file was opened, so the Record functions do nothing without one.
std::atomic<bool> gRecording{false};
// Taken before the input mutex: ReplayFrame holds it while Apply locks the snapshot. Taking the
// two in the opposite order elsewhere could deadlock.
std::mutex gReplayMutex;
// Guarded by gReplayMutex.
std::vector<ReplayEvent> gEvents;
// Index of the first event not yet applied; it only moves forward, which is why ParseReplay
// insists on ordered frames.
std::size_t gNext = 0;
// Position left by the last applied pointer event, the base for the movement of pointer lines that
// give none.
std::int32_t gPointerX = 0;
std::int32_t gPointerY = 0;

// The recording's state, guarded by gReplayMutex.
struct ReplayRecording {
  std::FILE* file = nullptr;
  // Their frame numbers are not final; ReplayFrame fills them in.
  std::vector<ReplayEvent> pending;  // for the next frame handed over
  std::uint64_t lastFrame = 0;       // the last frame handed over
  bool closed = false;
  // What the recorded events hold down, and the pointer's position they leave.
  bool keys[256] = {};
  // Indexed by the file's button numbers, 0 to 3.
  bool buttons[4] = {};
  std::int32_t x = 0;
  std::int32_t y = 0;
};
ReplayRecording gRecord;

// The recording's clock: the fake clock's time, moved by sleeps and yields as in a replay, but
// each sleep also waits until real time has caught up with it, so the game runs at its own speed
// for the person playing. Only the waits depend on the machine, never the time the game reads.
class ReplayPacedClock : public Clock {
 public:
  explicit ReplayPacedClock(std::uint32_t start)
      : start_(start), now_(start), realStart_(std::chrono::steady_clock::now()) {}
  std::uint32_t NowMs() override { return now_.load(); }
  void SleepMs(std::uint32_t ms) override {
    // A sleep of 0 moves the clock by a yield's step, as the fake clock's does.
    const std::uint32_t step = ms == 0 ? 1 : ms;
    // fetch_add returns the time before the step, so adding the step again gives this caller's own
    // wake-up time even if another thread moves the clock in between.
    Wait(now_.fetch_add(step) + step);
  }
  void Yield() override {
    std::this_thread::yield();
    // Moving by 1 ms lets a loop that only yields while it polls the clock come to an end.
    Wait(now_.fetch_add(1) + 1);
  }

 private:
  void Wait(std::uint32_t until) {
    // Unsigned subtraction gives the time since the start even after the 32-bit clock wraps. With
    // a start of 1000000, a sleep of 16 gives until = 1000016 and waits for 16 ms after
    // realStart_. If real time is already past that point, the sleep returns at once, so a slow
    // stretch is caught up rather than added on.
    const std::chrono::milliseconds ahead(static_cast<std::uint32_t>(until - start_));
    std::this_thread::sleep_until(realStart_ + ahead);
  }
  const std::uint32_t start_;
  std::atomic<std::uint32_t> now_;
  const std::chrono::steady_clock::time_point realStart_;
};

// Accepts the whole word or nothing, and leaves `out` alone on failure. Base 0 takes the radix
// from the prefix: 0x1E is 30, and a leading 0 means octal, so 010 is 8.
bool ParseNumber(const std::string& text, std::int64_t& out) {
  if (text.empty()) return false;
  char* end = nullptr;
  const long long value = std::strtoll(text.c_str(), &end, 0);
  if (end == nullptr || *end != '\0') return false;
  out = value;
  return true;
}

// Called with gReplayMutex held, which guards gPointerX and gPointerY.
void Apply(const ReplayEvent& event) {
  if (event.kind == ReplayEvent::Kind::kClose) {
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
    return;
  }
  if (event.kind == ReplayEvent::Kind::kPointer) detail::SetPointerPosition(event.a, event.b);
  std::lock_guard lock(detail::InputMutex());
  detail::InputSnapshot& snapshot = detail::Snapshot();
  switch (event.kind) {
    case ReplayEvent::Kind::kKey:
      snapshot.keys.Set(static_cast<std::size_t>(event.a), event.down);
      break;
    case ReplayEvent::Kind::kPointer:
      // Movement adds up in the snapshot instead of replacing it, so several pointer events in one
      // frame all count. From the start, "pointer 100 50" moves by (100, 50), and a following
      // "pointer 110 45" by (10, -5).
      snapshot.mouseX += event.moves ? event.dx : event.a - gPointerX;
      snapshot.mouseY += event.moves ? event.dy : event.b - gPointerY;
      gPointerX = event.a;
      gPointerY = event.b;
      break;
    case ReplayEvent::Kind::kButton:
      snapshot.mouseButtons.Set(static_cast<std::size_t>(event.a), event.down);
      break;
    case ReplayEvent::Kind::kWheel:
      snapshot.mouseWheel += event.a;
      break;
    case ReplayEvent::Kind::kClose:
      break;
  }
}

// With gReplayMutex held.
void WriteRecorded(const ReplayEvent& event) {
  if (gRecord.file == nullptr) return;
  std::fprintf(gRecord.file, "%s\n", FormatReplayEvent(event).c_str());
}

bool StartRecording(const char* path) {
  std::FILE* file = std::fopen(path, "w");
  if (file == nullptr) {
    std::fprintf(stderr, "QRV_RECORD: cannot write %s\n", path);
    return false;
  }
  // The header lines begin with '#', so ParseReplay skips them when the recording is replayed.
  std::fprintf(file,
               "# Recorded input: <frame> key|pointer|button|wheel|close, each event at the frame\n"
               "# handed over before the game saw it.\n");
  std::fflush(file);
  detail::HoldPointerPositions();
  std::lock_guard lock(gReplayMutex);
  gRecord.file = file;
  return true;
}

}  // namespace

// Events are collected in a local list and moved to `out` only once every line has parsed, so a
// failure leaves `out` as it was.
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
    // Splitting at white space also drops the carriage return of a CRLF line end.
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
    // The word count is tested along with the name, so a missing or extra word ends up as "not an
    // event".
    if (w.size() == 4 && w[1] == "key") {
      if (!ParseNumber(w[2], a) || a < 1 || a > 255) return fail("a scan code 1..255");
      event.kind = ReplayEvent::Kind::kKey;
    } else if (w.size() == 4 && w[1] == "button") {
      if (!ParseNumber(w[2], a) || a < 0 || a > 3) return fail("a button 0..3");
      event.kind = ReplayEvent::Kind::kButton;
    } else if ((w.size() == 4 || w.size() == 6) && w[1] == "pointer") {
      if (!ParseNumber(w[2], a) || !ParseNumber(w[3], b) || a < -100000 || a > 100000 ||
          b < -100000 || b > 100000) {
        return fail("a pointer position");
      }
      if (w.size() == 6) {
        std::int64_t dx = 0;
        std::int64_t dy = 0;
        if (!ParseNumber(w[4], dx) || !ParseNumber(w[5], dy) || dx < -100000 || dx > 100000 ||
            dy < -100000 || dy > 100000) {
          return fail("a mouse movement");
        }
        event.moves = true;
        event.dx = static_cast<std::int32_t>(dx);
        event.dy = static_cast<std::int32_t>(dy);
      }
      event.kind = ReplayEvent::Kind::kPointer;
    } else if (w.size() == 3 && w[1] == "wheel") {
      if (!ParseNumber(w[2], a) || a < -1000000 || a > 1000000) return fail("a wheel turn");
      event.kind = ReplayEvent::Kind::kWheel;
    } else if (w.size() == 2 && w[1] == "close") {
      event.kind = ReplayEvent::Kind::kClose;
    } else {
      return fail("not an event");
    }
    if (event.kind == ReplayEvent::Kind::kKey || event.kind == ReplayEvent::Kind::kButton) {
      // w[3] exists here, because the key and button branches both require four words.
      if (w[3] != "down" && w[3] != "up") return fail("down or up last");
      event.down = w[3] == "down";
    }
    // The range checks above keep both values within 32 bits, so the casts lose nothing.
    event.a = static_cast<std::int32_t>(a);
    event.b = static_cast<std::int32_t>(b);
    // Equal frames are allowed and keep their file order, so a down and an up can share a frame.
    if (!events.empty() && events.back().frame > event.frame) return fail("frames out of order");
    events.push_back(event);
  }
  out = std::move(events);
  return true;
}

std::string FormatReplayEvent(const ReplayEvent& event) {
  const unsigned long long frame = event.frame;
  // The longest line, a pointer with a 20-digit frame and four 11-character numbers, takes 76
  // characters and fits.
  char line[96];
  switch (event.kind) {
    case ReplayEvent::Kind::kKey:
      std::snprintf(line, sizeof(line), "%llu key 0x%02X %s", frame, static_cast<unsigned>(event.a),
                    event.down ? "down" : "up");
      break;
    case ReplayEvent::Kind::kPointer:
      if (event.moves) {
        std::snprintf(line, sizeof(line), "%llu pointer %d %d %d %d", frame, event.a, event.b,
                      event.dx, event.dy);
      } else {
        std::snprintf(line, sizeof(line), "%llu pointer %d %d", frame, event.a, event.b);
      }
      break;
    case ReplayEvent::Kind::kButton:
      std::snprintf(line, sizeof(line), "%llu button %d %s", frame, event.a,
                    event.down ? "down" : "up");
      break;
    case ReplayEvent::Kind::kWheel:
      std::snprintf(line, sizeof(line), "%llu wheel %d", frame, event.a);
      break;
    case ReplayEvent::Kind::kClose:
      std::snprintf(line, sizeof(line), "%llu close", frame);
      break;
  }
  return line;
}

bool StartReplayFromEnvironment() {
  static bool started = false;
  // Later calls repeat the first call's answer and read no environment variable again.
  if (started) return gActive.load();
  started = true;
  const char* path = std::getenv("QRV_REPLAY");
  if (path == nullptr || *path == '\0') {
    const char* record = std::getenv("QRV_RECORD");
    if (record == nullptr || *record == '\0') return false;
    // Static, because the installed clock is used through this pointer after the function returns.
    static ReplayPacedClock paced(kReplayClockStart);
    SetClock(&paced);
    gRecording = StartRecording(record);
    gActive = true;
    return true;
  }
  static FakeClock clock(kReplayClockStart);
  SetClock(&clock);
  std::ifstream in(path, std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), {});
  std::string error;
  std::vector<ReplayEvent> events;
  // A file that opens but is empty is not an error; it parses to no events.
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

bool RecordingActive() { return gRecording.load(); }

namespace detail {

// The frame sum is independent of replaying: it is appended whenever QRV_FRAME_SUMS is set, before
// the check for an active run.
void ReplayFrame(std::uint64_t sequence, const std::uint16_t* pixels, int width, int height) {
  const char* sums = std::getenv("QRV_FRAME_SUMS");
  if (sums != nullptr && *sums != '\0' && width > 0 && height > 0) {
    // The sum is over the pixels' little-endian bytes, whatever the machine's order.
    const std::size_t count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    std::uint32_t sum = 0;
    if constexpr (std::endian::native == std::endian::little) {
      sum = Crc32(pixels, count * 2);
    } else {
      std::vector<std::uint8_t> bytes(count * 2);
      for (std::size_t i = 0; i < count; ++i) {
        bytes[2 * i] = static_cast<std::uint8_t>(pixels[i]);
        bytes[2 * i + 1] = static_cast<std::uint8_t>(pixels[i] >> 8);
      }
      sum = Crc32(bytes.data(), bytes.size());
    }
    // Opened and closed for each frame, so the lines written so far are complete if the process
    // ends abruptly.
    if (FILE* out = std::fopen(sums, "a")) {
      std::fprintf(out, "%08x\n", sum);
      std::fclose(out);
    }
  }
  if (!gActive.load()) return;
  // Events due at or before this frame are applied, so a gap in the sequence numbers delays events
  // but loses none. With events at 5, 5 and 8, frame 5 applies two and frame 8 the third.
  std::lock_guard lock(gReplayMutex);
  while (gNext < gEvents.size() && gEvents[gNext].frame <= sequence) Apply(gEvents[gNext++]);
  if (!gRecording.load()) return;
  gRecord.lastFrame = sequence;
  if (gRecord.pending.empty()) return;
  for (ReplayEvent& event : gRecord.pending) {
    // The number written is that of the hand-over at which the event is applied, the same point at
    // which a replay will apply it.
    event.frame = sequence;
    Apply(event);
    WriteRecorded(event);
  }
  gRecord.pending.clear();
  if (gRecord.file != nullptr) std::fflush(gRecord.file);
}

void RecordEvent(const ReplayEvent& event) {
  if (!gRecording.load()) return;
  std::lock_guard lock(gReplayMutex);
  switch (event.kind) {
    case ReplayEvent::Kind::kKey:
      gRecord.keys[static_cast<std::uint8_t>(event.a)] = event.down;
      break;
    case ReplayEvent::Kind::kButton:
      gRecord.buttons[event.a & 3] = event.down;
      break;
    case ReplayEvent::Kind::kPointer:
      gRecord.x = event.a;
      gRecord.y = event.b;
      // Only an unbroken run of motion is merged: the last position wins and the movements add up,
      // so (3, 0) then (2, 1) become (5, 1). A button or key in between starts a new pointer line,
      // which keeps a click at the place where it happened.
      if (!gRecord.pending.empty() && gRecord.pending.back().kind == ReplayEvent::Kind::kPointer) {
        ReplayEvent& last = gRecord.pending.back();
        last.a = event.a;
        last.b = event.b;
        last.dx += event.dx;
        last.dy += event.dy;
        return;
      }
      break;
    case ReplayEvent::Kind::kWheel:
    case ReplayEvent::Kind::kClose:
      break;
  }
  gRecord.pending.push_back(event);
}

void RecordPointer(bool positioned, std::int32_t x, std::int32_t y, std::int32_t dx,
                   std::int32_t dy) {
  if (!gRecording.load()) return;
  ReplayEvent event;
  event.kind = ReplayEvent::Kind::kPointer;
  event.moves = true;
  event.dx = dx;
  event.dy = dy;
  {
    // The lock ends with this block because RecordEvent takes the same mutex, which is not
    // recursive.
    std::lock_guard lock(gReplayMutex);
    // Motion without a position keeps the last recorded one, so the line still carries valid
    // coordinates.
    if (!positioned) {
      x = gRecord.x;
      y = gRecord.y;
    }
    if (dx == 0 && dy == 0 && x == gRecord.x && y == gRecord.y) return;
  }
  event.a = x;
  event.b = y;
  RecordEvent(event);
}

void RecordReleaseAll() {
  if (!gRecording.load()) return;
  std::lock_guard lock(gReplayMutex);
  // The held state already includes events still pending, so a press from this same frame gets its
  // release queued behind it.
  for (int code = 0; code < 256; ++code) {
    if (!gRecord.keys[code]) continue;
    gRecord.keys[code] = false;
    gRecord.pending.push_back({0, ReplayEvent::Kind::kKey, code, 0, false});
  }
  for (int button = 0; button < 4; ++button) {
    if (!gRecord.buttons[button]) continue;
    gRecord.buttons[button] = false;
    gRecord.pending.push_back({0, ReplayEvent::Kind::kButton, button, 0, false});
  }
}

// Written at once instead of queued, so it needs no further frame. Lines already in the file have
// frames up to lastFrame, so the order holds; repeated close requests add nothing.
void RecordClose() {
  if (!gRecording.load()) return;
  std::lock_guard lock(gReplayMutex);
  if (gRecord.closed || gRecord.file == nullptr) return;
  gRecord.closed = true;
  ReplayEvent close;
  close.kind = ReplayEvent::Kind::kClose;
  close.frame = gRecord.lastFrame;
  WriteRecorded(close);
  std::fflush(gRecord.file);
}

}  // namespace detail
}  // namespace host
