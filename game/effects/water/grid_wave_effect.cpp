/*
 * Draws a water surface that bends a tiled picture with moving waves, bobs a followed actor on it,
 * and adds rings, rising droplets and light shafts as a numbered stage advances. Messages choose
 * the actor, its offsets and the stage; the clock moves some stages on by itself. DrawAfterMap
 * must run before DrawLast in a frame, because it renews the shafts and sets the brightness level
 * that DrawLast uses. Displace is the shared height source: the grid samples it at each vertex and
 * the bob at the actor, so both move to one wave. Prepare has to succeed before anything is drawn.
 */
#include "game/effects/water/grid_wave_effect.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

#include "game/core/base/arena.h"
#include "game/core/data/settings.h"
#include "game/core/devices/plugin_host.h"
#include "game/core/devices/screen_handles.h"
#include "game/core/graphics/primitive_batch.h"
#include "game/core/graphics/sync_rects.h"
#include "game/core/state/actor.h"
#include "game/core/world/actor_links.h"
#include "game/core/world/actor_math.h"
#include "game/core/world/game.h"
#include "game/effects/base/effect_maths.h"
#include "game/effects/base/effect_random.h"
#include "game/field/maps/map.h"

namespace {

constexpr std::int32_t kCellWidth = 32;
constexpr std::int32_t kCellHeight = 20;
constexpr float kGridDepth = 1280.0f;
constexpr float kRingDepth = 256.0f;
// The rings are flattened to look lying on the water.
constexpr double kRingFlattening = 0.8;
// After a source has sent out a ring it waits this long (72 frames).
constexpr std::uint32_t kSourcePeriod = 0x4800;
// Blending waves into ripples takes this long in stage 5.
constexpr std::int64_t kRippleBlendUnits = 30'720;
// Each shaft is one quad: four vertices and two triangles. DrawShafts sizes its local buffers with
// these, so they must follow any change to what its loop adds.
constexpr std::int32_t kShaftVertices = 4 * GridWaveEffect::kShafts;
constexpr std::int32_t kShaftTriangles = 2 * GridWaveEffect::kShafts;

// Screen points and delays (frames) of the sixteen ring sources.
struct SourceSpot {
  std::int32_t x;
  std::int32_t y;
  std::int32_t delay;
};
constexpr SourceSpot kSourceSpots[GridWaveEffect::kSourceCount] = {
    {152, 265, 1}, {409, 213, 5},  {70, 87, 10},   {313, 279, 15}, {232, 89, 20},  {473, 297, 25},
    {74, 183, 30}, {456, 87, 35},  {265, 312, 40}, {119, 200, 45}, {152, 120, 50}, {375, 313, 55},
    {85, 294, 60}, {376, 104, 65}, {455, 184, 70}, {182, 297, 75},
};

// The displacement of a 16.16 wave height: a small sideways push and a larger vertical one.
GridWaveEffect::Displacement FromHeight(std::int64_t f) {
  // Adding 0x8000 before the shift rounds to the nearest pixel. A height of 65536 gives dx -16 and
  // dy 24.
  return {static_cast<std::int32_t>((0x8000 - 16 * f) >> 16),
          static_cast<std::int32_t>((24 * f + 0x8000) >> 16)};
}

// The offsets come from scripts: sums wrap in 32 bits like the rest of the position arithmetic
// instead of overflowing.
std::int32_t Sum(std::int64_t a, std::int64_t b) { return actor_math::Cut(a + b); }

// The clamp keeps a level outside 0 to 255 from spilling into the neighbouring colour channel. The
// top byte stays zero.
std::uint32_t Grey(std::int32_t level) {
  const auto g = static_cast<std::uint32_t>(std::clamp(level, 0, 255));
  return g << 16 | g << 8 | g;
}

}  // namespace

// With an angle of -45 degrees the sine is negative, so the phase in Waves grows with a + b, by
// about 0.707 per pixel on either axis.
GridWaveEffect::GridWaveEffect(const SceneEffectParams& params)
    : waveCos_(std::cos(-std::numbers::pi / 4)), waveSin_(std::sin(-std::numbers::pi / 4)) {
  (void)params;
  stageStart_ = Now();
}

