/*
 * Builds the ordered list of SoundFont paths from the SDL_SOUNDFONTS environment variable and two
 * fixed fallbacks, unless an override kept behind the mutex replaces the whole list.
 */
#include "host/midi/sound_fonts.h"

#include <cstdlib>
#include <mutex>
#include <string_view>

namespace host {
namespace {

std::mutex gMutex;
std::optional<std::vector<std::string>> gOverride;

}  // namespace

std::vector<std::string> SoundFontCandidates(const char* sdlSoundfonts) {
  std::vector<std::string> list;
  if (sdlSoundfonts != nullptr) {
    std::string_view rest(sdlSoundfonts);
    while (!rest.empty()) {
      const std::size_t end = rest.find(';');
      // With no ';' left, end is npos and substr takes all that remains.
      const std::string_view entry = rest.substr(0, end);
      if (!entry.empty()) list.emplace_back(entry);
      if (end == std::string_view::npos) break;
      rest.remove_prefix(end + 1);
    }
  }
  list.emplace_back("/usr/share/sounds/sf2/FluidR3_GM.sf2");
  list.emplace_back("/usr/share/sounds/sf2/TimGM6mb.sf2");
  return list;
}

void SetSoundFontCandidatesForTests(std::optional<std::vector<std::string>> list) {
  std::lock_guard lock(gMutex);
  gOverride = std::move(list);
}

std::vector<std::string> CurrentSoundFontCandidates() {
  {
    std::lock_guard lock(gMutex);
    // An override that is set but empty still counts and gives no candidates.
    if (gOverride) return *gOverride;
  }
  return SoundFontCandidates(std::getenv("SDL_SOUNDFONTS"));
}

}  // namespace host
