/*
 * Routes the draw passes to whichever sequence the last message selected. Start has to run first,
 * because the message handler and the passes do nothing until the ready flag is set. A message
 * stores the sequence number, sets phase 1 and restarts the clock. Sequence 0 receives clock and
 * phase by reference and moves them on itself, while the arm of sequence 3 uses neither and keeps
 * its two angles here between frames.
 */
#include "game/effects/event_scene/event_scene_3d.h"

#include <algorithm>
#include <cmath>

#include "game/core/base/rounding.h"
#include "game/core/base/two_link_arm.h"
#include "game/core/devices/plugin_host.h"
#include "game/core/devices/screen_handles.h"
#include "game/core/graphics/sync_rects.h"
#include "game/core/state/actor.h"
#include "game/core/world/actor_math.h"
#include "game/core/world/game.h"
#include "game/field/maps/map.h"

namespace {

std::uint32_t Now() {
  const Game* game = Game::Instance();
  return game != nullptr ? game->frameCounterA : 0;
}

}  // namespace

EventScene3D::EventScene3D(const SceneEffectParams& params) { (void)params; }

void EventScene3D::Start() {
  sequence_ = -1;
  phase_ = 0;
  startClock_ = Now();
  ready_.Set();
}

bool EventScene3D::Message(std::int32_t id, EffectMessageData& data) {
  if (id != kSequenceMessage || !ready_) return true;
  const std::uint32_t now = Now();
  // Any number is accepted: one outside 0..3 matches no draw pass, so it simply ends the sequence
  // that was playing.
  sequence_ = data.word[0];
  phase_ = 1;
  startClock_ = now;
  switch (sequence_) {
    case 0:
      sequence0_.Start();
      break;
    case 1:
      sequence1_.Start(now);
      break;
    case 2:
      sequence2_.Start(now);
      break;
    case 3:
      // A replay starts with the arm along the x axis and almost straight, whatever pose the last
      // run left.
      armAngle1_ = 0;
      armAngle2_ = kArmAngleMin;
      break;
    default:
      break;
  }
  return true;
}

void EventScene3D::DrawBeforeMap() {
  if (!ready_ || sequence_ != 2 || phase_ == 0) return;
  sequence2_.DrawBeforeMap(Now(), startClock_);
}

bool EventScene3D::DrawActors(Actor* const* drawList, std::int32_t statusValue,
                              std::int32_t statusMask) {
  if (!ready_) return false;
  if (sequence_ == 0) {
    return sequence0_.DrawActors(drawList, statusValue, statusMask, Now(), startClock_, phase_);
  }
  if (sequence_ == 1) {
    return sequence1_.DrawActors(drawList, statusValue, statusMask, Now(), startClock_, phase_);
  }
  return false;
}

void EventScene3D::DrawLast() {
  if (!ready_) return;
  if (sequence_ == 2 && phase_ != 0) sequence2_.DrawLast(Now(), startClock_);
  if (sequence_ == 3) DrawArm();
}

EventScene3D::ArmPose EventScene3D::StepArm(double dx, double dy) {
  const double length = std::sqrt(dx * dx + dy * dy);
  // A target out of reach is pulled in along its own direction to 99.9, just short of the two
  // links' 100: (300, 400) has length 500 and becomes (59.94, 79.92).
  if (length > kArmReach) {
    dx *= kArmReach / length;
    dy *= kArmReach / length;
  }
  armAngle2_ = std::clamp(armAngle2_, kArmAngleMin, kArmAngleMax);
  const double a1 = armAngle1_;
  const double a2 = armAngle2_;
  // The two long arguments are the gap between the target and where the hand is now, found from
  // the current angles, so each frame continues from the pose of the last.
  StepTwoLinkArm(armAngle1_, armAngle2_, dx - kArmLink * (std::cos(a1) + std::cos(a1 + a2)),
                 dy - kArmLink * (std::sin(a1 + a2) + std::sin(a1)), kArmLink, kArmLink);
  // The step can carry the elbow past its limits; the frame drawn keeps them too.
  armAngle2_ = std::clamp(armAngle2_, kArmAngleMin, kArmAngleMax);
  const double b1 = armAngle1_;
  const double b12 = armAngle1_ + armAngle2_;
  return ArmPose{RoundHalfAwayToI32(kArmLink * std::cos(b1)),
                 RoundHalfAwayToI32(kArmLink * std::sin(b1)),
                 RoundHalfAwayToI32(kArmLink * (std::cos(b1) + std::cos(b12))),
                 RoundHalfAwayToI32(kArmLink * (std::sin(b1) + std::sin(b12)))};
}

void EventScene3D::DrawArm() {
  if (ScreenHandles.back == nullptr || ScreenTable.Lock == nullptr ||
      ScreenTable.DrawLine == nullptr) {
    return;
  }
  LockInfo back{};
  if (!ScreenTable.Lock(ScreenHandles.back, &back)) return;
  const std::int32_t cx = ViewRect.left + 256;
  const std::int32_t cy = ViewRect.top + 160;
  // Without a leader the target stays (0, 0), the view centre itself.
  double dx = 0;
  double dy = 0;
  const Game* game = Game::Instance();
  if (game != nullptr && game->scene != nullptr && game->actors != nullptr &&
      actor_math::LoopCount(game->actorCount) > 0 && game->actors[0] != nullptr) {
    const Actor& leader = *game->actors[0];
    const POINT at =
        MapToScreen(leader.DispPosX, leader.DispPosY, game->scene->scrollX, game->scene->scrollY);
    dx = static_cast<double>(at.x) - cx;
    dy = static_cast<double>(at.y) - cy;
  }
  const ArmPose pose = StepArm(dx, dy);
  ScreenTable.DrawLine(&back, cx, cy, cx + pose.elbowX, cy + pose.elbowY, 0xFFFF, 32, &ViewRect);
  ScreenTable.DrawLine(&back, cx + pose.elbowX, cy + pose.elbowY, cx + pose.handX, cy + pose.handY,
                       0xFFFF, 32, &ViewRect);
  ScreenTable.Unlock(&back);
}
