#pragma once

#include <optional>
#include <string>
#include <vector>

#include "host/export.h"

namespace host {

// The SoundFonts to try, in order: the entries of `sdlSoundfonts` (the SDL_SOUNDFONTS value,
// split on ';' as SDL's own mixer does; null or empty entries give none), then the General
// MIDI fonts of the Debian packages. The first that loads is used.
QRV_HOST_API std::vector<std::string> SoundFontCandidates(const char* sdlSoundfonts);

// Test hook: the list the sequencer tries instead of the environment's; nothing restores it.
QRV_HOST_API void SetSoundFontCandidatesForTests(std::optional<std::vector<std::string>> list);
// The list in effect now.
std::vector<std::string> CurrentSoundFontCandidates();

}  // namespace host
