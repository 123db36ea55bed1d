// Commands that play, stop and fade music, drive the four dedicated sound-effect channels and
// register ambient sound sources. The channels' sounds and volumes are kept in the game state so
// that a saved game restores them.

#include <cstdint>

#include "game/core/audio/music.h"
#include "game/core/audio/sound_mixer.h"
#include "game/core/state/game_state.h"
#include "game/core/state/script_thread.h"
#include "game/core/world/channel_mixer.h"
#include "game/core/world/game.h"
#include "game/field/commands/script_ops.h"
#include "game/field/maps/map.h"
#include "game/field/script/script_cursor.h"
#include "game/field/script/script_engine.h"
#include "host/clock.h"

namespace {

// Music commands drive MusicManager and keep the track number in GameState::BGMNo, where -1 means
// none. Channel commands decode their operand with ChannelOperand, then update the mixer and the
// SE and SEVolume entries side by side. When engine.immediate is set, starting music, starting a
// looping sound and setting a volume only record the new state. Fades in either direction note
// their start and length in the engine, which is how OpIsMusicFading can answer without asking the
// music player.
constexpr int kChannels = 4;

// A channel operand: bits 0..6 the channel, bit 7 keeps the mixer out.
struct ChannelOperand {
  // Operand 0x82 gives channel 2 with only the state changed; 0x05 gives channel 5, which Valid()
  // rejects.
  explicit ChannelOperand(std::uint8_t operand)
      : channel(operand & 0x7F), stateOnly((operand & 0x80) != 0) {}
  // The game state holds four channels: any other changes nothing.
  bool Valid() const { return channel < kChannels; }

