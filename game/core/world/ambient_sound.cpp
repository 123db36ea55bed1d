// Ambient sound sources: the four ambient channels follow the view's distance to segments on
// the map, and carry over map changes and fades through a snapshot. Volumes come from scripts
// and saves unchecked, so the arithmetic is done in 64 bits and narrowed after the clamps.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "game/core/world/channel_mixer.h"
#include "game/core/world/game.h"
#include "game/field/maps/map.h"

namespace {

constexpr int kAmbientChannels = 4;
constexpr int kMaxSources = 16;
constexpr std::int64_t kFullVolume = 65536;
constexpr std::int64_t kLevels = 16;

// Distance from the listener to the segment P0-P1, truncated toward zero.
std::int64_t SegmentDistance(double lx, double ly, const SEVC& source) {
  const double ex = static_cast<double>(source.X1) - source.X0;
  const double ey = static_cast<double>(source.Y1) - source.Y0;
  const double px = lx - source.X0;
  const double py = ly - source.Y0;
  const double u = px * ex + py * ey;
  const double length = ex * ex + ey * ey;
  double d = 0;
  // u / length is the place of the listener's projection along the segment: below 0 P0 is nearest,
  // from 1 on P1, between them the foot of the perpendicular. For (0,0)-(10,0) and a listener at
  // (5,3), u is 50 and length 100, so the distance is 3. The small bound keeps a segment of no
  // length from dividing by zero.
  if (u >= 0 && length >= 0.0001) {
    if (u >= length) {
      d = std::hypot(lx - source.X1, ly - source.Y1);
    } else {
      d = std::hypot(px - ex * u / length, py - ey * u / length);
    }
  } else {
    d = std::hypot(px, py);
  }
  return static_cast<std::int64_t>(d);
}

std::int32_t Narrow(std::int64_t v) {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX));
}

}  // namespace

void Game::AddSeSource(std::int32_t channel, std::int32_t x0, std::int32_t y0, std::int32_t x1,
                       std::int32_t y1, std::int32_t keepRange, std::int32_t zeroRange,
                       std::int32_t maxVolume) {
  // A full table, or a count outside it, drops the new source silently.
  if (state->SEVCCount < 0 || state->SEVCCount >= kMaxSources) return;
  state->SEVC[state->SEVCCount++] = SEVC{channel, x0, y0, x1, y1, keepRange, zeroRange, maxVolume};
}

// Only the count is cleared. Without sources UpdateAmbientSe returns early, so the channels keep
// their last volumes.
void Game::ClearSeSources() { state->SEVCCount = 0; }

void Game::UpdateAmbientSe(bool apply) {
  if (scene == nullptr) return;
  // A saved count is not trusted past the table.
  const int sources = std::clamp(state->SEVCCount, 0, kMaxSources);
  if (sources == 0) return;
  const double lx = static_cast<double>(scene->scrollX) + 256;
  const double ly = static_cast<double>(scene->scrollY) + 160;
  bool remix = false;
  for (int ch = 0; ch < kAmbientChannels; ++ch) {
    // A negative entry means the channel has no sound.
    if (state->SE[ch] < 0) continue;
    std::int64_t v = 0;
    std::int64_t m = 0;
    for (int k = 0; k < sources; ++k) {
      const SEVC& source = state->SEVC[k];
      if (source.Channel != ch) continue;
      const std::int64_t d = SegmentDistance(lx, ly, source);
      const std::int64_t keep = source.KeepRange;
      const std::int64_t zero = source.ZeroRange;
      const std::int64_t max = source.MaxVolume;
      // A source out of range adds no volume but its maximum still scales the channel, so
      // walking out of every range brings the channel down to level 0.
      m = std::max(m, max);
      // Full volume up to KeepRange, then a linear fall to nothing at ZeroRange; the loudest
      // source wins, they are not added. With ranges 100 and 300 and maximum 60000, distance 200
      // gives 60000 - 100 * 60000 / 200 = 30000. The divisor is positive here because keep <= d <
      // zero.
      if (d < keep) {
        v = std::max(v, max);
      } else if (d < zero) {
        v = std::max(v, max - (d - keep) * max / (zero - keep));
      }
    }
    // A channel with no source, or none with a positive maximum, keeps its volume; this also
    // guards the divisions by m.
    if (m <= 0) continue;
    m = std::min(m, kFullVolume);
    v = std::clamp<std::int64_t>(v, 0, m);
    const std::int64_t present = std::clamp<std::int64_t>(state->SEVolume[ch], 0, m);
    // Volume moves in sixteenths of m, so small steps of the view leave the mixer alone. With m
    // 60000, v 31000 falls in level 8 and is stored as 30000.
    const std::int64_t level = v * kLevels / m;
    if (level == present * kLevels / m) continue;
    const auto volume =
        static_cast<std::int32_t>(std::clamp<std::int64_t>(m * level / kLevels, 0, kFullVolume));
    // Without apply only the state changes, and the mixer keeps sounding as before.
    if (apply) {
      AmbientChannels().SetChannelVolume(ch, volume);
      remix = true;
    }
    state->SEVolume[ch] = volume;
  }
  if (remix) AmbientChannels().Remix();
}

