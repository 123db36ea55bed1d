/*
 * Apart from errText in InitMusic no argument is read, and with no object made there is no state
 * to keep, no order of calls and nothing for FreeMusic to release.
 */
#include "drivers/music/silent_music.h"

namespace mutra {

MusicObject* InitMusic(WindowHandle, SoundDevice*, const SoundApi*, const char*, char* errText) {
  if (errText != nullptr) errText[0] = '\0';
  return nullptr;
}

void FreeMusic(MusicObject*) {}

void Play(MusicObject*, const char*, std::int32_t) {}

void Stop(MusicObject*) {}

void FadeOut(MusicObject*, std::int32_t, bool) {}

void FadeIn(MusicObject*, std::int32_t, void*) {}

void UpdateStream(MusicObject*) {}

void Repeat(MusicObject*, WindowHandle, std::uint32_t) {}

void SetVolume(MusicObject*, std::int32_t) {}

bool IsPlaying(MusicObject*) { return false; }

}  // namespace mutra
