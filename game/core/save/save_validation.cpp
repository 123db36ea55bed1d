#include "game/core/save/save_validation.h"

#include <array>
#include <iterator>
#include <optional>

#include "game/core/base/file_id.h"
#include "game/core/data/archive.h"
#include "game/core/data/data_tables.h"

namespace {

constexpr std::uint32_t kSceneArchive = 4;

bool Between(std::int32_t value, std::int32_t low, std::int32_t high) {
  return value >= low && value <= high;
}

bool IsActorIndexOrNone(std::int32_t value) { return Between(value, -1, kMaxActors - 1); }

bool IsSceneFile(std::int32_t value) {
  if (value == -1) return true;
  const std::optional<std::uint32_t> entries = ArchiveEntryCount(kSceneArchive);
  if (!entries) return true;
  const auto id = static_cast<FileId>(value);
  return value >= 0 && ArchiveOf(id) == kSceneArchive && IndexOf(id) < *entries;
}

// Each chain from a head through `next` must end at -1 and share no node with another chain;
// the marks of the nodes seen carry over from chain to chain.
class StackChains {
 public:
  explicit StackChains(const ScriptStackNode (&stack)[kScriptStackNodes]) : stack_(stack) {}

  bool Walk(std::int32_t head) {
    for (std::int32_t node = head; node != -1; node = stack_[node].next) {
      if (!Between(node, 0, kScriptStackNodes - 1) || seen_[node]) return false;
      seen_[node] = true;
    }
    return true;
  }

  // An idle thread (Offset 0) never touches its stack, and starting it sets a new empty
  // one, so only a running thread's chain counts; a cleared state's idle event thread points
  // at node 0 of the free list.
  bool WalkThread(const ScriptThread& thread) {
    return Between(thread.StackPointer, -1, kScriptStackNodes - 1) &&
           (thread.Offset == 0 || Walk(thread.StackPointer));
  }

 private:
  const ScriptStackNode (&stack_)[kScriptStackNodes];
  std::array<bool, kScriptStackNodes> seen_{};
};

const char* FindInvalidStack(const GameState& state, int actors) {
  if (!Between(state.FreeStack, -1, kScriptStackNodes - 1)) return "FreeStack";
  for (const ScriptStackNode& node : state.ScriptStack) {
    if (!Between(node.next, -1, kScriptStackNodes - 1)) return "ScriptStack next";
  }
  StackChains chains(state.ScriptStack);
  if (!chains.Walk(state.FreeStack)) return "ScriptStack free list";
  if (!chains.WalkThread(state.EventScript)) return "EventScript StackPointer";
  for (int i = 0; i < actors; ++i) {
    const Actor& actor = state.Actor[i];
    for (const ScriptThread& thread : actor.Script) {
      if (!chains.WalkThread(thread)) return "Script StackPointer";
    }
    if (!chains.WalkThread(actor.MoveScript)) return "MoveScript StackPointer";
    if (!chains.WalkThread(actor.EventScript)) return "EventScript StackPointer";
  }
  return nullptr;
}

SceneEntryCheck sceneEntryCheck = nullptr;

}  // namespace

void SetSceneEntryCheck(SceneEntryCheck check) { sceneEntryCheck = check; }

const char* FindInvalidSaveField(const GameState& state) {
  for (const std::uint8_t who : state.Party.Who) {
    if (who >= kCharacterCount && who != Party::kEmptySlot) return "Who";
  }
  const DataTables& tables = *DataTables::Current();
  // Place 0 is a cleared state's, held live even by a game whose place table is empty.
  if (state.TownNo != 0 && !Between(state.TownNo, 0, tables.PlaceCount() - 1)) return "TownNo";
  if (!Between(state.SEVCCount, 0, static_cast<int>(std::size(state.SEVC)))) return "SEVCCount";
  // A source's channel needs no check: the ambient update looks only for channels 0..3, so a
  // source of another channel is never heard and reads nothing outside a table.
  for (const std::int32_t actor : state.EventChr) {
    if (!IsActorIndexOrNone(actor)) return "EventChr";
  }
  if (!Between(state.ActorCount, 0, kMaxActors)) return "ActorCount";
  if (!IsSceneFile(state.ScenarioFileNo)) return "ScenarioFileNo";
  // A scene load would end the game with the data error: the save is refused before that.
  if (state.ScenarioFileNo != -1 && sceneEntryCheck != nullptr &&
      ArchiveEntryCount(kSceneArchive) && !sceneEntryCheck(state.ScenarioFileNo, state.EntryNo)) {
    return "EntryNo";
  }
  return FindInvalidStack(state, state.ActorCount);
}
