#include "game/effects/sprites/sprite_chain_effect.h"

#include <algorithm>
#include <cmath>

#include "game/core/audio/sound_mixer.h"
#include "game/core/state/game_state.h"
#include "game/core/world/game.h"
#include "game/core/world/running_game.h"
#include "game/effects/base/map_guards.h"
#include "game/field/maps/sorted_tile_map.h"

namespace {

// A node coordinate as a whole pixel: rounded down, and kept within reach of the map so that
// no value a long run reaches can overflow the conversion.
std::int32_t WholePixel(float v) {
  if (!(v == v)) return 0;
  return static_cast<std::int32_t>(std::floor(std::clamp(v, -1.0e7f, 1.0e7f)));
}

}  // namespace

const SpriteChainEffect::Chain SpriteChainEffect::kTemplates[kChains] = {
    {0, 15, 1344, 0, 16, 0.5f, 0.625f, -256.0f, false},
    {15, 10, 1456, 0, 192, 0.125f, 0.625f, 320.0f, true},
    {25, 10, 1600, 0, 192, 0.125f, 0.625f, 320.0f, true},
    {35, 15, 1712, 0, 16, 0.5f, 0.625f, -256.0f, false},
};

SpriteChainEffect::SpriteChainEffect(const SceneEffectParams& params) { (void)params; }

void SpriteChainEffect::Start() {
  Game* game = Game::Instance();
  if (game == nullptr) return;
  for (int c = 0; c < kChains; ++c) {
    chains_[c] = kTemplates[c];
    states_[c] = 0;
    soundPlayed_[c] = false;
    LayOut(c);
  }
  splashes_.Clear();
  // Links and splashes are only ever put into the sorted map's tile lists, which compose in the
  // file's RGB555 with 8-bit alpha on every scene kind (also on kind 2, where the game's own
  // sprites are prepared for the screen), so they stay as loaded.
  linkChips_.Load(kLinkChipFile, -1, false);
  splashChips_.Load(kSplashChipFile, kSplashPatternFile, false);
  lastTime_ = Clock(*game);
  ready_.Set();
}

void SpriteChainEffect::LayOut(int c) {
  const Chain& chain = chains_[c];
  for (int k = 0; k < chain.nodes; ++k) {
    nodes_[chain.firstNode + k] =
        Node{0.0f, 16.0f * static_cast<float>(k), 0.0f, 0.0f, true, false};
  }
}

std::int32_t SpriteChainEffect::SubSteps(std::uint32_t elapsed) {
  const std::uint32_t counted = elapsed >= 512 ? 256 : elapsed;
  return static_cast<std::int32_t>(counted * 4 / 256);
}

void SpriteChainEffect::SubStep(int c) {
  const Chain& chain = chains_[c];
  Node* node = nodes_ + chain.firstNode;
  const int count = chain.nodes;
  float forceX[kNodes] = {};
  float forceY[kNodes] = {};
  float step[kNodes] = {};

  // The pull of a stretched spring toward `other`; a slack one pulls nothing.
  const auto spring = [](const Node& from, const Node& other, float stiffness, float& fx,
                         float& fy) {
    const float dx = other.x - from.x;
    const float dy = other.y - from.y;
    const float d = std::sqrt(dx * dx + dy * dy);
    if (d > kRestLength) {
      fx += dx * (d - kRestLength) * stiffness / d;
      fy += dy * (d - kRestLength) * stiffness / d;
    }
  };

  for (int k = 0; k < count; ++k) {
    Node& n = node[k];
    const bool last = k == count - 1;
    if (n.y > chain.floor || n.y < 16.0f || last) {
      float fx = 0.0f;
      float fy = kGravity;
      if (k > 0) {
        // Stiffer as the link lies flat, softer as it hangs straight.
        const float t = (n.y - node[k - 1].y) / 16.0f;
        spring(n, node[k - 1], chain.stiffness + (chain.damping - chain.stiffness) * t, fx, fy);
      }
      if (!last) spring(n, node[k + 1], chain.stiffness, fx, fy);
      // Settled: a force this small would only make the node creep.
      if (std::sqrt(fx * fx + fy * fy) < 0.00001f) fx = fy = 0.0f;
      forceX[k] = fx;
      forceY[k] = fy;
      step[k] = kFreeStep;
    } else {
      // Held on the ledge at y = 16, no farther than one link beyond its predecessor.
      n.y = 16.0f;
      n.vy = 0.0f;
      step[k] = kHeldStep;
      if (k > 0 && node[k - 1].y <= 16.0f && n.x > node[k - 1].x + 16.0f) {
        n.x = node[k - 1].x + 16.0f;
      }
    }
  }

  for (int k = 0; k < count; ++k) {
    Node& n = node[k];
    if (k == count - 1 && chain.falls) {
      n.vy += kGravity * kGravity;
      n.x += n.vx;
      n.y += n.vy;
      if (k > 0) {
        const Node& pred = node[k - 1];
        const float dx = n.x - pred.x;
        const float dy = n.y - pred.y;
        const float d = std::sqrt(dx * dx + dy * dy);
        if (d > 16.0f) {
          n.x = pred.x + dx * 16.0f / d;
          n.y = pred.y + dy * 16.0f / d;
        }
      }
    } else if (!n.pinned) {
      // The step factor scales the velocity each sub-step: it is the chain's only damping.
      n.vx = (n.vx + forceX[k]) * step[k];
      n.vy = (n.vy + forceY[k]) * step[k];
      n.x += n.vx;
      n.y += n.vy;
    }
  }
}