// Reads zero while there is no game or state. Elapsed times are unsigned differences of this
// clock, so they stay right when it wraps.
std::uint32_t GridWaveEffect::Now() {
  const Game* game = Game::Instance();
  return game != nullptr && game->state != nullptr ? game->state->Time : 0;
}

// Callers must test the result for null even when the index is in range, since a slot of the actor
// table may itself be empty.
Actor* GridWaveEffect::FollowedActor() const {
  const Game* game = Game::Instance();
  // A number from a script may name no actor at all (-1 before message 262).
  if (game == nullptr || game->actors == nullptr || actor_ < 0 ||
      actor_ >= actor_math::LoopCount(game->actorCount)) {
    return nullptr;
  }
  return game->actors[actor_];
}

const std::uint16_t* GridWaveEffect::SoftTexture() const {
  // The software rasteriser reads 256 x 256 texels; a picture of another size has none.
  if (picture_.pixels == nullptr || picture_.width != kTextureSize ||
      picture_.height != kTextureSize) {
    return nullptr;
  }
  return picture_.pixels;
}

// Without a game it returns before ready_ is set, so a later call can try again; after one success
// further calls do nothing.
void GridWaveEffect::Prepare() {
  if (ready_) return;
  Game* game = Game::Instance();
  if (game == nullptr) return;
  for (std::int32_t r = 0; r + 1 < kGridSide; ++r) {
    for (std::int32_t c = 0; c + 1 < kGridSide; ++c) {
      const auto a = static_cast<std::uint16_t>(kGridSide * r + c);
      // A row of vertices has one more entry than a row of cells, so cells are counted with
      // kGridSide - 1 and take six indices each.
      std::uint16_t* triple = gridIndices_ + 6 * ((kGridSide - 1) * r + c);
      // Two triangles share the diagonal from the top-left to the bottom-right corner. For the
      // first cell they are 0, 1, kGridSide + 1 and 0, kGridSide + 1, kGridSide.
      const std::uint16_t corners[6] = {a,
                                        static_cast<std::uint16_t>(a + 1),
                                        static_cast<std::uint16_t>(a + kGridSide + 1),
                                        a,
                                        static_cast<std::uint16_t>(a + kGridSide + 1),
                                        static_cast<std::uint16_t>(a + kGridSide)};
      std::memcpy(triple, corners, sizeof corners);
    }
  }
  // The list points into this object's own arrays, so the object must stay where it is. BuildGrid
  // rewrites the vertices for every draw, while the indices stay as built here.
  gridList_ =
      PrimitiveList{0, 1, 3, 0, kGridVertices, kGridIndices, 2, 1, gridVertices_, gridIndices_};
  // The ring list has no buffers of its own; DrawRings lends it a temporary block for each ring.
  ringList_ = PrimitiveList{0, 2, 3, -1, kRingVertices, kRingIndices, 2, 2, nullptr, nullptr};
  // The device gets the picture's own pixels; the software path the prepared ones.
  picture_.Load(kPictureFile, false);
  game->ShowPicture(0, kPictureFile, picture_);
  picture_.Premultiply();
  picture_.ToScreenFormat();
  dropletChips_.Load(kDropletFile, -1, true);
  // Shafts start part-way through their lives, so they do not all renew together.
  const std::uint32_t now = Now();
  // The age at the start is a random part of the duration less 512, plus 256. This keeps a new
  // shaft about one frame away from both ends of its life.
  for (Shaft& shaft : shafts_) {
    SeedShaft(shaft);
    shaft.birth =
        now -
        static_cast<std::uint32_t>(EffectRandom(static_cast<std::int32_t>(shaft.duration) - 512)) -
        256;
  }
  ready_.Set();
}

// Asking for the current stage again leaves its clock running and seeds nothing. A real change
// restarts the clock from which RunStage and Displace measure.
void GridWaveEffect::SetStage(std::int32_t stage) {
  if (stage == stage_) return;
  const std::uint32_t now = Now();
  stage_ = stage;
  stageStart_ = now;
  if (stage != 3 && stage != 4) return;
  for (const SourceSpot& spot : kSourceSpots) {
    // The delay serves as the source's first period, so the sources begin one after another, from
    // 1 to 75 frames after the stage starts. RunSources then puts kSourcePeriod in its place.
    const std::uint32_t delay = static_cast<std::uint32_t>(spot.delay) * kFrameUnits;
    Source* source = sources_.Take();
    if (source == nullptr) break;
    *source = Source{spot.x, spot.y, now, delay};
    // Stage 4 also shows droplets at once. Dating them back by the delay spreads them over
    // different heights, as if they had been rising already.
    if (stage == 4) AddDroplet(spot.x, spot.y, now - delay, now);
  }
}

