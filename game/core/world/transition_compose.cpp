/*
 * Draws one step of a transition into the back buffer from two finished pictures. The blended band
 * is first clipped to the view, with its corner weights shifted to match, and is then mixed from A
 * and B; after that the revealed part of B is copied over plainly. Band and reveal use view
 * coordinates, and ViewRect is added only for the target position. RunTransition moves both
 * rectangles between steps, so either may lie partly or wholly outside the view.
 */
#include "game/core/world/transition_compose.h"

#include <algorithm>

#include "game/core/devices/plugin_host.h"
#include "game/core/devices/screen_handles.h"
#include "game/core/graphics/bitmap.h"
#include "game/core/graphics/sync_rects.h"

namespace {

bool Empty(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }

// The fraction of the band's extent that lies beyond an edge, in 16.16.
std::int32_t Fraction(std::int32_t outside, std::int32_t extent) {
  // The extent must not be 0, which the emptiness tests in ClipTransitionBand ensure. With 128 of
  // 512 pixels outside, the result is 16384, a quarter.
  return static_cast<std::int32_t>((std::int64_t{outside} << 16) / extent);
}

std::int32_t Move(std::int32_t from, std::int32_t to, std::int32_t f) {
  return static_cast<std::int32_t>((std::int64_t{to - from} * f) >> 16);
}

}  // namespace

// On false, r and q may already be partly changed, so callers should pass copies.
bool ClipTransitionBand(RECT& r, std::int32_t q[4]) {
  // Edges in the order left, right, top, bottom; each with the weights as already moved.
  if (Empty(r)) return false;
  // A band from -256 to 256 with weights 0 and 256 has f = 32768, so its left weight becomes 128:
  // the blend at pixel 0 is the same as before the cut.
  if (r.left < 0) {
    const std::int32_t f = Fraction(0 - r.left, r.right - r.left);
    q[0] += Move(q[0], q[1], f);
    q[2] += Move(q[2], q[3], f);
    r.left = 0;
    if (Empty(r)) return false;
  }
  if (r.right > kViewWidth) {
    // Uses the left edge and weights as already clipped, so the fraction refers to what remains of
    // the band.
    const std::int32_t f = Fraction(r.right - kViewWidth, r.right - r.left);
    q[1] -= Move(q[0], q[1], f);
    q[3] -= Move(q[2], q[3], f);
    r.right = kViewWidth;
    if (Empty(r)) return false;
  }
  if (r.top < 0) {
    const std::int32_t f = Fraction(0 - r.top, r.bottom - r.top);
    q[0] += Move(q[0], q[2], f);
    q[1] += Move(q[1], q[3], f);
    r.top = 0;
    if (Empty(r)) return false;
  }
  if (r.bottom > kViewHeight) {
    const std::int32_t f = Fraction(r.bottom - kViewHeight, r.bottom - r.top);
    q[2] -= Move(q[0], q[2], f);
    q[3] -= Move(q[1], q[3], f);
    r.bottom = kViewHeight;
    if (Empty(r)) return false;
  }
  return true;
}

void ComposeTransitionStep(const TransitionStep& step, Bitmap& a, const Bitmap& b) {
  LockInfo pictureA;
  LockInfo pictureB;
  a.GetDesc(&pictureA);
  b.GetDesc(&pictureB);
  RECT band = step.band;
  std::int32_t weights[4] = {step.weights[0], step.weights[1], step.weights[2], step.weights[3]};
  LockInfo back{};
  // The clip is tested first, so the surface is not locked for a band that has left the view.
  if (ClipTransitionBand(band, weights) && ScreenTable.Lock(ScreenHandles.back, &back)) {
    if (step.blur) ScreenTable.Blur(&pictureA, &band);
    ScreenTable.BltAlpha2(&back, &pictureA, &pictureB, ViewRect.left + band.left,
                          ViewRect.top + band.top, &band, weights);
    ScreenTable.Unlock(&back);
  }
  // Plain clamping is enough because no weights are involved; a strip from 1024 to 1056 collapses
  // to 512..512 and counts as empty.
  const RECT reveal{
      std::clamp(step.reveal.left, 0, kViewWidth), std::clamp(step.reveal.top, 0, kViewHeight),
      std::clamp(step.reveal.right, 0, kViewWidth), std::clamp(step.reveal.bottom, 0, kViewHeight)};
  // Locked separately from the band, so B is still revealed when the band is empty.
  if (!Empty(reveal) && ScreenTable.Lock(ScreenHandles.back, &back)) {
    ScreenTable.DrawBitmap(&back, ViewRect.left + reveal.left, ViewRect.top + reveal.top, &pictureB,
                           nullptr, &reveal);
    ScreenTable.Unlock(&back);
  }
}
