/*
 * Drives the boss body and its two arms, whose picture belongs to an effect reached by messages.
 * The body's BeginEntry writes a start and an end point into each arm unit's tail words, EntryBusy
 * moves the points between them over 60 frames, and armsAttached then lets SyncParts send the live
 * grip points instead. Both paths end in SendArmTargets, while ReadJoints goes the other way and
 * asks the effect where an arm is now. Array index 0 stands for the unit in slot 8 and index 1 for
 * the one in slot 9.
 */
#include "game/battle/units/arm_unit.h"

#include <cmath>
#include <cstdlib>
#include <numbers>

#include "game/battle/control/battle.h"
#include "game/core/base/constants.h"
#include "game/core/state/actor.h"
#include "game/core/world/game.h"
#include "game/effects/base/effect_maths.h"
#include "game/effects/base/effect_message.h"
#include "game/field/maps/map.h"

namespace {

constexpr std::int32_t kArmOwnShadow = 0x1;
constexpr std::int32_t kArmStopped = 0x8000;
// The arm's actor stands for the arm effect's drawing: it is not drawn itself.
constexpr std::int32_t kArmDrawnElsewhere = 0x20000;
constexpr std::int32_t kArmIdlePattern = 8;
constexpr std::int32_t kArmSize = 4;
constexpr std::int32_t kClawOpenAtEntry = 16;
constexpr std::int32_t kArmSlots[2] = {8, 9};
// Where each arm is rooted on the view, and how far it reaches.
constexpr ArmPoint kArmRoot[2] = {{195, 99}, {332, 103}};
constexpr std::int32_t kArmReach[2] = {184, 132};
// Where the arm's claw holds its unit, from the unit's display position.
constexpr ArmPoint kArmGrip[2] = {{16, 0}, {0, -16}};
// The arm's tip as the effect reports it lies this far from where the claw holds.
constexpr ArmPoint kAttachTipOffset = {12, 16};

constexpr std::int32_t kBossEntryAction = 130;
constexpr std::int32_t kBossChantRate = 75;
constexpr std::int32_t kAttachSound = 0x7139;
constexpr std::uint32_t kAttachFrames = 60;
constexpr std::int32_t kBossUpperPattern = 16;

// A float the arm effect wrote as a whole number; values no integer holds count as 0.
std::int32_t TruncJoint(float value) {
  // 2147483520 is the largest float below 2^31. Casting a float beyond the int32 range is
  // undefined, so this test must come before the cast.
  if (!std::isfinite(value) || std::fabs(value) >= 2147483520.0f) return 0;
  return static_cast<std::int32_t>(value);
}

// Radians to the 256 steps of the sine table, half steps away from zero.
std::int32_t AngleSteps(double radians) {
  // A quarter turn, pi / 2, gives 64, and -pi / 2 gives -64.
  return static_cast<std::int32_t>(std::lround(radians * 256.0 / (2.0 * std::numbers::pi)));
}

// length x the table's cosine or sine (16.16), whole pixels toward zero.
std::int32_t ScaleByTable(std::int32_t length, std::int32_t tableValue) {
  // Division cuts toward zero for both signs, which a right shift would not do: length 184 with a
  // table value of 46341 gives 130, and with -46341 gives -130.
  return static_cast<std::int32_t>(static_cast<std::int64_t>(length) * tableValue / 65536);
}

bool ValidArm(std::int32_t arm) { return arm == 0 || arm == 1; }

ArmUnit* ArmInSlot(std::int32_t slot) {
  if (CurrentBattle == nullptr) return nullptr;
  return dynamic_cast<ArmUnit*>(CurrentBattle->units[slot]);
}

bool ArmShown(const ArmUnit* arm) {
  return arm != nullptr && (arm->actor.actor.Status & kHiddenStatus) == 0;
}

// Where the arm should hold its unit now: its display position and grip.
ArmPoint GripPoint(const ArmUnit& arm, std::int32_t index) {
  const Actor& own = arm.actor.actor;
  return ArmPoint{own.DispPosX + kArmGrip[index].x, own.DispPosY + kArmGrip[index].y};
}

// Message 9: the arm in slot 9 first, then the one in slot 8.
void SendArmTargets(const ArmPoint points[2], const std::int32_t opening[2], const bool shown[2]) {
  Game* game = Game::Instance();
  if (game == nullptr || CurrentBattle == nullptr) return;
  const std::int32_t base = CurrentBattle->GetActorBase();
  ArmTargets targets;
  targets.bX = points[1].x;
  targets.bY = points[1].y;
  targets.bOpen = opening[1];
  targets.aX = points[0].x;
  targets.aY = points[0].y;
  targets.aOpen = opening[0];
  // An arm that is not shown gets -1 here instead of its unit's actor number, which is the
  // battle's actor base plus the slot.
  targets.followB = shown[1] ? base + kArmSlots[1] : -1;
  targets.followA = shown[0] ? base + kArmSlots[0] : -1;
  targets.showB = shown[1] ? 1 : 0;
  targets.showA = shown[0] ? 1 : 0;
  EffectPayload payload(targets);
  EffectMessageData data;
  data.payload = &payload;
  game->SendEffectMessage(kArmTargetsMessage, data);
}

}  // namespace

