// Seeds of the script_commands target: short scripts of each command group, assembled where the
// target places its input in the scene file, behind the six u16 offsets that start them.
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "tools/fuzz_seeds/seed_text.h"
#include "tools/fuzz_seeds/seed_writers.h"
#include "tools/script_asm/script_asm.h"

namespace {

// The offset of the input in the target's scene file, and the bytes of the six offsets.
constexpr std::int64_t kCodeStart = 0x400;
constexpr std::int64_t kChoiceBytes = 12;

// Labels init, event and a0..a3 start the scripts; a missing one starts at the code.
constexpr const char* kCommandSources[] = {
    // Flow, values, flags and the stack.
    R"(init:   SetWork 0, [5 =]
        SetValue 31, [500 =]
        Return
event:  Push 3
loop:   SetFlag 7, [(GetWork 0) 1 & =]
        SetWork 0, [1 +=]
        Switch [(GetWork 0)], 6 => out, 7 => out, loop2
loop2:  If [(GetWork 0) 9 >=], loop
out:    Call sub
        RandomizeFlags 100, 5, 2
        WaitFrames 2
        Pop 1
        Return
sub:    Push 64
        Sine 0
        Quadratic 0, 0, 0, 0, 0
        Pop 1
        Return
a0:     WaitClock
        Yield
        Jump a0
)",
    // Actor threads, fields and placement.
    R"(event:  StartActorThread 1, 1, t
        SetActorField 2, 12, [0x8000 ^=]
        SetActorField 3, 23, [256 =]
        GetActorField 1, 28
        SetActorInterval 2, 3
        WaitActorMove 2
        StopActorThread 1, -1
        StartEventScript event
a0:     Push 1
        Push 64
        RotateActor self
        SnapActor self
        CheckFloor self
        ApplyFall self, 1
        JoinLeader 1
        PlaceFormation 1, 0
        SetLeader 2
        RestartMoveScript self
t:      IsActorThreadRunning stack(0), 0
        CallActorThread1 3, 1, 7
        Yield
        Jump t
)",
    // Party, items and money.
    R"(event:  AddPartyMember 3
        SwapPartySlots 0, 2
        FindPartyMember 3
        EquipItem 3, 1
        RemovePartyMember 3, 1
        AddItem 2
        RemoveItem 2
        CountItem 2
        SpendMoney 100
        RecoverMember -1
        SetMemberLevel 1, 5
        PartyNeedsRest
        TeachMagic 0, 33
        Push 0
        MemberMessage "learned"
        Return
)",
    // Values the save check no longer refuses, and runs nested to their limit.
    R"(init:   SetValue 8, [300 =]
        SetValue 35, [9 =]
        SetActorField 0, 23, [200 =]
        Return
a1:     JoinLeader self
        GetValue 22
        SetValue 9, [64 =]
        Yield
        Jump a1
)",
    // Music, sound effects and ambient sources, channels in and out of range.
    R"(init:   PlayMusic 5
        PlaySoundOn 9, 1, 0
        Return
event:  PlaySoundOn 9, 1, 1
        PlaySoundOn 9, 0x81, 0
        PlaySoundOn 5, 9, 1
        Push 128
        SetChannelVolume 2, -1
        SetChannelVolume 4, 100
        StopChannel 0x81
        FadeOutMusic 100
        IsMusicFading
        FadeInMusic 50
        FadeOutMusicKeep 20, 0
        ResumeMusic
        LoadSound 0x7001
        AddSoundSource 1, 2, 2, 5, 5, 3, 0, 1
        AddSoundSource 6, 0, 0, 900, 900, 3, 0, 1
        StopMusic
        SetChannelVolume 0x83, -300
        Return
)",
    // Windows, panel messages and the shop: the modal ones end with the sandbox's Return.
    R"(event:  ChoiceWindow 2, 14, 12, 3, -1, "A", "B"
        WaitWindows
        ChoiceWindow 2, 14, 12, 3, -1
        WaitWindows
        NoticeText "note"
        ChoiceSeriesBegin
        ChoiceWindow 0, 0, 40, 30, 1, "C"
        WaitWindows
        ChoiceSeriesEnd
        PanelBeginMessage
        PanelSetSpeaker ""
        PanelSetMessage "hello"
        PanelWaitText
        PanelWaitKey
        PanelClearMessage
        PanelResetWriter
        PanelEndMessage
        OpenShop 1, 2
        PopShopEvent 300
        Return
