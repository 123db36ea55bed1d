#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>

#include "drivers/contracts/sound_driver.h"
#include "host/window_messages.h"

// The contract every music library fulfils (WAV streaming, MIDI, silent), so that the game's
// music manager binds any of them the same way.

// The library's object; opaque to the game. Null when the library plays nothing.
struct MusicObject;

// Size of the caller's buffer for InitMusic's error text.
inline constexpr std::size_t kMusicErrorTextSize = 1024;

// One function-pointer type per entry point, named after it.
namespace music_fn {
using InitMusic = MusicObject* (*)(WindowHandle window, SoundDevice* sound,
                                   const SoundApi* soundApi, const char* discRoot, char* errText);
using FreeMusic = void (*)(MusicObject* music);
// startFrameOrLoop: below 0 play once; 0 or more loop (WAV: from that frame).
using Play = void (*)(MusicObject* music, const char* track, std::int32_t startFrameOrLoop);
using Stop = void (*)(MusicObject* music);
using FadeOut = void (*)(MusicObject* music, std::int32_t ms, bool stopAtEnd);
// scratch: a caller-owned buffer of at least 0x4000 bytes.
using FadeIn = void (*)(MusicObject* music, std::int32_t ms, void* scratch);
using UpdateStream = void (*)(MusicObject* music);
using Repeat = void (*)(MusicObject* music, WindowHandle window, std::uint32_t deviceId);
using SetVolume = void (*)(MusicObject* music, std::int32_t volume);
using IsPlaying = bool (*)(MusicObject* music);
}  // namespace music_fn

// The game's table of the music library, in binding order.
struct MusicDriver {
  music_fn::InitMusic InitMusic = nullptr;
  music_fn::FreeMusic FreeMusic = nullptr;
  music_fn::Play Play = nullptr;
  music_fn::Stop Stop = nullptr;
  music_fn::FadeOut FadeOut = nullptr;
  music_fn::FadeIn FadeIn = nullptr;
  music_fn::UpdateStream UpdateStream = nullptr;
  music_fn::Repeat Repeat = nullptr;
  music_fn::SetVolume SetVolume = nullptr;
  music_fn::IsPlaying IsPlaying = nullptr;
};

// The names of the table's slots, in table order.
inline constexpr const char* kMusicDriverNames[] = {
    "InitMusic", "FreeMusic",    "Play",   "Stop",      "FadeOut",
    "FadeIn",    "UpdateStream", "Repeat", "SetVolume", "IsPlaying",
};
static_assert(sizeof(MusicDriver) == std::size(kMusicDriverNames) * sizeof(void*));
