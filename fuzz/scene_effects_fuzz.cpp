// scene_effects: the scene effects on a sandbox field (fuzz/effect_sandbox.h: a game object on
// the in-process screen with the 3-D device, canary-guarded back buffer and view, finite device
// lists, a bounded number of screen calls a frame). The input, read front to back (bytes it lacks
// read as 0):
//   u8 set-up: bits 0-1 the scene kind (0 layered chip map, 1 and 3 sorted tile map, 2 sprite
//     overlay), bit 2 the device path (EnableDirect3D), bit 3 the view at (512, 240) (else at
//     the map's corner);
//   u8 effects (1..4), each: u8 type (an index into kEffectTypes), u8 parameter count (0..16)
//     and that many i32 parameters;
//   u8 actors (0..6), each: i16 x, y, z, u16 status, i32 spot radius, spot intensity;
// then Start and Prepare run as a scene load does, and operations follow until the input ends
// (at most kMaxOperations), each a u8 kind:
//   0 message: u8 id choice (below kMessageIds: that id; else an i32 id), four i32 words, no
//     payload, as scripts send them;
//   1 clock jump: u32 added to the time and both frame counters;
//   2 frames: u8 count (1..4) and u16 step, each frame built and drawn through the map;
//   3 actor field: u8 actor, u8 field, i32 value (a position field takes its low 16 bits);
//   4 the device path switched;
//   5 an effect added mid-scene (as script command 125 does, without Start or Prepare);
//   6 map cell: u8 x, u8 y (wrapped onto the grid), u8 attribute bits set (marked ground);
//   other: ignored.
// The frames of one input are bounded by kMaxFrames, so an input runs well under a second.
#include <cstddef>
#include <cstdint>

#include "fuzz/effect_sandbox.h"
#include "fuzz/quiet_stderr.h"
#include "fuzz/require.h"
#include "game/core/data/settings.h"
#include "game/core/state/actor.h"
#include "game/core/state/game_state.h"
#include "game/core/world/actor_links.h"
#include "game/core/world/game.h"
#include "game/effects/base/effect_message.h"
#include "game/effects/base/scene_effect.h"
#include "game/field/maps/map.h"
#include "host/random.h"

namespace {

using effect_sandbox::Frame;

// The effect types the input chooses from; a new type is one more entry.
constexpr std::int32_t kEffectTypes[] = {
    6,   // light map
    8,   // wave texture
    10,  // metaballs
    15,  // tile animation
    17,  // mesh ripple
    18,  // jointed arms
    20,  // cloud layer
    23,  // weather
    26,  // sky light
    16,  // marker lines
    0,   // chip strip
    31,  // leader overlay
    21,  // wandering lights
    7,   // chip lights
    9,   // light presets
    13,  // ground contact
    2,   // sprite list
    3,   // actor chip animation
    27,  // sprite chains
    19,  // storm sky
    30,  // spreading disc
    11,  // water surface
    25,  // falling particles
    22,  // wandering wisps
    32,  // event scenes
    5,   // lightning and light pillar
    14,  // rain and glints
    12,  // wavy background layer
    29,  // refraction ripples
    1,   // warped chips
    24,  // warped chip overlay
    4,   // paired warped chips
    28,  // flagged-tile replacement
};
constexpr std::size_t kEffectTypeCount = sizeof kEffectTypes / sizeof kEffectTypes[0];

// The ids the effects answer, so that most messages reach a handler; any other i32 is possible.
constexpr std::int32_t kMessageIds[] = {0,   3,   7,   8,   9,   10,  11,  12,  257, 258,
                                        259, 260, 261, 268, 269, 272, 273, 276, 277, 279};
constexpr std::size_t kMessageIdCount = sizeof kMessageIds / sizeof kMessageIds[0];

constexpr int kMaxEffects = 4;
constexpr int kMaxInputActors = 6;
constexpr int kMaxOperations = 32;
constexpr int kMaxFrames = 6;
constexpr int kMaxFramesAnOperation = 4;

effect_sandbox::Sandbox* sandbox = nullptr;

// Reads the input front to back; out of bytes, every read is 0.
struct Reader {
  const std::uint8_t* data;
  std::size_t size;
  std::size_t at = 0;

