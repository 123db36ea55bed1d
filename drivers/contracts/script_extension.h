#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>

// The script extension's contract: a table of script handlers and a table of tint colours.
// A separately built library cannot see the game's objects, so the handlers work on the actor
// table through a small C view the game hands over.

// The actor fields a handler may read and write.
enum ExtActorField : std::int32_t {
  kExtX,
  kExtY,
  kExtZ,
  kExtStatus,
  kExtDispPosX,
  kExtDispPosY,
  kExtDispPosZ,
  kExtPriority,
};

// The game's view. Reading an actor outside 0..ActorCount-1 gives 0; writing one is ignored.
struct ExtGameView {
  std::uint32_t size;  // sizeof(ExtGameView)
  void* game;          // the game's own context, opaque here
  std::int32_t (*ActorCount)(void* game);
  std::int32_t (*GetActorField)(void* game, std::int32_t actor, std::int32_t field);
  void (*SetActorField)(void* game, std::int32_t actor, std::int32_t field, std::int32_t value);
  // The frame divisor in effect: 1, 2 or 4.
  std::int32_t (*FrameDivisor)(void* game);
};

// A handler: the script command's actor and its eight operands; the result goes to the
// script's result register.
typedef std::int32_t (*ExtHandler)(ExtGameView* game, std::int32_t actor, std::int32_t a0,
                                   std::int32_t a1, std::int32_t a2, std::int32_t a3,
                                   std::int32_t a4, std::int32_t a5, std::int32_t a6,
                                   std::int32_t a7);

// The handler table has this many entries (entry 0 is null); the colour table this many
// u32 colours with byte 0 blue, byte 1 green, byte 2 red (0..31 each), byte 3 zero.
inline constexpr std::size_t kExtHandlerCount = 8;
inline constexpr std::size_t kExtColourCount = 7;

// One function-pointer type per entry point, named after it.
namespace ext_fn {
// Returns the library's constant handler table and, unless colourTableOut is null, stores
// the address of its colour table there; the same two addresses on every call.
using Initialize = const ExtHandler* (*)(const std::uint32_t** colourTableOut);
}  // namespace ext_fn

// The game's table of the script extension.
struct ScriptExtension {
  ext_fn::Initialize Initialize = nullptr;
};

inline constexpr const char* kScriptExtensionNames[] = {"Initialize"};
static_assert(sizeof(ScriptExtension) == std::size(kScriptExtensionNames) * sizeof(void*));
