/*
 * Keeps one pointer through which ambient sound reaches the mixer. AmbientChannels reads it at
 * each call, so a reference fetched before a swap still leads to the earlier object.
 */
#include "game/core/world/channel_mixer.h"

#include "game/core/audio/sound_mixer.h"

namespace {

// ChannelMixer's destructor is protected, so an object with static storage needs a derived class.
class MixerChannels final : public ChannelMixer {};

MixerChannels defaultMixer;
ChannelMixer* current = &defaultMixer;

}  // namespace

void ChannelMixer::SetChannelVolume(std::int32_t channel, std::int32_t volume) {
  Mixer.SetChannelVolume(channel, volume, false);
}

void ChannelMixer::Remix() { Mixer.Remix(); }

void ChannelMixer::StopChannel(std::int32_t channel) { Mixer.StopChannel(channel); }

void ChannelMixer::PlayOnChannel(std::int32_t sound, std::int32_t channel, bool loop) {
  Mixer.PlayOnChannel(sound, channel, loop);
}

std::int32_t ChannelMixer::GetChannelVolume(std::int32_t channel) {
  return Mixer.GetChannelVolume(channel);
}

ChannelMixer& AmbientChannels() { return *current; }

void SetChannelMixerForTests(ChannelMixer* mixer) {
  current = mixer != nullptr ? mixer : &defaultMixer;
}
