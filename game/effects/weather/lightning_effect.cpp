/*
 * Draws one of two things at a map cell: flickering bolts made of line lists, or a pillar of
 * circling beams with an animated sprite. Start allocates the vertices and finds or loads the
 * sprite's chips, Prepare then rebuilds the chips and the first bolts, and DrawLast refills the
 * shared vertex list and hands it to the screen plugin. Nothing is drawn at stage 0. Messages set
 * the stage and restart its clock, while the pillar also moves itself on from stages 1, 2 and 10
 * when their time is up.
 */
#include "game/effects/weather/lightning_effect.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "game/core/base/arena.h"
#include "game/core/data/settings.h"
#include "game/core/devices/plugin_host.h"
#include "game/core/devices/screen_handles.h"
#include "game/core/graphics/chip_set.h"
#include "game/core/graphics/sync_rects.h"
#include "game/core/state/game_state.h"
#include "game/core/world/game.h"
#include "game/effects/base/effect_maths.h"
#include "game/effects/base/effect_random.h"
#include "game/effects/base/kept_chips.h"
#include "game/field/maps/map.h"

namespace {

constexpr float kBoltDepth = 1280.0f;
// A bolt starts this far above the point.
constexpr std::int32_t kBoltHeight = 320;
// Seven jittered joints and one closing segment make eight segments of three lines, so BuildBolts
// writes 8 * 3 * 2 = 48 vertices a bolt with no bounds check. kBoltVertices has to cover that.
constexpr std::int32_t kBoltSteps = 7;
// The pillar's beams at full length and widest circle.
constexpr std::int64_t kBeamLength = 320;
constexpr std::int64_t kWidestCircle = 6;
// The time units over which the beams grow and the circle widens.
constexpr std::int64_t kGrowTime = 15360;
// The sprite fades in over stage 1, which ends after this many units.
constexpr std::uint32_t kFadeInTime = 8191;

// A point farther than this from the screen is off it however the bolts and beams reach.
constexpr std::int64_t kOffScreenReach = 1 << 20;

// The map point on the screen, worked out wide: a point from any cell parameter stays in range
// and off the screen when it is far from the view.
POINT ScreenPoint(std::int32_t x, std::int32_t y, const Map& map) {
  const auto near = [](std::int64_t v) {
    return static_cast<std::int32_t>(std::clamp(v, -kOffScreenReach, kOffScreenReach));
  };
  return POINT{near(std::int64_t{ViewRect.left} + x - map.scrollX),
               near(std::int64_t{ViewRect.top} + y - map.scrollY)};
}

std::uint32_t WithAlpha(std::uint32_t colour, std::uint32_t alpha) {
  return (colour & 0x00FFFFFFu) | (alpha << 24);
}

D3DTLVERTEX LineVertex(std::int32_t x, std::int32_t y, std::uint32_t colour) {
  return D3DTLVERTEX{
      static_cast<float>(x), static_cast<float>(y), kBoltDepth, 1.0f, colour, 0, 0, 0};
}

}  // namespace

// The point is the middle of the cell's width and the top of its height: cell (3, 5) gives map
// pixel (56, 80). The sums are done in 64 bits so that the clamp sees the true value.
LightningEffect::LightningEffect(const SceneEffectParams& params) {
  const std::int32_t* p = params.value;
  mode_ = p[0];
  id_ = p[1];
  // A cell beyond any map stays beyond it rather than wrapping back onto the map.
  const auto pixel = [](std::int64_t v) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(
        v, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
  };
  x_ = pixel(std::int64_t{p[2]} * 16 + 8);
  y_ = pixel(std::int64_t{p[3]} * 16);
  // A negative number of bolts draws none.
  count_ = std::max(p[4], 0);
  const std::uint32_t* colours = mode_ == kPillarMode ? kPillarColours : kBoltColours;
  // baseColours_ stays as set here, and colours_ is the working copy that tints and the pillar's
  // alphas overwrite.
  std::copy(colours, colours + 3, baseColours_);
  std::copy(colours, colours + 3, colours_);
}

