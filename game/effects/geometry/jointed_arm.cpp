#include "game/effects/geometry/jointed_arm.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "game/core/base/arena.h"
#include "game/core/data/archive.h"
#include "game/core/data/settings.h"
#include "game/core/devices/plugin_host.h"
#include "game/core/devices/screen_handles.h"
#include "game/core/graphics/chip_set.h"
#include "game/core/graphics/primitive_batch.h"
#include "game/core/graphics/sync_rects.h"
#include "game/core/state/actor.h"
#include "game/core/state/game_state.h"
#include "game/core/world/actor_math.h"
#include "game/core/world/game.h"
#include "game/effects/base/map_guards.h"
#include "game/field/maps/sorted_tile_map.h"

namespace {

// Joint-point distances are held this far inside the arm's reach, so the elbow always exists.
constexpr double kReachMargin = 0.001;
// x of the arms' plane is relative to this map column.
constexpr std::int32_t kPlaneX = 512;

// Links and claws of each arm, in drawing order.
constexpr std::int32_t kArmALinks[2] = {0, 1};
constexpr std::int32_t kArmAClaw[2] = {6, 7};
constexpr std::int32_t kArmBLinks[2] = {4, 3};
constexpr std::int32_t kArmBClaw[4] = {8, 9, 10, 11};
constexpr std::int32_t kMaxQuads = 10;

// Flash nodes: white fill over the map, the actors' copied chips a line of 64 higher, the bases.
constexpr std::uint16_t kFlashDepth = 256;
constexpr std::int32_t kBaseDepth = 255;
constexpr std::int32_t kRaisedChipLines = 64;
constexpr std::int32_t kBaseChipLine = 1680;
struct Base {
  std::int32_t x;
  std::int32_t y;
  std::int32_t firstPattern;
};
constexpr Base kBases[2] = {{592, 96, 496}, {832, 96, 504}};
constexpr std::int32_t kBaseColumns = 2;
constexpr std::int32_t kBaseRows = 3;

// Actors with either bit do not count when a followed actor's visibility is matched.
constexpr std::int32_t kHideBits = 0x02 | 0x80;

// p -> (c, -s; s, c) p + t: where a rest-pose point of a piece is now.
struct Placement {
  double c = 1;
  double s = 0;
  double tx = 0;
  double ty = 0;

