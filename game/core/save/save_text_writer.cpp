/*
 * Turns a game state into text, block by block, through a stream formatter. WriteSaveText fixes
 * the order of the blocks, one Write function lays out the fields of each kind of block, and
 * SaveLines alone knows what a line, list or nested block looks like. All of them share the one
 * FormattedOutput, whose fill and alignment are kept between calls, so each helper that changes
 * these puts them back. Item keys come from the current data tables, which must exist before the
 * call.
 */
#include "game/core/save/save_text_writer.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <span>
#include <string_view>

#include "game/core/data/data_tables.h"

namespace {

// Pads after the name so that the equals signs line up: "HP" is followed by 18 spaces. The longest
// name passed to Name here, "CollapseAccessory", has 17 letters and still leaves a gap.
constexpr int kNameWidth = 20;

// The line forms of the save text.
class SaveLines {
 public:
  // Sets the resting state the other methods count on: spaces as fill, text to the right. Name and
  // Hex change it for one write and then restore it.
  explicit SaveLines(FormattedOutput& out) : out_(out) {
    out_.SetFill(' ');
    out_.Right();
  }

  // Every block but the first puts an empty line in front of itself, so BlockEnd adds none and the
  // text ends right after the last brace line.
  void BlockHead(std::string_view name, bool first) {
    if (!first) out_.Endl();
    out_.WriteString(name);
    out_.Endl();
    out_.WriteString("{");
    out_.Endl();
    out_.Endl();
  }

  void BlockEnd() {
    out_.WriteString("}");
    out_.Endl();
  }

  // Tab, the name padded to 20, "= 0x", the value in `digits` hex digits, ";".
  void Scalar(std::string_view name, std::uint32_t value, int digits = 8, int indent = 1) {
    Indent(indent);
    Name(name);
    out_.WriteString("= 0x");
    Hex(value, digits);
    out_.WriteString(";");
    out_.Endl();
  }

  // Written as a bare 1 or 0 without the 0x of Scalar. Any non-zero byte becomes 1, so a value of
  // 5 is not kept as 5.
  void Collapse(std::string_view name, std::uint8_t value) {
    Indent(1);
    Name(name);
    out_.WriteString(value != 0 ? "= 1;" : "= 0;");
    out_.Endl();
  }

  // With no NUL among the first 15 bytes the search stops at its end pointer, and all 15 go out;
  // the sixteenth byte is never looked at.
  void MapName(const char (&name)[16]) {
    Indent(1);
    Name("MapName");
    out_.WriteString("= \"");
    // Up to the NUL, at most 15 bytes, as the reader takes it.
    const char* end = std::find(name, name + sizeof name - 1, '\0');
    out_.WriteString(std::string_view(name, static_cast<std::size_t>(end - name)));
    out_.WriteString("\";");
    out_.Endl();
  }

  // Elements `perRow` to a row, each "0x" and `digits` hex digits and a comma.
  template <typename T>
  void List(std::string_view name, std::span<const T> values, int perRow, int digits) {
    // The head leaves the "{" line open. Element 0 always starts a row, which closes that line; an
    // empty list goes straight to ListEnd, which closes it instead.
    ListHead(name);
    for (std::size_t i = 0; i < values.size(); ++i) {
      ElementBreak(i % perRow == 0);
      out_.WriteString("0x");
      // Widening a negative element to 32 bits fills the upper bits with ones. The mask cuts them
      // off again, so a signed 16-bit -1 listed with 4 digits keeps only its low 16 bits and stays
      // 4 digits wide.
      Hex(static_cast<std::uint32_t>(values[i]) & Mask(digits), digits);
      out_.WriteString(",");
    }
    ListEnd();
  }

  void ScriptStack(std::span<const ScriptStackNode> nodes) {
    ListHead("ScriptStack");
    for (std::size_t i = 0; i < nodes.size(); ++i) {
      ElementBreak(i % 2 == 0);
      Pair(static_cast<std::uint32_t>(nodes[i].next), static_cast<std::uint32_t>(nodes[i].value));
    }
    ListEnd();
  }

