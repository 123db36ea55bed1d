#pragma once

#include <cstdint>

#include "drivers/contracts/screen_records.h"
#include "game/core/input/key_mask.h"

// Ring icons: what each one opens.
enum RingIcon : std::int32_t {
  kIconActions = 0,  // the default action and the magic
  kIconCraft1 = 1,
  kIconCraft2 = 2,
  kIconCraft3 = 3,
  kIconItems = 4,
  kIconSkill = 5,
  kIconMove = 6,
  kIconRecall = 7,
};

// The command ring of one unit while it is open: its icons and where it stands.
struct CommandRing {
  static constexpr int kMaxIcons = 8;

  std::int32_t count = 0;
  std::int32_t icons[kMaxIcons] = {};
  // Bit i: icon i cannot be chosen.
  std::uint32_t disabled = 0;
  // The unit's display position the ring unfolds from and the ring's centre, map pixels.
  std::int32_t fromX = 0;
  std::int32_t fromY = 0;
  std::int32_t centreX = 0;
  std::int32_t centreY = 0;
  std::int32_t radius = 0;
  // 256 steps a turn; angle 0 puts icon 0 at the top.
  std::int32_t angle = 0;
  std::int32_t blend = 0;
  // The icon whose turning motion plays; -1 none.
  std::int32_t turning = -1;
};

namespace command_input {

// The battle's keys as the command input reads them.
inline constexpr KeyMask kUp = KeyBits({34});
inline constexpr KeyMask kDown = KeyBits({35});
inline constexpr KeyMask kLeft = KeyBits({36});
inline constexpr KeyMask kRight = KeyBits({37});
inline constexpr KeyMask kDecide = KeyBits({38});
inline constexpr KeyMask kCancel = KeyBits({39});
inline constexpr KeyMask kRightButton = KeyBits({40});
inline constexpr KeyMask kDirections = KeyBits({34, 35, 36, 37});

// The sounds of the command input.
inline constexpr std::int32_t kDecideSound = 0x7000;
inline constexpr std::int32_t kCancelSound = 0x7001;
inline constexpr std::int32_t kBuzzerSound = 0x7002;
inline constexpr std::int32_t kMoveSound = 0x7004;

// "Yes" and "no" of the input's questions, in GBK.
inline constexpr const char* kYesNo[] = {"\xCA\xC7", "\xB7\xF1", nullptr};
inline constexpr std::int32_t kYesRow = 0;
inline constexpr std::int32_t kNoRow = 1;

// The pointer image while the player gives orders.
inline constexpr std::int32_t kInputPointer = 27;
// The field outside the grid carries cell flag bit 3 while a ring is open.
inline constexpr std::int32_t kOutsideBit = 3;
inline constexpr std::uint8_t kOutsideMask = 1u << kOutsideBit;

// Markers of the command input.
inline constexpr std::int32_t kSelectionMarker = 0;
inline constexpr std::int32_t kSpriteCopyMarker = 6;
inline constexpr std::int32_t kRingLabelMarker = 1;
inline constexpr std::int32_t kFieldCursorMarker = 2;
inline constexpr std::int32_t kGhostMarker = 3;
inline constexpr std::int32_t kRingIconMarker = 7;
// The marker layer draws markers with this status bit; 0x20000 keeps their display position
// where the input puts it.
inline constexpr std::int32_t kLayerStatus = 0x2000;
inline constexpr std::int32_t kPlacedStatus = 0x20000;

// The frames the ring takes to unfold and the radius it unfolds to.
inline constexpr std::int32_t kOpenFrames = 15;
inline constexpr std::int32_t kRingRadius = 40;

// The ring's icons for a unit: a spirit's, else by the low 3 bits of the command-set word;
// `enabled` is the unit's enabled-action mask. Returns the count.
std::int32_t LayoutIcons(bool spirit, std::uint16_t commandSet, std::uint32_t enabled,
                         std::int32_t (&icons)[CommandRing::kMaxIcons]);

// Frame `o` (0..14) of the ring unfolding from (fromX, fromY) to its centre: centre, radius,
// angle (from `base`) and blend.
void OpenFrame(CommandRing& ring, std::int32_t o, std::int32_t base);

// Where icon i stands on the ring (its top-left corner, map pixels).
POINT IconPosition(const CommandRing& ring, std::int32_t i);

// One frame of the ring turning toward `target`: a sixth of the way (at least one step) along
// the shorter way round.
std::int32_t TurnToward(std::int32_t angle, std::int32_t target);

// The action ids of craft group `group` (1 or 2) of an action list of 32 entries: runs from
// entry 1 separated by 0xFFFF entries, each entry only with its bit in `enabled`. Returns the
// count written to `out` (room for 32).
std::int32_t CraftGroup(const std::uint16_t (&actions)[32], std::uint32_t enabled,
                        std::int32_t group, std::int32_t* out);

}  // namespace command_input
