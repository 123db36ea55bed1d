// Commands that change the party, the items and the money.

#include <cstdint>
#include <string_view>

#include "game/core/audio/sound_mixer.h"
#include "game/core/data/data_records.h"
#include "game/core/data/data_tables.h"
#include "game/core/input/input_state.h"
#include "game/core/state/game_state.h"
#include "game/core/state/party.h"
#include "game/core/state/script_thread.h"
#include "game/core/text/text_draw.h"
#include "game/core/world/game.h"
#include "game/core/world/party_resources.h"
#include "game/field/commands/script_ops.h"
#include "game/field/script/script_cursor.h"
#include "game/field/script/script_engine.h"
#include "game/menus/status_panel.h"

namespace {

// Each command here reads its operands through a ScriptCursor, applies them to the Party, the
// inventory or the money in the engine's GameState, and calls Next() to step the thread past the
// command. A faulted operand read returns 0 before anything is changed or the thread moves on.
// Character ids from the script are tested with IsCharacterId before they index CharacterStatus,
// and a bad id skips the work but not the step forward. Answers for the script go into
// engine.result. OpMemberMessage is the one command that spans several runs: it returns 1 without
// Next() while its panel message is up.
bool IsCharacterId(int c) { return c >= 0 && c < kCharacterCount; }

std::uint8_t OpAddPartyMember(ScriptEngine& engine, ScriptThread& thread) {
  ScriptCursor cursor(engine, thread);
  const std::uint8_t c = cursor.U8();
  if (engine.Faulted()) return 0;
  // A full party takes nobody rather than writing before its slots.
  Party& party = engine.State().Party;
  const int slot = party.FindEmptySlot();
  // FindEmptySlot gives a negative number when no slot is free, so both the id and the slot must
  // pass before the write. The script moves on either way and is not told which case it was.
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
  // Equipment goes back before the party slot is looked up, so it is taken off even when the
  // character is not a member. With unequip 0 the pieces stay on the character's status record.
  if (IsCharacterId(c) && unequip != 0) {
    // The loop variable is a reference, so writing -1, the mark of an empty equipment slot,
    // changes the status record itself.
    for (std::int16_t& item : state.Party.CharacterStatus[c].Equipment) {
      // An item the inventory refuses stays equipped instead of vanishing.
      if (item >= 0 && state.Inventory.Add(item, 1, false)) item = -1;
    }
  }
  const int slot = state.Party.FindMember(c);
  if (slot >= 0) {
    state.Party.RemoveAt(slot);
    // OpPartyNeedsRest and OpMemberMessage walk the slots below Count(), which only reaches every
    // member if there is no gap left between them.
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
  // Both operands are slot positions, not character ids, so IsCharacterId has no part here.
  engine.State().Party.SwapSlots(a, b);
  cursor.Next();
  return 0;
}

std::uint8_t OpFindPartyMember(ScriptEngine& engine, ScriptThread& thread) {
  ScriptCursor cursor(engine, thread);
  const std::uint8_t c = cursor.U8();
  if (engine.Faulted()) return 0;
  // The script receives the slot number, or a negative value when the character is not in the
  // party.
  engine.result = engine.State().Party.FindMember(c);
  cursor.Next();
  return 0;
}

std::uint8_t OpSpendMoney(ScriptEngine& engine, ScriptThread& thread) {
  ScriptCursor cursor(engine, thread);
  const std::int32_t amount = cursor.I32();
  if (engine.Faulted()) return 0;
  // The operand is read as signed but spent as unsigned: -1 would ask for 4294967295. The result
  // is 1 when SpendMoney reports success and 0 when it does not.
  engine.result = SpendMoney(engine.State(), static_cast<std::uint32_t>(amount), false) ? 1 : 0;
  cursor.Next();
  return 0;
}

std::uint8_t OpAddItem(ScriptEngine& engine, ScriptThread& thread) {
  ScriptCursor cursor(engine, thread);
  const std::uint16_t item = cursor.U16();
  if (engine.Faulted()) return 0;
  // The result tells the script whether the inventory took the item, so it can react to a refusal.
  engine.result = engine.State().Inventory.Add(item, 1, true) ? 1 : 0;
  cursor.Next();
  return 0;
}

std::uint8_t OpRemoveItem(ScriptEngine& engine, ScriptThread& thread) {
  ScriptCursor cursor(engine, thread);
  const std::uint16_t item = cursor.U16();
  if (engine.Faulted()) return 0;
  GameState& state = engine.State();
  // The inventory is tried first; a piece worn by a party member is taken only when the inventory
  // had none to give. One command removes at most one item.
  bool taken = state.Inventory.Remove(item, 1);
  // The !taken test ends the search across members, because the break further down leaves only the
  // equipment loop. Characters outside the party are not searched.
  for (int slot = 0; !taken && slot < Party::kSlots; ++slot) {
    const int c = state.Party.Who[slot];
    if (!IsCharacterId(c)) continue;
    for (std::int16_t& equipped : state.Party.CharacterStatus[c].Equipment) {
      // Both sides widen to int before they are compared, so item 65535 does not match the -1 of
      // an empty slot, and an item number above 32767 matches no equipment.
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
  // Worn pieces are not added in here, so the answer can be 0 for an item that OpRemoveItem would
  // still find on a member.
  engine.result = engine.State().Inventory.Count(item);
  cursor.Next();
  return 0;
}

std::uint8_t OpRecoverMember(ScriptEngine& engine, ScriptThread& thread) {
  ScriptCursor cursor(engine, thread);
  const std::int16_t c = cursor.S16();
  if (engine.Faulted()) return 0;
  // The operand is signed so that -1 can be told from an id. It is passed on to FullRecover as it
  // is, while other values outside the id range are dropped.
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
    // A level is only ever raised, except that 0 is applied whatever the member has now. A member
    // at level 10 is left alone by operand 8 and set by operand 12.
    if (level == 0 || status.Level < level) {
      Party::SetLevel(status, c, level);
      // Recovery comes after SetLevel so that it works from the status the new level produced. A
      // member whose level was not changed is not healed either.
      party.FullRecover(c);
    }
    // Learning does not depend on the level having been raised: a member already above the operand
    // still picks up magic that LearnMagic has to offer.
    if (level != 0) {
      // Each call learns one magic; at most one per list entry.
      for (int i = 0; i < 64 && party.LearnMagic(c) >= 0; ++i) {
      }
    }
  }
  // The answer is 1 in each case, also for an id that was rejected, so a script cannot use it to
  // detect failure.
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
  // Without loaded tables the record stays null, which leads to the same result 0 as an item that
  // has no record.
  const ItemRecord* record = tables != nullptr ? tables->GetItemRecord(item) : nullptr;
  engine.result = 0;
  if (IsCharacterId(c) && record != nullptr) {
    // The first slot whose mask is among the item's flags wins. An item that fits slots 1 and 2
    // goes into 1, and the break keeps it from being worn twice.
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
  // Count() bounds the walk to the members and kSlots keeps the index inside Who, whatever Count()
  // returns.
  for (int slot = 0; slot < count && slot < Party::kSlots; ++slot) {
    const int c = party.Who[slot];
    if (!IsCharacterId(c)) continue;
    const ::CharacterStatus& s = party.CharacterStatus[c];
    // One member is enough to set the answer, and later members cannot clear it. The tests are for
    // inequality, so HP or MP above the maximum counts as well as below it.
    if (s.HP != s.MaxHP || s.MP != s.MaxMP || s.Special != 0) engine.result = 1;
  }
  ScriptCursor(engine, thread).Next();
  return 0;
}

// ---- Member messages ----

constexpr std::int32_t kLearnSound = 0x701B;
constexpr std::int32_t kDismissSound = 0x7004;
// Either of the two bits is enough, since the handler only tests that the masked value is not
// zero.
constexpr KeyMask kDismissKeys = (KeyMask{1} << 18) | (KeyMask{1} << 26);

// At most 255 bytes of whole characters: a GBK pair that would not fit is left out.
void CopyMessage(char (&out)[256], std::string_view text) {
  std::size_t used = 0;
  for (std::size_t i = 0; i < text.size();) {
    // A lead byte claims the byte after it, so the copy moves in whole characters and never
    // separates a pair.
    const std::size_t n = IsLeadByte(static_cast<std::uint8_t>(text[i])) ? 2 : 1;
    // One byte is kept back for the terminator. With 254 bytes used, a pair would make 256 and
    // ends the copy, while a single byte still fits. A lead byte at the very end of the text has
    // no partner and is dropped.
    if (i + n > text.size() || used + n > sizeof(out) - 1) break;
    for (std::size_t k = 0; k < n; ++k) out[used++] = text[i + k];
    i += n;
  }
  out[used] = '\0';
}

// Teaches each member, from slot n (the stack value at depth 0) on, what it can learn now, one
// panel message per magic; done once no member is left to teach.
std::uint8_t OpMemberMessage(ScriptEngine& engine, ScriptThread& thread) {
  ScriptCursor cursor(engine, thread);
  const std::string_view text = cursor.Text();
  if (engine.Faulted()) return 0;
  Game* game = engine.GameObject();
  StatusPanel* panel = game != nullptr ? game->statusPanel : nullptr;
  // A message that is still up means an earlier run taught something. This run only waits for it:
  // a dismiss key counts once the text is done, and until the message is cleared nobody is taught.
  if (panel != nullptr && panel->messageStart != nullptr) {
    if (panel->IsMessageDone() && (Input.pressed & kDismissKeys) != 0) {
      Mixer.Play(kDismissSound, false);
      panel->ClearMessage(true);
    } else {
      panel->DrawMoreMark();
    }
    // The thread has not been stepped, so the same command is met again next time and looks at the
    // panel once more.
    return 1;
  }
  GameState& state = engine.State();
  // The position in the party lives on the script's stack because locals are lost between runs. A
  // fault in the read leaves before anyone is taught.
  std::int32_t n = engine.GetStackValue(thread, 0);
  if (engine.Faulted()) return 0;
  // Members with nothing (more) to learn are passed over in the same run.
  for (; panel != nullptr && n >= 0 && n < state.Party.Count(); ++n) {
    const int c = state.Party.Who[n];
    // An empty or invalid slot ends the whole walk, not just this turn, and the command then
    // finishes.
    if (!IsCharacterId(c)) break;
    const int magic = state.Party.LearnMagic(c);
    if (magic >= 0) {
      state.LearnedChr = c;
      state.LearnedMagic = magic;
      Mixer.Play(kLearnSound, false);
      CopyMessage(engine.messageText, text);
      // The panel is given the engine's own buffer, filled by CopyMessage just before, rather than
      // the cursor's view of the script.
      panel->SetMessage(engine.messageText);
      // n is not raised here, so after the message is dismissed the same member is asked again,
      // until LearnMagic returns a negative value.
      return 1;
    }
    // Keeps the stack value in step with the loop counter, so a message for a later member resumes
    // at that member and not at the first.
    engine.SetStackValue(thread, 0, n + 1);
  }
  // Reached when the walk is over, and also at once when there is no status panel, in which case
  // nobody is taught.
  cursor.Next();
  return 1;
}

std::uint8_t OpTeachMagic(ScriptEngine& engine, ScriptThread& thread) {
  ScriptCursor cursor(engine, thread);
  const std::uint8_t c = cursor.U8();
  const std::uint8_t bit = cursor.U8();
  if (engine.Faulted()) return 0;
  // The mask keeps the shift within 0..31, as a shift by 32 or more is undefined: operand 33 sets
  // bit 1. Bits already set stay set.
  if (IsCharacterId(c)) engine.State().Party.CharacterStatus[c].MagicUseFlag |= 1u << (bit & 31);
  cursor.Next();
  return 0;
}

}  // namespace

// The numbers are what a script uses to name a command, so moving a handler to another number
// changes the meaning of existing scripts.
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
  table.Set(133, &OpMemberMessage);
  table.Set(134, &OpTeachMagic);
}