void LightningEffect::Start() {
  // A second run of the map's effect list starts every effect again; the data is there.
  if (ready_) return;
  stage_ = 0;
  if (mode_ != kBoltMode && mode_ != kPillarMode) {
    // No other mode draws anything.
    count_ = 0;
    ready_.Set();
    return;
  }
  const std::int32_t perItem = mode_ == kBoltMode ? kBoltVertices : kBeamVertices;
  // A count whose vertices the arena cannot hold is bad data: the effect draws no lines then.
  const std::uint64_t bytes = static_cast<std::uint64_t>(count_) * perItem * sizeof(D3DTLVERTEX);
  if (bytes > ArenaFreeBytes()) count_ = 0;
  // Set after the count may have dropped to 0, so the list never claims more vertices than were
  // allocated.
  list_.vertexCount = count_ * perItem;
  if (mode_ == kBoltMode) {
    list_.srcBlend = 5;
    list_.destBlend = 6;
  } else {
    list_.srcBlend = 2;
    list_.destBlend = 1;
  }
  if (count_ > 0) {
    list_.vertices = static_cast<D3DTLVERTEX*>(ArenaAlloc(static_cast<std::size_t>(bytes)));
    std::memset(list_.vertices, 0, static_cast<std::size_t>(bytes));
  }

  if (mode_ == kPillarMode) {
    chipFile_ = kPillarChips;
    Game* game = Game::Instance();
    if (game != nullptr) {
      // Asks the other effects for a chip set already loaded from the same two files. Another
      // lightning effect that owns one answers in Message, which saves a second copy in the arena.
      ChipSetQuery query{chipFile_, chipFile_ + 1, nullptr};
      EffectPayload payload(query);
      EffectMessageData data{};
      data.word[0] = chipFile_;
      data.word[1] = chipFile_ + 1;
      data.payload = &payload;
      game->SendEffectMessage(kChipSetQueryMessage, data);
      chips_ = query.answer;
    }
    if (chips_ != nullptr) {
      // Borrowed: its owner prepares and tints it.
      chipFile_ = -1;
    } else {
      chips_ = ArenaNew<ChipSet>();
      chips_->Load(chipFile_, chipFile_ + 1, false);
      // Kept before any tint is applied, because RebuildChips starts each tint from this state.
      kept_.Keep(*chips_);
    }
  }
  ready_.Set();
}

// Needs Start to have run. A tint that arrived earlier was just remembered and reaches the chips
// here; once prepared_ is set, Message applies new ones at once. The first bolts are built with
// alpha 0, so they start out invisible.
void LightningEffect::Prepare() {
  if (!ready_) return;
  if (chipFile_ >= 0 && chips_ != nullptr) {
    RebuildChips();
    prepared_ = true;
  }
  if (mode_ == kBoltMode && count_ > 0) {
    const Game* game = Game::Instance();
    if (game != nullptr && game->scene != nullptr) {
      const POINT at = ScreenPoint(x_, y_, *game->scene);
      BuildBolts(at.x, at.y, 0);
    }
  }
}

void LightningEffect::RebuildChips() {
  if (!kept_.Restore(chips_)) return;
  if (tinted_) {
    // Lowest byte first: a tint of 0x0A141F is passed as 0x1F, 0x14, 0x0A.
    const std::uint8_t colour[3] = {static_cast<std::uint8_t>(tint_),
                                    static_cast<std::uint8_t>(tint_ >> 8),
                                    static_cast<std::uint8_t>(tint_ >> 16)};
    chips_->Tint(0, kept_.Count(), colour);
  }
  kept_.Finish(*chips_);
}

// Keeps the colour's alpha and brightest channel but takes the hue from the tint, whose components
// run to 31. Colour 0xFF8040 has m = 255, so tint 0x1F0A00 gives red 255, green 10 * 255 / 31 = 82
// and blue 0.
std::uint32_t LightningEffect::TintColour(std::uint32_t colour, std::uint32_t tint) {
  const std::uint32_t m = std::max({(colour >> 16) & 0xFFu, (colour >> 8) & 0xFFu, colour & 0xFFu});
  // A component above 31 would carry into the next channel; it saturates instead.
  const auto channel = [m](std::uint32_t t) { return std::min<std::uint32_t>(t * m / 31, 255); };
  return (colour & 0xFF000000u) | channel((tint >> 16) & 0xFFu) << 16 |
         channel((tint >> 8) & 0xFFu) << 8 | channel(tint & 0xFFu);
}

