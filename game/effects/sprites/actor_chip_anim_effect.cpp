#include "game/effects/sprites/actor_chip_anim_effect.h"

#include <algorithm>

#include "game/core/base/arena.h"
#include "game/core/base/rounding.h"
#include "game/core/graphics/chip_set.h"
#include "game/core/state/actor.h"
#include "game/core/state/game_state.h"
#include "game/core/world/actor_links.h"
#include "game/core/world/actor_math.h"
#include "game/core/world/game.h"
#include "game/effects/base/effect_message.h"

ActorChipAnimEffect::ActorChipAnimEffect(const SceneEffectParams& params) {
  const std::int32_t* p = params.value;
  x_ = p[0];
  y_ = p[1];
  direction_ = p[2];
  // Only two chip sets exist; any other number names no files.
  if (p[3] == 0 || p[3] == 1) {
    chipFile_ = kChipFiles[p[3]];
    patternFile_ = kPatternFiles[p[3]];
  }
  firstPattern_ = p[5];
  phase_ = p[6];
  frameCount_ = p[7];
  // A step of no frames and a loop of no steps have no meaning; both count as one.
  frameTime_ = std::max(p[8], 1);
  loopSteps_ = std::max<std::int64_t>(std::int64_t{p[9]} + p[7] - 1, 1);
}

void ActorChipAnimEffect::Prepare() {
  Game* game = Game::Instance();
  if (game == nullptr || chipFile_ < 0) return;

  ChipSetQuery query{chipFile_, patternFile_, nullptr};
  EffectPayload payload(query);
  EffectMessageData data{};
  data.word[0] = chipFile_;
  data.word[1] = patternFile_;
  data.payload = &payload;
  game->SendEffectMessage(kChipSetQueryMessage, data);
  chips_ = query.answer;
  if (chips_ == nullptr) {
    chips_ = ArenaNew<ChipSet>();
    chips_->LoadAuto(chipFile_, patternFile_, game->sceneKind == 0);
  }

  // Flag 1: the actor belongs to the effect, not to the scene's saved actors.
  const ActorDescriptor descriptor{static_cast<std::uint16_t>(x_),
                                   static_cast<std::uint16_t>(y_),
                                   static_cast<std::uint16_t>(direction_),
                                   0,
                                   0,
                                   kActorStatus,
                                   0,
                                   0};
  actorIndex_ = game->AddActor(descriptor, true) - 1;
  if (game->actors != nullptr && game->actors[actorIndex_] != nullptr) {
    game->actors[actorIndex_]->actorChips = chips_;
  }
  ready_.Set();
}

void ActorChipAnimEffect::DrawBeforeMap() {
  if (!ready_) return;
  const Game* game = Game::Instance();
  if (game == nullptr || game->state == nullptr || game->actors == nullptr) return;
  // The actor table may have been cut back since (a scene's own actors reloaded).
  if (actorIndex_ >= actor_math::LoopCount(game->actorCount)) return;
  Actor* actor = game->actors[actorIndex_];
  if (actor == nullptr) return;
  actor->DispPtnNo = PatternAt(game->state->Time);
}

std::int32_t ActorChipAnimEffect::PatternAt(std::uint32_t clock) const {
  if (frameCount_ < 1) return firstPattern_;
  const std::int64_t step = std::int64_t{clock >> 8} / frameTime_ + phase_;
  const std::int64_t b = FloorMod64(step, loopSteps_);
  // The last frame stays for the remaining steps of the loop.
  const std::int64_t shown = std::min<std::int64_t>(b, frameCount_ - 1);
  return static_cast<std::int32_t>(firstPattern_ + shown);
}

bool ActorChipAnimEffect::Message(std::int32_t id, EffectMessageData& data) {
  if (id != kChipSetQueryMessage || chips_ == nullptr) return true;
  ChipSetQuery* query = PayloadAs<ChipSetQuery>(data);
  if (query == nullptr || query->chipFile != chipFile_ || query->patternFile != patternFile_) {
    return true;
  }
  query->answer = chips_;
  return false;
}
