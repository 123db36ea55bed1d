#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/crc32.h"
#include "host/export.h"

namespace host {

// Recorded input for whole-game checks (test infrastructure). When QRV_REPLAY names a file the
// process runs on a fake clock (moved only by sleeps and yields), the game seeds its random
// numbers with 1, and the input snapshot is driven from the file, one line an event:
//   <frame> key <scan code> down|up     a PC set-1 scan code (extended keys + 0x80), decimal or 0x
//   <frame> pointer <x> <y> [<dx> <dy>] the pointer at client position (x, y); the mouse moves
//                                       by (dx, dy), without them by the difference to the last
//                                       pointer line's position (0, 0 at the start)
//   <frame> button <n> down|up          0 left, 1 right, 2 middle, 3 X1
//   <frame> wheel <delta>               the wheel turns by delta (120 a notch, + away from the
//   user) <frame> close                       the window is asked to close
// '#' starts a comment. An event of frame n happens once the n-th frame was handed to the
// window, on the thread that handed it over, so a run does not depend on the machine's speed.
// Keys and buttons go through the input polls like real ones: a down and an up in one frame
// is a press the game sees.
// When QRV_RECORD names a file instead, the process runs the same way (seed 1, a fake clock,
// which here waits for the real one, so a person can play) on the player's own keys, mouse and
// wheel: each event is held back to the next frame's hand-over, given to the game there as a
// replay gives it, and written to the file with that frame's number, so replaying the file
// plays the same game. The file is written as the run goes; closing the window writes the
// close line. Not recorded: the joystick (ignored while recording) and the window's focus
// (losing it releases what is held, recorded as key and button ups); keep the window's size.
// With QRV_FRAME_SUMS naming a file, each frame handed over appends the CRC-32 of its pixels
// (little-endian 16-bit words) as one line of 8 hex digits.

struct ReplayEvent {
  enum class Kind { kKey, kPointer, kButton, kWheel, kClose };
  std::uint64_t frame = 0;
  Kind kind = Kind::kKey;
  std::int32_t a = 0;  // scan code, button, wheel delta or pointer x
  std::int32_t b = 0;  // pointer y
  bool down = false;
  // A pointer line's own mouse movement (dx, dy), when it gives one.
  bool moves = false;
  std::int32_t dx = 0;
  std::int32_t dy = 0;
};

// One event as a line of the file (frame first, no line end).
QRV_HOST_API std::string FormatReplayEvent(const ReplayEvent& event);

// False with the line's number and reason in `error` for a malformed line.
QRV_HOST_API bool ParseReplay(const std::string& text, std::vector<ReplayEvent>& out,
                              std::string& error);

// Reads QRV_REPLAY, or else QRV_RECORD (once), and installs the fake clock; false without
// either. A file that cannot be read or parsed is reported on stderr and replays nothing; a
// recording that cannot be written is reported and the run goes on unrecorded.
QRV_HOST_API bool StartReplayFromEnvironment();
// True for a replay and for a recording.
QRV_HOST_API bool ReplayActive();
QRV_HOST_API bool RecordingActive();

namespace detail {
// Called for every frame handed over, after it was recorded.
void ReplayFrame(std::uint64_t sequence, const std::uint16_t* pixels, int width, int height);

// While recording (window thread): the player's event, held back to the next frame. Pointer
// motion within one frame makes one pointer line.
void RecordEvent(const ReplayEvent& event);
// Mouse motion by (dx, dy); with `positioned`, the pointer is now at client position (x, y).
// Without movement or a new position it records nothing.
void RecordPointer(bool positioned, std::int32_t x, std::int32_t y, std::int32_t dx,
                   std::int32_t dy);
// Key and button ups for everything the recording holds down.
void RecordReleaseAll();
// The window was asked to close: the close line, at the last frame handed over.
void RecordClose();
}  // namespace detail

}  // namespace host