// `a` is the brightness shared out along the bolts, 256 to each, so they fade in one after
// another. With a = 300 the first bolt gets alpha 255, the second 44 and the rest 0; the two outer
// lines of each get half.
void LightningEffect::BuildBolts(std::int32_t x, std::int32_t y, std::int32_t a) {
  if (list_.vertices == nullptr || mode_ != kBoltMode) return;
  D3DTLVERTEX* out = list_.vertices;
  for (std::int32_t bolt = 0; bolt < count_; ++bolt) {
    const auto d = static_cast<std::uint32_t>(std::clamp(a, 0, 255));
    const std::uint32_t colour[3] = {WithAlpha(colours_[0], d / 2), WithAlpha(colours_[1], d),
                                     WithAlpha(colours_[2], d / 2)};
    std::int32_t px = x - 1;
    std::int32_t py = y;
    // Adds three parallel lines a pixel apart and moves the pen to their end, so that the next
    // segment joins on without a gap.
    const auto segment = [&](std::int32_t nx, std::int32_t ny) {
      for (std::int32_t j = 0; j < 3; ++j) {
        *out++ = LineVertex(px + j, py, colour[j]);
        *out++ = LineVertex(nx + j, ny, colour[j]);
      }
      px = nx;
      py = ny;
    };
    for (std::int32_t k = 1; k <= kBoltSteps; ++k) {
      // The draws are separate statements because the order in which call arguments are evaluated
      // is unspecified, and swapping them would change the shape. With r16 = 8 and r32 = 16 the
      // first joint is at (x, y - 40).
      const std::int32_t r16 = EffectRandomMod(16);
      const std::int32_t r32 = EffectRandomMod(32);
      segment(x + r16 - 8, y - 16 - 40 * k + r32);
    }
    const std::int32_t r16 = EffectRandomMod(16);
    segment(x + r16 - 8, y - kBoltHeight);
    a = a <= 256 ? 0 : a - 256;
  }
}

void LightningEffect::DrawLast() {
  if (!ready_ || stage_ == 0) return;
  const Game* game = Game::Instance();
  if (game == nullptr || game->state == nullptr || game->scene == nullptr) return;
  const std::uint32_t elapsed = game->state->Time - stageStart_;
  const POINT at = ScreenPoint(x_, y_, *game->scene);
  const bool use3D = Settings.EnableDirect3D;
  if (mode_ == kBoltMode) {
    if (count_ == 0) return;
    // A new zigzag is made in one of every four 256-unit steps; in between, the last one is drawn
    // again. At elapsed 2048 the step is 8, so the bolts are rebuilt with a = 128.
    if (((elapsed >> 8) & 3) == 0) {
      BuildBolts(at.x, at.y, static_cast<std::int32_t>((elapsed >> 8) * 16));
    }
    if (ScreenTable.DrawLines != nullptr)
      ScreenTable.DrawLines(ScreenHandles.screen, &list_, use3D);
  } else if (mode_ == kPillarMode) {
    DrawPillar(at.x, at.y, elapsed, use3D);
  }
}

