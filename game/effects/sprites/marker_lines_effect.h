#pragma once

#include <cstdint>

#include "drivers/contracts/screen_records.h"
#include "game/core/graphics/primitive_batch.h"
#include "game/effects/base/effect_ready.h"
#include "game/effects/base/scene_effect.h"

// A fountain's place on the map (map pixels) and the group that shows it.
struct FountainMarker {
  std::int32_t x;
  std::int32_t y;
  std::int32_t group;
};

// One spark: its direction around the fountain (radians) and where it is in its 256-step flight.
struct FountainSpark {
  float angle;
  std::int32_t phase;
};

// Scene effect 16: a spark fountain at the marker of its group nearest the view's centre.
// Without the 3-D path it is 512 short translucent white lines rising and falling from the
// marker; with it, the fountain's envelope as a surface of revolution whose texture (picture
// 0x6022 in picture layer 2) scrolls upward.
class MarkerLinesEffect final : public SceneEffect {
 public:
  static constexpr std::int32_t kPicture = 0x6022;
  static constexpr std::int32_t kPictureLayer = 2;
  static constexpr int kSparks = 512;
  static constexpr int kLineVertices = 2 * kSparks;
  static constexpr int kRings = 9;
  static constexpr int kRingVertices = 16;
  static constexpr int kEnvelopeVertices = kRings * kRingVertices;
  static constexpr int kEnvelopeTriangles = 2 * (kRings - 1) * kRingVertices;
  static constexpr int kMarkerCount = 3;
  static constexpr FountainMarker kMarkers[kMarkerCount] = {
      {1032, 800, 0}, {1720, 400, 0}, {1416, 1056, 1}};

  explicit MarkerLinesEffect(const SceneEffectParams& params);

  void Prepare() override;
  void DrawLast() override;

  // The entry of kMarkers for `group` nearest the view's centre at scroll (scrollX, scrollY),
  // by the sum of the axis distances, the first on ties; a group without markers takes entry 0.
  static std::int32_t NearestMarker(std::int32_t group, std::int32_t scrollX, std::int32_t scrollY);
  // A spark's distance from the axis and height at flight fraction s (0..1).
  static float Radius(float s);
  static float Height(float s);
  // A spark's alpha at flight step g (0..255): 0x80, fading to 0 over the last quarter.
  static std::uint32_t SparkAlpha(std::int32_t g);

  // The line list of the sparks about screen point (ox, oy) at game clock `clock`: each spark
  // from where it was 16 steps ago (the origin early in its flight) to where it is.
  void BuildSparkLines(D3DTLVERTEX* out, float ox, float oy, std::uint32_t clock) const;
  // The envelope's rings and quads added to `batch`, about the batch's offset; false (nothing
  // added) when the batch lacks room for all of it.
  static bool BuildEnvelope(PrimitiveBatch& batch, std::uint32_t clock);

  bool Ready() const { return ready_.IsReady(); }
  std::int32_t Group() const { return group_; }
  const FountainSpark& Spark(int i) const { return sparks_[i]; }

 private:
  void DrawSparks(float ox, float oy, std::uint32_t clock) const;
  void DrawEnvelope(float ox, float oy, std::uint32_t clock) const;

  std::int32_t group_;
  EffectReady ready_;
  FountainSpark sparks_[kSparks] = {};
  // Each spark's cosine and sine, worked out once.
  float directionX_[kSparks] = {};
  float directionY_[kSparks] = {};
};
