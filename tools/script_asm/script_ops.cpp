/*
 * Holds the table that gives each opcode its mnemonic, layout and operand kinds, and the lookups
 * on it. The table is built on the first call of ScriptOps and shared from then on; the
 * disassembler indexes it by opcode, while FindScriptOp searches it by name. Operand lists
 * describe the plain layout only: for the others the list stays empty and the decoder knows the
 * order of the fields itself. A wrong kind changes a command's length and so the place where
 * decoding goes on.
 */
#include "tools/script_asm/script_ops.h"

#include <charconv>
#include <string>

namespace qrvtools {
namespace {

using K = OperandKind;
using L = OpLayout;

// Takes `head` by value and appends n operands to that copy. For opcode 21, an actor, a U8 and a
// U16 followed by eight I32 make 11 operands, 2 + 1 + 2 + 32 = 37 bytes after the opcode.
std::vector<K> Repeat(std::vector<K> head, K kind, int n) {
  for (int i = 0; i < n; ++i) head.push_back(kind);
  return head;
}

// Fills the entries by opcode, so the order of the calls is free except where one entry is built
// from another. An opcode left out would keep the defaults, no name and no operands, and would
// decode as a one-byte command just as 117 does.
std::array<ScriptOpInfo, kScriptOps> BuildOps() {
  std::array<ScriptOpInfo, kScriptOps> t{};
  // The opcode is not checked against the table size, so it must lie in 0 to 143, and a second
  // call for the same opcode replaces the first. The name is kept as a view, which is why it has
  // to be a string literal or something else that lives as long as the table.
  auto set = [&](int op, std::string_view name, std::vector<K> operands, L layout = L::kPlain) {
    t[static_cast<std::size_t>(op)] = ScriptOpInfo{name, layout, std::move(operands)};
  };
  // Flow, values, flags and stack.
  set(0, "Return", {});
  set(1, "If", {K::kExpr, K::kTarget});
  set(2, "Jump", {K::kTarget});
  set(3, "Switch", {}, L::kSwitch);
  set(4, "Call", {K::kTarget});
  set(5, "Skip", {K::kU8});
  set(6, "", {K::kU8});
  set(7, "", {K::kU8});
  set(8, "", {K::kU8});
  set(9, "Sine", {K::kU16});
  set(16, "Nop", {});
  set(117, "", {});
  set(49, "Yield", {});
  set(50, "WaitClock", {});
  set(51, "WaitFrames", {K::kU16});
  set(53, "GetValue", {K::kU8});
  set(54, "SetValue", {}, L::kSetValue);
  set(55, "GetFlag", {K::kU16});
  set(56, "SetFlag", {K::kU16, K::kExpr});
  set(57, "GetWork", {K::kU16});
  set(58, "SetWork", {K::kU16, K::kExpr});
  set(61, "RandomizeFlags", {K::kU16, K::kU8, K::kU8});
  set(62, "Push", {K::kI32});
  set(63, "Pop", {K::kU16});
  set(64, "SetLocal", {K::kU16, K::kExpr});
  set(65, "GetLocal", {K::kU16});
  set(119, "StartTimer", {});
  set(130, "Quadratic", Repeat({}, K::kU8, 5));
  set(137, "SetAbortScript", {K::kU16});
  // Actor threads, fields and placement.
  set(17, "StartActorThread", {K::kActor, K::kU8, K::kU16});
  set(18, "StopActorThread", {K::kActor, K::kS8});
  set(19, "IsActorThreadRunning", {K::kActor, K::kU8});
  set(20, "CallActorThread1", {K::kActor, K::kU8, K::kU16});
  set(21, "CallActorThread", Repeat({K::kActor, K::kU8, K::kU16}, K::kI32, 8));
  set(22, "StartEventScript", {K::kU16});
  set(33, "SetLeader", {K::kActor});
  set(52, "WaitActorMove", {K::kActor});
  set(59, "GetActorField", {K::kActor, K::kU8});
  set(60, "SetActorField", {}, L::kSetActorField);
  set(87, "SetMoveScript", {K::kActor, K::kU16});
  set(88, "SetEventScript", {K::kActor, K::kU16});
  set(89, "RestartMoveScript", {K::kActor});
  set(91, "SetActorInterval", {K::kActor, K::kU16});
  set(92, "CheckFloor", {K::kActor});
  set(93, "ApplyFall", {K::kActor, K::kU8});
  set(94, "SnapActor", {K::kActor});
  set(102, "RotateActor", {K::kActor});
  set(109, "PlaceFormation", {K::kU16, K::kActor});
  set(121, "JoinLeader", {K::kActor});
  // Movement, walking control and following.
  set(80, "ControlActor", {K::kActor});
  set(85, "HeadToward", {K::kActor, K::kActor});
  set(86, "HeadToward4", {K::kActor, K::kActor});
  set(95, "HeadToCell", {K::kActor, K::kU16, K::kU16, K::kU16});
  set(96, "Step", {K::kActor, K::kU16});
  set(97, "WalkStep", {K::kActor, K::kU16});
  set(98, "StepCount", {K::kActor, K::kU8, K::kU16, K::kU16});
  set(99, "TryTurn", {K::kActor});
  set(100, "DirectionStep", {K::kActor});
  set(101, "JumpArc", {K::kActor, K::kU16});
  set(103, "GlideDisplay", Repeat({K::kActor}, K::kS16, 6));
  set(104, "CurveDisplay", Repeat({K::kActor}, K::kS16, 9));
  set(105, "Wander", Repeat({K::kActor}, K::kU16, 5));
  set(114, "PathToActor", {K::kActor, K::kActor});
  set(115, "PathToCell", {K::kActor, K::kS16, K::kS16, K::kS16});
  set(122, "FollowTrail", {K::kActor});
  // Party, items and money.
  set(26, "AddPartyMember", {K::kU8});
  set(27, "RemovePartyMember", {K::kU8, K::kU8});
  set(28, "SwapPartySlots", {K::kU8, K::kU8});
  set(29, "FindPartyMember", {K::kU8});
  set(35, "SpendMoney", {K::kI32});
  set(36, "AddItem", {K::kU16});
  set(37, "RemoveItem", {K::kU16});
  set(38, "CountItem", {K::kU16});
  set(45, "RecoverMember", {K::kS16});
  set(46, "SetMemberLevel", {K::kS16, K::kU16});
  set(47, "EquipItem", {K::kS16, K::kU16});
  set(48, "PartyNeedsRest", {});
  set(133, "MemberMessage", {K::kText});
  set(134, "TeachMagic", {K::kU8, K::kU8});
  // Music, sound effects and ambient sources.
  set(39, "PlayMusic", {K::kU16});
  set(40, "StopMusic", {});
  set(41, "FadeOutMusic", {K::kU16});
  set(42, "IsMusicFading", {});
  set(43, "PlaySoundOn", {K::kU16, K::kU8, K::kU8});
  set(44, "StopChannel", {K::kU8});
  set(110, "AddSoundSource", Repeat({K::kU8}, K::kU16, 7));
  set(111, "SetChannelVolume", {K::kU8, K::kS16});
  set(112, "LoadSound", {K::kU16});
  set(113, "ResumeMusic", {});
  set(140, "FadeInMusic", {K::kU16});
  set(141, "FadeOutMusicKeep", {K::kU16, K::kU8});
  // Windows, panel messages and shop.
  set(30, "ChoiceWindow", {}, L::kChoiceWindow);
  set(31, "WaitWindows", {});
  set(66, "PanelBeginMessage", {});
  set(67, "PanelEndMessage", {});
  set(68, "PanelSetMessage", {K::kText});
  set(69, "PanelResetWriter", {});
  set(70, "PanelWaitKey", {});
  set(71, "PanelWaitText", {});
  set(72, "PanelClearMessage", {});
  set(73, "PanelSetSpeaker", {K::kText});
  set(106, "OpenShop", {}, L::kOpenShop);
  set(107, "PopShopEvent", {K::kU16});
  set(116, "NoticeText", {K::kText});
  set(138, "ChoiceSeriesBegin", {});
  set(139, "ChoiceSeriesEnd", {});
  // Scrolling, map cells, chips and the linked map.
  set(12, "AnimateChip", Repeat({}, K::kU16, 4));
  set(74, "ScrollTo", {K::kU16});
  set(75, "ScrollToActor", {K::kActor, K::kU16});
  set(76, "WaitScroll", {});
  set(77, "ScrollBounds", Repeat({}, K::kU16, 4));
  set(78, "CopyCells", Repeat({}, K::kU16, 6));
  // Opcode 78 has six U16 and then one U8, 13 bytes after the opcode. The U8 must be added before
  // the next line, which copies the finished list for opcode 79; added later, it would be missing
  // there.
  t[78].operands.push_back(K::kU8);
  set(79, "FillCells", t[78].operands);
  set(90, "CopyChips", Repeat({}, K::kU16, 3));
  set(126, "CreateLinkedMap", Repeat({}, K::kS16, 3));
  set(127, "ScrollLinkedMap", {K::kU16});
  set(128, "WaitLinkedScroll", {});
  set(131, "LoadChipsAt", {K::kU16, K::kU16, K::kU8});
  set(132, "LoadPatternsAt", {K::kU16, K::kU16});
  // Scene effects, transitions and the frame rate.
  set(13, "StartMapEffects", {});
  set(14, "SendEffectMessage", Repeat({K::kU16}, K::kI32, 4));
  set(15, "SetTone", {K::kU8});
  set(23, "TransitionCross", {K::kU8, K::kU16});
  set(24, "TransitionOut", {K::kU8, K::kU16, K::kU8});
  set(25, "TransitionIn", {K::kU8});
  set(34, "SetPlaceNameMode", {K::kU16});
  set(118, "CallExtension", Repeat({K::kActor, K::kS16}, K::kI32, 8));
  set(120, "SetScreenFill", Repeat({}, K::kU8, 4));
  set(123, "TransitionSlide", Repeat({}, K::kS16, 3));
  set(124, "SetChannelMultiply", Repeat({}, K::kU8, 3));
  set(125, "AddEffect", {K::kU8});
  set(129, "SendEffectMessageWork", Repeat({}, K::kU16, 5));
  set(142, "SetFrameRate", {K::kU8});
  set(143, "RestoreFrameRate", {});
  // Map change, battles and field control.
  set(10, "ChangeMap", {K::kU16, K::kU16, K::kU8, K::kU8});
  set(11, "AutoSave", {});
  set(32, "StartBattle", Repeat({K::kS16, K::kU16, K::kS16, K::kU16, K::kU16}, K::kS16, 10));
  set(81, "FieldControl", {});
  set(82, "CheckTrigger", {});
  set(83, "CheckBattleZone", {});
  set(84, "TalkToFront", {});
  set(108, "BattleOp", {}, L::kBattleOp);
  set(135, "StartEnding", {K::kU16, K::kU16});
  set(136, "Quit", {});
  return t;
}

}  // namespace

const std::array<ScriptOpInfo, kScriptOps>& ScriptOps() {
  // A function-local static is initialized once, even with several threads, and lives until the
  // program ends, so callers may keep the reference.
  static const std::array<ScriptOpInfo, kScriptOps> ops = BuildOps();
  return ops;
}

// Tries the opN form first and then the mnemonics, with case significant. A malformed opN such as
// op144 or op6x is not an error by itself; it goes on to the name search and ends as -1.
int FindScriptOp(std::string_view name) {
  if (name.size() > 2 && name.substr(0, 2) == "op") {
    int n = -1;
    const std::string_view digits = name.substr(2);
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), n);
    // Comparing the number's own spelling with the digits leaves one form per opcode: op6 is
    // accepted, while op06 and op-0 parse to 6 and 0 but are refused.
    if (ec == std::errc{} && end == digits.data() + digits.size() && n >= 0 && n < kScriptOps &&
        std::to_string(n) == digits) {
      return n;
    }
  }
  // Unnamed entries hold an empty name, so without this check an empty string would match opcode
  // 6, the first of them.
  if (name.empty()) return -1;
  const auto& ops = ScriptOps();
  for (int i = 0; i < kScriptOps; ++i) {
    if (ops[static_cast<std::size_t>(i)].name == name) return i;
  }
  return -1;
}

// Selectors 0, 36, 37 and 38 end the command after the selector byte; any other value is taken to
// have an expression behind it. The decoder relies on this for the command's length.
bool SetValueTakesExpr(std::int64_t selector) {
  return selector != 0 && selector != 36 && selector != 37 && selector != 38;
}

}  // namespace qrvtools
