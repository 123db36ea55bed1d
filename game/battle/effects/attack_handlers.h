#pragma once

#include <cstdint>

// How a unit's plain attack is animated, chosen by its side and attack kind.
enum class AttackVariant : std::int32_t {
  kSwing,
  kHeavySwing,
  kFlurry,
  kSlowSwing,
  kLunge,
  kTwinImages,
  kCrossImages,
  kSpin,
  kPoses,
  kMotion,
  kJump,
  kTriple,
};

struct AttackChoice {
  AttackVariant variant = AttackVariant::kLunge;
  // A swing's frames before the blow and from the blow on, and whether it steps forward.
  std::int32_t windUp = 0;
  std::int32_t strike = 0;
  bool step = false;
  // The twin images' pattern row.
  std::int32_t images = 0;
};

// The variant of a party unit's (attack kinds 0..12) or another unit's (101..117) attack;
// every kind without a variant of its own lunges.
AttackChoice ChooseAttack(bool partySide, std::int32_t attackKind);

// The cells a lunge knocks its target back by, from the target's width in chips.
std::int32_t LungeKnock(std::int32_t targetWidth);

// Sounds of an attack: the swing and the blow landing.
inline constexpr std::int32_t kAttackSwingSound = 0x7014;
inline constexpr std::int32_t kAttackHitSound = 0x7015;
// The child slot a missed blow's sidestep takes; it is not among the children the attack
// waits for.
inline constexpr int kSidestepChild = 16;
// Pattern and blend of the spark a blow shows on its target.
inline constexpr std::int32_t kAttackSparkPattern = 48;
// Where the debris of a blow comes from in the HUD sheet: chips for the party's blows, then
// for the others'.
inline constexpr std::int32_t kAttackDebrisChips[2] = {0, 2};
inline constexpr std::int32_t kAttackDebrisCount = 4;
inline constexpr std::int32_t kAttackShardChips[2] = {32, 64};
inline constexpr std::int32_t kAttackShardCount = 8;
// Frames a weapon's added effect waits before its first step.
inline constexpr std::int32_t kAddedEffectDelay = 20;