  // Only items held; the row breaks follow the item's index in the table.
  void ItemList(const Inventory& inventory) {
    const DataTables& tables = *DataTables::Current();
    bool any = false;
    for (int i = 0; i < tables.ItemCount(); ++i) {
      if (inventory.counts[i] == 0) continue;
      // The head waits for the first item held, so an empty inventory leaves no ItemList at all,
      // not an empty pair of braces.
      if (!any) ListHead("ItemList");
      any = true;
      // Holding only items 1 and 3 gives two odd indices, so neither starts a row and both stay on
      // the "{" line. Holding 0, 1 and 2 starts rows at 0 and 2.
      ElementBreak(i % 2 == 0);
      Pair(tables.GetItemRecordAt(i)->key, inventory.counts[i]);
    }
    if (any) ListEnd();
  }

  // A nested block: its name and braces stand one tab in, its fields two. It ends with its own
  // empty line, so callers add none after it.
  void Thread(std::string_view name, const ScriptThread& thread) {
    Indent(1);
    out_.WriteString(name);
    out_.Endl();
    Indent(1);
    out_.WriteString("{");
    out_.Endl();
    Scalar("Status", static_cast<std::uint32_t>(thread.Status), 8, 2);
    Scalar("Base", static_cast<std::uint32_t>(thread.Base), 8, 2);
    Scalar("Offset", static_cast<std::uint32_t>(thread.Offset), 8, 2);
    Scalar("StackPointer", static_cast<std::uint32_t>(thread.StackPointer), 8, 2);
    Scalar("Actor", static_cast<std::uint32_t>(thread.Actor), 8, 2);
    Indent(1);
    out_.WriteString("}");
    out_.Endl();
    out_.Endl();
  }

  // Separates groups of scalars. Lists and threads already end with an empty line, so this is only
  // called after scalars or the map name.
  void Endl() { out_.Endl(); }

 private:
  // A mask of 2 digits is (1 << 8) - 1 = 0xFF. Eight digits need their own case because shifting a
  // 32-bit value by 32 is undefined.
  static std::uint32_t Mask(int digits) {
    return digits >= 8 ? 0xFFFFFFFFu : (1u << (4 * digits)) - 1;
  }

  void Indent(int tabs) {
    for (int i = 0; i < tabs; ++i) out_.Put('\t');
  }

  // Right alignment must come back before the next number: Hex relies on it to put the zeros in
  // front.
  void Name(std::string_view name) {
    out_.Left();
    out_.SetWidth(kNameWidth);
    out_.WriteString(name);
    out_.Right();
  }

  // The value 18 in 4 digits comes out as 0012; aligned left it would read 1200. The cast to
  // signed keeps the bits. The fill returns to spaces, or the next Name would be padded with
  // zeros.
  void Hex(std::uint32_t value, int digits) {
    out_.Hex();
    out_.SetFill('0');
    out_.SetWidth(digits);
    out_.WriteInt(static_cast<std::int32_t>(value));
    out_.SetFill(' ');
  }

  void ListHead(std::string_view name) {
    Indent(1);
    out_.WriteString(name);
    out_.WriteString(" =");
    out_.Endl();
    Indent(1);
    out_.WriteString("{");
  }

  void ElementBreak(bool newRow) {
    if (newRow) {
      out_.Endl();
      Indent(2);
    } else {
      out_.Put(' ');
    }
  }

  void ListEnd() {
    out_.Endl();
    Indent(1);
    out_.WriteString("};");
    out_.Endl();
    out_.Endl();
  }

  void Pair(std::uint32_t first, std::uint32_t second) {
    out_.WriteString("{ 0x");
    Hex(first, 8);
    out_.WriteString(", 0x");
    Hex(second, 8);
    out_.WriteString(" },");
  }