  ArmPoint Apply(ArmPoint p) const { return {c * p.x - s * p.y + tx, s * p.x + c * p.y + ty}; }
  // This placement after turning by `angle` about the rest point `pivot`.
  Placement TurnedAbout(ArmPoint pivot, double angle) const {
    const double rc = std::cos(angle);
    const double rs = std::sin(angle);
    // The turn alone: q -> R (q - pivot) + pivot.
    const Placement turn{rc, rs, pivot.x - (rc * pivot.x - rs * pivot.y),
                         pivot.y - (rs * pivot.x + rc * pivot.y)};
    const ArmPoint t = Apply({turn.tx, turn.ty});
    return {c * rc - s * rs, s * rc + c * rs, t.x, t.y};
  }
};

// The placement that carries the rest link restFrom -> restTo onto from -> to (same length).
Placement LinkPlacement(ArmPoint restFrom, ArmPoint restTo, ArmPoint from, ArmPoint to) {
  const double rx = restTo.x - restFrom.x;
  const double ry = restTo.y - restFrom.y;
  const double nx = to.x - from.x;
  const double ny = to.y - from.y;
  const double lengths = std::hypot(rx, ry) * std::hypot(nx, ny);
  Placement p;
  if (lengths > 0) {
    p.c = (rx * nx + ry * ny) / lengths;
    p.s = (rx * ny - ry * nx) / lengths;
  }
  p.tx = from.x - (p.c * restFrom.x - p.s * restFrom.y);
  p.ty = from.y - (p.s * restFrom.x + p.c * restFrom.y);
  return p;
}

ArmPoint JointOf(std::int32_t segment) {
  const ArmSegment& s = JointedArmEffect::kSegmentTable[segment];
  return {s.jointX, s.jointY};
}

void AddQuad(PrimitiveBatch& batch, const ArmSegment& s, const Placement& at) {
  const float w = s.uRight - s.uLeft;
  const float h = s.vBottom - s.vTop;
  const ArmPoint corners[4] = {{s.cornerX, s.cornerY},
                               {s.cornerX + w, s.cornerY},
                               {s.cornerX + w, s.cornerY + h},
                               {s.cornerX, s.cornerY + h}};
  const float u[4] = {s.uLeft, s.uRight, s.uRight, s.uLeft};
  const float v[4] = {s.vTop, s.vTop, s.vBottom, s.vBottom};
  std::int32_t index[4];
  for (int k = 0; k < 4; ++k) {
    const ArmPoint p = at.Apply(corners[k]);
    index[k] = batch.AddTexVertex(Vector3{static_cast<float>(p.x), static_cast<float>(p.y), 0.0f},
                                  0xFFFFFFFF, u[k] * kTexel, v[k] * kTexel);
    if (index[k] < 0) return;
  }
  batch.AddTriangle(index[0], index[1], index[2]);
  batch.AddTriangle(index[0], index[2], index[3]);
}

// The claw pieces chained from the lower link: each turns about its pivot by open x its first
// factor; its second point, carried along, is the next piece's pivot, which turns by open x the
// previous piece's second factor more.
void AddClaw(PrimitiveBatch& batch, const std::int32_t* pieces, std::int32_t count,
             const Placement& lowerLink, double open) {
  Placement at = lowerLink;
  ArmPoint pivot = JointOf(pieces[0]);
  double extra = 0;
  for (std::int32_t k = 0; k < count; ++k) {
    const ArmSegment& s = JointedArmEffect::kSegmentTable[pieces[k]];
    at = at.TurnedAbout(pivot, extra).TurnedAbout({s.jointX, s.jointY}, open * s.first);
    AddQuad(batch, s, at);
    pivot = {s.secondX, s.secondY};
    extra = open * s.second;
  }
}

std::int32_t FlashLevel(std::uint32_t start, std::uint32_t now) {
  // The clock wraps; the difference is what has passed.
  const std::int64_t passed = static_cast<std::int32_t>(now - start);
  const std::int64_t level =
      -passed * 31 / static_cast<std::int64_t>(JointedArmEffect::kFlashUnits) + 31;
  return static_cast<std::int32_t>(std::min<std::int64_t>(level, 31));
}

// Unpacks entry `fileId` and copies what fits into `room` bytes at `to`; the rest of a longer
// entry is left out with one line on stderr. Returns the bytes copied.
std::size_t ReadWithRoom(std::int32_t fileId, void* to, std::size_t room, const char* what) {
  void* const mark = ArenaAlloc(0);
  std::uint32_t size = 0;
  const void* const entry = LoadPackedFile(static_cast<FileId>(fileId), &size);
  const std::size_t copied = std::min<std::size_t>(size, room);
  if (copied > 0) std::memcpy(to, entry, copied);
  ArenaRelease(mark);
  if (size > room) {
    std::fprintf(stderr,
                 "jointed arm: entry 0x%X holds %u bytes of %s, room for %zu; the rest is left "
                 "out\n",
                 static_cast<unsigned>(fileId), size, what, room);
  }
  return copied;
}

}  // namespace

// Joints 0, 1: arm 0's links, 2 its tip; 3, 4: arm 1's links, 5 its tip; 6, 7: arm 0's claw;
// 8..11: arm 1's claw.
const ArmSegment JointedArmEffect::kSegmentTable[kSegments] = {
    {160, 224, 80, 144, 136, 96, 195, 99, 0, 0, 0, 0},
    {0, 96, 0, 144, 80, 104, 132, 159, 0, 0, 0, 0},
    {0, 0, 0, 0, 0, 0, 156, 254, 0, 0, 0, 0},
    {0, 48, 144, 192, 320, 96, 332, 103, 0, 0, 0, 0},
    {96, 160, 80, 192, 336, 112, 360, 133, 0, 0, 0, 0},
    {0, 0, 0, 0, 0, 0, 341, 222, 0, 0, 0, 0},
    {48, 96, 144, 240, 128, 161, 139, 198, 132, 186, -0.8f, -0.5f},
    {176, 256, 0, 80, 96, 192, 130, 208, 141, 188, 0, 0.2f},
    {96, 160, 192, 256, 320, 160, 368, 178, 368, 178, 0, -0.8f},
    {224, 256, 80, 160, 320, 160, 345, 185, 345, 185, 0, 0.7f},
    {112, 176, 0, 80, 358, 176, 358, 176, 358, 176, 0, 0},
    {0, 48, 192, 256, 336, 192, 336, 192, 336, 192, 0, 0},
};

// The effect reads no parameters.
JointedArmEffect::JointedArmEffect(const SceneEffectParams& params) {
  (void)params;
  Solve();
}

