/*
 * Numbers each recorded 16-bit frame and hands it on. RecordFrame wraps the caller's pixels in a
 * Frame, calls the installed observer, writes a PPM when the environment names a folder, and then
 * calls ReplayFrame. One mutex covers all of that as well as the observer and the counter. The
 * Frame only points at the caller's pixels, so an observer that wants them later must copy them.
 */
#include "host/frame_observer.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

#include "host/replay.h"

namespace host {
namespace {

std::mutex gObserverMutex;
FrameObserver gObserver;          // guarded by gObserverMutex
std::uint64_t gLastSequence = 0;  // guarded by gObserverMutex

// Repeating the top bits in the low ones maps the ends exactly: 31 becomes 248 | 7 = 255 and 0
// stays 0. A plain shift would stop at 248.
std::uint8_t Widen5(unsigned v) { return static_cast<std::uint8_t>((v << 3) | (v >> 2)); }
std::uint8_t Widen6(unsigned v) { return static_cast<std::uint8_t>((v << 2) | (v >> 4)); }

void DumpFrame(const std::string& folder, const Frame& frame) {
  char name[32];
  std::snprintf(name, sizeof(name), "/frame-%06llu.ppm",
                static_cast<unsigned long long>(frame.sequence));
  const std::string path = folder + name;
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) {
    std::fprintf(stderr, "host: cannot write %s\n", path.c_str());
    return;
  }
  std::fprintf(file, "P6\n%d %d\n255\n", frame.width, frame.height);
  std::vector<std::uint8_t> row(static_cast<std::size_t>(frame.width) * 3);
  for (int y = 0; y < frame.height; ++y) {
    const std::uint16_t* source = frame.pixels + static_cast<std::size_t>(y) * frame.width;
    for (int x = 0; x < frame.width; ++x) {
      ExpandPixel(source[x], frame.format, row[x * 3], row[x * 3 + 1], row[x * 3 + 2]);
    }
    std::fwrite(row.data(), 1, row.size(), file);
  }
  // Buffered bytes may reach the disk only at the close, so a full disk can first show here.
  if (std::fclose(file) != 0) std::fprintf(stderr, "host: cannot write %s\n", path.c_str());
}

}  // namespace

FrameObserver SetFrameObserver(FrameObserver observer) {
  std::lock_guard lock(gObserverMutex);
  FrameObserver previous = std::move(gObserver);
  gObserver = std::move(observer);
  return previous;
}

void ResetFrameSequence() {
  std::lock_guard lock(gObserverMutex);
  gLastSequence = 0;
}

void ExpandPixel(std::uint16_t pixel, PixelFormat format, std::uint8_t& red, std::uint8_t& green,
                 std::uint8_t& blue) {
  if (format == PixelFormat::kRgb555) {
    red = Widen5((pixel >> 10) & 31);
    green = Widen5((pixel >> 5) & 31);
  } else {
    red = Widen5((pixel >> 11) & 31);
    green = Widen6((pixel >> 5) & 63);
  }
  blue = Widen5(pixel & 31);
}

namespace detail {

void RecordFrame(const std::uint16_t* pixels, int width, int height, PixelFormat format) {
  // One frame at a time, so sequence numbers and dump files stay in step.
  std::lock_guard lock(gObserverMutex);
  const Frame frame{pixels, width, height, format, ++gLastSequence};
  // Runs with gObserverMutex held, and that mutex is not recursive: an observer that calls
  // ResetFrameSequence would deadlock.
  if (gObserver) gObserver(frame);
  const char* folder = std::getenv("QRV_FRAME_DUMP_DIR");
  if (folder != nullptr && *folder != '\0') DumpFrame(folder, frame);
  ReplayFrame(frame.sequence, pixels, width, height);
}

}  // namespace detail

}  // namespace host