void LightningEffect::DrawPillar(std::int32_t x, std::int32_t y, std::uint32_t elapsed,
                                 bool use3D) {
  // Set on every draw, since a tint message rewrites colours_ with the base alphas and the draw
  // setting decides the blend pair.
  if (use3D) {
    colours_[0] = WithAlpha(colours_[0], 0xC4);
    colours_[1] = WithAlpha(colours_[1], 0xFF);
    colours_[2] = WithAlpha(colours_[2], 0xC4);
    list_.srcBlend = 5;
    list_.destBlend = 6;
  } else {
    for (std::uint32_t& colour : colours_) colour = WithAlpha(colour, 0xFF);
    list_.srcBlend = 2;
    list_.destBlend = 1;
  }

  // Beam length and circle radius by stage; stages without a shape of their own draw no beams.
  bool beams = true;
  std::int64_t length = kBeamLength;
  std::int64_t circle = 1;
  switch (stage_) {
    case 2:
      // Half length, 160, comes at 7,680 units. Stage 1 hands over without restarting the clock,
      // so beams that follow it begin at least 8192 * 320 / 15360 = 170 long. The 64-bit product
      // keeps a long wait from overflowing.
      length = std::int64_t{elapsed} * kBeamLength / kGrowTime;
      if (length >= kBeamLength) {
        length = kBeamLength;
        stage_ = 3;
      }
      break;
    case 3:
      break;
    case 10:
      // Widens from 1 to 6 pixels: at 9,216 units it is 3 + 1 = 4.
      circle = std::int64_t{elapsed} * 5 / kGrowTime + 1;
      if (circle >= kWidestCircle) {
        circle = kWidestCircle;
        stage_ = 11;
      }
      break;
    case 11:
      circle = kWidestCircle;
      break;
    // Stage 1 lands here too, so the sprite fades in before the beams appear.
    default:
      beams = false;
      break;
  }

  if (beams && list_.vertices != nullptr) {
    D3DTLVERTEX* out = list_.vertices;
    for (std::int32_t i = 0; i < count_; ++i) {
      // Beams are spread evenly over the 256 steps of a turn and move on one step every 128 units.
      // Four beams start at 0, 64, 128 and 192. The loop body runs just for a positive count, so
      // the division is never by zero.
      const auto angle = static_cast<std::int32_t>(
          (std::int64_t{elapsed / 128} + std::int64_t{256} * i / count_) & 255);
      const auto bx = static_cast<std::int32_t>(x + ((circle * SineAt(angle)) >> 16));
      const auto by = static_cast<std::int32_t>(y + ((circle * CosineAt(angle)) >> 16));
      for (std::int32_t j = 0; j < 3; ++j) {
        *out++ = LineVertex(bx + j - 1, by, colours_[j]);
        *out++ = LineVertex(bx + j - 1, static_cast<std::int32_t>(by - length), colours_[j]);
      }
    }
    if (ScreenTable.DrawLines != nullptr)
      ScreenTable.DrawLines(ScreenHandles.screen, &list_, use3D);
  }

  std::uint32_t level = 0;
  if (stage_ == 1) {
    // Falls from 32 to 0, passing 16 at 4,096 units; the minimum stops the unsigned subtraction
    // from wrapping.
    level = 32 - std::min<std::uint32_t>(elapsed / 256, 32);
    if (elapsed > kFadeInTime) stage_ = 2;
  }
  DrawSprite(x, y, elapsed, level);
}

void LightningEffect::DrawSprite(std::int32_t x, std::int32_t y, std::uint32_t elapsed,
                                 std::uint32_t level) {
  if (chips_ == nullptr || ScreenHandles.back == nullptr || ScreenTable.Lock == nullptr) return;
  LockInfo back{};
  // Each successful lock must be matched by the Unlock below; when it fails, the sprite is left
  // out for this frame.
  if (!ScreenTable.Lock(ScreenHandles.back, &back)) return;
  // The sprite alternates between patterns 0 and 1 every 1,024 units.
  chips_->DrawPatternClipped(&back, x - 16, y, static_cast<std::int32_t>((elapsed >> 10) & 1), 0,
                             nullptr, 0, level, 0, nullptr, nullptr, nullptr, 0, 0);
  ScreenTable.Unlock(&back);
}

// Returning true passes the message on to the other effects, and false ends the broadcast.
bool LightningEffect::Message(std::int32_t id, EffectMessageData& data) {
  switch (id) {
    case kChipSetQueryMessage: {
      ChipSetQuery* query = PayloadAs<ChipSetQuery>(data);
      // An effect that borrowed its chips has chipFile_ -1 and so never answers; the owner does.
      if (query == nullptr || chips_ == nullptr || chipFile_ < 0 || query->chipFile != chipFile_ ||
          query->patternFile != chipFile_ + 1) {
        return true;
      }
      query->answer = chips_;
      return false;
    }
    case kTintMessage: {
      // Tints are absolute: each starts again from the mode's colours and the loaded chips.
      tint_ = static_cast<std::uint32_t>(data.word[0]);
      tinted_ = true;
      for (int j = 0; j < 3; ++j) colours_[j] = TintColour(baseColours_[j], tint_);
      if (prepared_) RebuildChips();
      return true;
    }
    case kStageMessage: {
      // A negative address reaches every lightning effect and the message goes on; otherwise the
      // one with the matching id takes it and ends it.
      const std::int32_t address = data.word[0];
      if (address >= 0 && address != id_) return true;
      // A negative stage means the next one, held at the largest value rather than overflowing.
      if (data.word[1] >= 0) {
        stage_ = data.word[1];
      } else if (stage_ < std::numeric_limits<std::int32_t>::max()) {
        ++stage_;
      }
      const Game* game = Game::Instance();
      // The clock restarts even when the same stage is set again, which replays its growth or
      // fade.
      if (game != nullptr && game->state != nullptr) stageStart_ = game->state->Time;
      return address < 0;
    }
    default:
      return true;
  }
}