// The start message carries the actor index, the two offsets and the stage, in that order. The
// actor and offsets take effect even if the stage is unchanged. The result is true for any id.
bool GridWaveEffect::Message(std::int32_t id, EffectMessageData& data) {
  if (id == kStartMessage) {
    actor_ = data.word[0];
    offsetX_ = data.word[1];
    offsetY_ = data.word[2];
    SetStage(data.word[3]);
    // The grid replaces the map's base layer from now on.
    if (Game* game = Game::Instance()) game->mapEffectFlags |= 1;
  } else if (id == kAdvanceMessage) {
    // The test keeps the increment from overflowing, as a script can set any stage number.
    if (stage_ < INT32_MAX) SetStage(stage_ + 1);
  } else if (id == kStageMessage) {
    // This is a query: the answer goes back to the sender in the first word.
    data.word[0] = stage_;
  }
  return true;
}

GridWaveEffect::Displacement GridWaveEffect::Waves(std::int32_t a, std::int32_t b,
                                                   std::uint32_t time) const {
  // The waves run diagonally: the phase is the distance along the wave direction.
  const auto along = static_cast<std::int64_t>(waveCos_ * a - waveSin_ * b);
  // The mask keeps the phase in 0 to 255 for negative positions too, so the pattern repeats
  // without a seam on both sides of the map's origin.
  const std::int64_t p = (static_cast<std::int64_t>(ClockProduct(time, 6) >> 9) + along) & 255;
  // A slow rise and a fast fall.
  const std::int64_t q = p < 160 ? p * 128 / 160 : 128 + (p - 160) * 127 / 95;
  // Phase 80 gives q 64, 160 gives 128 and 255 gives 255. The first half of the cosine's turn thus
  // takes 160 steps and the second half only the remaining 96.
  return FromHeight(CosineAt(static_cast<std::int32_t>(q)));
}

GridWaveEffect::Displacement GridWaveEffect::Ripples(std::int32_t a, std::int32_t b,
                                                     std::uint32_t time, std::int32_t cx,
                                                     std::int32_t cy) {
  // Dividing the vertical distance by 0.8 turns circles of equal phase into flat ellipses: 80
  // pixels down count as much as 100 across.
  const double across = (static_cast<double>(b) - cy) / 0.8;
  const double along = static_cast<double>(a) - cx;
  const double distance = std::sqrt(across * across + along * along);
  // Far points are held to a distance the 64-bit products below still carry.
  const auto e = static_cast<std::int64_t>(std::min(distance, 1.0e9));
  // Distance counts twice, so crests lie 128 pixels apart along the horizontal. Subtracting the
  // clock makes them travel outwards.
  const std::int64_t p = (2 * e - static_cast<std::int64_t>(ClockProduct(time, 6) >> 8)) & 255;
  const std::int64_t q = p < 80 ? p * 128 / 80 : 128 + (p - 80) * 127 / 175;
  // Ripples grow with the distance from the centre.
  const std::int64_t f = CosineAt(static_cast<std::int32_t>(q)) * (e * 192 / 200 + 64) / 256;
  // At the centre the factor is 64 / 256, a quarter of the height; at distance 200 it is (192 +
  // 64) / 256, the full height, and it goes on growing beyond that.
  return FromHeight(f);
}

