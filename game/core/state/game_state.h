#pragma once

#include <cstdint>

#include "game/core/state/actor.h"
#include "game/core/state/game_hooks.h"
#include "game/core/state/inventory.h"
#include "game/core/state/party.h"
#include "game/core/state/script_thread.h"
#include "game/core/state/sevc.h"

// SystemFlag bit 2: the field is not drawn (set while a battle or a fade covers it).
inline constexpr std::uint32_t kFieldHidden = 4;
// Script work registers.
inline constexpr int kWorkCount = 256;
// A sound channel's SEVolume at full volume.
inline constexpr std::int32_t kUnityVolume = 0x10000;

// Everything a saved game keeps, and the few run-time values beside it. The field names are
// the save text's keywords. The record lives only in memory; its only pointers are the
// inventory's counts buffer, which belongs to the record it was allocated for, and the
// run-time links of each actor.
struct GameState {
  // Starts a game afresh: all zero, no scene (-1), no music or ambient sound, unity ambient
  // volumes, an empty inventory and party, a valid free list, and actor 0 ready. Keeps the
  // counts buffer.
  void Clear();
  // Copies every field of `other`, also those no save keeps; the counts go into this record's
  // own buffer.
  void CopyFrom(const GameState& other);

  std::uint8_t GlobalFlag[512];
  std::uint8_t LocalFlag[32];
  std::int32_t Work[kWorkCount];
  std::int32_t HiddenWork[4];
  std::int32_t EventWork[4];
  std::uint32_t SystemFlag;
  std::int32_t MenuSelect;
  std::int32_t ActorCount;
  std::int32_t WorldMapX;
  std::int32_t WorldMapY;
  std::int32_t CursorDispLevel;
  std::uint32_t Time;
  std::int32_t Dalm;
  std::int32_t Turel;
  std::int32_t GetGold;
  std::int32_t LearnedChr;
  std::int32_t LearnedMagic;
  std::int32_t ScenarioFileNo;
  std::int32_t EntryNo;
  std::int32_t BGMNo;
  std::int32_t BattleBGMNo;
  std::int32_t WinBGMNo;
  std::int32_t LoseBGMNo;
  std::int32_t TownNo;
  std::int32_t PartNo;
  std::int32_t SE[4];
  std::int32_t SEVolume[4];
  ::SEVC SEVC[16];
  std::int32_t SEVCCount;
  std::int32_t EventChr[2];
  std::int32_t EventPtn[2];
  ScriptThread EventScript;
  char MapName[16];
  ::Inventory Inventory;
  ::Party Party;
  std::int32_t FreeStack;
  ScriptStackNode ScriptStack[kScriptStackNodes];
  std::int32_t ScrollTarget;
  ::Actor Actor[kMaxActors];
  std::int32_t AbortScript;
  std::int32_t RootSelect;
  std::int32_t MagicMember;
  std::int32_t MagicPage[14];
  std::int32_t MagicTop[28];
  std::int32_t MagicFocus[28];
  std::int32_t ItemTop;
  std::int32_t ItemFocus;
  std::uint8_t CollapseDrug;
  std::uint8_t CollapseBook;
  std::uint8_t CollapseItem;
  std::uint8_t CollapseWeapon;
  std::uint8_t CollapseProtector;
  std::uint8_t CollapseAccessory;
  std::int32_t EquipMember;
  std::int32_t EquipPart;
  std::int32_t EquipTop[17];
  std::int32_t EquipFocus[17];
  std::int32_t BattleSelect;
  std::int32_t BattleMember;
  std::int32_t BattleTop[14];
};

// A record with its counts buffer from the arena bottom (the live state, the battle's copy)
// or as temporary blocks from its top (a state being loaded). Both come zero-filled, with no
// music, no ambient sound and unity ambient volumes.
GameState* AllocState();
GameState* AllocTempState();
// Frees a temporary record and its counts, newest block first.
void FreeTempState(GameState* state);

// A temporary state freed on every way out.
class TempState {
 public:
  TempState() : state_(AllocTempState()) {}
  ~TempState() { FreeTempState(state_); }
  TempState(const TempState&) = delete;
  TempState& operator=(const TempState&) = delete;
  GameState& Get() const { return *state_; }

 private:
  GameState* state_;
};

// The game object's forwarder to GameState::CopyFrom.
void CopyState(GameState& dst, const GameState& src);

// Makes a loaded record the live one; with a transition the ambient sound is kept across it,
// the new scene fades in and the music starts.
void ApplyLoadedState(GameHooks& hooks, GameState& live, const GameState& state,
                      bool withTransition);
