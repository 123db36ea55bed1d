// The entry points of DLL/Canzo.so: one function per name, each with its contract's type,
// because the game calls every one through its own typed pointer. Stop and FadeOut share one
// routine, as do UpdateStream and SetVolume.
#include <type_traits>

#include "drivers/contracts/plugin_export.h"
#include "drivers/music/midi_music.h"

namespace {

// Converts between the MusicObject pointer the game holds and the MidiMusic object behind it, then
// passes each call on to namespace canzo. InitMusic casts outward and Object casts back, so a
// pointer given here must come from this library's InitMusic or be null, which the canzo functions
// check for. Arguments that MIDI playback has no use for are dropped here.
MidiMusic* Object(MusicObject* music) { return reinterpret_cast<MidiMusic*>(music); }

}  // namespace

QRV_PLUGIN_EXPORT MusicObject* InitMusic(WindowHandle window, SoundDevice* sound,
                                         const SoundApi* soundApi, const char* discRoot,
                                         char* errText) {
  return reinterpret_cast<MusicObject*>(
      canzo::InitMusic(window, sound, soundApi, discRoot, errText));
}

QRV_PLUGIN_EXPORT void FreeMusic(MusicObject* music) { canzo::FreeMusic(Object(music)); }

QRV_PLUGIN_EXPORT void Play(MusicObject* music, const char* track, std::int32_t loop) {
  canzo::Play(Object(music), track, loop);
}

QRV_PLUGIN_EXPORT void Stop(MusicObject* music) { canzo::Stop(Object(music)); }

// Duration and flag are ignored: the sequencer device is closed before this returns.
QRV_PLUGIN_EXPORT void FadeOut(MusicObject* music, std::int32_t, bool) {
  canzo::Stop(Object(music));
}

// Restarts the last track instead of raising its volume, and blocks for the 1500 ms sleep that
// follows a start.
QRV_PLUGIN_EXPORT void FadeIn(MusicObject* music, std::int32_t, void*) {
  canzo::FadeIn(Object(music));
}

QRV_PLUGIN_EXPORT void UpdateStream(MusicObject* music) { canzo::Nothing(Object(music)); }

// Arrives on the window thread and may wait there, because Play and FadeIn hold the library lock
// through their sleep.
QRV_PLUGIN_EXPORT void Repeat(MusicObject* music, WindowHandle window, std::uint32_t deviceId) {
  canzo::Repeat(Object(music), window, deviceId);
}

QRV_PLUGIN_EXPORT void SetVolume(MusicObject* music, std::int32_t) {
  canzo::Nothing(Object(music));
}

QRV_PLUGIN_EXPORT bool IsPlaying(MusicObject* music) { return canzo::IsPlaying(Object(music)); }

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
