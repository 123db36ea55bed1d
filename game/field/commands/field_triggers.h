#pragma once

#include <cstdint>

class Game;
class ScriptEngine;
struct Actor;

// The leader's field logic over the scene's trigger areas and battle zones, and talking to the
// actor in front. Each answers the result of its script command: 1 when something started.

// The trigger area the actor's next step reaches, -1 none. The actor's record is the same
// afterwards, byte for byte.
std::int32_t FindFrontTrigger(ScriptEngine& engine, Game& game, Actor& actor);
// The battle zone the actor stands in, -1 none; sets or clears the engine's zone facing.
std::int32_t FindBattleZone(ScriptEngine& engine, Game& game, Actor& actor);

std::int32_t CheckTrigger(ScriptEngine& engine, Game& game, std::int32_t actorIndex);
std::int32_t CheckBattleZone(ScriptEngine& engine, Game& game, std::int32_t actorIndex);
std::int32_t TalkToFront(ScriptEngine& engine, Game& game, std::int32_t actorIndex);