// ---- Kinds 6 and 7.

void ArmUnitBase::PlayIdle(float) {}

bool ArmUnitBase::PlayMotion(std::int32_t) { return false; }

void ArmUnitBase::Face(std::int32_t) {}

void ArmUnitBase::RequestColour(std::int32_t, std::int32_t, std::int32_t) {}

void ArmUnitBase::SetPattern(std::int32_t) {}

void ArmUnitBase::SetBlend(std::int32_t) {}

// BattleUnit::Direction would read 0 from the idle pattern 8, whose bits 1 and 2 are clear, so the
// direction is fixed here.
std::int32_t ArmUnitBase::Direction() const { return 6; }

std::int32_t ArmUnitBase::ResultEffectId() const { return 113; }

bool ArmUnitBase::BeginEntry(std::int32_t fieldActor) {
  // ArmShown reads this bit; an arm left hidden would be sent to the effect as not shown.
  actor.actor.Status &= ~kHiddenStatus;
  if (fieldActor >= 0) HideFieldActors(fieldActor, -1);
  width = kArmSize;
  height = kArmSize;
  clawOpen = kClawOpenAtEntry;
  actor.actor.Status = (actor.actor.Status & ~(kArmStopped | kArmOwnShadow)) | kArmDrawnElsewhere;
  MultiplyHitStat(*this, 2);
  return false;
}

void ArmUnit::PlayIdle(float) { actor.actor.PtnNo = kArmIdlePattern; }

ArmJointPoints ArmUnit::ReadJoints(std::int32_t arm) {
  ArmJointPoints points;
  Game* game = Game::Instance();
  if (!ValidArm(arm) || game == nullptr) return points;
  ArmJoints block;
  EffectPayload payload(block);
  EffectMessageData data;
  data.payload = &payload;
  game->SendEffectMessage(kArmJointsMessage, data);
  // Each arm has six floats, x and y for root, joint and tip, so arm 1 starts at index 6. They are
  // read right after the send, so the effect has to fill the block during that call.
  const float* own = &block.joints[arm * 6];
  points.root = {TruncJoint(own[0]), TruncJoint(own[1])};
  points.joint = {TruncJoint(own[2]), TruncJoint(own[3])};
  points.tip = {TruncJoint(own[4]), TruncJoint(own[5])};
  return points;
}

std::int32_t ArmUnit::ArmAngle(std::int32_t arm) {
  const ArmJointPoints points = ReadJoints(arm);
  const std::int32_t dx = points.tip.x - points.joint.x;
  const std::int32_t dy = points.tip.y - points.joint.y;
  if (dx == 0 && dy == 0) return 0;
  // Screen y grows downward, so dy is negated to count angles upward: a tip straight above the
  // joint gives pi / 2, which is step 64.
  double angle = std::atan2(-static_cast<double>(dy), static_cast<double>(dx));
  if (angle < 0) angle += 2.0 * std::numbers::pi;
  // Just short of a full turn rounds up to it, which is step 0 again.
  return AngleSteps(angle) & 255;
}

ArmPoint ArmUnit::ArmTip(std::int32_t arm, std::int32_t length) {
  const ArmJointPoints points = ReadJoints(arm);
  const std::int32_t angle = ArmAngle(arm);
  // The sine is subtracted because ArmAngle counts upward while y grows downward: joint (100,
  // 100), step 64 and length 87 give (100, 13).
  return ArmPoint{points.joint.x + ScaleByTable(length, CosineAt(angle)),
                  points.joint.y - ScaleByTable(length, SineAt(angle))};
}

ArmPoint ArmUnit::ClampToReach(ArmPoint point, std::int32_t arm) {
  if (!ValidArm(arm)) return point;
  const Game* game = Game::Instance();
  const Map* map = game != nullptr ? game->scene : nullptr;
  // The roots are fixed on the view, so the scroll is added to compare them with a point on the
  // map.
  const ArmPoint root{(map != nullptr ? map->scrollX : 0) + kArmRoot[arm].x,
                      (map != nullptr ? map->scrollY : 0) + kArmRoot[arm].y};
  const std::int32_t dx = point.x - root.x;
  const std::int32_t dy = point.y - root.y;
  const std::int32_t angle =
      AngleSteps(std::atan2(static_cast<double>(dy), static_cast<double>(dx)));
  const std::int32_t rx = ScaleByTable(kArmReach[arm], CosineAt(angle));
  const std::int32_t ry = ScaleByTable(kArmReach[arm], SineAt(angle));
  // Each axis is cut on its own, and only where it goes beyond the scaled reach. For arm 0 without
  // scroll, (395, 99) lies 200 to the right of the root (195, 99), so rx is 184 and x becomes 379.
  if (std::abs(rx) < std::abs(dx)) point.x = root.x + rx;
  if (std::abs(ry) < std::abs(dy)) point.y = root.y + ry;
  return point;
}

// ---- Kind 8.

