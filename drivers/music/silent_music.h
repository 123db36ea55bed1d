#pragma once

#include <cstdint>

#include "drivers/contracts/music_driver.h"

// The music library that plays nothing: it makes no music object and every call does nothing,
// so the game's music manager needs no special case for "no music".
namespace mutra {

// Leaves the empty text in errText (when given) and returns null.
MusicObject* InitMusic(WindowHandle window, SoundDevice* sound, const SoundApi* soundApi,
                       const char* discRoot, char* errText);
void FreeMusic(MusicObject* music);
void Play(MusicObject* music, const char* track, std::int32_t startFrameOrLoop);
void Stop(MusicObject* music);
void FadeOut(MusicObject* music, std::int32_t ms, bool stopAtEnd);
void FadeIn(MusicObject* music, std::int32_t ms, void* scratch);
void UpdateStream(MusicObject* music);
void Repeat(MusicObject* music, WindowHandle window, std::uint32_t deviceId);
void SetVolume(MusicObject* music, std::int32_t volume);
bool IsPlaying(MusicObject* music);

}  // namespace mutra