void JointedArmEffect::Start() {
  Game* game = Game::Instance();
  if (game == nullptr) return;
  // The device gets the picture's own pixels and alpha; the software path the prepared ones.
  picture_.Load(kPictureFile, false);
  game->ShowPicture(0, kPictureFile, picture_);
  picture_.Premultiply();
  picture_.ToScreenFormat();
  const std::size_t texelCount = static_cast<std::size_t>(kTextureSize) * kTextureSize;
  texels_ = static_cast<std::uint16_t*>(ArenaAlloc(texelCount * sizeof(std::uint16_t)));
  std::memset(texels_, 0, texelCount * sizeof(std::uint16_t));
  const std::int32_t width = std::clamp(picture_.width, 0, kTextureSize);
  const std::int32_t height = std::clamp(picture_.height, 0, kTextureSize);
  for (std::int32_t y = 0; y < height; ++y) {
    std::memcpy(texels_ + static_cast<std::size_t>(y) * kTextureSize,
                picture_.pixels + static_cast<std::size_t>(y) * picture_.width,
                static_cast<std::size_t>(width) * sizeof(std::uint16_t));
  }

  done_ = false;
  flash_ = 31;
  flashStart_ = game->state != nullptr ? game->state->Time : 0;
  // Depth fog from line 1024, level 7.
  if (SortedTileMap* tiles = SortedTiles(*game)) tiles->SetLayerParams(7, 1024);
  PrepareChips(*game);
  ready_.Set();
}

void JointedArmEffect::PrepareChips(Game& game) {
  ChipSet* set = game.actorChips;
  if (set == nullptr || set->chips == nullptr) return;
  // The copies are the actors' chips drawn over the flash.
  set->CopyChips(kFirstCopiedChip, 0, kCopiedChips);
  if (set->chipCapacity > kFirstChip) {
    const std::size_t room = static_cast<std::size_t>(set->chipCapacity - kFirstChip) * kChipSize;
    const std::size_t bytes = ReadWithRoom(kChipFile, set->chips + kFirstChip, room, "chips");
    set->convertedChips.Mark(kFirstChip, static_cast<std::int32_t>(bytes / kChipSize), false);
  }
  if (set->patterns != nullptr && set->patternCapacity > kFirstPattern) {
    const std::size_t room =
        static_cast<std::size_t>(set->patternCapacity - kFirstPattern) * sizeof(ChipPattern);
    ReadWithRoom(kPatternFile, set->patterns + kFirstPattern, room, "patterns");
  }
}

void JointedArmEffect::UpdateFlash(const Game& game) {
  if (done_ || game.state == nullptr) return;
  flash_ = FlashLevel(flashStart_, game.state->Time);
  if (flash_ <= 0) {
    flash_ = 0;
    done_ = true;
  }
}

void JointedArmEffect::DrawAfterMap() {
  actorsPut_ = false;
  if (!Ready() || done_) return;
  Game* game = Game::Instance();
  if (game == nullptr) return;
  UpdateFlash(*game);
  if (done_ || Settings.EnableDirect3D) return;
  SortedTileMap* tiles = SortedTiles(*game);
  if (tiles == nullptr) return;
  PutFlash(*game, *tiles);
}

void JointedArmEffect::PutFlash(Game& game, SortedTileMap& tiles) {
  const auto grey = static_cast<std::uint16_t>(flash_ * 0x0421);
  const POINT origin = tiles.ScrollCellOrigin();
  for (std::int32_t i = 0; i < kTileRows; ++i) {
    for (std::int32_t j = 0; j < kTileColumns; ++j) {
      const std::uint16_t n = tiles.AddNode(TileNode::Colour(13, kFlashDepth, grey, 0));
      if (n == kNoNode) return;
      TileListHead& head =
          tiles.lists->heads[(origin.y + i) % kTileRows][(origin.x + j) % kTileColumns];
      tiles.InsertNode(head, n, n, true);
    }
  }
  if (game.drawList != nullptr) {
    const std::int32_t count = actor_math::LoopCount(game.actorCount);
    for (std::int32_t i = 0; i < count; ++i) {
      Actor* actor = game.drawList[i];
      if (actor == nullptr || (actor->X == 0 && actor->Y == 0 && actor->Z == 0)) continue;
      // A hidden actor is not drawn, and its chip set may be gone with the arena block that
      // held it (a battle's markers between two uses): it would be read from freed memory.
      if ((actor->Status & 0x80) != 0 || actor->actorChips == nullptr) continue;
      // The actor's chips as copied above the originals. Only the game's actor set holds the
      // copies; an actor on a set of its own (a battle unit's sheet) keeps its chip line, which
      // raised would read past the end of its chips.
      const std::int32_t chipLine = actor->ChipLine;
      if (actor->actorChips == game.actorChips) actor->ChipLine = chipLine + kRaisedChipLines;
      tiles.PutActor(*actor);
      actor->ChipLine = chipLine;
      if ((actor->Status & 1) != 0) tiles.PutActorShadow(*actor, kFirstCopiedChip);
    }
  }
  actorsPut_ = true;
  for (const Base& base : kBases) {
    for (std::int32_t row = 0; row < kBaseRows; ++row) {
      for (std::int32_t column = 0; column < kBaseColumns; ++column) {
        tiles.PutChip(base.x + 16 + 64 * column, base.y + 48 + 64 * row, kBaseDepth, 0, 0, 0,
                      game.actorChips, base.firstPattern + row * kBaseColumns + column,
                      kBaseChipLine, nullptr, 0, 0);
      }
    }
  }
}

