#pragma once

#include <cstddef>
#include <cstdint>

#include "game/core/state/script_thread.h"

// Status bit 0x80: the actor is hidden.
inline constexpr std::int32_t kHiddenStatus = 0x80;

// PtnNo bits 1 and 2: the facing.
inline constexpr std::int32_t kFacingBits = 6;

// Status bit 0x20000: a script asked for the actor to be shown.
inline constexpr std::int32_t kScriptDisplay = 0x20000;

// Script threads of each actor.
inline constexpr int kScriptSlots = 4;

class ChipSet;
struct SpriteCoverCache;
struct ShadowStripCache;

// One map or battle character. The words are what a save keeps; the links after them are set
// up again by the scene and are never saved. The record lives only in memory (saves are text).
struct Actor {
  std::int32_t X;
  std::int32_t Y;
  std::int32_t Z;
  std::int32_t Ground;
  std::int32_t Status;
  std::int32_t ShadowBaseX;
  std::int32_t ShadowBaseY;
  std::int32_t ShadowBaseZ;
  // Floor levels of the 5 x 2 cells from (ShadowBaseX, ShadowBaseY), row j column i at j * 5 + i.
  std::int32_t ShadowZ[10];
  std::int32_t OldX;
  std::int32_t OldY;
  std::int32_t OldZ;
  std::int32_t OldGround;
  std::int32_t DispPosX;
  std::int32_t DispPosY;
  std::int32_t DispPosZ;
  std::int32_t Matrix[4];
  std::int32_t Origin[2];
  std::int32_t Vector[3];
  std::int32_t Rotate;
  std::int32_t SearchX;
  std::int32_t SearchY;
  std::int32_t SearchZ;
  std::int32_t Vec;
  std::int32_t VecZ;
  std::int32_t PtnNo;
  std::int32_t DispPtnNo;
  std::int32_t ChipLine;
  std::int32_t AutoMoveFlag;
  std::int32_t Blend;
  std::int32_t Color;
  std::int32_t ShadowPtn;
  std::int32_t TexturePtnNo;
  std::int32_t TextureChipLine;
  std::int32_t TextureBlend;
  std::int32_t Priority;
  std::int32_t SortKey;
  std::int32_t BaseTime;
  std::int32_t Interval;
  std::int32_t AnimWait;
  ScriptThread Script[kScriptSlots];
  ScriptThread MoveScript;
  ScriptThread EventScript;
  std::int32_t Work[4];
  std::int32_t HiddenWork[4][4];
  std::int32_t Emotion;
  std::int32_t EmotionBlend;
  std::int32_t EmotionX;
  std::int32_t EmotionY;
  std::int32_t SyncActor;
  std::int32_t SpotRadius;
  std::int32_t SpotIntensity;

  // Run-time links.
  ChipSet* actorChips;
  ChipSet* markChips;
  ChipSet* textureChips;  // null: no texture pattern
  SpriteCoverCache* spriteCover;
  ShadowStripCache* shadowStrip;
};
static_assert(offsetof(Actor, actorChips) == 112 * 4, "the saved words come first");

inline constexpr int kMaxActors = 128;

// The facing bits take those of `direction`.
inline void Face(Actor& actor, std::int32_t direction) {
  actor.PtnNo = (actor.PtnNo & ~kFacingBits) | (direction & kFacingBits);
}
