// event_scene: the event scene (scene effect 32) over fuzzed files (see
// qrvtools::SplitEventSceneFuzzInput): its meshes, tracks and pictures of any size and content
// replace the sandbox's own entries (fuzz/effect_sandbox.h), the scene starts on a map of the
// kind the input names, message 13 starts the sequence the input names, and a bounded number of
// frames run through the map on the in-process screen with the CPU 3-D device. The sequence is
// then started again, and the picture view closed under it, and a few more frames run. No pass
// may write outside the back buffer or the view, hang, or hand the device a list holding a
// coordinate that is not finite. A file the loaders refuse is a data error, which the game
// reports; that ends the input.
#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

#include "fuzz/effect_sandbox.h"
#include "fuzz/require.h"
#include "game/core/base/data_error.h"
#include "game/core/data/settings.h"
#include "game/core/world/actor_links.h"
#include "game/core/world/game.h"
#include "game/effects/base/effect_message.h"
#include "game/effects/base/scene_effect.h"
#include "tools/resource_writers/event_scene_fuzz_input.h"

namespace {

constexpr int kFrames = 48;
constexpr int kFramesAfterRestart = 8;
constexpr std::int32_t kEventSceneType = 32;
constexpr std::int32_t kStartMessage = 13;

void Start(Game& game, std::int32_t sequence) {
  EffectMessageData message{};
  message.word[0] = sequence;
  game.SendEffectMessage(kStartMessage, message);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static effect_sandbox::Sandbox sandbox;
  const qrvtools::EventSceneFuzzInput input = qrvtools::SplitEventSceneFuzzInput({data, size});
  std::map<FileId, std::vector<std::uint8_t>> files;
  for (std::size_t i = 0; i < input.files.size(); ++i) {
    if (input.files[i]) {
      files[qrvtools::kEventSceneFiles[i]].assign(input.files[i]->begin(), input.files[i]->end());
    }
  }
  sandbox.ReplaceEntries(files);
  Settings.EnableDirect3D = (input.flags & 1) != 0;
  const std::uint32_t kind = (input.flags >> 1) & 3;
  sandbox.NewScene(kind, POINT{256, 128});
  Game& game = *sandbox.game;
  // The leader, whom the arm reaches for, the meshes land on and the curtain rises behind.
  game.AddActor(ActorDescriptor{20, 12, 0, 0, 0, 0, 0, 0}, false);
  game.AddEffect(kEventSceneType, SceneEffectParams{});
  if (game.effectCount != 1) return 0;
  const std::uint32_t step = 256u * (1u + input.step % 64u);
  try {
    effect_sandbox::StartScene(game);
    Start(game, input.sequence);
    for (int i = 0; i < kFrames; ++i) effect_sandbox::Frame(game, step);
    // Again from the start, then without the picture view the sequence may have opened.
    Start(game, input.sequence);
    for (int i = 0; i < kFramesAfterRestart; ++i) effect_sandbox::Frame(game, step);
    game.ClosePictureView();
    for (int i = 0; i < kFramesAfterRestart; ++i) effect_sandbox::Frame(game, step);
  } catch (const DataError&) {
  }
  effect_sandbox::EndInput();
  return 0;
}