// Takes a map point and returns the shift there. Stages below 5 use the diagonal waves, stage 5
// blends, and later stages use the ripples alone.
GridWaveEffect::Displacement GridWaveEffect::Displace(std::int32_t a, std::int32_t b) const {
  const std::uint32_t now = Now();
  const Displacement waves = Waves(a, b, now);
  if (stage_ < 5) return waves;
  const Actor* actor = FollowedActor();
  // Without an actor there is no centre: the waves stay.
  if (actor == nullptr) return waves;
  // The centre is the same point that Bob samples. The distance there is zero, so the actor gets
  // the quarter-height ripple, about 6 pixels up or down at most.
  const Displacement ripples =
      Ripples(a, b, now, Sum(actor->DispPosX, offsetX_), Sum(actor->DispPosY, offsetY_));
  const std::int64_t t = now - stageStart_;
  if (stage_ > 5 || t >= kRippleBlendUnits) return ripples;
  // A linear mix: with dy 24 from the waves, -8 from the ripples and t at 15360, half the blend
  // time, the result is 24 - 16 = 8.
  return {static_cast<std::int32_t>(waves.dx +
                                    (std::int64_t{ripples.dx} - waves.dx) * t / kRippleBlendUnits),
          static_cast<std::int32_t>(waves.dy +
                                    (std::int64_t{ripples.dy} - waves.dy) * t / kRippleBlendUnits)};
}

// The same list field holds a slot number for the device and a pixel address for the software
// path, so it is set anew before each draw.
void GridWaveEffect::DrawList(PrimitiveList& list, std::intptr_t texture3D,
                              const void* textureSoft) {
  if (Settings.EnableDirect3D) {
    list.texture = texture3D;
    ScreenTable.DrawPrimitives(ScreenHandles.screen, &list);
  } else {
    list.texture = reinterpret_cast<std::intptr_t>(textureSoft);
    ScreenTable.DrawPrimitivesEmu(ScreenHandles.screen, &list);
  }
}

void GridWaveEffect::BuildGrid(const Game& game) {
  const std::int32_t sx = game.scene != nullptr ? game.scene->scrollX : 0;
  const std::int32_t sy = game.scene != nullptr ? game.scene->scrollY : 0;
  // The remainders tie the vertices to fixed map points. With a scroll of 70, mx is 6: the first
  // column samples map x 64 and stands 6 pixels left of the view. Without this the waves would
  // slide along with the scrolling.
  const std::int32_t mx = FloorMod(sx, kCellWidth);
  const std::int32_t my = FloorMod(sy, kCellHeight);
  const std::uint32_t now = Now();
  // The texture's rows drift slowly with the clock.
  const std::int64_t rowBase =
      (static_cast<std::int64_t>(now >> 9) + static_cast<std::int64_t>(sy) - my) & 255;
  for (std::int32_t r = 0; r < kGridSide; ++r) {
    for (std::int32_t c = 0; c < kGridSide; ++c) {
      const std::int32_t a = sx - mx + kCellWidth * c;
      const std::int32_t b = sy - my + kCellHeight * r;
      const Displacement d = Displace(a, b);
      D3DTLVERTEX& v = gridVertices_[kGridSide * r + c];
      v.sx = static_cast<float>(ViewRect.left - mx + kCellWidth * c);
      v.sy = static_cast<float>(ViewRect.top - my + kCellHeight * r);
      v.sz = kGridDepth;
      v.rhw = 1.0f;
      v.color = kWhite;
      v.specular = 0;
      // Only the texture coordinates take the displacement. The vertices stay on their regular
      // grid, so the picture bends while the surface keeps covering the view without gaps.
      v.tu = static_cast<float>(static_cast<std::int64_t>(a) + d.dx) * kTexel;
      // rowBase moves on by one texel every 512 clock units, which is two frames.
      v.tv = static_cast<float>(rowBase + kCellHeight * r + d.dy) * kTexel;
    }
  }
}

// The order matters. RunStage may enter a stage that seeds sources or add the burst ring, so
// RunSources and DrawRings come after it and act on the change in the same frame.
void GridWaveEffect::DrawAfterMap() {
  if (!ready_ || stage_ == 0) return;
  Game* game = Game::Instance();
  if (game == nullptr) return;
  const std::uint32_t now = Now();
  BuildGrid(*game);
  // Without a software texture the grid is not drawn on that path; the device has its slot.
  const std::uint16_t* soft = SoftTexture();
  if (Settings.EnableDirect3D || soft != nullptr) DrawList(gridList_, 0, soft);
  if (Actor* actor = FollowedActor()) Bob(*game, *actor);
  RenewShafts(now);
  RunStage(*game, now);
  RunSources(now);
  DrawRings(now);
}