bool JointedArmEffect::FollowedVisible(const Game& game, std::int32_t follow,
                                       std::int32_t statusValue, std::int32_t statusMask) {
  // A number from the battle may name an actor the field no longer has.
  if (follow < 0 || follow >= actor_math::LoopCount(game.actorCount) || game.actors == nullptr) {
    return false;
  }
  const Actor* actor = game.actors[follow];
  if (actor == nullptr) return false;
  return statusValue == ((statusMask & ~kHideBits) & actor->Status);
}

bool JointedArmEffect::DrawActors(Actor* const* drawList, std::int32_t statusValue,
                                  std::int32_t statusMask) {
  (void)drawList;
  if (!Ready()) return false;
  const Game* game = Game::Instance();
  if (game == nullptr) return false;
  if (followB_ != -1) visibleB_ = FollowedVisible(*game, followB_, statusValue, statusMask);
  if (followA_ != -1) visibleA_ = FollowedVisible(*game, followA_, statusValue, statusMask);
  return actorsPut_ && !done_ && !Settings.EnableDirect3D;
}

void JointedArmEffect::SolveArm(ArmPoint root, ArmPoint restElbow, ArmPoint restTip,
                                ArmPoint target, double side, ArmPoint* elbow, ArmPoint* tip) {
  const double l1 = std::hypot(restElbow.x - root.x, restElbow.y - root.y);
  const double l2 = std::hypot(restTip.x - restElbow.x, restTip.y - restElbow.y);
  double vx = target.x - root.x;
  double vy = target.y - root.y;
  double d = std::hypot(vx, vy);
  if (!(d > 0) || !std::isfinite(d)) {
    // No direction to reach along: the rest pose.
    *elbow = restElbow;
    *tip = restTip;
    return;
  }
  const double reached = std::clamp(d, std::fabs(l1 - l2) + kReachMargin, l1 + l2 - kReachMargin);
  if (reached != d) {
    vx = vx / d * reached;
    vy = vy / d * reached;
    d = reached;
    *tip = {root.x + vx, root.y + vy};
  } else {
    *tip = target;
  }
  const double h = (l1 * l1 + d * d - l2 * l2) / (2 * d);
  const double k = std::sqrt(std::max(l1 * l1 - h * h, 0.0)) * side;
  *elbow = {root.x + (h * vx - k * vy) / d, root.y + (h * vy + k * vx) / d};
}

void JointedArmEffect::Solve() {
  const ArmPoint arms[2][4] = {{JointOf(0), JointOf(1), JointOf(2), targetA_},
                               {JointOf(3), JointOf(4), JointOf(5), targetB_}};
  for (int a = 0; a < 2; ++a) {
    ArmPoint elbow{};
    ArmPoint tip{};
    SolveArm(arms[a][0], arms[a][1], arms[a][2], arms[a][3], a == 0 ? 1.0 : -1.0, &elbow, &tip);
    const ArmPoint points[3] = {arms[a][0], elbow, tip};
    for (int p = 0; p < 3; ++p) {
      joints_[6 * a + 2 * p] = static_cast<float>(points[p].x);
      joints_[6 * a + 2 * p + 1] = static_cast<float>(points[p].y);
    }
  }
}

