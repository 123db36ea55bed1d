// Commands that change the party, the items and the money.

#include <cstdint>

#include "game/core/data/data_records.h"
#include "game/core/data/data_tables.h"
#include "game/core/state/game_state.h"
#include "game/core/state/party.h"
#include "game/core/state/script_thread.h"
#include "game/core/world/party_resources.h"
#include "game/field/commands/script_ops.h"
#include "game/field/script/script_cursor.h"
#include "game/field/script/script_engine.h"

namespace {

bool IsCharacterId(int c) { return c >= 0 && c < kCharacterCount; }

std::uint8_t OpAddPartyMember(ScriptEngine& engine, ScriptThread& thread) {
  ScriptCursor cursor(engine, thread);
  const std::uint8_t c = cursor.U8();
  if (engine.Faulted()) return 0;
  // A full party takes nobody rather than writing before its slots.
  Party& party = engine.State().Party;
  const int slot = party.FindEmptySlot();
  if (IsCharacterId(c) && slot >= 0) party.Who[slot] = c;
  cursor.Next();
  return 0;
}

std::uint8_t OpRemovePartyMember(ScriptEngine& engine, ScriptThread& thread) {
  ScriptCursor cursor(engine, thread);
  const std::uint8_t c = cursor.U8();
  const std::uint8_t unequip = cursor.U8();
  if (engine.Faulted()) return 0;
  GameState& state = engine.State();
  if (IsCharacterId(c) && unequip != 0) {
    for (std::int16_t& item : state.Party.CharacterStatus[c].Equipment) {
      // An item the inventory refuses stays equipped instead of vanishing.
      if (item >= 0 && state.Inventory.Add(item, 1, false)) item = -1;
    }
  }
  const int slot = state.Party.FindMember(c);
  if (slot >= 0) {
    state.Party.RemoveAt(slot);
    state.Party.Compact();
  }
  cursor.Next();
  return 0;
}

std::uint8_t OpSwapPartySlots(ScriptEngine& engine, ScriptThread& thread) {
  ScriptCursor cursor(engine, thread);
  const std::uint8_t a = cursor.U8();
  const std::uint8_t b = cursor.U8();
  if (engine.Faulted()) return 0;
  engine.State().Party.SwapSlots(a, b);
  cursor.Next();
  return 0;
}

std::uint8_t OpFindPartyMember(ScriptEngine& engine, ScriptThread& thread) {
  ScriptCursor cursor(engine, thread);
  const std::uint8_t c = cursor.U8();
  if (engine.Faulted()) return 0;
  engine.result = engine.State().Party.FindMember(c);
  cursor.Next();
  return 0;
}

std::uint8_t OpSpendMoney(ScriptEngine& engine, ScriptThread& thread) {
  ScriptCursor cursor(engine, thread);
  const std::int32_t amount = cursor.I32();
  if (engine.Faulted()) return 0;
  engine.result = SpendMoney(engine.State(), static_cast<std::uint32_t>(amount), false) ? 1 : 0;
  cursor.Next();
  return 0;
}

std::uint8_t OpAddItem(ScriptEngine& engine, ScriptThread& thread) {
  ScriptCursor cursor(engine, thread);
  const std::uint16_t item = cursor.U16();
  if (engine.Faulted()) return 0;
  engine.result = engine.State().Inventory.Add(item, 1, true) ? 1 : 0;
  cursor.Next();
  return 0;
}

std::uint8_t OpRemoveItem(ScriptEngine& engine, ScriptThread& thread) {
  ScriptCursor cursor(engine, thread);
  const std::uint16_t item = cursor.U16();
  if (engine.Faulted()) return 0;
  GameState& state = engine.State();
  bool taken = state.Inventory.Remove(item, 1);
  for (int slot = 0; !taken && slot < Party::kSlots; ++slot) {
    const int c = state.Party.Who[slot];
    if (!IsCharacterId(c)) continue;
    for (std::int16_t& equipped : state.Party.CharacterStatus[c].Equipment) {
      if (equipped >= 0 && equipped == item) {
        equipped = -1;
        taken = true;
        break;
      }
    }
  }
  engine.result = taken ? 1 : 0;
  cursor.Next();
  return 0;
}

std::uint8_t OpCountItem(ScriptEngine& engine, ScriptThread& thread) {
  ScriptCursor cursor(engine, thread);
  const std::uint16_t item = cursor.U16();
  if (engine.Faulted()) return 0;
  engine.result = engine.State().Inventory.Count(item);
  cursor.Next();
  return 0;
}

std::uint8_t OpRecoverMember(ScriptEngine& engine, ScriptThread& thread) {
  ScriptCursor cursor(engine, thread);
  const std::int16_t c = cursor.S16();
  if (engine.Faulted()) return 0;
  if (c == -1 || IsCharacterId(c)) engine.State().Party.FullRecover(c);
  cursor.Next();
  return 0;
}

std::uint8_t OpSetMemberLevel(ScriptEngine& engine, ScriptThread& thread) {
  ScriptCursor cursor(engine, thread);
  const std::int16_t c = cursor.S16();
  const std::uint16_t level = cursor.U16();
  if (engine.Faulted()) return 0;
  Party& party = engine.State().Party;
  if (IsCharacterId(c)) {
    ::CharacterStatus& status = party.CharacterStatus[c];
    if (level == 0 || status.Level < level) {
      Party::SetLevel(status, c, level);
      party.FullRecover(c);
    }
    if (level != 0) {
      // Each call learns one magic; at most one per list entry.
      for (int i = 0; i < 64 && party.LearnMagic(c) >= 0; ++i) {
      }
    }
  }
  engine.result = 1;
  cursor.Next();
  return 0;
}

std::uint8_t OpEquipItem(ScriptEngine& engine, ScriptThread& thread) {
  ScriptCursor cursor(engine, thread);
  const std::int16_t c = cursor.S16();
  const std::uint16_t item = cursor.U16();
  if (engine.Faulted()) return 0;
  const DataTables* tables = DataTables::Current();
  const ItemRecord* record = tables != nullptr ? tables->GetItemRecord(item) : nullptr;
  engine.result = 0;
  if (IsCharacterId(c) && record != nullptr) {
    for (int i = 0; i < 4; ++i) {
      if ((record->flags & EquipSlotMask(i)) == 0) continue;
      engine.State().Party.CharacterStatus[c].Equipment[i] = static_cast<std::int16_t>(item);
      engine.result = 1;
      break;
    }
  }
  cursor.Next();
  return 0;
}

std::uint8_t OpPartyNeedsRest(ScriptEngine& engine, ScriptThread& thread) {
  const Party& party = engine.State().Party;
  const int count = party.Count();
  engine.result = 0;
  for (int slot = 0; slot < count && slot < Party::kSlots; ++slot) {
    const int c = party.Who[slot];
    if (!IsCharacterId(c)) continue;
    const ::CharacterStatus& s = party.CharacterStatus[c];
    if (s.HP != s.MaxHP || s.MP != s.MaxMP || s.Special != 0) engine.result = 1;
  }
  ScriptCursor(engine, thread).Next();
  return 0;
}

std::uint8_t OpTeachMagic(ScriptEngine& engine, ScriptThread& thread) {
  ScriptCursor cursor(engine, thread);
  const std::uint8_t c = cursor.U8();
  const std::uint8_t bit = cursor.U8();
  if (engine.Faulted()) return 0;
  if (IsCharacterId(c)) engine.State().Party.CharacterStatus[c].MagicUseFlag |= 1u << (bit & 31);
  cursor.Next();
  return 0;
}

}  // namespace

void RegisterPartyOps(ScriptOpTable& table) {
  table.Set(26, &OpAddPartyMember);
  table.Set(27, &OpRemovePartyMember);
  table.Set(28, &OpSwapPartySlots);
  table.Set(29, &OpFindPartyMember);
  table.Set(35, &OpSpendMoney);
  table.Set(36, &OpAddItem);
  table.Set(37, &OpRemoveItem);
  table.Set(38, &OpCountItem);
  table.Set(45, &OpRecoverMember);
  table.Set(46, &OpSetMemberLevel);
  table.Set(47, &OpEquipItem);
  table.Set(48, &OpPartyNeedsRest);
  table.Set(134, &OpTeachMagic);
}
