#include "game/battle/control/battle.h"
#include "game/core/audio/sound_mixer.h"
#include "game/core/base/constants.h"
#include "game/core/graphics/graphics_hooks.h"

namespace {

// The sounds every battle plays often enough to keep them resident from the start.
constexpr std::int32_t kCommonSounds[] = {0x7018, 0x7019, 0x7014, 0x7015};
// A sound asked for again within this many frames is the same sound, not a new one.
constexpr std::uint32_t kRepeatFrames = 2;

// Frame counter A of the game, which the graphics hooks carry; 0 without a game.
std::uint32_t FrameCounterA() {
  const GraphicsHooks* hooks = CurrentGraphicsHooks();
  return hooks != nullptr ? hooks->FrameCounterA() : 0;
}

}  // namespace

void Battle::ResetSe() {
  for (int i = 0; i < 4; ++i) {
    recentSe[i] = -1;
    recentSeTime[i] = 0;
  }
  for (const std::int32_t id : kCommonSounds) Mixer.LoadSound(id);
}

std::int32_t Battle::PlaySe(std::int32_t id, std::int32_t channel) {
  const std::uint32_t now = FrameCounterA();
  int entry = -1;
  for (int i = 0; i < 4; ++i) {
    if (recentSe[i] != id) continue;
    // Several units hit at once would otherwise play one sound on top of itself.
    if (FramesSince(now, recentSeTime[i]) < kRepeatFrames) return -1;
    entry = i;
    break;
  }
  if (entry < 0) {
    for (int i = 0; i < 4 && entry < 0; ++i) {
      if (recentSe[i] < 0) entry = i;
    }
  }
  if (entry < 0) {
    // The entry started longest ago; of equal ages the later one.
    std::uint32_t oldest = 0;
    for (int i = 0; i < 4; ++i) {
      const std::uint32_t age = now - recentSeTime[i];
      if (entry < 0 || age >= oldest) {
        entry = i;
        oldest = age;
      }
    }
  }
  recentSe[entry] = id;
  recentSeTime[entry] = now;
  return Mixer.Play(id, channel != 0);
}
