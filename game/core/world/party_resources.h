#pragma once

#include <cstdint>

#include "game/core/data/character_status.h"
#include "game/core/data/data_tables.h"
#include "game/core/state/game_state.h"

// The party's shared resources on the live state: money (Dalm), the second currency (Turel),
// the HP and MP of a character's saved status, magic used outside battle and the game flags.
// Script commands, the camp menu, the shop and the battle reach them through the game object.

// Both currencies stop at this.
inline constexpr std::uint32_t kMaxMoney = 999999;
inline constexpr int kFlagCount = 4096;

// GetGold := n; Dalm += n, at most kMaxMoney.
void AddMoney(GameState& state, std::uint32_t n);
// Pays n when Dalm holds it; otherwise with `all` pays everything there is, and without it
// changes nothing and answers false. GetGold is what was paid.
bool SpendMoney(GameState& state, std::uint32_t n, bool all);
// Turel += n, at most kMaxMoney.
void AddTurel(GameState& state, std::uint32_t n);
// The money value of the second currency.
std::int32_t TurelValue(const GameState& state);

// Down to 0 at most.
void DamageHp(CharacterStatus& status, std::uint32_t n);
void SpendMp(CharacterStatus& status, std::uint32_t n);
// Up to the maximum at most. A value already above its maximum (a loaded state may hold one)
// stays as it is.
void HealHp(CharacterStatus& status, std::uint32_t n);
void HealMp(CharacterStatus& status, std::uint32_t n);

// Bit i for each party slot i whose member the magic would help: kinds 2 and 3 a hurt living
// member, 6 a fallen one, 25 a living one short of MP, 26 a living one short of both; any
// other kind every member.
std::uint32_t GetMagicTargets(const GameState& state, const DataTables& tables, int magic);

// Uses a magic outside battle from character `caster` on character `target` (mode 0 a cast,
// 1 an item) and answers the MP it costs: its cost for the kinds 2, 3, 6, 25 and 26, also
// when a fallen target is left as it is, 0 for any other kind. A character number outside
// 0..13 changes nothing and answers 0.
std::uint16_t ApplyMagicToMember(GameState& state, const DataTables& tables, int caster, int target,
                                 int magic, int mode);

// Flag n is bit n mod 8 of byte n / 8 of GlobalFlag. Outside 0..4095 a flag reads 0 and
// cannot be set: scripts pass any number, and those bytes belong to other fields.
int GetFlag(const GameState& state, int n);
void SetFlag(GameState& state, int n, bool on);
