// Commands for the screen transitions, the scene effects, tint and fill, the script extension
// and the frame rate.

#include <cstddef>
#include <cstdint>

#include "drivers/contracts/script_extension.h"
#include "game/core/data/settings.h"
#include "game/core/devices/plugin_host.h"
#include "game/core/state/game_state.h"
#include "game/core/state/script_thread.h"
#include "game/core/world/game.h"
#include "game/effects/base/scene_effect.h"
#include "game/field/commands/ext_game_view.h"
#include "game/field/commands/script_ops.h"
#include "game/field/maps/map.h"
#include "game/field/script/script_cursor.h"
#include "game/field/script/script_engine.h"

namespace {

// Screen commands read their operands first, stop on a fault, and then pass the request to the
// Game or write straight into the GameState or Settings. Without a Game most of them change
// nothing, yet the thread is still stepped to the next command. Every handler returns 0, so none
// makes the script wait for a transition or an effect. Both effect-message commands go through
// SendMessage and report its return value. Tint and extension calls depend on library tables that
// may be null, which is tested before each use.
constexpr std::int32_t kTransitionRate = 20;
constexpr std::int32_t kNoCursor = -1;

// A script's message is its four words and never a payload: receivers that need one pass it on.
std::int32_t SendMessage(ScriptEngine& engine, std::int32_t id, const std::int32_t (&words)[4]) {
  // The braces zero whatever the struct holds besides the four words, so receivers never see
  // leftover stack contents.
  EffectMessageData data{};
  for (int i = 0; i < 4; ++i) data.word[i] = words[i];
  if (Game* game = engine.GameObject()) game->SendEffectMessage(id, data);
  // Word 0 is read after the send, so it serves as the answer. With no Game nothing is sent and
  // the script gets its own first word back: words 5, 0, 0, 0 return 5.
  return data.word[0];
}

std::uint8_t OpStartMapEffects(ScriptEngine& engine, ScriptThread& thread) {
  if (Game* game = engine.GameObject()) {
    // The map's own effects are created before StartEffects is called, so they exist by the time
    // it runs. A Game without a scene skips the creation but still makes the start call.
    if (game->scene != nullptr) game->scene->CreateMapEffects();
    game->StartEffects();
  }
  ScriptCursor(engine, thread).Next();
  return 0;
}

std::uint8_t OpSendEffectMessage(ScriptEngine& engine, ScriptThread& thread) {
  ScriptCursor cursor(engine, thread);
  const std::uint16_t id = cursor.U16();
  std::int32_t words[4];
  // The four words are literal 32-bit operands; OpSendEffectMessageWork takes them from the work
  // table instead.
  for (std::int32_t& word : words) word = cursor.I32();
  if (engine.Faulted()) return 0;
  engine.result = SendMessage(engine, id, words);
  cursor.Next();
  return 0;
}

std::uint8_t OpSendEffectMessageWork(ScriptEngine& engine, ScriptThread& thread) {
  ScriptCursor cursor(engine, thread);
  const std::uint16_t id = cursor.U16();
  std::uint16_t index[4];
  // These are positions in the work table, not values. The lookup waits until all four are read
  // without a fault.
  for (std::uint16_t& i : index) i = cursor.U16();
  if (engine.Faulted()) return 0;
  std::int32_t words[4];
  // A work number past the table reads 0; the effects' answers are not written back.
  for (int i = 0; i < 4; ++i) words[i] = index[i] < kWorkCount ? engine.State().Work[index[i]] : 0;
  // The first word after the send becomes the result, just as for the literal form.
  engine.result = SendMessage(engine, id, words);
  cursor.Next();
  return 0;
}

std::uint8_t OpAddEffect(ScriptEngine& engine, ScriptThread& thread) {
  ScriptCursor cursor(engine, thread);
  const std::uint8_t type = cursor.U8();
  if (engine.Faulted()) return 0;
  // The script chooses only the type; the parameters are the struct's default values.
  if (Game* game = engine.GameObject()) game->AddEffect(type, SceneEffectParams{});
  cursor.Next();
  return 0;
}

std::uint8_t OpSetTone(ScriptEngine& engine, ScriptThread& thread) {
  ScriptCursor cursor(engine, thread);
  const std::uint8_t index = cursor.U8();
  if (engine.Faulted()) return 0;
  // Only the extension's seven colours exist; without the library there are none.
  Game* game = engine.GameObject();
  // The null test must come before the lookup, and the index is a script byte of up to 255, so it
  // is held below the table's size. A failed test leaves the current tint as it is.
  if (game != nullptr && ExtColours != nullptr && index < kExtColourCount) {
    // SetTint returns how much work it did, and that is charged to the engine so the cost of a
    // tint counts like commands run.
    engine.ChargeCommands(static_cast<std::uint64_t>(game->SetTint(ExtColours[index])));
  }
  cursor.Next();
  return 0;
}

std::uint8_t OpSetChannelMultiply(ScriptEngine& engine, ScriptThread& thread) {
  ScriptCursor cursor(engine, thread);
  const std::uint8_t r = cursor.U8();
  const std::uint8_t g = cursor.U8();
  const std::uint8_t b = cursor.U8();
  if (engine.Faulted()) return 0;
  // Every chip of the actor and mark sets changes: a loop of these is charged chip by chip.
  if (Game* game = engine.GameObject()) {
    engine.ChargeCommands(static_cast<std::uint64_t>(game->SetChannelMultiply(r, g, b)));
  }
  cursor.Next();
  return 0;
}

std::uint8_t OpSetScreenFill(ScriptEngine& engine, ScriptThread& thread) {
  ScriptCursor cursor(engine, thread);
  const std::uint8_t mode = cursor.U8();
  const std::uint8_t r = cursor.U8();
  const std::uint8_t g = cursor.U8();
  const std::uint8_t b = cursor.U8();
  if (engine.Faulted()) return 0;
  if (Game* game = engine.GameObject()) {
    // Any mode but 0 switches the fill on. The colour is stored in both cases, so switching off
    // also replaces the old colour.
    game->fillMode = mode != 0;
    // Packs five bits each for red, green and blue, red highest: 1, 2, 3 gives 1024 + 64 + 3 =
    // 1091. The masks drop higher bits so that a large operand cannot spill into its neighbour; 33
    // counts as 1.
    game->fillColour =
        static_cast<std::uint16_t>(((r << 10) & 0x7C00) | ((g << 5) & 0x3E0) | (b & 0x1F));
  }
  cursor.Next();
  return 0;
}

std::uint8_t OpTransitionCross(ScriptEngine& engine, ScriptThread& thread) {
  ScriptCursor cursor(engine, thread);
  const std::uint8_t kind = cursor.U8();
  const std::uint16_t colour = cursor.U16();
  if (engine.Faulted()) return 0;
  // A set-up script only clears the hidden flag and starts no transition, so kind and colour have
  // no effect there, though they must still be read to get past them.
  if (engine.immediate != 0) {
    // A set-up script runs before the scene is shown: the scene's first frames show it.
    engine.State().SystemFlag &= ~kFieldHidden;
  } else if (Game* game = engine.GameObject()) {
    // The ambient sounds are saved before the transition is started, the order the other fades
    // here follow too.
    game->SaveAmbientSe(true);
    game->TransitionCross(kind, colour, kTransitionRate, kNoCursor);
  }
  cursor.Next();
  return 0;
}

std::uint8_t OpTransitionOut(ScriptEngine& engine, ScriptThread& thread) {
  ScriptCursor cursor(engine, thread);
  const std::uint8_t kind = cursor.U8();
  const std::uint16_t colour = cursor.U16();
  const std::uint8_t silence = cursor.U8();
  if (engine.Faulted()) return 0;
  Game* game = engine.GameObject();
  // Comes ahead of the silence step, so that the cleared values below are the last ones written to
  // the channel state before the transition starts.
  if (game != nullptr) game->SaveAmbientSe(true);
  // Silencing touches only the game state, so it works without a Game as well. -1 is the same "no
  // sound" mark that OpStopChannel stores, and the volume goes back to unity for the next sound.
  if (silence != 0) {
    GameState& state = engine.State();
    for (int ch = 0; ch < 4; ++ch) {
      state.SE[ch] = -1;
      state.SEVolume[ch] = kUnityVolume;
    }
  }
  if (game != nullptr) game->TransitionOut(kind, colour, kTransitionRate, kNoCursor);
  cursor.Next();
  return 0;
}

std::uint8_t OpTransitionIn(ScriptEngine& engine, ScriptThread& thread) {
  ScriptCursor cursor(engine, thread);
  const std::uint8_t kind = cursor.U8();
  if (engine.Faulted()) return 0;
  if (Game* game = engine.GameObject()) {
    game->SaveAmbientSe(true);
    // Fading in has no colour operand, so a fixed value is passed where the other transitions pass
    // the script's colour.
    game->TransitionIn(kind, 1, kTransitionRate, kNoCursor, 1);
  }
  cursor.Next();
  return 0;
}

std::uint8_t OpTransitionSlide(ScriptEngine& engine, ScriptThread& thread) {
  ScriptCursor cursor(engine, thread);
  const std::int16_t a = cursor.S16();
  const std::int16_t b = cursor.S16();
  const std::int16_t c = cursor.S16();
  if (engine.Faulted()) return 0;
  // Only the third operand is halved, and the division rounds towards zero: 7 becomes 3 and -7
  // becomes -3.
  if (Game* game = engine.GameObject()) game->TransitionSlide(a, b, c / 2);
  cursor.Next();
  return 0;
}

std::uint8_t OpSetPlaceNameMode(ScriptEngine& engine, ScriptThread& thread) {
  ScriptCursor cursor(engine, thread);
  const std::uint16_t mode = cursor.U16();
  if (engine.Faulted()) return 0;
  // The mode is stored as read, with no range test; it replaces whatever mode was set before.
  if (Game* game = engine.GameObject()) game->placeNameMode = mode;
  cursor.Next();
  return 0;
}

std::uint8_t OpCallExtension(ScriptEngine& engine, ScriptThread& thread) {
  ScriptCursor cursor(engine, thread);
  const std::int32_t actor = cursor.Actor();
  const std::int16_t handler = cursor.S16();
  std::int32_t a[8];
  // All eight arguments are read even if the handler takes no interest in them, since the command
  // has a fixed length.
  for (std::int32_t& value : a) value = cursor.I32();
  if (engine.Faulted()) return 0;
  // Entry 0 is empty and the table has eight entries; without the library there is none.
  Game* game = engine.GameObject();
  ExtHandler call = nullptr;
  // The table pointer is tested first, then the sign, then the upper bound. Testing the sign
  // before the cast matters because a negative number would turn into a huge unsigned one.
  if (ExtHandlers != nullptr && handler >= 0 &&
      static_cast<std::size_t>(handler) < kExtHandlerCount) {
    call = ExtHandlers[handler];
  }
  // A missing library, a number outside the table, an empty entry or a missing Game all end in
  // result 0, which a script cannot tell from a handler that returned 0.
  engine.result =
      call != nullptr && game != nullptr
          ? call(LiveExtGameView(*game), actor, a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7])
          : 0;
  cursor.Next();
  return 0;
}

