/*
 * Gives the mixer's three calls empty bodies, so none has any effect.
 */
#include "game/core/sound_mixer.h"

void SoundMixer::Init() {}

void SoundMixer::Shutdown() {}

void SoundMixer::Pump() {}
