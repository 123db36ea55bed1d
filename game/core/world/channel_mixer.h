#pragma once

#include <cstdint>

// The four ambient channels of the sound-effect mixer as the ambient sound drives them. The
// default forwards to Mixer; tests install a recorder.
class ChannelMixer {
 public:
  ChannelMixer() = default;
  ChannelMixer(const ChannelMixer&) = delete;
  ChannelMixer& operator=(const ChannelMixer&) = delete;

  // Without remixing: a Remix follows once all channels are set.
  virtual void SetChannelVolume(std::int32_t channel, std::int32_t volume);
  virtual void Remix();
  virtual void StopChannel(std::int32_t channel);
  virtual void PlayOnChannel(std::int32_t sound, std::int32_t channel, bool loop);
  virtual std::int32_t GetChannelVolume(std::int32_t channel);

 protected:
  ~ChannelMixer() = default;
};

ChannelMixer& AmbientChannels();
// Null puts the default back.
void SetChannelMixerForTests(ChannelMixer* mixer);
