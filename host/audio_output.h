#pragma once

#include "host/audio_core.h"
#include "host/export.h"

namespace host {

// The process's one audio device: 22050 Hz, signed 16-bit stereo, a 512-frame device buffer,
// opened without allowed changes (SDL converts when the hardware differs); its callback
// renders Core(). Use-counted: the first Open opens and starts the device, the last Close
// closes it.
class QRV_HOST_API AudioOutput {
 public:
  static constexpr int kDeviceFrames = 512;

  // False, with nothing left open and SDL's reason on stderr, when the device cannot open.
  static bool Open();
  static void Close();
  // Manual mode, for tests, switched on before the first Open: Open succeeds without a
  // device and nothing renders but the test's own calls of Core().Render.
  static void SetManualMode(bool on);
  static bool IsDeviceOpen();
  // The core every user of the device creates its buffers in.
  static AudioCore& Core();
  // Open uses not closed yet (tests).
  static int UseCount();
};

}  // namespace host
