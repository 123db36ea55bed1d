/*
 * Keeps a pool of fixed points in space and shows them from a camera that looks toward smaller z,
 * so only the changing height makes them move. Seed fills the view at the start, while
 * AddAdvancing and AddStreaks top it up, and all three stop quietly when the pool is empty. The
 * draw passes project each star, free the ones that are out of range and thereby make room for new
 * ones. They write single pixels to the locked back surface or, for streaks on the 3D path, one
 * list of lines.
 */
#include "game/effects/event_scene/star_field.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "drivers/contracts/screen_driver.h"
#include "game/core/base/arena.h"
#include "game/core/devices/plugin_host.h"
#include "game/core/devices/screen_handles.h"
#include "game/core/graphics/sync_rects.h"
#include "game/effects/base/effect_maths.h"
#include "game/effects/base/effect_random.h"
#include "host/random.h"

namespace {

constexpr float kProjection = 80.0f;
constexpr std::uint16_t kWhitePixel = 0xFFFF;

// Truncation toward zero that stays defined for any float: values beyond the screen's reach are
// held at a bound far outside it, and NaN counts as 0.

bool InsideStreakView(std::int32_t px, std::int32_t py) {
  return px >= -256 && px <= 255 && py >= -160 && py <= 159;
}

// A star's screen offset from the centre seen from camera height `height`; `inFront` false
// (and no offset) for a star at or behind the camera, which has no projection and would show
// mirrored.
struct StarPoint {
  std::int32_t px = 0;
  std::int32_t py = 0;
  float depth = 0;
  bool inFront = false;
};

// Depth is negative in front of the camera, so the offset is mirrored through the centre: x = 40
// at depth -100 gives 80 x 40 / -100 = -32. The negated test also turns away a NaN depth.
StarPoint ProjectStar(const Star& star, float height) {
  const float depth = star.z - height;
  if (!(depth < -1.0f)) return StarPoint{0, 0, depth, false};
  return StarPoint{TruncHeld(kProjection * star.x / depth), TruncHeld(kProjection * star.y / depth),
                   depth, true};
}

// A locked back surface for one pass, given back when the pass ends.
class LockedBack {
 public:
  // Checks the surface and the driver function before locking; on failure the callers skip the
  // whole pass, and no star is freed.
  LockedBack() {
    locked_ = ScreenHandles.back != nullptr && ScreenTable.Lock != nullptr &&
              ScreenTable.Lock(ScreenHandles.back, &lock_);
  }
  ~LockedBack() {
    if (locked_) ScreenTable.Unlock(&lock_);
  }
  // A copy would unlock the same surface a second time.
  LockedBack(const LockedBack&) = delete;
  LockedBack& operator=(const LockedBack&) = delete;

  bool Locked() const { return locked_; }
  // Negative values are refused before the casts, which would turn them into huge numbers. The
  // pitch counts pixels here, since it is added to an index into bits.
  void Plot(std::int32_t x, std::int32_t y) {
    if (x < 0 || y < 0 || static_cast<std::uint32_t>(x) >= lock_.width ||
        static_cast<std::uint32_t>(y) >= lock_.height || lock_.bits == nullptr) {
      return;
    }
    lock_.bits[static_cast<std::size_t>(y) * lock_.pitch + static_cast<std::size_t>(x)] =
        kWhitePixel;
  }

 private:
  LockInfo lock_{};
  bool locked_ = false;
};

}  // namespace

// The greatest distance at which a star is kept, 2500 at the centre and more toward the edges: an
// offset of (150, 0) gives 1500 + 2500 = 4000.
float StarField::FarBound(float px, float py) { return (px * px + py * py) / 15.0f + 2500.0f; }

// Grows from 20 at t = 220 to 400 at t = 250, where the curve meets the early return (40 + 260 +
// 100). Halfway, at t = 235, it is 30 + 32.5 + 25 = 87.5.
float StarField::StreakLength(float t) {
  if (t >= 250.0f) return 400.0f;
  // Before t = 220 the curve would turn negative and put the tail in front of the head.
  const float e = std::clamp((t - 220.0f) / 30.0f, 0.0f, 1.0f);
  return 20.0f * (e + 1.0f) + 260.0f * e * e * e + 100.0f * e * e;
}

void StarField::Seed(std::int32_t count, float height) {
  for (std::int32_t i = 0; i < count; ++i) {
    Star* star = pool_.Take();
    if (star == nullptr) return;
    const std::int32_t px = EffectRandom(512) - 256;
    const std::int32_t py = EffectRandom(320) - 160;
    const std::int32_t reach = TruncHeld(FarBound(static_cast<float>(px), static_cast<float>(py)));
    const float l = static_cast<float>(EffectRandom(reach - 80) + 80);
    // 0.0125 is 1 / 80, the inverse of the projection, so the star shows at the mirrored offset
    // whatever its distance: px = 100 at l = 160 gives x = 200, and 80 x 200 / -160 = -100.
    const float m = l * 0.0125f;
    *star = Star{static_cast<float>(px) * m, static_cast<float>(py) * m, height - l};
  }
}

