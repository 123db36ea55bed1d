/*
 * Creates, clears, copies and installs the game state record. Records come from the arena's bottom
 * or top, each with a counts buffer of its own. Clear and CopyFrom overwrite the whole record as
 * bytes, so both save that buffer's pointer first and put it back afterwards. ApplyLoadedState
 * copies a loaded record into the live one between the hook calls that tear down and rebuild the
 * scene.
 */
#include "game/core/state/game_state.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <type_traits>

#include "game/core/base/arena.h"

// Clear and CopyFrom move the record as bytes.
static_assert(std::is_trivially_copyable_v<GameState>);

namespace {

void SetSoundDefaults(GameState& state) {
  state.CursorDispLevel = 0;
  state.BGMNo = -1;
  std::fill(std::begin(state.SE), std::end(state.SE), -1);
  std::fill(std::begin(state.SEVolume), std::end(state.SEVolume), kUnityVolume);
}

}  // namespace

void GameState::Clear() {
  std::uint8_t* const counts = Inventory.GetCountsBuffer();
  std::memset(static_cast<void*>(this), 0, sizeof *this);
  // The memset zeroed the pointer, and Inventory.Clear below writes through it, so it must be back
  // before that call.
  Inventory.SetCountsBuffer(counts);
  ScenarioFileNo = -1;
  // A zero-filled stack would make node 0 its own successor.
  ResetScriptStack(ScriptStack, FreeStack);
  Inventory.Clear();
  Party.Reset();
  SetSoundDefaults(*this);
  Actor[0].Status = 1;
  Actor[0].ChipLine = 0;
}

void GameState::CopyFrom(const GameState& other) {
  if (&other == this) return;
  std::uint8_t* const counts = Inventory.GetCountsBuffer();
  std::memcpy(static_cast<void*>(this), &other, sizeof *this);
  // The memcpy brought in other's pointer; without this line both records would share one buffer.
  Inventory.SetCountsBuffer(counts);
  Inventory.Restore(other.Inventory);
}

GameState* AllocState() {
  auto* state = new (ArenaAlloc(sizeof(GameState))) GameState();
  state->Inventory.AllocCounts();
  SetSoundDefaults(*state);
  state->AbortScript = 0;
  return state;
}

GameState* AllocTempState() {
  auto* state = new (ArenaAllocTemp(sizeof(GameState))) GameState();
  state->Inventory.AllocCountsTemp();
  SetSoundDefaults(*state);
  return state;
}

void FreeTempState(GameState* state) {
  // The counts were allocated after the record, and their pointer lives inside it, so they go
  // first.
  state->Inventory.FreeCountsTemp();
  ArenaFreeTemp(state);
}

void CopyState(GameState& dst, const GameState& src) { dst.CopyFrom(src); }

void ApplyLoadedState(GameHooks& hooks, GameState& live, const GameState& state,
                      bool withTransition) {
  if (withTransition) hooks.SaveAmbientSe(true);
  hooks.ResetScene();
  CopyState(live, state);
  hooks.SyncActorCount();
  hooks.BuildDrawList();
  hooks.ResetMapCaches();
  if (withTransition) hooks.TransitionIn(8, 1, 20, -1, 1);
  hooks.ResetStatusPanel();
  if (withTransition) hooks.PlayMusic(state.BGMNo, true);
}
