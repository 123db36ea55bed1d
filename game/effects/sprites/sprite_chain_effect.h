#pragma once

#include <cstdint>

#include "game/core/graphics/chip_set.h"
#include "game/effects/base/effect_ready.h"
#include "game/effects/base/scene_effect.h"
#include "game/effects/support/node_pool16.h"

class SortedTileMap;

// Scene effect 27: four chains of sprite links hanging from fixed anchors of a sorted tile
// map, pulled by springs and gravity. Scripts lay a chain out again, release it or drop it with
// message 275; a link that moves fast near the anchors' line leaves a splash (at most sixteen
// at a time) and the chain's first splash plays a sound. Other maps get nothing.
//
// A node's (x, y) is its offset from its chain's anchor; y grows downward on the screen.
class SpriteChainEffect final : public SceneEffect {
 public:
  static constexpr std::int32_t kStateMessage = 275;
  static constexpr std::int32_t kLinkChipFile = 0x603C;
  static constexpr std::int32_t kSplashChipFile = 0x603D;
  static constexpr std::int32_t kSplashPatternFile = 0x603E;
  static constexpr std::int32_t kSplashSound = 0x702B;
  static constexpr int kChains = 4;
  static constexpr int kNodes = 50;
  static constexpr int kLinkSlants = 17;
  static constexpr float kRestLength = 10.0f;
  static constexpr float kGravity = 0.125f;
  static constexpr float kFreeStep = 0.125f;
  static constexpr float kHeldStep = 1.25f;
  static constexpr float kDroppedFloor = 112.0f;
  // A node nearer the anchors than this that moves faster than kSplashSpeed splashes.
  static constexpr float kSplashLine = 96.0f;
  static constexpr float kSplashSpeed = 0.1f;
  static constexpr std::uint32_t kSplashFrameTime = 1'536;
  static constexpr std::int32_t kSplashLastFrame = 4;

  struct Chain {
    std::int32_t firstNode;
    std::int32_t nodes;
    std::int32_t x;
    std::int32_t y;
    std::int32_t linkBase;  // chip of the straight-down link; base + 16 lies flat
    float stiffness;
    float damping;  // the spring to the predecessor tends to this as the link hangs straight
    float floor;    // nodes with y above it swing free
    bool falls;     // the last node drops as a weight on a string of 16 pixels
  };
  struct Node {
    float x;
    float y;
    float vx;
    float vy;
    bool pinned;
    bool splashed;
  };
  static const Chain kTemplates[kChains];

  // Reads no parameters.
  explicit SpriteChainEffect(const SceneEffectParams& params);

  void Start() override;
  void DrawAfterMap() override;
  bool Message(std::int32_t id, EffectMessageData& data) override;

  // Sub-steps for `elapsed` clock units since the last frame: four a frame, and a gap of two
  // frames or more counts as one.
  static std::int32_t SubSteps(std::uint32_t elapsed);
  // One sub-step of chain `c`: every node's force first, then every node moves.
  void SubStep(int c);

  bool Ready() const { return ready_.IsReady(); }
  const Chain& ChainAt(int c) const { return chains_[c]; }
  std::int32_t StateOf(int c) const { return states_[c]; }
  const Node& NodeAt(int i) const { return nodes_[i]; }
  Node& MutableNode(int i) { return nodes_[i]; }
  NodePool16& Splashes() { return splashes_; }
  const ChipSet& LinkChips() const { return linkChips_; }
  const ChipSet& SplashChips() const { return splashChips_; }

 private:
  void LayOut(int c);
  void DrawChain(SortedTileMap& map, int c, std::uint32_t now);
  void DrawSplashes(SortedTileMap& map, std::uint32_t now);

  Chain chains_[kChains] = {};
  std::int32_t states_[kChains] = {};
  bool soundPlayed_[kChains] = {};
  Node nodes_[kNodes] = {};
  ChipSet linkChips_;
  ChipSet splashChips_;
  NodePool16 splashes_;  // words: birth time, x, y
  std::uint32_t lastTime_ = 0;
  EffectReady ready_;
};
