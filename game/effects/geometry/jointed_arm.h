#pragma once

#include <cstdint>

#include "game/core/graphics/bitmap.h"
#include "game/effects/base/effect_ready.h"
#include "game/effects/base/scene_effect.h"

class Game;
class SortedTileMap;
struct PrimitiveBatch;

// One textured piece of the arms in its rest pose (map pixels, x relative to 512). Claw pieces
// hang on their parent at `second` and turn by `first` and `second` times the claw's opening.
struct ArmSegment {
  float uLeft;
  float uRight;
  float vTop;
  float vBottom;
  float cornerX;  // the quad's top-left corner
  float cornerY;
  float jointX;
  float jointY;
  float secondX;
  float secondY;
  float first;
  float second;
};

// A point of the arms' plane (map pixels, x relative to 512).
struct ArmPoint {
  double x;
  double y;
};

// Scene-effect type 18: two jointed arms on bases at fixed map points, each a two-link arm whose
// elbow follows its tip by inverse kinematics, ending in a claw that opens. The battle moves
// them with message 9 and reads their joints back with message 10. When the effect starts the
// view flashes white and fades back over four seconds.
class JointedArmEffect final : public SceneEffect {
 public:
  static constexpr std::int32_t kPictureFile = 0x601E;
  static constexpr std::int32_t kChipFile = 0x6042;
  static constexpr std::int32_t kPatternFile = 0x6043;
  static constexpr std::int32_t kFirstCopiedChip = 1024;
  static constexpr std::int32_t kCopiedChips = 656;
  static constexpr std::int32_t kFirstChip = 1680;
  static constexpr std::int32_t kFirstPattern = 496;
  static constexpr std::uint32_t kFlashUnits = 61'440;
  static constexpr std::int32_t kSegments = 12;
  static const ArmSegment kSegmentTable[kSegments];

  explicit JointedArmEffect(const SceneEffectParams& params);

  void Start() override;
  void DrawAfterMap() override;
  bool DrawActors(Actor* const* drawList, std::int32_t statusValue,
                  std::int32_t statusMask) override;
  void DrawLast() override;
  bool Message(std::int32_t id, EffectMessageData& data) override;

  // Both arms' joints for the current targets: root, elbow and tip of arm 0, then of arm 1.
  void Solve();
  // The two links of an arm toward `target`; a target out of reach is held to the reach along
  // its line, and one at the root keeps the rest pose.
  static void SolveArm(ArmPoint root, ArmPoint restElbow, ArmPoint restTip, ArmPoint target,
                       double side, ArmPoint* elbow, ArmPoint* tip);
  // The quads of the shown arms into `batch` (map pixels, x relative to 512).
  void AddArms(PrimitiveBatch& batch) const;

  const float* joints() const { return joints_; }
  std::int32_t flash() const { return flash_; }
  bool done() const { return done_; }
  bool visibleA() const { return visibleA_; }
  bool visibleB() const { return visibleB_; }
  bool Ready() const { return ready_.IsReady(); }
  // The arms' texture of the software path: 256 x 256 texels in the screen format.
  const std::uint16_t* texels() const { return texels_; }

 private:
  void PrepareChips(Game& game);
  // The flash level for the clock; done for good once it reaches 0.
  void UpdateFlash(const Game& game);
  void PutFlash(Game& game, SortedTileMap& tiles);
  // The arms as textured quads through a batch, on the path the settings choose.
  void DrawArms(const Game& game) const;
  void DrawFlashQuad() const;
  static bool FollowedVisible(const Game& game, std::int32_t follow, std::int32_t statusValue,
                              std::int32_t statusMask);

  Bitmap picture_;
  std::uint16_t* texels_ = nullptr;
  ArmPoint targetA_{156, 254};
  float openA_ = 0;
  ArmPoint targetB_{341, 222};
  float openB_ = 0;
  float joints_[24] = {};
  std::uint8_t showB_ = 1;
  std::uint8_t showA_ = 1;
  bool visibleB_ = true;
  bool visibleA_ = true;
  std::int32_t followB_ = -1;
  std::int32_t followA_ = -1;
  std::uint32_t flashStart_ = 0;
  std::int32_t flash_ = 31;
  bool done_ = false;
  // The flash put the actors into the tile lists this frame.
  bool actorsPut_ = false;
  EffectReady ready_;
};
