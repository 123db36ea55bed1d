// The entry points of DLL/Mutra.so: one function per name, each with its contract's type,
// because the game calls every one through its own typed pointer.
#include <type_traits>

#include "drivers/contracts/plugin_export.h"
#include "drivers/music/silent_music.h"

// Passes each exported call, arguments unchanged, to the function of the same name in namespace
// mutra, which plays nothing. InitMusic returns null, and the other calls accept that null because
// none of them reads its object. No state is kept, so the calls may come in any order.
QRV_PLUGIN_EXPORT MusicObject* InitMusic(WindowHandle window, SoundDevice* sound,
                                         const SoundApi* soundApi, const char* discRoot,
                                         char* errText) {
  return mutra::InitMusic(window, sound, soundApi, discRoot, errText);
}

QRV_PLUGIN_EXPORT void FreeMusic(MusicObject* music) { mutra::FreeMusic(music); }

// The last argument serves two meanings: the wave library takes it as a start frame, the MIDI
// library as a loop flag. In both a negative value plays the track once.
QRV_PLUGIN_EXPORT void Play(MusicObject* music, const char* track, std::int32_t startFrameOrLoop) {
  mutra::Play(music, track, startFrameOrLoop);
}

QRV_PLUGIN_EXPORT void Stop(MusicObject* music) { mutra::Stop(music); }

QRV_PLUGIN_EXPORT void FadeOut(MusicObject* music, std::int32_t ms, bool stopAtEnd) {
  mutra::FadeOut(music, ms, stopAtEnd);
}

QRV_PLUGIN_EXPORT void FadeIn(MusicObject* music, std::int32_t ms, void* scratch) {
  mutra::FadeIn(music, ms, scratch);
}

QRV_PLUGIN_EXPORT void UpdateStream(MusicObject* music) { mutra::UpdateStream(music); }

QRV_PLUGIN_EXPORT void Repeat(MusicObject* music, WindowHandle window, std::uint32_t deviceId) {
  mutra::Repeat(music, window, deviceId);
}

QRV_PLUGIN_EXPORT void SetVolume(MusicObject* music, std::int32_t volume) {
  mutra::SetVolume(music, volume);
}

// False from the start, so a caller waiting for the music to end does not wait.
QRV_PLUGIN_EXPORT bool IsPlaying(MusicObject* music) { return mutra::IsPlaying(music); }

static_assert(std::is_same_v<decltype(&InitMusic), music_fn::InitMusic>);
static_assert(std::is_same_v<decltype(&FreeMusic), music_fn::FreeMusic>);
static_assert(std::is_same_v<decltype(&Play), music_fn::Play>);
static_assert(std::is_same_v<decltype(&Stop), music_fn::Stop>);
static_assert(std::is_same_v<decltype(&FadeOut), music_fn::FadeOut>);
static_assert(std::is_same_v<decltype(&FadeIn), music_fn::FadeIn>);
static_assert(std::is_same_v<decltype(&UpdateStream), music_fn::UpdateStream>);
static_assert(std::is_same_v<decltype(&Repeat), music_fn::Repeat>);
static_assert(std::is_same_v<decltype(&SetVolume), music_fn::SetVolume>);
static_assert(std::is_same_v<decltype(&IsPlaying), music_fn::IsPlaying>);