// Undoes the last bob only if the position is exactly what ApplyBob left. If something has moved
// the actor since, the bob is already gone and adding it back would shift the actor wrongly; if
// nothing has, skipping this would let the bobs pile up.
void GridWaveEffect::TakeBackBob(std::int32_t index, Actor& actor) {
  Bobbed& last = bobbed_[index];
  // An actor the update leaves in place still shows last frame's bob.
  if ((actor.Status & ActorStatus::kNoInterpolation) != 0 && last.dy != 0 &&
      actor.DispPosY == last.y && actor.DispPosZ == last.z) {
    actor.DispPosY = Sum(actor.DispPosY, last.dy);
    actor.DispPosZ = Sum(actor.DispPosZ, -std::int64_t{last.dy});
  }
  // The record is dropped in either case, so an old bob cannot be taken back in a later frame.
  last = Bobbed{};
}

// Y and Z change by opposite amounts: from Y 200 and Z 0, a dy of 5 gives 195 and 5. The resulting
// position is stored so that TakeBackBob can recognise it.
void GridWaveEffect::ApplyBob(std::int32_t index, Actor& actor, std::int32_t dy) {
  actor.DispPosY = Sum(actor.DispPosY, -std::int64_t{dy});
  actor.DispPosZ = Sum(actor.DispPosZ, dy);
  bobbed_[index] = Bobbed{dy, actor.DispPosY, actor.DispPosZ};
}

// The followed actor itself is excluded, or Bob would move it twice in one frame.
bool GridWaveEffect::Follows(const Actor& other, std::int32_t index) const {
  return index != actor_ && (other.Status & ActorStatus::kSync) != 0 && other.SyncActor == actor_;
}

void GridWaveEffect::Bob(Game& game, Actor& actor) {
  // Followers are matched by the actor's index, not by their position.
  const std::int32_t count = actor_math::LoopCount(game.actorCount);
  // Old bobs come off before Displace is called, because the sample point depends on the actor's Y
  // and would otherwise include last frame's shift.
  TakeBackBob(actor_, actor);
  for (std::int32_t i = 0; i < count; ++i) {
    Actor* other = game.actors[i];
    if (other != nullptr && Follows(*other, i)) TakeBackBob(i, *other);
  }
  const Displacement d = Displace(Sum(actor.DispPosX, offsetX_), Sum(offsetY_, actor.DispPosY));
  ApplyBob(actor_, actor, d.dy);
  // Followers get the actor's own dy instead of a sample at their place, so the group rises and
  // falls as one.
  for (std::int32_t i = 0; i < count; ++i) {
    Actor* other = game.actors[i];
    if (other != nullptr && Follows(*other, i)) ApplyBob(i, *other, d.dy);
  }
}

