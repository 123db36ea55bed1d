#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "host/export.h"
#include "host/window_messages.h"

namespace host {

// The process's MIDI sequencer, in place of the platform's sequencer device: devices opened on
// standard MIDI files, played by one synthesiser at the output's rate whose clock is the
// samples it renders into the audio core. When a played device reaches its end,
// (kMmMciNotify, kMciNotifySuccessful, id) is posted to the window given to its Play, once per
// Play; a device stopped, rewound or closed before its end posts nothing. Any thread.
class QRV_HOST_API MidiSequencer {
 public:
  // Use-counted: the first use opens the audio output and joins the mix, the last leaves it and
  // frees every device, the synthesiser and its SoundFont.
  static void Acquire();
  static void Release();

  // Reads and checks the file (a native path, opened case-insensitively); the first open of a
  // use makes the synthesiser and loads the SoundFont. Returns the new device's id (1, 2, 3 ...
  // never reused in the process), or 0 when the file cannot be played, nothing is acquired or
  // the audio output could not open.
  static std::uint32_t Open(const std::string& path);
  // The same for a file's bytes (fuzzing, the benchmark).
  static std::uint32_t OpenBytes(std::span<const std::uint8_t> bytes);
  // Plays from the device's current position.
  static bool Play(std::uint32_t id, WindowHandle window);
  // Stops the device and puts it back to the start of its song.
  static bool SeekToStart(std::uint32_t id);
  // Both cut every sound at once; Close forgets the id. False for an unknown id.
  static bool Stop(std::uint32_t id);
  static bool Close(std::uint32_t id);

  // For tests and the benchmark.
  static int Uses();
  static std::size_t DeviceCount();
  // The SoundFont the synthesiser uses; empty when none loaded or no synthesiser exists.
  static std::string SoundFontInUse();
};

}  // namespace host
