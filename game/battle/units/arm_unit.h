#pragma once

#include <cstdint>

#include "game/battle/units/enemy_unit.h"
#include "game/battle/units/two_part_unit.h"

// The arms of the three-part boss (kinds 6 and 7): drawn by the boss's jointed-arm scene effect,
// so the unit's own actor plays no motions, keeps no facing and takes no colour or pattern.
class ArmUnitBase : public EnemyUnit {
 public:
  void PlayIdle(float speed) override;
  bool PlayMotion(std::int32_t routine) override;
  void Face(std::int32_t direction) override;
  void RequestColour(std::int32_t colour, std::int32_t priority, std::int32_t frames) override;
  void SetPattern(std::int32_t pattern) override;
  void SetBlend(std::int32_t blend) override;
  std::int32_t Direction() const override;
  std::int32_t ResultEffectId() const override;
  bool BeginEntry(std::int32_t fieldActor) override;

  // The claw opening sent to the arm effect.
  std::int32_t clawOpen = 0;
};

// A point of the arm geometry, in the units the caller gives.
struct ArmPoint {
  std::int32_t x = 0;
  std::int32_t y = 0;
};

// The three points of one arm as the arm effect reports them.
struct ArmJointPoints {
  ArmPoint root;
  ArmPoint joint;
  ArmPoint tip;
};

// Arm 0 is the unit in slot 8, arm 1 the unit in slot 9.
class ArmUnit : public ArmUnitBase {
 public:
  void PlayIdle(float speed) override;

  // Asks the arm effect for its joint block; all zero when no effect answers.
  static ArmJointPoints ReadJoints(std::int32_t arm);
  // The direction from the arm's joint to its tip in 256 steps; 0 when they coincide.
  static std::int32_t ArmAngle(std::int32_t arm);
  // The point `length` pixels from the arm's joint along its aim.
  static ArmPoint ArmTip(std::int32_t arm, std::int32_t length);
  // Pulls a point back within the arm's reach of its root on each axis where it lies beyond.
  static ArmPoint ClampToReach(ArmPoint point, std::int32_t arm);

  // Muzzle lengths of the two arms.
  static constexpr std::int32_t kTipLength[2] = {87, 84};
};

// Kind 8: the body of the three-part boss. Its entrance attaches the arms in slots 8 and 9 to
// the arm effect; afterwards it keeps the effect's arms on the arm units every frame.
class BossBodyUnit : public FastTwoPartUnit {
 public:
  void Bind(std::int32_t slot) override;
  bool BeginEntry(std::int32_t fieldActor) override;
  bool EntryBusy() override;
  std::int32_t ResultEffectId() const override;
  void SyncParts() override;

  std::uint8_t armsAttached = 0;
  // Frame counter A when the arms began to attach.
  std::uint32_t attachStart = 0;
};