// Without keep the snapshot holds no sounds: a fade then changes no channel volume, and the
// restore starts each current sound afresh.
void Game::SaveAmbientSe(bool keep) {
  ambientSnapshot.valid = true;
  for (int ch = 0; ch < kAmbientChannels; ++ch) {
    ambientSnapshot.se[ch] = keep ? state->SE[ch] : -1;
    ambientSnapshot.volume[ch] =
        keep ? state->SEVolume[ch] : static_cast<std::int32_t>(kFullVolume);
  }
}

// Level 0 is the snapshot's volume and 256 the end of the fade. From 40000 to 20000, level 64
// gives 35000; a sound that is going away would be at 30000. A sound new to its channel is left to
// RestoreAmbientSe.
void Game::FadeAmbientSe(std::int32_t level) {
  if (!ambientSnapshot.valid) return;
  ChannelMixer& mixer = AmbientChannels();
  for (int ch = 0; ch < kAmbientChannels; ++ch) {
    const std::int64_t old = ambientSnapshot.volume[ch];
    const std::int64_t now = state->SEVolume[ch];
    if (state->SE[ch] == ambientSnapshot.se[ch]) {
      if (state->SE[ch] >= 0 && old != now) {
        mixer.SetChannelVolume(ch, Narrow(old + (now - old) * level / 256));
      }
    } else if (ambientSnapshot.se[ch] >= 0) {
      mixer.SetChannelVolume(ch, Narrow(old - old * level / 256));
    }
  }
  mixer.Remix();
}

// Ends the change in order: stop sounds that were replaced or dropped, start the new ones, then
// set final volumes. A sound that stays on its channel is neither stopped nor restarted.
void Game::RestoreAmbientSe() {
  if (!ambientSnapshot.valid) return;
  ChannelMixer& mixer = AmbientChannels();
  for (int ch = 0; ch < kAmbientChannels; ++ch) {
    if (ambientSnapshot.se[ch] >= 0 && ambientSnapshot.se[ch] != state->SE[ch]) {
      mixer.StopChannel(ch);
    }
  }
  for (int ch = 0; ch < kAmbientChannels; ++ch) {
    if (state->SE[ch] >= 0 && state->SE[ch] != ambientSnapshot.se[ch]) {
      // Set before the start so the sound does not begin at the previous sound's volume.
      mixer.SetChannelVolume(ch, 0);
      mixer.PlayOnChannel(state->SE[ch], ch, true);
    }
  }
  for (int ch = 0; ch < kAmbientChannels; ++ch) {
    // Channels without a sound go back to full volume.
    mixer.SetChannelVolume(
        ch, state->SE[ch] >= 0 ? state->SEVolume[ch] : static_cast<std::int32_t>(kFullVolume));
  }
  mixer.Remix();
  // The snapshot serves once; later fades and restores do nothing until SaveAmbientSe runs again.
  ambientSnapshot.valid = false;
}
