#pragma once

#include <cstdint>

#include "game/effects/base/effect_ready.h"
#include "game/effects/base/scene_effect.h"
#include "game/effects/event_scene/event_scene_seq0.h"
#include "game/effects/event_scene/event_scene_seq1.h"
#include "game/effects/event_scene/event_scene_seq2.h"

// Scene-effect type 32: the scripted 3-D event scenes. A script sends message 13 with a
// sequence number and the effect plays it in the map's draw passes on frame counter A:
// 0 sparks round a mesh that builds up and breaks apart, 1 meshes flying along tracks,
// 2 a camera flight through stars, 3 a two-link arm from the view centre reaching for the
// leader. Each sequence keeps what it loads for the effect's life, so replays take no arena.
class EventScene3D final : public SceneEffect {
 public:
  static constexpr std::int32_t kSequenceMessage = 13;
  // The arm's elbow angle never reaches straight (0) or folded flat (pi).
  static constexpr double kArmAngleMin = 0.00314159265359;
  static constexpr double kArmAngleMax = 3.13845106093641;
  static constexpr double kArmLink = 50.0;
  static constexpr double kArmReach = 99.9;

  explicit EventScene3D(const SceneEffectParams& params);

  void Start() override;
  void DrawBeforeMap() override;
  bool DrawActors(Actor* const* drawList, std::int32_t statusValue,
                  std::int32_t statusMask) override;
  void DrawLast() override;
  bool Message(std::int32_t id, EffectMessageData& data) override;

  // The arm's joints relative to the view centre, in pixels.
  struct ArmPose {
    std::int32_t elbowX;
    std::int32_t elbowY;
    std::int32_t handX;
    std::int32_t handY;
  };
  // One frame of the arm toward the target (dx, dy) from the view centre.
  ArmPose StepArm(double dx, double dy);

  bool Ready() const { return ready_.IsReady(); }
  std::int32_t Sequence() const { return sequence_; }
  std::int32_t Phase() const { return phase_; }
  std::uint32_t StartClock() const { return startClock_; }
  double ArmAngle1() const { return armAngle1_; }
  double ArmAngle2() const { return armAngle2_; }
  EventSceneSequence0& Sequence0() { return sequence0_; }

 private:
  void DrawArm();

  EffectReady ready_;
  std::int32_t sequence_ = -1;
  std::int32_t phase_ = 0;
  std::uint32_t startClock_ = 0;
  EventSceneSequence0 sequence0_;
  EventSceneSequence1 sequence1_;
  EventSceneSequence2 sequence2_;
  double armAngle1_ = 0;
  double armAngle2_ = kArmAngleMin;
};