  FormattedOutput& out_;
};

// Takes the length from the array type, so resizing an array in the state also changes how many
// elements its list has in the text.
template <typename T, std::size_t N>
std::span<const T> All(const T (&values)[N]) {
  return std::span<const T>(values, N);
}

// Keeps the bit pattern of a negative number: -1 becomes 0xFFFFFFFF, which converts back to -1.
std::uint32_t U32(std::int32_t value) { return static_cast<std::uint32_t>(value); }

void WriteGlobal(SaveLines& w, const GameState& s) {
  w.BlockHead("Global", true);
  w.List("GlobalFlag", All(s.GlobalFlag), 8, 2);
  w.List("LocalFlag", All(s.LocalFlag), 8, 2);
  w.List("Work", All(s.Work), 4, 8);
  w.List("HiddenWork", All(s.HiddenWork), 4, 8);
  w.List("EventWork", All(s.EventWork), 4, 8);
  w.List("SE", All(s.SE), 4, 8);
  w.List("SEVolume", All(s.SEVolume), 4, 8);
  w.List("EventChr", All(s.EventChr), 4, 8);
  w.List("EventPtn", All(s.EventPtn), 4, 8);
  w.Thread("EventScript", s.EventScript);
  w.ScriptStack(All(s.ScriptStack));
  w.ItemList(s.Inventory);
  w.Scalar("SystemFlag", s.SystemFlag);
  w.Scalar("MenuSelect", U32(s.MenuSelect));
  w.Scalar("WorldMapX", U32(s.WorldMapX));
  w.Scalar("WorldMapY", U32(s.WorldMapY));
  w.Scalar("CursorDispLevel", U32(s.CursorDispLevel));
  w.Scalar("ScenarioFileNo", U32(s.ScenarioFileNo));
  w.Scalar("EntryNo", U32(s.EntryNo));
  w.Scalar("BGMNo", U32(s.BGMNo));
  w.Scalar("BattleBGMNo", U32(s.BattleBGMNo));
  w.Scalar("WinBGMNo", U32(s.WinBGMNo));
  w.Scalar("LoseBGMNo", U32(s.LoseBGMNo));
  w.Scalar("TownNo", U32(s.TownNo));
  w.Scalar("PartNo", U32(s.PartNo));
  w.Scalar("FreeStack", U32(s.FreeStack));
  w.Scalar("ScrollTarget", U32(s.ScrollTarget));
  w.Scalar("Time", s.Time);
  w.Scalar("Dalm", U32(s.Dalm));
  w.Scalar("Turel", U32(s.Turel));
  w.Scalar("GetGold", U32(s.GetGold));
  w.Scalar("AbortScript", U32(s.AbortScript));
  w.MapName(s.MapName);
  w.Endl();
  w.BlockEnd();
}

// The block carries no character number, so its place among the Party blocks is all that tells
// whose status it is. A level of 18 is written as 0x0012, while the last three fields take 8
// digits.
void WriteParty(SaveLines& w, const CharacterStatus& c) {
  w.BlockHead("Party", false);
  w.Scalar("Level", c.Level, 4);
  w.Scalar("MaxHP", c.MaxHP, 4);
  w.Scalar("MaxMP", c.MaxMP, 4);
  w.Scalar("HP", c.HP, 4);
  w.Scalar("MP", c.MP, 4);
  w.Scalar("EXP", c.EXP, 4);
  w.Endl();
  w.List("EquipType", All(c.EquipType), 8, 4);
  w.List("Equipment", All(c.Equipment), 8, 4);
  w.Scalar("Special", c.Special);
  w.Scalar("MagicUseFlag", c.MagicUseFlag);
  w.Scalar("PartyFlag", c.PartyFlag);
  w.BlockEnd();
}

void WriteMember(SaveLines& w, const Party& party, int slot) {
  const int who = party.Who[slot];
  w.BlockHead("Member", false);
  w.Scalar("Who", party.Who[slot], 2);
  w.Scalar("Position", party.Position[slot], 2);
  // Commands are stored by character, the other fields by slot: slot 2 holding character 5 writes
  // Command[5] but MemberLevel[2]. The test keeps the number that marks an empty slot from being
  // used as an index.
  w.Scalar("Command", who < kCharacterCount ? party.Command[who] : 0, 2);
  w.Scalar("Level", U32(party.MemberLevel[slot]));
  w.Endl();
  w.List("Equipment", All(party.MemberEquipment[slot]), 4, 8);
  w.BlockEnd();
}

void WriteSevc(SaveLines& w, const SEVC& source) {
  w.BlockHead("SEVC", false);
  w.Scalar("Channel", U32(source.Channel));
  w.Scalar("X0", U32(source.X0));
  w.Scalar("Y0", U32(source.Y0));
  w.Scalar("X1", U32(source.X1));
  w.Scalar("Y1", U32(source.Y1));
  w.Scalar("KeepRange", U32(source.KeepRange));
  w.Scalar("ZeroRange", U32(source.ZeroRange));
  w.Scalar("MaxVolume", U32(source.MaxVolume));
  w.Endl();
  w.BlockEnd();
}

// Follows the order of the text, not of the struct: the emotion, sync and spot fields come before
// the scripts, and Work comes last. ShadowZ and the run-time links get no line; the links are
// pointers and would mean nothing in another run.
void WriteActor(SaveLines& w, const Actor& a) {
  w.BlockHead("Actor", false);
  w.Scalar("X", U32(a.X));
  w.Scalar("Y", U32(a.Y));
  w.Scalar("Z", U32(a.Z));
  w.Scalar("Ground", U32(a.Ground));
  w.Scalar("Status", U32(a.Status));
  w.Endl();
  w.Scalar("ShadowBaseX", U32(a.ShadowBaseX));
  w.Scalar("ShadowBaseY", U32(a.ShadowBaseY));
  w.Scalar("ShadowBaseZ", U32(a.ShadowBaseZ));
  w.Scalar("OldX", U32(a.OldX));
  w.Scalar("OldY", U32(a.OldY));
  w.Scalar("OldZ", U32(a.OldZ));
  w.Scalar("OldGround", U32(a.OldGround));
  w.Endl();
  w.Scalar("DispPosX", U32(a.DispPosX));
  w.Scalar("DispPosY", U32(a.DispPosY));
  w.Scalar("DispPosZ", U32(a.DispPosZ));
  w.Endl();
  w.List("Matrix", All(a.Matrix), 4, 8);
  w.List("Origin", All(a.Origin), 4, 8);
  w.List("Vector", All(a.Vector), 4, 8);
  w.Scalar("Rotate", U32(a.Rotate));
  w.Endl();
  w.Scalar("SearchX", U32(a.SearchX));
  w.Scalar("SearchY", U32(a.SearchY));
  w.Scalar("SearchZ", U32(a.SearchZ));
  w.Endl();
  w.Scalar("Vec", U32(a.Vec));
  w.Scalar("VecZ", U32(a.VecZ));
  w.Scalar("PtnNo", U32(a.PtnNo));
  w.Scalar("DispPtnNo", U32(a.DispPtnNo));
  w.Scalar("ChipLine", U32(a.ChipLine));
  w.Scalar("AutoMoveFlag", U32(a.AutoMoveFlag));
  w.Endl();
  w.Scalar("Blend", U32(a.Blend));
  w.Scalar("Color", U32(a.Color));
  w.Scalar("ShadowPtn", U32(a.ShadowPtn));
  w.Scalar("TexturePtnNo", U32(a.TexturePtnNo));
  w.Scalar("TextureChipLine", U32(a.TextureChipLine));
  w.Scalar("TextureBlend", U32(a.TextureBlend));
  w.Endl();
  w.Scalar("Priority", U32(a.Priority));
  w.Scalar("SortKey", U32(a.SortKey));
  w.Endl();
  w.Scalar("BaseTime", U32(a.BaseTime));
  w.Scalar("Interval", U32(a.Interval));
  w.Scalar("AnimWait", U32(a.AnimWait));
  w.Endl();
  w.Scalar("Emotion", U32(a.Emotion));
  w.Scalar("EmotionBlend", U32(a.EmotionBlend));
  w.Scalar("EmotionX", U32(a.EmotionX));
  w.Scalar("EmotionY", U32(a.EmotionY));
  w.Endl();
  w.Scalar("SyncActor", U32(a.SyncActor));
  w.Endl();
  w.Scalar("SpotRadius", U32(a.SpotRadius));
  w.Scalar("SpotIntensity", U32(a.SpotIntensity));
  w.Endl();
  // The four threads share the name "Script", so only their order tells them apart. Each is
  // followed by the HiddenWork row of the same index.
  for (int i = 0; i < 4; ++i) {
    w.Thread("Script", a.Script[i]);
    w.List("HiddenWork", All(a.HiddenWork[i]), 4, 8);
  }
  w.Thread("MoveScript", a.MoveScript);
  w.Thread("EventScript", a.EventScript);
  w.List("Work", All(a.Work), 4, 8);
  w.BlockEnd();
}

// These fields lie directly in GameState beside the Global ones; the text merely groups them in a
// block of their own.
void WriteMenu(SaveLines& w, const GameState& s) {
  w.BlockHead("Menu", false);
  w.Scalar("RootSelect", U32(s.RootSelect));
  w.Scalar("MagicMember", U32(s.MagicMember));
  w.List("MagicPage", All(s.MagicPage), 4, 8);
  w.List("MagicTop", All(s.MagicTop), 4, 8);
  w.List("MagicFocus", All(s.MagicFocus), 4, 8);
  w.Scalar("ItemTop", U32(s.ItemTop));
  w.Scalar("ItemFocus", U32(s.ItemFocus));
  w.Collapse("CollapseDrug", s.CollapseDrug);
  w.Collapse("CollapseBook", s.CollapseBook);
  w.Collapse("CollapseItem", s.CollapseItem);
  w.Collapse("CollapseWeapon", s.CollapseWeapon);
  w.Collapse("CollapseProtector", s.CollapseProtector);
  w.Collapse("CollapseAccessory", s.CollapseAccessory);
  w.Scalar("EquipMember", U32(s.EquipMember));
  w.Scalar("EquipPart", U32(s.EquipPart));
  w.List("EquipTop", All(s.EquipTop), 4, 8);
  w.List("EquipFocus", All(s.EquipFocus), 4, 8);
  w.Scalar("BattleSelect", U32(s.BattleSelect));
  w.Scalar("BattleMember", U32(s.BattleMember));
  w.List("BattleTop", All(s.BattleTop), 4, 8);
  w.BlockEnd();
}

}  // namespace

void WriteSaveText(FormattedOutput& out, const GameState& state) {
  SaveLines w(out);
  WriteGlobal(w, state);
  for (const CharacterStatus& status : state.Party.CharacterStatus) WriteParty(w, status);
  for (int slot = 0; slot < Party::kSlots; ++slot) WriteMember(w, state.Party, slot);
  // The clamp keeps the loop inside the array: a count of -3 writes no block. Neither this count
  // nor the actor count has a line of its own, so the number of blocks is the only trace of it in
  // the text.
  const int sources = std::clamp(state.SEVCCount, 0, static_cast<int>(std::size(state.SEVC)));
  for (int i = 0; i < sources; ++i) WriteSevc(w, state.SEVC[i]);
  const int actors = std::clamp(state.ActorCount, 0, kMaxActors);
  for (int i = 0; i < actors; ++i) WriteActor(w, state.Actor[i]);
  WriteMenu(w, state);
}
