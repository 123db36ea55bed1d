/*
 * Plays fixed system sounds through small named helpers; they share PlaySystemSound, which hands
 * positive ids to the mixer and ignores the rest.
 */
#include "game/menus/system_sounds.h"

#include "game/core/audio/sound_mixer.h"

void PlaySystemSound(std::int32_t id) {
  if (id > 0) Mixer.Play(id, false);
}

void PlayDecideSound() { PlaySystemSound(kDecideSound); }

void PlayCancelSound() { PlaySystemSound(kCancelSound); }

void PlayBuzzerSound() { PlaySystemSound(kBuzzerSound); }

void PlayCursorSound() { PlaySystemSound(kCursorSound); }

void PlayCoinSound() { PlaySystemSound(kCoinSound); }

void PlayPickSound() { PlaySystemSound(kPickSound); }