  std::uint32_t Byte() { return at < size ? data[at++] : 0; }
  std::uint32_t U16() { return Byte() | Byte() << 8; }
  std::uint32_t U32() { return U16() | U16() << 16; }
  std::int32_t I32() { return static_cast<std::int32_t>(U32()); }
  std::int16_t I16() { return static_cast<std::int16_t>(U16()); }
  bool Done() const { return at >= size; }
};

void AddEffect(Game& game, Reader& in) {
  const std::int32_t type = kEffectTypes[in.Byte() % kEffectTypeCount];
  SceneEffectParams params{};
  const std::uint32_t count = in.Byte() % 17;
  for (std::uint32_t i = 0; i < count; ++i) params.value[i] = in.I32();
  game.AddEffect(type, params);
}

// Positions stay in the 16-bit range the scene data and the commands give them (the map's
// screen arithmetic assumes it); the status and the light fields take any value.
void SetActorField(Actor& actor, std::uint32_t field, std::int32_t raw) {
  const std::int32_t value = field % 10 < 6 ? static_cast<std::int16_t>(raw) : raw;
  switch (field % 10) {
    case 0:
      actor.X = value;
      break;
    case 1:
      actor.Y = value;
      break;
    case 2:
      actor.Z = value;
      break;
    case 3:
      actor.DispPosX = value;
      break;
    case 4:
      actor.DispPosY = value;
      break;
    case 5:
      actor.DispPosZ = value;
      break;
    case 6:
      actor.Status = value;
      break;
    case 7:
      actor.SpotRadius = value;
      break;
    case 8:
      actor.SpotIntensity = value;
      break;
    default:
      actor.PtnNo = value;
      break;
  }
}

}  // namespace

// The sandbox is built before the first input: building its archives takes seconds, which would
// otherwise count toward that input's time limit.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  QuietStderr(argc, argv);
  sandbox = new effect_sandbox::Sandbox;
  // No input replaces an archive entry: each scene is built once and put back after.
  sandbox->reuseScenes = true;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Game& game = *sandbox->game;
  Reader in{data, size};
  host::SeedRandom(1);

  const std::uint32_t setup = in.Byte();
  Settings.EnableDirect3D = (setup & 4) != 0;
  // Bit 3 scrolls the view over the metaballs' scene.
  sandbox->NewScene(setup & 3, (setup & 8) != 0 ? POINT{512, 240} : POINT{0, 0});

  const std::uint32_t effects = 1 + in.Byte() % kMaxEffects;
  for (std::uint32_t i = 0; i < effects; ++i) AddEffect(game, in);
  const std::uint32_t actors = in.Byte() % (kMaxInputActors + 1);
  for (std::uint32_t i = 0; i < actors; ++i) {
    const auto x = static_cast<std::uint16_t>(in.I16());
    const auto y = static_cast<std::uint16_t>(in.I16());
    const auto z = static_cast<std::uint16_t>(in.I16());
    const auto status = static_cast<std::uint16_t>(in.U16());
    const ActorDescriptor descriptor{x, y, z, 0, 0, status, 0, 0};
    const std::int32_t index = game.AddActor(descriptor, false) - 1;
    const std::int32_t radius = in.I32();
    const std::int32_t intensity = in.I32();
    if (index >= 0 && game.actors != nullptr && game.actors[index] != nullptr) {
      game.actors[index]->SpotRadius = radius;
      game.actors[index]->SpotIntensity = intensity;
    }
  }
  effect_sandbox::StartScene(game);

  int frames = 0;
  for (int op = 0; op < kMaxOperations && !in.Done() && frames < kMaxFrames; ++op) {
    switch (in.Byte()) {
      case 0: {
        const std::uint32_t choice = in.Byte();
        const std::int32_t id = choice < kMessageIdCount ? kMessageIds[choice] : in.I32();
        EffectMessageData message{};
        for (std::int32_t& word : message.word) word = in.I32();
        game.SendEffectMessage(id, message);
        break;
      }
      case 1: {
        const std::uint32_t jump = in.U32();
        game.state->Time += jump;
        game.frameCounterA += jump;
        game.frameCounterB += jump;
        break;
      }
      case 2: {
        const int count = 1 + static_cast<int>(in.Byte() % kMaxFramesAnOperation);
        const std::uint32_t step = in.U16();
        for (int i = 0; i < count && frames < kMaxFrames; ++i, ++frames) Frame(game, step);
        break;
      }
      case 3: {
        const std::int32_t count = game.actorCount;
        const std::uint32_t actor = in.Byte();
        const std::uint32_t field = in.Byte();
        const std::int32_t value = in.I32();
        if (count > 0 && game.actors != nullptr) {
          Actor* chosen = game.actors[actor % static_cast<std::uint32_t>(count)];
          if (chosen != nullptr) SetActorField(*chosen, field, value);
        }
        break;
      }
      case 4:
        Settings.EnableDirect3D = !Settings.EnableDirect3D;
        break;
      case 5:
        AddEffect(game, in);
        break;
      case 6: {
        const std::uint32_t x = in.Byte() % kMapColumns;
        const std::uint32_t y = in.Byte() % kMapRows;
        const auto bits = static_cast<std::uint8_t>(in.Byte());
        if (game.scene != nullptr) game.scene->Cell(x, y).cellFlags |= bits;
        break;
      }
      default:
        break;
    }
  }
  // At least one frame, so every input draws its effects.
  if (frames == 0) Frame(game, 256);

  effect_sandbox::EndInput();
  return 0;
}