  // The mask leaves 0..127, so the number is never negative and Valid() needs only an upper bound
  // before it is used as an index.
  int channel;
  bool stateOnly;
};

// Decides whether OpPlayMusic repeats a track: these two play once, the others go round.
bool Loops(std::int32_t track) { return track != 70 && track != 72; }

// Only takes the time for OpIsMusicFading; the fade itself is started on MusicManager. A new fade
// overwrites the old window, so the question always concerns the latest one.
void StartFade(ScriptEngine& engine, std::uint16_t ms) {
  engine.fadeStart = host::NowMs();
  engine.fadeLength = ms;
}

// A forgotten track is not the one to resume.
void FadeOut(ScriptEngine& engine, std::uint16_t ms, bool forget) {
  MusicManager.FadeOut(ms, forget);
  // -1 must replace the number, or a later OpResumeMusic and a saved game would still find the
  // faded track. When the track is kept, the number stays for that purpose.
  if (forget) engine.State().BGMNo = -1;
  StartFade(engine, ms);
}

std::uint8_t OpPlayMusic(ScriptEngine& engine, ScriptThread& thread) {
  ScriptCursor cursor(engine, thread);
  const std::uint16_t track = cursor.U16();
  if (engine.Faulted()) return 0;
  // An init script only records the track: the game applies it after the scene's load.
  if (engine.immediate == 0) MusicManager.Play(track, Loops(track));
  // The number is recorded in both cases, as later commands and saves rely on it.
  engine.State().BGMNo = track;
  cursor.Next();
  return 0;
}

std::uint8_t OpStopMusic(ScriptEngine& engine, ScriptThread& thread) {
  GameState& state = engine.State();
  // The track is handed to the script before it is overwritten with -1, so a script can remember
  // what was playing.
  engine.result = state.BGMNo;
  MusicManager.Stop();
  state.BGMNo = -1;
  ScriptCursor(engine, thread).Next();
  return 0;
}

std::uint8_t OpFadeOutMusic(ScriptEngine& engine, ScriptThread& thread) {
  ScriptCursor cursor(engine, thread);
  const std::uint16_t ms = cursor.U16();
  if (engine.Faulted()) return 0;
  // This form always forgets the track; OpFadeOutMusicKeep lets the script decide.
  FadeOut(engine, ms, true);
  cursor.Next();
  return 0;
}

std::uint8_t OpIsMusicFading(ScriptEngine& engine, ScriptThread& thread) {
  // The unsigned difference stays right when the millisecond clock wraps. For a fade of 500 ms
  // started at 1000, the answer is 1 at 1499 and 0 from 1500 on; a length of 0 is never fading.
  const std::uint32_t elapsed = host::NowMs() - engine.fadeStart;
  engine.result = elapsed < static_cast<std::uint32_t>(engine.fadeLength) ? 1 : 0;
  ScriptCursor(engine, thread).Next();
  return 0;
}

std::uint8_t OpFadeInMusic(ScriptEngine& engine, ScriptThread& thread) {
  ScriptCursor cursor(engine, thread);
  const std::uint16_t ms = cursor.U16();
  if (engine.Faulted()) return 0;
  // BGMNo is left alone here: fading in changes how loud the music is, not which track counts as
  // current.
  MusicManager.FadeIn(ms);
  StartFade(engine, ms);
  cursor.Next();
  return 0;
}

std::uint8_t OpFadeOutMusicKeep(ScriptEngine& engine, ScriptThread& thread) {
  ScriptCursor cursor(engine, thread);
  const std::uint16_t ms = cursor.U16();
  const std::uint8_t forget = cursor.U8();
  if (engine.Faulted()) return 0;
  FadeOut(engine, ms, forget != 0);
  cursor.Next();
  return 0;
}

std::uint8_t OpResumeMusic(ScriptEngine& engine, ScriptThread& thread) {
  // Works from the number that a fade without forgetting left in the state. After a stop or a
  // forgetting fade that number is -1.
  MusicManager.Play(engine.State().BGMNo, true);
  ScriptCursor(engine, thread).Next();
  return 0;
}

std::uint8_t OpPlaySoundOn(ScriptEngine& engine, ScriptThread& thread) {
  ScriptCursor cursor(engine, thread);
  const std::uint16_t sound = cursor.U16();
  const ChannelOperand ch(cursor.U8());
  const std::uint8_t loop = cursor.U8();
  if (engine.Faulted()) return 0;
  if (ch.Valid()) {
    GameState& state = engine.State();
    // Only looping sounds are entered in the state, since a sound that plays once has nothing to
    // restore after a load.
    if (loop != 0) {
      // A looping sound the channel already holds keeps playing rather than restarting.
      if (engine.immediate == 0 && !ch.stateOnly && state.SE[ch.channel] != sound) {
        AmbientChannels().PlayOnChannel(sound, ch.channel, true);
      }
      // Written after the comparison above, which needs the old entry. It is also set when the
      // mixer was left out, so the state describes the sound the channel is meant to hold.
      state.SE[ch.channel] = sound;
    } else if (!ch.stateOnly) {
      // SE keeps its old entry here, so the loop noted for the channel is not forgotten because of
      // a passing sound.
      AmbientChannels().PlayOnChannel(sound, ch.channel, false);
    }
  }
  cursor.Next();
  return 0;
}

std::uint8_t OpStopChannel(ScriptEngine& engine, ScriptThread& thread) {
  ScriptCursor cursor(engine, thread);
  const ChannelOperand ch(cursor.U8());
  if (engine.Faulted()) return 0;
  if (ch.Valid()) {
    ChannelMixer& mixer = AmbientChannels();
    // With bit 7 set the mixer keeps playing and only the state is cleared.
    if (!ch.stateOnly) mixer.StopChannel(ch.channel);
    GameState& state = engine.State();
    state.SE[ch.channel] = -1;
    // The volume is taken from the mixer after the stop, so the state holds the value the mixer
    // reports at that point.
    state.SEVolume[ch.channel] = mixer.GetChannelVolume(ch.channel);
  }
  cursor.Next();
  return 0;
}

std::uint8_t OpSetChannelVolume(ScriptEngine& engine, ScriptThread& thread) {
  ScriptCursor cursor(engine, thread);
  const ChannelOperand ch(cursor.U8());
  const std::int16_t operand = cursor.S16();
  if (engine.Faulted()) return 0;
  std::int32_t volume = operand;
  // A negative operand names a stack entry instead of a volume: -1 reads depth 0 and -3 reads
  // depth 2. Reading the stack can fault, hence the second check.
  if (operand < 0) {
    volume = engine.GetStackValue(thread, -operand - 1);
    if (engine.Faulted()) return 0;
  }
  // In 1/256 steps; the product wraps as the game's 32-bit arithmetic does.
  const auto scaled = static_cast<std::int32_t>(static_cast<std::uint32_t>(volume) * 256u);
  // The scaled value is what both mixer and state hold, so volume 100 is stored as 25600.
  if (ch.Valid()) {
    ChannelMixer& mixer = AmbientChannels();
    // An unchanged volume skips the mixer, which saves a needless remix when a script sets the
    // same value over and over.
    if (!ch.stateOnly && engine.immediate == 0 && mixer.GetChannelVolume(ch.channel) != scaled) {
      mixer.SetChannelVolume(ch.channel, scaled);
      // Must follow the volume change, so that the remix works with the new value.
      mixer.Remix();
    }
    // Recorded even if the mixer was bypassed, which is how an init script's or state-only volume
    // is kept.
    engine.State().SEVolume[ch.channel] = scaled;
  }
  cursor.Next();
  return 0;
}

std::uint8_t OpLoadSound(ScriptEngine& engine, ScriptThread& thread) {
  ScriptCursor cursor(engine, thread);
  const std::uint16_t sound = cursor.U16();
  if (engine.Faulted()) return 0;
  // Only loads: no channel is occupied and the game state does not change.
  Mixer.LoadSound(sound);
  cursor.Next();
  return 0;
}

bool InCellBounds(const Map& map, std::int32_t x, std::int32_t y) {
  return map.minCellX <= x && x < map.maxCellX && map.minCellY <= y && y <= map.maxCellY;
}

std::uint8_t OpAddSoundSource(ScriptEngine& engine, ScriptThread& thread) {
  ScriptCursor cursor(engine, thread);
  // Any channel is stored: the ambient update looks only for sources of channels 0..3.
  const std::uint8_t channel = cursor.U8() & 0x7F;
  std::int32_t v[7];
  for (std::int32_t& value : v) value = cursor.U16();
  if (engine.Faulted()) return 0;
  Game* game = engine.GameObject();
  const Map* map = game != nullptr ? game->scene : nullptr;
  // Both corners given in cells must lie on the map, or the source is dropped without notice. With
  // no scene loaded there are no bounds to test, so nothing is added either.
  if (map != nullptr && InCellBounds(*map, v[0], v[1]) && InCellBounds(*map, v[2], v[3])) {
    // A cell is 16 units wide and the added 8 points at its middle, so cell 3 becomes 56. The next
    // two values are scaled by 16 without that offset and the last by 256; from 16-bit operands
    // even 65535 * 256 fits in 32 bits.
    game->AddSeSource(channel, v[0] * 16 + 8, v[1] * 16 + 8, v[2] * 16 + 8, v[3] * 16 + 8,
                      v[4] * 16, v[5] * 16, v[6] * 256);
  }
  cursor.Next();
  return 0;
}

}  // namespace

// The music commands and the channel commands are spread over several number ranges, so check the
// other tables before giving a new command a number.
void RegisterSoundOps(ScriptOpTable& table) {
  table.Set(39, &OpPlayMusic);
  table.Set(40, &OpStopMusic);
  table.Set(41, &OpFadeOutMusic);
  table.Set(42, &OpIsMusicFading);
  table.Set(43, &OpPlaySoundOn);
  table.Set(44, &OpStopChannel);
  table.Set(110, &OpAddSoundSource);
  table.Set(111, &OpSetChannelVolume);
  table.Set(112, &OpLoadSound);
  table.Set(113, &OpResumeMusic);
  table.Set(140, &OpFadeInMusic);
  table.Set(141, &OpFadeOutMusicKeep);
}