void SpriteChainEffect::DrawAfterMap() {
  Game* game = Game::Instance();
  if (!ready_ || game == nullptr) return;
  SortedTileMap* map = SortedTiles(*game);
  if (map == nullptr) return;
  const std::uint32_t now = Clock(*game);
  const std::int32_t steps = SubSteps(now - lastTime_);
  lastTime_ = now;
  for (int c = 0; c < kChains; ++c) {
    if (states_[c] < 1 || states_[c] > 3) continue;
    for (std::int32_t s = 0; s < steps; ++s) SubStep(c);
  }
  for (int c = 0; c < kChains; ++c) DrawChain(*map, c, now);
  DrawSplashes(*map, now);
}

void SpriteChainEffect::DrawChain(SortedTileMap& map, int c, std::uint32_t now) {
  const Chain& chain = chains_[c];
  Node* node = nodes_ + chain.firstNode;
  for (int k = 0; k + 1 < chain.nodes; ++k) {
    const std::int32_t drop = WholePixel(std::fabs(node[k + 1].y - node[k].y));
    const std::int32_t code = 16 - std::min(drop, 16);
    const std::int32_t y = chain.y + WholePixel(std::min(node[k].y, node[k + 1].y));
    map.PutSprite(chain.x + WholePixel(node[k].x), y, y, 0, 0, 0, &linkChips_,
                  chain.linkBase + code);
  }
  for (int k = 0; k < chain.nodes; ++k) {
    Node& n = node[k];
    if (n.splashed || !(n.y < kSplashLine)) continue;
    if (!(std::sqrt(n.vx * n.vx + n.vy * n.vy) > kSplashSpeed)) continue;
    // One splash a node; with the pool full it is lost.
    n.splashed = true;
    NodeRecord16* splash = splashes_.Take();
    if (splash == nullptr) continue;
    splash->word[0] = static_cast<std::int32_t>(now);
    splash->word[1] = chain.x + WholePixel(n.x) + 8;
    splash->word[2] = chain.y + WholePixel(n.y) + 8;
    if (!soundPlayed_[c]) {
      soundPlayed_[c] = true;
      Mixer.Play(kSplashSound, false);
    }
  }
}

void SpriteChainEffect::DrawSplashes(SortedTileMap& map, std::uint32_t now) {
  for (NodePool16::Iterator it = NodePool16::Begin(splashes_); it != NodePool16::End(splashes_);
       ++it) {
    const std::uint32_t age = now - static_cast<std::uint32_t>(it->word[0]);
    const std::uint32_t frame = age / kSplashFrameTime;
    if (frame > kSplashLastFrame) {
      splashes_.Free(&*it);
      continue;
    }
    // The frame's picture is the first chip of its pattern.
    const auto pattern = static_cast<std::int32_t>(frame);
    if (splashChips_.patterns == nullptr || pattern >= splashChips_.patternCapacity) continue;
    const std::uint16_t chip = splashChips_.patterns[pattern].cells[0];
    if (chip == kEmptyCell) continue;
    map.PutSprite(it->word[1], it->word[2], it->word[2], 0, 0, 0, &splashChips_, chip);
  }
}

bool SpriteChainEffect::Message(std::int32_t id, EffectMessageData& data) {
  if (id != kStateMessage || !ready_) return true;
  const std::int32_t c = data.word[0];
  const std::int32_t state = data.word[1];
  // A chain the effect does not have changes nothing.
  if (c < 0 || c >= kChains || state == states_[c]) return true;
  states_[c] = state;
  soundPlayed_[c] = false;
  Chain& chain = chains_[c];
  Node* node = nodes_ + chain.firstNode;
  if (state == 1) {
    LayOut(c);
  } else if (state == 2) {
    for (int k = 1; k < chain.nodes; ++k) node[k].pinned = false;
  } else if (state == 3) {
    chain.floor = kDroppedFloor;
    chain.falls = false;
    node[0].vx = 0.0f;
    node[0].vy = 0.0f;
  }
  return true;
}