void BossBodyUnit::Bind(std::int32_t battleSlot) {
  EnemyUnit::Bind(battleSlot);
  // SyncParts sends no arm targets until EntryBusy has set this.
  armsAttached = 0;
}

std::int32_t BossBodyUnit::ResultEffectId() const { return 114; }

bool BossBodyUnit::BeginEntry(std::int32_t fieldActor) {
  actor.actor.Status &= ~kHiddenStatus;
  // A number that names no field actor leaves the facing as it is and hides nothing.
  if (const Actor* field = FieldActor(fieldActor)) {
    Face(field->PtnNo);
    HideFieldActors(fieldActor, -1);
  }
  stats.SetWord(CharacterStats::kChantRateWord, kBossChantRate);
  actor.actor.Status &= ~kArmOwnShadow;
  upperActor = TakeFollower();
  if (upperActor != nullptr) {
    Actor& upper = *reinterpret_cast<Actor*>(upperActor);
    const Actor& own = actor.actor;
    upper.Vector[1] = -64;
    upper.Vector[2] = 64;
    upper.PtnNo = kBossUpperPattern;
    upper.Color = own.Color;
    upper.Blend = own.Blend;
    upper.actorChips = own.actorChips;
  }
  MeasureSize();
  Battle* battle = CurrentBattle;
  Game* game = Game::Instance();
  if (battle != nullptr) {
    command.targetSlot = slot;
    battle->ExecuteAction(slot, kBossEntryAction, -1, false, true);
    for (std::int32_t index = 0; index < 2; ++index) {
      BattleUnit* arm = battle->units[kArmSlots[index]];
      if (arm == nullptr) continue;
      ArmPoint start = ArmUnit::ReadJoints(index).tip;
      if (game != nullptr && game->scene != nullptr) {
        // The tip comes in screen coordinates while the end point below comes from the arm unit's
        // display position, so the start is moved onto the map before EntryBusy steps between the
        // two.
        const POINT onMap = game->scene->ScreenToMap(start.x, start.y);
        start = {onMap.x, onMap.y};
      }
      const Actor& armActor = arm->actor.actor;
      arm->actor.tail[BattleActor::kAttachStartX] = start.x + kAttachTipOffset.x;
      arm->actor.tail[BattleActor::kAttachStartY] = start.y + kAttachTipOffset.y;
      arm->actor.tail[BattleActor::kAttachEndX] = armActor.DispPosX + kArmGrip[index].x;
      arm->actor.tail[BattleActor::kAttachEndY] = armActor.DispPosY + kArmGrip[index].y;
    }
  }
  attachStart = game != nullptr ? game->frameCounterA : 0;
  return true;
}

bool BossBodyUnit::EntryBusy() {
  Battle* battle = CurrentBattle;
  const Game* game = Game::Instance();
  if (battle == nullptr || game == nullptr) return false;
  // The counter runs in 1/256 frames and may wrap; the difference counts whole frames.
  const std::uint32_t elapsed = (game->frameCounterA - attachStart) / kClockUnitsPerFrame;
  // Frame 60 still sends the exact end point; a call from frame 61 on ends the entrance and hands
  // the arms over to SyncParts.
  if (elapsed > kAttachFrames) {
    armsAttached = 1;
    return false;
  }
  if (elapsed == 0) battle->PlaySe(kAttachSound, 0);
  ArmPoint points[2];
  for (std::int32_t index = 0; index < 2; ++index) {
    const BattleUnit* arm = battle->units[kArmSlots[index]];
    if (arm == nullptr) continue;
    const std::int32_t* tail = arm->actor.tail;
    const auto step = [&](int from, int to) {
      // A start of 100 and an end of 160 give 130 at frame 30. Signed 64-bit arithmetic keeps a
      // negative distance negative, where a 32-bit product with the unsigned elapsed would wrap.
      return tail[from] +
             static_cast<std::int32_t>(static_cast<std::int64_t>(tail[to] - tail[from]) *
                                       static_cast<std::int64_t>(elapsed) /
                                       static_cast<std::int64_t>(kAttachFrames));
    };
    points[index] = {step(BattleActor::kAttachStartX, BattleActor::kAttachEndX),
                     step(BattleActor::kAttachStartY, BattleActor::kAttachEndY)};
  }
  const std::int32_t opening[2] = {0, 0};
  const bool shown[2] = {true, true};
  SendArmTargets(points, opening, shown);
  return true;
}

void BossBodyUnit::SyncParts() {
  FastTwoPartUnit::SyncParts();
  if (armsAttached == 0) return;
  ArmPoint points[2];
  std::int32_t opening[2] = {0, 0};
  bool shown[2] = {false, false};
  for (std::int32_t index = 0; index < 2; ++index) {
    const ArmUnit* arm = ArmInSlot(kArmSlots[index]);
    shown[index] = ArmShown(arm);
    if (arm == nullptr) continue;
    // The clamp keeps the effect's arm from being sent past its reach when the unit stands farther
    // away.
    points[index] = ArmUnit::ClampToReach(GripPoint(*arm, index), index);
    opening[index] = arm->clawOpen;
  }
  SendArmTargets(points, opening, shown);
}