a0:     PanelBeginMessage
        PanelSetMessage "from an actor"
        Yield
        PanelEndMessage
        Return
)",
    // Scrolling, map cells, chips and the linked map.
    R"(event:  AnimateChip 1, 4, 8, 2
        Push 48
        Push 96
        ScrollTo 2
        ScrollToActor 1, 4
        WaitScroll
        ScrollBounds 0, 0, 31, 19
        CopyCells 0, 0, 2, 2, 3, 3, 1
        FillCells 0, 0, 1, 1, 2, 2, 0
        CopyChips 4, 2, 1
        CopyChips 0xFFFF, 0, 0xFFFF
        LoadPatternsAt 2, 0x3002
        LoadChipsAt 3, 0x3001, 1
        CreateLinkedMap 0x3005, -1, -1
        ScrollLinkedMap 1
        WaitLinkedScroll
        Return
)",
    // Transitions, scene effects, tint, the extension and the frame rate.
    R"(init:   TransitionCross 8, 0
        SetPlaceNameMode 3
        Return
event:  SetTone 3
        SetTone 200
        SetScreenFill 1, 31, 0, 0
        SetChannelMultiply 1, 2, 3
        TransitionOut 8, 0, 1
        TransitionIn 0
        TransitionCross 1, 2
        TransitionSlide -31, 0, -3
        AddEffect 3
        StartMapEffects
        SendEffectMessage 7, 1, 2, 3, 4
        SendEffectMessageWork 7, 3, 4, 999, 6
        CallExtension self, 1, 0, 0, 0, 0, 0, 0, 0, 0
        CallExtension 2, -1, 0, 0, 0, 0, 0, 0, 0, 0
        SetFrameRate 2
        RestoreFrameRate
        Return
)",
    // Scene change, saving, battles through the seam, triggers, zones and the field control.
    R"(init:   AutoSave
        Return
event:  StartBattle 1, 0x8000, -1, 0x8000, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10
        BattleOp self, 4, 1, 2, 3, 4, 5, 6, 7, 8, [1 + 2]
        BattleOp 1, 1, 1, 2, 3, 4, 5, 6, 7, 8
        ChangeMap 0x4003, 0, 0, 1
        StartEnding 0x4003, 0
        Quit
        Return
a0:     FieldControl
        CheckTrigger
        CheckBattleZone
        TalkToFront
        Yield
        Jump a0
a1:     SetActorField self, 23, [0 =]
        TalkToFront
        CheckTrigger
        Yield
        Jump a1
)",
    // Movement, walking control and following.
    R"(a0:     ControlActor self
        Yield
        Jump a0
a1:     Push 2
        Push 3
        Push 1
        HeadToward self, 0
        HeadToward4 self, 2
        HeadToCell self, 8, 8, 0
        Step self, 2
        WalkStep self, 1
        StepCount self, 2, 3, 1
        TryTurn self
        DirectionStep self
        JumpArc self, 4
        Yield
        Pop 3
        Jump a1
a2:     GlideDisplay self, 1, 2, 3, 4, 5, 6
        CurveDisplay self, 1, 2, 3, 4, 5, 6, 7, 8, 9
        PathToActor self, 0
        PathToCell self, 2, 2, 0
        FollowTrail self
        Yield
        Jump a2
a3:     Push 2
        Push 3
        Push 1
w:      Wander self, 1, 1, 4, 4, 2
        Jump w
)",
    // Commands as values that stop or restart the very thread whose expression runs them.
    R"(event:  Push 3
        Push 4
        Switch [(StartEventScript 0)], 6 => out, out
out:    Return
a1:     Push 1
        Push 2
        SetWork 0, [(StopActorThread 1, 0) =]
        Push 5
        SetWork 1, [(CallActorThread1 1, 0, 7) =]
        Yield
        Jump a1
)",
    // Frames past the input's game time: a cross-fade behind a jump, a flash of 16,383 frames.
    R"(event:  TransitionCross 8, 0
        Jump event
)",
    R"(event:  TransitionSlide -31, 31, 32767
        Return
)",
};

Bytes Seed(const char* source) {
  qrvtools::AssembleOptions options;
  options.origin = kCodeStart + kChoiceBytes;
  const qrvtools::AssembleResult out = qrvtools::Assemble(source, "seed.qs", options);
  if (!out.ok) throw std::runtime_error(out.ErrorText());
  Bytes seed;
  for (const char* label : {"init", "event", "a0", "a1", "a2", "a3"}) {
    const auto found = out.symbols.find(label);
    const std::int64_t at = found != out.symbols.end() ? found->second - kCodeStart : kChoiceBytes;
    seed.push_back(static_cast<std::uint8_t>(at & 0xFF));
    seed.push_back(static_cast<std::uint8_t>(at >> 8));
  }
  seed.insert(seed.end(), out.bytes.begin(), out.bytes.end());
  return seed;
}

void WriteCommandSeeds(const std::filesystem::path& folder) {
  int n = 0;
  for (const char* source : kCommandSources) {
    const Bytes seed = Seed(source);
    qrvtools::WriteSeed(folder, "commands-" + std::to_string(n++),
                        std::string_view(reinterpret_cast<const char*>(seed.data()), seed.size()));
  }
}

}  // namespace

QRV_SEED_WRITER("script_commands", WriteCommandSeeds);