// Leaves the birth time to the caller. The offset puts the shaft to the left of the actor's
// column, and the duration starts at 15360 units, which is 60 frames.
void GridWaveEffect::SeedShaft(Shaft& shaft) {
  shaft.xOffset = EffectRandom(32) - 48;
  shaft.length = EffectRandom(20) + 100;
  shaft.duration = static_cast<std::uint32_t>(EffectRandom(15'360) + 15'360);
}

void GridWaveEffect::RenewShafts(std::uint32_t now) {
  for (Shaft& shaft : shafts_) {
    if (now - shaft.birth < shaft.duration) continue;
    shaft.birth = now;
    SeedShaft(shaft);
  }
}

void GridWaveEffect::RunStage(Game& game, std::uint32_t now) {
  // Measured once, before any change of stage, so one call moves on by at most one stage.
  const std::int64_t t = now - stageStart_;
  // Stages without a case below, such as 1, keep this zero, and DrawLast then leaves the shafts
  // out.
  level_ = 0;
  switch (stage_) {
    case 2:
      // Rises from 0 to 128 in 60 frames; at t 7680 it is 64. Reaching 128 starts stage 3 without
      // a message.
      level_ = static_cast<std::int32_t>(std::min<std::int64_t>(t * 128 / 15'360, 128));
      if (level_ >= 128) SetStage(3);
      break;
    case 3:
    case 4:
      level_ = 128;
      break;
    case 5:
      // Goes on from the 128 of the stages before, so there is no jump, and holds at 256 after 60
      // frames.
      level_ = static_cast<std::int32_t>(std::min<std::int64_t>(128 + t * 128 / 15'360, 256));
      // The stage lasts 150 frames while the blend in Displace takes 120, so the ripples stand
      // alone before stage 6 stops blending.
      if (t > 38'399) SetStage(6);
      break;
    case 6:
      level_ = 256;
      if (t > 2560) {
        // The burst comes from the actor; without one there is nothing to burst from.
        if (const Actor* actor = FollowedActor()) {
          const std::int32_t sx = game.scene != nullptr ? game.scene->scrollX : 0;
          const std::int32_t sy = game.scene != nullptr ? game.scene->scrollY : 0;
          const POINT at = MapToScreen(actor->DispPosX, actor->DispPosY, sx, sy);
          AddRing(Sum(at.x, offsetX_), Sum(at.y, offsetY_), 16, 256, 60, 40, now);
        }
        // Moving on at once, with or without an actor, is what limits the burst to a single ring.
        SetStage(7);
      }
      break;
    case 7:
      level_ = 256;
      if (t > 15'360) SetStage(8);
      break;
    case 8:
      level_ = 256;
      break;
    default:
      break;
  }
}

void GridWaveEffect::AddRing(std::int32_t x, std::int32_t y, std::int32_t startRadius,
                             std::int32_t endRadius, std::uint32_t frames, std::uint32_t fadeFrames,
                             std::uint32_t now) {
  // With the pool full the new ring is simply left out. The 204 is the inner radius in 256ths of
  // the outer one, so an outer radius of 256 has an inner one of 204.
  Ring* ring = rings_.Take();
  if (ring == nullptr) return;
  *ring =
      Ring{x, y, startRadius, endRadius, 204, now, frames * kFrameUnits, fadeFrames * kFrameUnits};
}

void GridWaveEffect::AddDroplet(std::int32_t x, std::int32_t y, std::uint32_t birth,
                                std::uint32_t now) {
  // A droplet dated back past its whole life would be freed before it was ever drawn, so it takes
  // no place in the pool.
  if (now - birth >= kDropletLife) return;
  Droplet* droplet = droplets_.Take();
  if (droplet == nullptr) return;
  *droplet = Droplet{x, y, birth};
}

void GridWaveEffect::RunSources(std::uint32_t now) {
  if (stage_ != 3 && stage_ != 4) {
    // Emptying the pool here means that a later entry into stage 3 or 4 starts with new sources
    // only.
    sources_.Clear();
    return;
  }
  for (Source& source : sources_) {
    if (now - source.lastEmission < source.period) continue;
    AddRing(source.x, source.y, 4, 16, 30, 20, now);
    AddDroplet(source.x, source.y, now, now);
    source.period = kSourcePeriod;
    // Counting from now rather than from the due time means a long pause yields one ring per
    // source, not a run of overdue ones.
    source.lastEmission = now;
  }
}

// Expects an age below the ring's duration, and room for kRingVertices vertices and kRingIndices
// indices.
void GridWaveEffect::RingList(const Ring& ring, std::uint32_t age, D3DTLVERTEX* vertices,
                              std::uint16_t* indices) {
  // At least 1, because the radius is divided by it.
  const std::int64_t duration = std::max<std::uint32_t>(ring.duration, 1);
  const std::int64_t r =
      ring.startRadius + (std::int64_t{ring.endRadius} - ring.startRadius) * age / duration;
  const std::int64_t inner = r * ring.innerScale / 256;
  std::int64_t level = 255;
  if (age > ring.fadeStart && ring.duration > ring.fadeStart) {
    // For a ring of 30 frames that fades from frame 20, frame 25 gives -1280 * 255 / 2560 + 255 =
    // 128. The test above also keeps the divisor from being zero.
    level = (std::int64_t{ring.fadeStart} - age) * 255 / (ring.duration - ring.fadeStart) + 255;
  }
  const auto corner = [&ring](std::int64_t radius, std::int32_t k, std::uint32_t colour) {
    const std::int64_t cx = (radius * CosineAt(16 * k) + 0x8000) >> 16;
    const std::int64_t cy = (radius * SineAt(16 * k) + 0x8000) >> 16;
    return D3DTLVERTEX{static_cast<float>(ring.x + cx),
                       static_cast<float>(ring.y + kRingFlattening * static_cast<double>(cy)),
                       kRingDepth,
                       1.0f,
                       colour,
                       0,
                       0,
                       0};
  };
  // The outer corners fill the first kRingSteps vertices and the black inner ones the next, so the
  // brightness runs out towards the inside.
  for (std::int32_t k = 0; k < kRingSteps; ++k) {
    vertices[k] = corner(r, k, Grey(static_cast<std::int32_t>(level)));
    vertices[k + kRingSteps] = corner(inner, k, 0);
    // The remainder joins the last step to the first and closes the ring.
    const auto next = static_cast<std::uint16_t>((k + 1) % kRingSteps);
    const auto here = static_cast<std::uint16_t>(k);
    const std::uint16_t triangles[6] = {here,
                                        next,
                                        static_cast<std::uint16_t>(k + kRingSteps),
                                        next,
                                        static_cast<std::uint16_t>(next + kRingSteps),
                                        static_cast<std::uint16_t>(k + kRingSteps)};
    std::memcpy(indices + 6 * k, triangles, sizeof triangles);
  }
}

void GridWaveEffect::DrawRings(std::uint32_t now) {
  for (std::int32_t i = 0; i < RingPool::Capacity(); ++i) {
    if (!rings_.IsLive(i)) continue;
    const Ring& ring = rings_.At(i);
    const std::uint32_t age = now - ring.birth;
    if (age >= ring.duration) {
      rings_.Free(&ring);
      continue;
    }
    const TempBlock block(kRingVertices * sizeof(D3DTLVERTEX) +
                          kRingIndices * sizeof(std::uint16_t));
    auto* vertices = static_cast<D3DTLVERTEX*>(block.Get());
    // The indices follow the vertices in the same block; having the vertices first keeps them at
    // the block's own alignment.
    auto* indices = reinterpret_cast<std::uint16_t*>(vertices + kRingVertices);
    RingList(ring, age, vertices, indices);
    ringList_.vertices = vertices;
    ringList_.indices = indices;
    DrawList(ringList_, -1, nullptr);
    // The block ends with this pass of the loop, so the list must not keep pointers into it.
    ringList_.vertices = nullptr;
    ringList_.indices = nullptr;
  }
}

void GridWaveEffect::DrawLast() {
  if (!ready_ || stage_ == 0) return;
  Game* game = Game::Instance();
  if (game == nullptr) return;
  const std::uint32_t now = Now();
  if (level_ != 0) DrawShafts(*game, now);
  // Droplets are drawn whatever the level is, so those already rising finish their lives after the
  // sources have stopped.
  DrawDroplets(now);
}

void GridWaveEffect::DrawShafts(const Game& game, std::uint32_t now) {
  const Actor* actor = FollowedActor();
  if (actor == nullptr) return;
  // AddVertex leaves the texture coordinates as they are: start from zeros.
  BatchVertex vertices[kShaftVertices] = {};
  BatchTriangle triangles[kShaftTriangles] = {};
  PrimitiveBatch batch;
  batch.Reset();
  // The batch works on these local arrays, so Flush has to come before the function returns.
  batch.SetVertexBuffer(vertices, kShaftVertices, 0);
  batch.SetTriangleBuffer(triangles, kShaftTriangles, 0);
  batch.offsetX = static_cast<float>(ViewRect.left);
  batch.offsetY = static_cast<float>(ViewRect.top);
  batch.list.shadeMode = 2;
  batch.list.cullMode = 3;
  batch.list.srcBlend = 2;
  batch.list.destBlend = 2;
  batch.texture3D = -1;
  batch.textureSoft = nullptr;
  // The batch adds the view's corner, so the actor's column is taken inside the view.
  const std::int32_t scrollX = game.scene != nullptr ? game.scene->scrollX : 0;
  const std::int64_t x =
      std::int64_t{MapToScreen(actor->DispPosX, 0, scrollX, 0).x} - ViewRect.left + offsetX_;
  for (const Shaft& shaft : shafts_) {
    // The clock may have moved on since the shafts were renewed. The cap keeps d at 511 or less,
    // so the folded value cannot turn negative.
    const std::int64_t age = std::min<std::int64_t>(now - shaft.birth, shaft.duration);
    std::int64_t d = shaft.duration > 0 ? age * 511 / shaft.duration : 0;
    // Folds the life into a rise and a fall: 255 stays 255, 300 becomes 211 and 511 becomes 0.
    if (d > 255) d = 511 - d;
    // Level 256 passes the brightness on in full, and level 128 halves it: 255 becomes 127.
    const auto grey = Grey(static_cast<std::int32_t>((d * level_) >> 8));
    const auto left = static_cast<float>(x + shaft.xOffset);
    const auto length = static_cast<float>(shaft.length);
    const std::int32_t i0 = batch.AddVertex(Vector3{left, 0, 0}, grey);
    const std::int32_t i1 = batch.AddVertex(Vector3{left + 1, 0, 0}, grey);
    const std::int32_t i2 = batch.AddVertex(Vector3{left + 1, length, 0}, 0);
    const std::int32_t i3 = batch.AddVertex(Vector3{left, length, 0}, 0);
    // If the batch takes no more vertices the loop ends, and the shafts added so far are still
    // flushed.
    if (i0 < 0 || i1 < 0 || i2 < 0 || i3 < 0) break;
    batch.AddTriangle(i0, i1, i2);
    batch.AddTriangle(i0, i2, i3);
  }
  batch.Flush();
}

std::int64_t GridWaveEffect::DropletRow(std::int32_t y, std::uint32_t age) {
  // It rises 100 to 200 pixels over its life, faster the lower it started.
  const std::int64_t viewHeight = std::max<std::int64_t>(ViewRect.bottom - ViewRect.top, 1);
  // The speed is the rise in pixels over a whole life: 100 from the view's top, 200 from its
  // bottom. A droplet from the middle has risen 75 pixels at half its life.
  const std::int64_t speed = (std::int64_t{y} - ViewRect.top) * 100 / viewHeight + 100;
  return y + std::int64_t{age} * speed / -static_cast<std::int64_t>(kDropletLife) - 8;
}

std::int32_t GridWaveEffect::DropletFade(std::uint32_t age) {
  if (age < kDropletFade) return 0;
  // Runs up to 32 over the last 2560 units: 1280 units before the end it gives -16 + 32 = 16.
  return static_cast<std::int32_t>((std::int64_t{age} - kDropletLife) * 32 / 2560 + 32);
}

void GridWaveEffect::DrawDroplets(std::uint32_t now) {
  // Avoids locking the back surface when there is nothing to draw.
  if (droplets_.LiveCount() == 0) return;
  LockInfo back{};
  if (ScreenHandles.back == nullptr || !ScreenTable.Lock(ScreenHandles.back, &back)) return;
  for (std::int32_t i = 0; i < DropletPool::Capacity(); ++i) {
    if (!droplets_.IsLive(i)) continue;
    const Droplet& droplet = droplets_.At(i);
    const std::int64_t age = now - droplet.birth;
    if (age >= kDropletLife) {
      droplets_.Free(&droplet);
      continue;
    }
    const std::int64_t row = DropletRow(droplet.y, static_cast<std::uint32_t>(age));
    const std::int64_t x = std::int64_t{droplet.x} - 8;
    // Skips a droplet only when its 16-pixel square is wholly outside the view. It keeps its place
    // in the pool, as it may still rise into sight.
    if (x <= ViewRect.left - 16 || x >= ViewRect.right || row <= ViewRect.top - 16 ||
        row >= ViewRect.bottom) {
      continue;
    }
    const std::int32_t fade = DropletFade(static_cast<std::uint32_t>(age));
    if (dropletChips_.chipCount > 0) {
      dropletChips_.DrawClipped(&back, static_cast<std::int32_t>(x), static_cast<std::int32_t>(row),
                                0, nullptr, 0, static_cast<std::uint32_t>(fade), 0);
    }
  }
  // The loop above leaves a droplet only with continue, so each successful lock reaches this
  // unlock.
  ScreenTable.Unlock(&back);
}
