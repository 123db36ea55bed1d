// Seeds of the script_commands target: short scripts of each command group, assembled where the
// target places its input in the scene file, behind the six u16 offsets that start them.
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "tools/fuzz_seeds/seed_writers.h"
#include "tools/script_asm/script_asm.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// The offset of the input in the target's scene file, and the bytes of the six offsets.
constexpr std::int64_t kCodeStart = 0x400;
constexpr std::int64_t kChoiceBytes = 12;

// Labels init, event and a0..a3 start the scripts; a missing one starts at the code.
constexpr const char* kSources[] = {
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
  for (const char* source : kSources) {
    const Bytes seed = Seed(source);
    qrvtools::WriteSeed(folder, "commands-" + std::to_string(n++),
                        std::string_view(reinterpret_cast<const char*>(seed.data()), seed.size()));
  }
}

}  // namespace

QRV_SEED_WRITER("script_commands", WriteCommandSeeds);
