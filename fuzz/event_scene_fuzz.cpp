// event_scene: the event scene (scene effect 32) over fuzzed files (see
// qrvtools::SplitEventSceneFuzzInput): its meshes, tracks and pictures of any size and content
// replace the sandbox's own entries (fuzz/effect_sandbox.h), the scene starts on a map of the
// kind the input names, message 13 starts the sequence the input names, and the number of frames
// the input names (at most 47) run through the map on the in-process screen with the CPU 3-D
// device. The sequence is then started again, and the picture view closed under it, and a few
// more frames run (at most 4 each, and no more than the first run). No pass
// may write outside the back buffer or the view, hang, or hand the device a list holding a
// coordinate that is not finite. A file the loaders refuse is a data error, which the game
// reports; that ends the input.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

#include "fuzz/effect_sandbox.h"
#include "fuzz/quiet_stderr.h"
#include "fuzz/require.h"
#include "game/core/base/data_error.h"
#include "game/core/data/settings.h"
#include "game/core/world/actor_links.h"
#include "game/core/world/game.h"
#include "game/effects/base/effect_message.h"
#include "game/effects/base/scene_effect.h"
#include "game/effects/event_scene/event_scene_3d.h"
#include "host/random.h"
#include "tools/resource_writers/event_scene_fuzz_input.h"

namespace {

constexpr int kFramesAfterRestart = 4;
constexpr std::int32_t kEventSceneType = 32;
constexpr std::int32_t kStartMessage = 13;

effect_sandbox::Sandbox* sandbox = nullptr;

void Start(Game& game, std::int32_t sequence) {
  EffectMessageData message{};
  message.word[0] = sequence;
  game.SendEffectMessage(kStartMessage, message);
}

// Up to `frames` frames, ending early once a frame left the scene as it was: a sequence number
// the scene does not know draws nothing, sequences 0 and 1 draw nothing more once their phase
// is back to 0 (the frame after shows the map drawing the actors itself again), and the arm,
// which only reaches for the leader who stands still, draws the same pose again once its angles
// stop moving. Sequence 2 runs on the tracks' own lengths and takes every frame.
void Frames(Game& game, const EventScene3D& scene, int frames, std::uint32_t step) {
  bool after = false;
  for (int i = 0; i < frames; ++i) {
    const double angle1 = scene.ArmAngle1();
    const double angle2 = scene.ArmAngle2();
    effect_sandbox::Frame(game, step);
    if (after) return;
    switch (scene.Sequence()) {
      case 0:
      case 1:
        after = scene.Phase() == 0;
        break;
      case 2:
        break;
      case 3:
        if (scene.ArmAngle1() == angle1 && scene.ArmAngle2() == angle2) return;
        break;
      default:
        return;
    }
  }
}

}  // namespace

// The sandbox is built before the first input: building its archives takes seconds, which would
// otherwise count toward that input's time limit.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  QuietStderr(argc, argv);
  sandbox = new effect_sandbox::Sandbox;
  // The event scene's files are none of those a scene's build reads: each scene is built once
  // and put back after.
  sandbox->reuseScenes = true;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The sparks and the stars draw on the random numbers: each input starts them afresh, so that
  // it plays the same alone as after any other.
  host::SeedRandom(1);
  const qrvtools::EventSceneFuzzInput input = qrvtools::SplitEventSceneFuzzInput({data, size});
  std::map<FileId, std::vector<std::uint8_t>> files;
  for (std::size_t i = 0; i < input.files.size(); ++i) {
    if (input.files[i]) {
      files[qrvtools::kEventSceneFiles[i]].assign(input.files[i]->begin(), input.files[i]->end());
    }
  }
  sandbox->ReplaceEntries(files);
  Settings.EnableDirect3D = (input.flags & 1) != 0;
  const std::uint32_t kind = (input.flags >> 1) & 3;
  sandbox->NewScene(kind, POINT{256, 128});
  effect_sandbox::ClearFreeArena();
  Game& game = *sandbox->game;
  // The leader, whom the arm reaches for, the meshes land on and the curtain rises behind.
  game.AddActor(ActorDescriptor{20, 12, 0, 0, 0, 0, 0, 0}, false);
  game.AddEffect(kEventSceneType, SceneEffectParams{});
  if (game.effectCount != 1) return 0;
  const std::uint32_t step = 256u * (1u + input.step % 64u);
  const int frames = qrvtools::EventSceneFrames(input.flags);
  const int framesAfterRestart = std::min(frames, kFramesAfterRestart);
  const auto& scene = *static_cast<const EventScene3D*>(game.effects[0]);
  try {
    effect_sandbox::StartScene(game);
    Start(game, input.sequence);
    Frames(game, scene, frames, step);
    // Again from the start, then without the picture view the sequence may have opened.
    Start(game, input.sequence);
    Frames(game, scene, framesAfterRestart, step);
    game.ClosePictureView();
    Frames(game, scene, framesAfterRestart, step);
  } catch (const DataError&) {
  }
  effect_sandbox::EndInput();
  return 0;
}