void JointedArmEffect::AddArms(PrimitiveBatch& batch) const {
  const auto point = [this](int j) { return ArmPoint{joints_[2 * j], joints_[2 * j + 1]}; };
  if (showA_ != 0 && visibleA_) {
    const Placement upper = LinkPlacement(JointOf(0), JointOf(1), point(0), point(1));
    const Placement lower = LinkPlacement(JointOf(1), JointOf(2), point(1), point(2));
    AddQuad(batch, kSegmentTable[kArmALinks[0]], upper);
    AddQuad(batch, kSegmentTable[kArmALinks[1]], lower);
    AddClaw(batch, kArmAClaw, 2, lower, openA_);
  }
  if (showB_ != 0 && visibleB_) {
    const Placement upper = LinkPlacement(JointOf(3), JointOf(4), point(3), point(4));
    const Placement lower = LinkPlacement(JointOf(4), JointOf(5), point(4), point(5));
    AddQuad(batch, kSegmentTable[kArmBLinks[0]], lower);
    AddQuad(batch, kSegmentTable[kArmBLinks[1]], upper);
    AddClaw(batch, kArmBClaw, 4, lower, openB_);
  }
}

void JointedArmEffect::DrawArms(const Game& game) const {
  const TempBlock block(kMaxQuads * 4 * sizeof(BatchVertex) +
                        kMaxQuads * 2 * sizeof(BatchTriangle));
  auto* vertices = static_cast<BatchVertex*>(block.Get());
  auto* triangles = reinterpret_cast<BatchTriangle*>(vertices + kMaxQuads * 4);
  PrimitiveBatch batch;
  batch.Reset();
  batch.SetVertexBuffer(vertices, kMaxQuads * 4, 0);
  batch.SetTriangleBuffer(triangles, kMaxQuads * 2, 0);
  batch.list.flags |= 3;
  batch.list.shadeMode = 1;
  batch.list.cullMode = 1;
  batch.list.srcBlend = 2;
  batch.list.destBlend = 1;
  batch.texture3D = 0;
  batch.textureSoft = texels_;
  batch.offsetX = static_cast<float>(ViewRect.left + kPlaneX - game.scene->scrollX);
  batch.offsetY = static_cast<float>(ViewRect.top - game.scene->scrollY);
  AddArms(batch);
  batch.Flush();
}

void JointedArmEffect::DrawLast() {
  if (!Ready()) return;
  Game* game = Game::Instance();
  if (game == nullptr || game->scene == nullptr) return;
  // Also here: a map that skips the pass after the map must not keep the flash forever.
  UpdateFlash(*game);
  Solve();
  // The arms are drawn while the flash runs on both paths. The flash counts the game clock, which
  // a battle holds still while a command is chosen: skipping them on the software path until it
  // ends hid the boss's arms for the whole of a battle begun under the flash.
  DrawArms(*game);
  if (!done_ && Settings.EnableDirect3D) DrawFlashQuad();
}

void JointedArmEffect::DrawFlashQuad() const {
  const std::uint32_t alpha = static_cast<std::uint32_t>(std::clamp(flash_, 0, 31) * 255 / 31);
  const std::uint32_t colour = alpha << 24 | 0xFFFFFF;
  const auto corner = [colour](std::int32_t x, std::int32_t y) {
    return D3DTLVERTEX{static_cast<float>(x), static_cast<float>(y), 0.0f, 1.0f, colour, 0, 0, 0};
  };
  D3DTLVERTEX vertices[4] = {
      corner(ViewRect.left, ViewRect.top), corner(ViewRect.right, ViewRect.top),
      corner(ViewRect.right, ViewRect.bottom), corner(ViewRect.left, ViewRect.bottom)};
  std::uint16_t indices[6] = {0, 1, 2, 0, 2, 3};
  PrimitiveList list{0, 1, 1, -1, 4, 6, 5, 6, vertices, indices};
  ScreenTable.DrawPrimitives(ScreenHandles.screen, &list);
}

bool JointedArmEffect::Message(std::int32_t id, EffectMessageData& data) {
  if (id == kArmTargetsMessage) {
    const ArmTargets* targets = PayloadAs<ArmTargets>(data);
    if (targets == nullptr) return true;
    targetB_ = {static_cast<double>(targets->bX) - kPlaneX, static_cast<double>(targets->bY)};
    openB_ = static_cast<float>(targets->bOpen) / 256.0f;
    targetA_ = {static_cast<double>(targets->aX) - kPlaneX, static_cast<double>(targets->aY)};
    openA_ = static_cast<float>(targets->aOpen) / 256.0f;
    followB_ = targets->followB;
    followA_ = targets->followA;
    showB_ = targets->showB;
    showA_ = targets->showA;
    Solve();
    return false;
  }
  if (id == kArmJointsMessage) {
    ArmJoints* out = PayloadAs<ArmJoints>(data);
    if (out == nullptr) return true;
    std::memcpy(out->joints, joints_, sizeof joints_);
    return false;
  }
  return true;
}