std::uint8_t OpSetFrameRate(ScriptEngine& engine, ScriptThread& thread) {
  ScriptCursor cursor(engine, thread);
  // The operand is a mode that FramePairFromFrameRate turns into a pair, not a rate that is used
  // directly.
  const std::uint8_t mode = cursor.U8();
  if (engine.Faulted()) return 0;
  // Only the pair in effect: the configured pair, which is saved, stays.
  Settings.frame = FramePairFromFrameRate(mode);
  cursor.Next();
  return 0;
}

std::uint8_t OpRestoreFrameRate(ScriptEngine& engine, ScriptThread& thread) {
  // Undoes OpSetFrameRate by copying the configured pair back. Running it without an earlier
  // change does no harm, as it just writes the configured pair again.
  Settings.frame = Settings.configuredFrame;
  ScriptCursor(engine, thread).Next();
  return 0;
}

}  // namespace

// Each handler needs an entry here to be reachable, because nothing else refers to it outside the
// unnamed namespace.
void RegisterScreenOps(ScriptOpTable& table) {
  table.Set(13, &OpStartMapEffects);
  table.Set(14, &OpSendEffectMessage);
  table.Set(15, &OpSetTone);
  table.Set(23, &OpTransitionCross);
  table.Set(24, &OpTransitionOut);
  table.Set(25, &OpTransitionIn);
  table.Set(34, &OpSetPlaceNameMode);
  table.Set(118, &OpCallExtension);
  table.Set(120, &OpSetScreenFill);
  table.Set(123, &OpTransitionSlide);
  table.Set(124, &OpSetChannelMultiply);
  table.Set(125, &OpAddEffect);
  table.Set(129, &OpSendEffectMessageWork);
  table.Set(142, &OpSetFrameRate);
  table.Set(143, &OpRestoreFrameRate);
}
