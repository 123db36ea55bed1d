#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/export.h"

namespace host {

// Recorded input for whole-game checks (test infrastructure). When QRV_REPLAY names a file the
// process runs on a fake clock (moved only by sleeps and yields), the game seeds its random
// numbers with 1, and the input snapshot is driven from the file, one line an event:
//   <frame> key <scan code> down|up     a PC set-1 scan code (extended keys + 0x80), decimal or 0x
//   <frame> pointer <x> <y>             the mouse moves by the difference to the last pointer
//                                       line's position (0, 0 at the start)
//   <frame> button <n> down|up          0 left, 1 right, 2 middle, 3 X1
//   <frame> close                       the window is asked to close
// '#' starts a comment. An event of frame n happens once the n-th frame was handed to the
// window, on the thread that handed it over, so a run does not depend on the machine's speed.
// Keys and buttons go through the input polls like real ones: a down and an up in one frame
// is a press the game sees.
// With QRV_FRAME_SUMS naming a file, each frame handed over appends the CRC-32 of its pixels
// (little-endian 16-bit words) as one line of 8 hex digits.

struct ReplayEvent {
  enum class Kind { kKey, kPointer, kButton, kClose };
  std::uint64_t frame = 0;
  Kind kind = Kind::kKey;
  std::int32_t a = 0;
  std::int32_t b = 0;
  bool down = false;
};

// False with the line's number and reason in `error` for a malformed line.
QRV_HOST_API bool ParseReplay(const std::string& text, std::vector<ReplayEvent>& out,
                              std::string& error);

// Reads QRV_REPLAY (once) and installs the fake clock; false without the value. A file that
// cannot be read or parsed is reported on stderr and replays nothing.
QRV_HOST_API bool StartReplayFromEnvironment();
QRV_HOST_API bool ReplayActive();

// CRC-32 (the zip polynomial) of `size` bytes.
QRV_HOST_API std::uint32_t Crc32(const void* data, std::size_t size);

namespace detail {
// Called for every frame handed over, after it was recorded.
void ReplayFrame(std::uint64_t sequence, const std::uint16_t* pixels, int width, int height);
}  // namespace detail

}  // namespace host
