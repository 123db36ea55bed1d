#pragma once

#include <cstdint>

class ChipSet;

// Status bits of an actor that the game reads.
namespace ActorStatus {
inline constexpr std::int32_t kShadow = 0x1;
inline constexpr std::int32_t kHidden = 0x2;
inline constexpr std::int32_t kNoTurn = 0x10;
inline constexpr std::int32_t kNotSolid = 0xA0;  // bits 5 and 7
inline constexpr std::int32_t kScreenFixed = 0x40;
inline constexpr std::int32_t kNoInterpolation = 0x25000;  // bits 12, 14 and 17
inline constexpr std::int32_t kFront = 0x2000;
inline constexpr std::int32_t kSync = 0x4000;
inline constexpr std::int32_t kTransformed = 0x8000;
inline constexpr std::int32_t kLocked = 0x10000;
inline constexpr std::int32_t kSyncCover = 0x40000;
inline constexpr std::int32_t kCovered = 0x80000;
inline constexpr std::int32_t kKeepAnimWait = 0x200000;
// What the normal frame draws: Status & kNormalMask == kNormalValue.
inline constexpr std::int32_t kNormalValue = 0;
inline constexpr std::int32_t kNormalMask = 0x82;
}  // namespace ActorStatus

// A key word that matches no position.
inline constexpr std::int32_t kInvalidCoverKey = static_cast<std::int32_t>(0x80000000u);

// The sprite's cover mask for the (cell x, pixel y, level) it was last computed for.
struct SpriteCoverCache {
  std::int32_t key[3];
  std::uint16_t rows[64 * 5];
};

inline constexpr int kShadowStripEntries = 5;

// The cover of one shadow strip for the (cell x, pixel y, level) key it was computed for.
struct ShadowStripEntry {
  std::uint32_t age;
  std::int32_t x;
  std::int32_t y;
  std::int32_t z;
  std::uint8_t covered;
  std::uint16_t rows[16 * 5];
};

// The last five shadow strips an actor's shadow stood on; the oldest is replaced first.
struct ShadowStripCache {
  ShadowStripEntry entries[kShadowStripEntries];
};

// One sprite of an overlay list. Lives in memory only, owned by whoever registers it.
struct OverlaySprite {
  static constexpr std::uint32_t kHidden = 0x1;
  static constexpr std::uint32_t kMapRelative = 0x2;
  static constexpr std::uint32_t kCovered = 0x4;

  std::uint32_t flags;
  std::int32_t x;
  std::int32_t y;
  std::int32_t z;
  std::int32_t chip;
  std::int32_t alpha;
  std::int32_t spare;  // the owner's; the game neither reads nor clears it
  ChipSet* chipSet;
};

// The 16-byte creation record of a scene's actor: eight little-endian u16.
struct ActorDescriptor {
  std::uint16_t x;
  std::uint16_t y;
  std::uint16_t z;
  std::uint16_t pattern;
  std::uint16_t chipLine;
  std::uint16_t status;
  std::uint16_t moveScript;
  std::uint16_t eventScript;
};
static_assert(sizeof(ActorDescriptor) == 16);
inline constexpr int kActorDescriptorSize = 16;

// The caller guarantees 16 readable bytes.
ActorDescriptor ReadActorDescriptor(const std::uint8_t* bytes);

// After a step in direction d the bits of d+1..d+3 are set and those of d+5..d+7 cleared.
struct TurnSide {
  std::uint8_t value;
  std::uint8_t mask;
};
inline constexpr TurnSide kTurnSideTable[8] = {{14, 238},  {28, 221},  {56, 187},  {112, 119},
                                               {224, 238}, {193, 221}, {131, 187}, {7, 119}};
