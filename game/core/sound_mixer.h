#pragma once

// The one sound-effect mixer; its mixing is filled in with the mixer proper.
class SoundMixer {
 public:
  // Window thread, in InitDevices.
  void Init();
  // Window thread, in FreeDevices whenever Init ran.
  void Shutdown();
  // Mixes ahead (the yield point and every packed read).
  void Pump();
};

extern SoundMixer Mixer;