// Places stars on the rim of the view, where a rising camera uncovers new space. g runs from 0 to
// 4 along the four sides, and the defaults serve the right side, including g = 4 for the largest
// random number. The unit direction through the rim point is then scaled to a distance between 80
// and 8000.
void StarField::AddAdvancing(std::int32_t count, float height) {
  for (std::int32_t i = 0; i < count; ++i) {
    Star* star = pool_.Take();
    if (star == nullptr) return;
    const float g = static_cast<float>(host::NextRandom()) * 4.0f / 32767.0f;
    float x = 255.5f;
    float y = 319.0f * (g - 3.5f);
    if (g < 1.0f) {
      x = 511.0f * (g - 0.5f);
      y = -159.5f;
    } else if (g < 2.0f) {
      x = -255.5f;
      y = 319.0f * (g - 1.5f);
    } else if (g < 3.0f) {
      x = 511.0f * (g - 2.5f);
      y = 159.5f;
    }
    const Vector3 direction = SafeUnit(Vector3{x, y, -kProjection}, Vector3{0, 0, -1});
    const float speed = 80.0f + static_cast<float>(host::NextRandom()) / 32767.0f * 7920.0f;
    *star = Star{speed * direction.x, speed * direction.y, speed * direction.z + height};
  }
}

// Places stars ahead of a descending camera. Squaring the random numbers crowds them toward the
// centre, with offsets up to 170 and 106, and the quadrant supplies the signs.
void StarField::AddStreaks(std::int32_t count, float height) {
  for (std::int32_t i = 0; i < count; ++i) {
    Star* star = pool_.Take();
    if (star == nullptr) return;
    // rand x 4 / 32767 is 4 for the largest number; the table has four quadrants.
    const std::int32_t quadrant = std::min(3, EffectRandom(4));
    const float a = static_cast<float>(EffectRandom(512) - 256) / 256.0f;
    const float g = a * a * 170.0f;
    const float b = static_cast<float>(EffectRandom(512) - 256) / 256.0f;
    const float o = b * b * 106.0f;
    const float ox = quadrant == 0 || quadrant == 2 ? -g : g;
    const float oy = quadrant == 0 || quadrant == 3 ? o : -o;
    const std::int32_t tx = TruncHeld(ox);
    const std::int32_t ty = TruncHeld(oy);
    // The same bound as FarBound, in whole numbers: each new star begins at the far limit for its
    // offset, so (150, 0) starts 4000 below the camera.
    const float d = static_cast<float>((tx * tx + ty * ty) / 15 + 2500);
    *star = Star{d * ox / kProjection, d * oy / kProjection, height - d};
  }
}

// Frees stars that are behind the camera or beyond their far bound. Those merely outside ViewRect
// are kept unplotted, since they can move into view as the camera rises.
void StarField::DrawAdvancing(float height) {
  LockedBack back;
  if (!back.Locked()) return;
  for (Star& star : pool_) {
    const StarPoint p = ProjectStar(star, height);
    if (!p.inFront || !(FarBound(static_cast<float>(p.px), static_cast<float>(p.py)) >= -p.depth)) {
      pool_.Free(&star);
      continue;
    }
    const std::int32_t x = kStarCentreX + p.px;
    const std::int32_t y = kStarCentreY + p.py;
    if (x >= ViewRect.left && x < ViewRect.right && y >= ViewRect.top && y < ViewRect.bottom) {
      back.Plot(x, y);
    }
  }
}

void StarField::DrawStreaks(float height, float t, bool use3D) {
  // Without 3D each star is a single pixel and t has no effect; a star that leaves the view is
  // freed at once.
  if (!use3D) {
    LockedBack back;
    if (!back.Locked()) return;
    for (Star& star : pool_) {
      const StarPoint p = ProjectStar(star, height);
      if (!p.inFront || !InsideStreakView(p.px, p.py)) {
        pool_.Free(&star);
        continue;
      }
      back.Plot(kStarCentreX + p.px, kStarCentreY + p.py);
    }
    return;
  }
  const float length = StreakLength(t);
  // Two vertices per star, counted before any is freed, so the loop cannot write past the block.
  const std::size_t capacity = 2 * static_cast<std::size_t>(pool_.LiveCount());
  if (capacity == 0) return;
  TempBlock block(capacity * sizeof(D3DTLVERTEX));
  auto* vertices = static_cast<D3DTLVERTEX*>(block.Get());
  std::int32_t used = 0;
  for (Star& star : pool_) {
    if (!(star.z - height < -1.0f)) {
      pool_.Free(&star);
      continue;
    }
    const float reach =
        FarBound(static_cast<float>(TruncHeld(star.x)), static_cast<float>(TruncHeld(star.y)));
    // The tail never reaches the camera plane, so its projection stays finite and in front.
    const float tailDepth = std::min(std::max(star.z - (height + length), -reach), -1.0f);
    const float tx = kProjection / tailDepth * star.x;
    const float ty = kProjection / tailDepth * star.y;
    // The tail is tested rather than the head, so a streak stays while its head has already run
    // off the view.
    if (!InsideStreakView(TruncHeld(tx), TruncHeld(ty))) {
      pool_.Free(&star);
      continue;
    }
    // Holding the head at least 16 away limits the magnification to 80 / 16 = 5, however close the
    // star comes.
    const float headDepth = std::min(star.z - height, -16.0f);
    const float hx = kProjection / headDepth * star.x;
    const float hy = kProjection / headDepth * star.y;
    // The tail has alpha 0 and the head full alpha, which lets the line fade out toward its far
    // end.
    vertices[used++] =
        D3DTLVERTEX{tx + kStarCentreX, ty + kStarCentreY, 1.0f, 1.0f, 0x00FFFFFF, 0, 0, 0};
    vertices[used++] =
        D3DTLVERTEX{hx + kStarCentreX, hy + kStarCentreY, 1.0f, 1.0f, 0xFFFFFFFF, 0, 0, 0};
  }
  if (used == 0 || ScreenTable.DrawLines == nullptr) return;
  PrimitiveList list{0, 2, 1, -1, used, 0, 5, 6, vertices, nullptr};
  ScreenTable.DrawLines(ScreenHandles.screen, &list, true);
}
