/*
 * Runs script threads. Execute fetches the opcode at a thread's offset, calls its command and
 * repeats until the command yields, the thread ends or is suspended, or a fault is raised. It is
 * entered through RunActorThread for an actor's slots, RunEventScript for the event and Run for a
 * temporary thread. The threads share one pool of stack nodes in the game state, linked by index,
 * so a thread that stops has to return its nodes. Registers are copied into HiddenWork for a run
 * and back after it. Fault only notes a problem; ReportFault stops the thread and prints it.
 */
#include "game/field/script/script_engine.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <utility>

#include "game/battle/control/battle.h"
#include "game/core/input/input_state.h"
#include "game/core/state/actor.h"
#include "game/core/state/game_state.h"
#include "game/core/state/pass_state.h"
#include "game/core/state/script_thread.h"
#include "game/core/world/game.h"
#include "game/field/script/scene_data.h"
#include "game/field/script/script_cursor.h"

namespace {

constexpr std::int32_t kRunning = 1;
// Set on the threads of the event's actors while the event runs; Execute runs no command of such a
// thread but leaves its offset alone.
constexpr std::int32_t kSuspended = 2;
// Marks a thread started by CallActorThread1; StopActorThreads then also sets the actor's Emotion
// to -1.
constexpr std::int32_t kEmotionOwner = 4;
constexpr std::int32_t kUsesFrameCounter = 8;
// Keeps RunActorThread away from an actor while an event waits for its other actor.
constexpr std::int32_t kActorLocked = 0x10000;
constexpr KeyMask kEventEndKeys = 0x820000;
// Faults reported for one outermost dispatch loop and the runs nested in it.
constexpr std::uint32_t kMaxChainReports = 16;
// Immediate runs started by commands of immediate runs; real scenes nest one or two.
constexpr int kMaxRunNesting = 16;

bool IsScriptSlot(std::int32_t slot) { return slot >= 0 && slot < kScriptSlots; }

}  // namespace

ScriptEngine::ScriptEngine(const ScriptOpTable& ops) : ops_(ops) {}

// ---- The world ---------------------------------------------------------------------------------

GameState& ScriptEngine::WorldState() const {
  // A state set in world_ takes precedence; without one the game object must exist, since it is
  // not tested here.
  return world_.state != nullptr ? *world_.state : *Game::Instance()->state;
}

Actor** ScriptEngine::Actors() const {
  if (world_.state != nullptr) return world_.actors;
  const Game* game = Game::Instance();
  return game != nullptr ? game->actors : nullptr;
}

Game* ScriptEngine::GameObject() const {
  // Null while world_ has its own state, so that code meant for the game's scene leaves the game
  // object alone.
  return world_.state != nullptr ? nullptr : Game::Instance();
}

// Gives null for an index outside the table as well as for an empty place in it, so callers need
// just one test.
Actor* ScriptEngine::ActorAt(std::int32_t index) const {
  // A battle's table is longer than a scene's: its effect actors run motions too.
  Actor** table = world_.actors;
  std::int32_t size = kMaxActors;
  if (world_.state == nullptr) {
    const Game* game = frameGame_ != nullptr ? frameGame_ : Game::Instance();
    if (game == nullptr) return nullptr;
    table = game->actors;
    size = game->actorTableSize;
  }
  if (table == nullptr || index < 0 || index >= size) return nullptr;
  return table[index];
}

// ---- Scene state -------------------------------------------------------------------------------

void ScriptEngine::Reset() {
  immediate = 0;
  lastTouchedActor = -1;
  zoneFacing = -1;
  ResetPointerState();
  ResetStack();
}

void ScriptEngine::ResetPointerState() {
  walkTarget = -1;
  lastPicked = -1;
  cellWalk = 0;
}

void ScriptEngine::ResetStack() {
  GameState& state = State();
  ResetScriptStack(state.ScriptStack, state.FreeStack);
}

bool ScriptEngine::HasEventScript() { return State().EventScript.Offset != 0; }

// Size and companion offsets are known only for the file the scene data holds. Another pointer
// gets a region of size 0 and offsets of -1, with which no companion thread starts.
void ScriptEngine::SetCodeBase(const std::uint8_t* sceneFile) {
  std::size_t size = 0;
  std::int32_t first = -1;
  std::int32_t second = -1;
  Game* game = GameObject();
  if (sceneFile != nullptr && game != nullptr && game->sceneData != nullptr &&
      game->sceneData->SceneFile() == sceneFile) {
    size = game->sceneData->CodeSize();
    first = game->sceneData->CompanionOffset(0);
    second = game->sceneData->CompanionOffset(1);
  }
  SetCodeRegion(sceneFile, size);
  SetCompanionOffsets(first, second);
}

// Region 0 is the scene's own code and starts at offset 0; the places from 1 up belong to
// ScopedCodeRegion.
void ScriptEngine::SetCodeRegion(const std::uint8_t* base, std::size_t size) {
  regions_[0] = base != nullptr ? ScriptCodeRegion{0, size, base} : ScriptCodeRegion{};
}

// Makes another file's code reachable while this object lives. Its offset is its distance from the
// scene's code: a file 0x5000 bytes behind the base starts at offset 0x5000. Without a scene,
// without bytes or with all places taken no region is added, and the destructor then has nothing
// to clear.
ScriptEngine::ScopedCodeRegion::ScopedCodeRegion(ScriptEngine& engine, const std::uint8_t* bytes,
                                                 std::size_t size)
    : engine_(engine) {
  const std::uint8_t* base = engine.CodeBase();
  if (base == nullptr || bytes == nullptr) return;
  const auto from = reinterpret_cast<std::uintptr_t>(base);
  const auto at = reinterpret_cast<std::uintptr_t>(bytes);
  // Offsets are 32-bit: a file the scene cannot reach by offset gets no region.
  if (at < from || at - from > 0x7FFFFFFFu) return;
  for (int i = 1; i < kMaxRegions; ++i) {
    if (engine.regions_[i].bytes == nullptr) {
      slot_ = i;
      offset_ = static_cast<std::int32_t>(at - from);
      engine.regions_[i] = ScriptCodeRegion{offset_, size, bytes};
      return;
    }
  }
}

ScriptEngine::ScopedCodeRegion::~ScopedCodeRegion() {
  if (slot_ >= 0) engine_.regions_[slot_] = ScriptCodeRegion{};
}

// ---- Faults ------------------------------------------------------------------------------------

void ScriptEngine::Fault(const char* what) {
  // The first fault is kept, as later ones are often its consequences. Only the pointer is stored,
  // so the text must outlive the report.
  if (faulted_) return;
  faulted_ = true;
  faultWhat_ = what;
}

void ScriptEngine::ReportFault(ScriptThread& thread, std::int64_t offset, int opcode) {
  // The thread is stopped before the report limit is looked at, so a fault that is not printed
  // still ends it. The offset comes in as a parameter because the command may have moved the
  // thread's own.
  ReleaseStack(thread);
  thread.Offset = 0;
  thread.Status &= ~kRunning;
  // Outside any dispatch (the battle's evaluations) each report stands alone.
  if (executeDepth_ == 0) chainReports_ = 0;
  // The 17th fault prints the closing line and later ones print nothing.
  if (++chainReports_ > kMaxChainReports) {
    if (chainReports_ == kMaxChainReports + 1) {
      std::fprintf(stderr, "script fault: further faults of this run not reported\n");
    }
    return;
  }
  if (opcode >= 0) {
    std::fprintf(stderr, "script fault: %s at offset 0x%" PRIx64 " (opcode %d)\n", faultWhat_,
                 static_cast<std::uint64_t>(offset), opcode);
  } else {
    std::fprintf(stderr, "script fault: %s at offset 0x%" PRIx64 " (opcode none)\n", faultWhat_,
                 static_cast<std::uint64_t>(offset));
  }
}

// ---- The shared stack --------------------------------------------------------------------------

bool ScriptEngine::ValidNode(std::int32_t node) {
  if (node >= 0 && node < kScriptStackNodes) return true;
  Fault("script stack chain damaged");
  return false;
}

// Moves the first free node onto the thread's chain. With free nodes 5 -> 6 and thread top 2, node
// 5 becomes the top, its next is 2, and FreeStack is 6.
void ScriptEngine::Push(ScriptThread& thread, std::int32_t value) {
  GameState& state = State();
  if (state.FreeStack < 0) {
    Fault("script stack exhausted");
    return;
  }
  const std::int32_t node = state.FreeStack;
  if (!ValidNode(node)) return;
  state.FreeStack = state.ScriptStack[node].next;
  state.ScriptStack[node].next = thread.StackPointer;
  state.ScriptStack[node].value = value;
  thread.StackPointer = node;
}

std::int32_t ScriptEngine::Pop(ScriptThread& thread) {
  if (thread.StackPointer < 0) {
    Fault("pop of an empty stack");
    return 0;
  }
  const std::int32_t node = thread.StackPointer;
  if (!ValidNode(node)) return 0;
  GameState& state = State();
  thread.StackPointer = state.ScriptStack[node].next;
  state.ScriptStack[node].next = state.FreeStack;
  state.FreeStack = node;
  // The node is already free, but its value stays intact until a later Push takes the node again.
  return state.ScriptStack[node].value;
}

// Depth 0 is the top of the stack. The walk takes at most depth steps, so it ends even when a
// damaged chain loops.
std::int32_t ScriptEngine::NodeAt(ScriptThread& thread, std::int32_t depth) {
  if (depth < 0 || depth >= kScriptStackNodes) {
    Fault("stack depth beyond the stack");
    return -1;
  }
  const GameState& state = State();
  std::int32_t node = thread.StackPointer;
  for (std::int32_t i = 0;; ++i) {
    if (node < 0) {
      Fault("stack depth beyond the stack");
      return -1;
    }
    if (!ValidNode(node)) return -1;
    if (i == depth) return node;
    node = state.ScriptStack[node].next;
  }
}

// The 0 given after a fault looks like a stored 0, so a caller that acts on the value has to test
// faulted_, as DecodeActor does.
std::int32_t ScriptEngine::GetStackValue(ScriptThread& thread, std::int32_t depth) {
  const std::int32_t node = NodeAt(thread, depth);
  return node < 0 ? 0 : State().ScriptStack[node].value;
}

void ScriptEngine::SetStackValue(ScriptThread& thread, std::int32_t depth, std::int32_t value) {
  const std::int32_t node = NodeAt(thread, depth);
  if (node >= 0) State().ScriptStack[node].value = value;
}

// Puts the nodes back one at a time, so the chain and the free list are whole after each step. The
// thread ends with an empty stack in any case, and a second call does nothing.
void ScriptEngine::ReleaseStack(ScriptThread& thread) {
  GameState& state = State();
  // A damaged chain may loop; no real stack has more nodes than the pool.
  for (int i = 0; i <= kScriptStackNodes && thread.StackPointer >= 0; ++i) {
    const std::int32_t node = thread.StackPointer;
    if (node >= kScriptStackNodes) break;
    thread.StackPointer = state.ScriptStack[node].next;
    state.ScriptStack[node].next = state.FreeStack;
    state.FreeStack = node;
  }
  thread.StackPointer = -1;
}

// ---- Threads -----------------------------------------------------------------------------------

const ScriptThread* ScriptEngine::LiveCopyOf(const ScriptThread& thread) const {
  // Goes from the innermost nested run outwards, so the first match is the newest copy.
  for (const NestedCopy* nested = nestedCopies_; nested != nullptr; nested = nested->outer) {
    if (nested->owner == &thread) return nested->copy;
  }
  return nullptr;
}

// Keeps the copies in step after the owner's stack was changed from outside them; otherwise a copy
// would go on using nodes that are back in the pool.
void ScriptEngine::ShareStack(const ScriptThread& thread) {
  for (NestedCopy* nested = nestedCopies_; nested != nullptr; nested = nested->outer) {
    if (nested->owner == &thread) nested->copy->StackPointer = thread.StackPointer;
  }
}

void ScriptEngine::StopThread(ScriptThread& thread) {
  if (thread.Offset == 0) return;
  // Stopped from a command it runs as a value: the nodes it holds are the copy's, and the
  // copies must not hand the released ones back to it when the command ends.
  if (const ScriptThread* copy = LiveCopyOf(thread)) thread.StackPointer = copy->StackPointer;
  ReleaseStack(thread);
  thread.Offset = 0;
  thread.Status &= ~kRunning;
  ShareStack(thread);
}

// A negative slot stops all the actor's threads; a slot past the last stops none.
void ScriptEngine::StopActorThreads(Actor& actor, std::int32_t slot) {
  if (slot >= kScriptSlots) return;
  const int first = slot < 0 ? 0 : slot;
  const int last = slot < 0 ? kScriptSlots - 1 : slot;
  for (int s = first; s <= last; ++s) {
    ScriptThread& thread = actor.Script[s];
    if ((thread.Status & kEmotionOwner) != 0) actor.Emotion = -1;
    StopThread(thread);
  }
}

std::int32_t ScriptEngine::Execute(ScriptThread& thread, std::int32_t (&registers)[4]) {
  GameState& state = State();
  static_assert(sizeof state.HiddenWork == sizeof registers);
  std::memmove(state.HiddenWork, registers, sizeof registers);
  // A thread started without an actor gets the current one on its first run and keeps it
  // afterwards.
  if (thread.Actor < 0) thread.Actor = selfActor;
  // Only the outermost run starts the counters anew. Nested runs draw on the same budget, so
  // nesting cannot stretch it.
  if (executeDepth_ == 0) {
    chainDispatches_ = 0;
    chainReports_ = 0;
  }
  // An ended thread runs nothing (most of an actor table's threads each frame): its registers
  // come back as they went in.
  if (thread.Offset == 0) return registers[3];

  // A run inside a handler (an immediate run, a command as value) keeps the outer dispatch's
  // fault state for it.
  const bool outerFaulted = std::exchange(faulted_, false);
  const char* const outerWhat = std::exchange(faultWhat_, "");
  const int outerOpcode = currentOpcode_;

  // Undone however the run ends (a handler may end the game thread by throwing).
  struct Nesting {
    int& depth;
    GameState*& pinned;
    GameState* const outer;
    Nesting(int& d, GameState*& p, GameState& state) : depth(d), pinned(p), outer(p) {
      ++depth;
      pinned = &state;
    }
    ~Nesting() {
      --depth;
      pinned = outer;
    }
    Nesting(const Nesting&) = delete;
    Nesting& operator=(const Nesting&) = delete;
  } nesting(executeDepth_, runState_, state);
  while (thread.Offset != 0) {
    // Tested before each command, since the one before may have suspended this thread or asked for
    // the title. The offset stays, so a suspended thread can go on from here later.
    if ((thread.Status & kSuspended) != 0 || ReturnToTitle) break;
    const std::int64_t offset = thread.Offset;
    // Stops a script that loops without yielding, which would otherwise hold up the frame for
    // good.
    if (++chainDispatches_ > commandBudget_) {
      Fault("commands without a yield");
      ReportFault(thread, offset, -1);
      break;
    }
    thread.Status |= kRunning;
    const ScriptCodeRegion* region = RegionOf(offset, 1);
    if (region == nullptr) {
      Fault("code offset outside the code");
      ReportFault(thread, offset, -1);
      break;
    }
    // Offsets count from the scene's base, not the region's: in a region starting at 0x5000,
    // offset 0x5010 reads byte 0x10.
    const int opcode = region->bytes[offset - region->start];
    currentOpcode_ = opcode;
    const ScriptOp op = ops_.Find(opcode);
    std::uint8_t yield = 0;
    if (op == nullptr) {
      Fault("opcode without a command");
    } else {
      // The command reads its operands and moves thread.Offset itself. One that leaves the offset
      // alone is run again, so a waiting command has to yield or it uses up the budget.
      yield = op(*this, thread);
    }
    // Comes before the test for offset 0, because a faulted command's offset means nothing and
    // ReportFault does its own release.
    if (faulted_) {
      ReportFault(thread, offset, opcode);
      break;
    }
    // A jump or return to offset 0 ends the thread: the nodes it holds go back to the pool.
    if (thread.Offset == 0) {
      ReleaseStack(thread);
      thread.Status &= ~kRunning;
      break;
    }
    // A yield leaves kRunning set. RunEventScript relies on this to tell an event under way from
    // one not yet started.
    if (yield != 0) break;
  }

  // A fault inside a nested run ends that run's thread only; the command that started it continues
  // with the fault state it had before.
  faulted_ = outerFaulted;
  faultWhat_ = outerWhat;
  currentOpcode_ = outerOpcode;
  std::memmove(registers, state.HiddenWork, sizeof registers);
  return registers[3];
}

// Runs a script at once on a thread that exists only for this call. A yield therefore ends the
// script for good, and an offset of 0 runs nothing.
void ScriptEngine::Run(std::int32_t offset, std::uint8_t immediateRun) {
  // A trigger script that runs its own trigger again would recurse without end.
  if (runDepth_ >= kMaxRunNesting) {
    runOverflow_ = true;
    Fault("immediate runs nested too deep");
    return;
  }
  GameState& state = State();
  ScriptThread thread;
  ScriptThread::Init(&thread, offset, 0, 0);
  std::int32_t registers[4] = {};
  // The caller's registers and self actor are its own again after the run.
  std::int32_t callerRegisters[4];
  std::copy(std::begin(state.HiddenWork), std::end(state.HiddenWork), std::begin(callerRegisters));
  const std::int32_t callerSelf = selfActor;
  selfActor = 0;
  immediate = immediateRun;
  runDepth_ += 1;
  Execute(thread, registers);
  runDepth_ -= 1;
  immediate = 0;
  // The temporary thread goes; the nodes it still holds must not be lost with it.
  ReleaseStack(thread);
  selfActor = callerSelf;
  std::copy(std::begin(callerRegisters), std::end(callerRegisters), std::begin(state.HiddenWork));
  // An overflow stops every run of its chain, not only the innermost: a script that runs
  // itself twice would otherwise go on to fan out into 2^16 runs.
  if (runOverflow_) {
    // The inner Execute has put the outer fault state back, so the fault is raised again for the
    // command that started this run. This repeats at each level until depth 0, where the flag is
    // cleared for the next chain.
    if (runDepth_ > 0) {
      Fault("immediate runs nested too deep");
    } else {
      runOverflow_ = false;
    }
  }
}

void ScriptEngine::RunActorThread(std::int32_t index, std::int32_t slot) {
  if (!IsScriptSlot(slot)) return;
  Actor* actor = ActorAt(index);
  if (actor == nullptr || (actor->Status & kActorLocked) != 0) return;
  // Set before Execute, which gives it to a thread without an actor; DecodeActor reads it for
  // operand 256.
  selfActor = index;
  ScriptThread& thread = actor->Script[slot];
  // Most threads of a battle's table have ended and each frame visits them all: what Execute
  // does for an ended thread, without the run's set-up.
  if (thread.Offset == 0) {
    std::memmove(State().HiddenWork, actor->HiddenWork[slot], sizeof actor->HiddenWork[slot]);
    if (thread.Actor < 0) thread.Actor = index;
    return;
  }
  // The game object does not change under a running thread.
  struct Pin {
    Game*& pinned;
    Game* const outer;
    Pin(Game*& p, Game* game) : pinned(p), outer(p) { pinned = game; }
    ~Pin() { pinned = outer; }
    Pin(const Pin&) = delete;
    Pin& operator=(const Pin&) = delete;
  } pin(frameGame_, GameObject());
  // The registers belong to the slot, so each of an actor's threads finds its own values again on
  // its next run.
  Execute(thread, actor->HiddenWork[slot]);
}

// Adds to the budget count for work that is more than one command's worth. The sum is made in 64
// bits and capped: 4294967290 + 10 becomes 4294967295 instead of wrapping to 4.
void ScriptEngine::ChargeCommands(std::uint64_t commands) {
  const std::uint64_t charged = std::uint64_t{chainDispatches_} + commands;
  chainDispatches_ = static_cast<std::uint32_t>(std::min<std::uint64_t>(charged, UINT32_MAX));
}

// Returns true once the actor is locked, or when there is none to wait for. False means its
// Interval is not yet 0 and the caller must try again later. A negative index asks for all actors
// of the scene; those locked before the first busy one stay locked.
bool ScriptEngine::LockActor(std::int32_t index) {
  if (index >= 0) {
    Actor* actor = ActorAt(index);
    if (actor == nullptr) return true;
    if (actor->Interval != 0) return false;
    actor->Status |= kActorLocked;
    return true;
  }
  const std::int32_t count = std::clamp(State().ActorCount, 0, kMaxActors);
  for (std::int32_t i = 0; i < count; ++i) {
    if (ActorAt(i) != nullptr && !LockActor(i)) return false;
  }
  return true;
}

void ScriptEngine::RunEventScript() {
  GameState& state = State();
  ScriptThread& event = state.EventScript;
  if (event.Offset == 0) return;
  ResetPointerState();
  // The set-up is tried on each call until it gets through; Execute then sets kRunning, so later
  // calls go straight to the script.
  if ((event.Status & kRunning) == 0) {
    for (int i = 0; i < 2 && state.EventChr[i] >= 0; ++i) {
      // While one actor is still busy the event waits. An actor already locked keeps its lock and
      // its suspended threads until the next try.
      if (!LockActor(state.EventChr[i])) return;
      if (Actor* actor = ActorAt(state.EventChr[i])) {
        for (ScriptThread& thread : actor->Script) thread.Status |= kSuspended;
      }
    }
    const std::int32_t count = std::clamp(state.ActorCount, 0, kMaxActors);
    // The locks were needed only for the wait. From here kSuspended holds the event's actors,
    // while the other actors may run again.
    for (std::int32_t i = 0; i < count; ++i) {
      if (Actor* actor = ActorAt(i)) actor->Status &= ~kActorLocked;
    }
    for (int i = 0; i < 2; ++i) {
      if (state.EventPtn[i] < 0) continue;
      Actor* actor = ActorAt(state.EventChr[i]);
      if (actor == nullptr) continue;
      const std::int32_t previous = actor->PtnNo;
      actor->PtnNo = (previous & ~kFacingBits) | (state.EventPtn[i] & kFacingBits);
      // EventPtn changes its use here: until now it held the wanted facing, from now on the
      // pattern to put back when the event ends.
      state.EventPtn[i] = previous;
    }
  }
  selfActor = state.EventChr[0] >= 0 ? state.EventChr[0] : 0;
  Execute(event, state.EventWork);
  // The event yielded or was suspended; its actors stay held and a later call continues it.
  if (event.Offset != 0) return;

  ScriptThread::Init(&event, 0, 0, 0);
  for (int i = 0; i < 2; ++i) {
    if (state.EventChr[i] < 0) continue;
    Actor* actor = ActorAt(state.EventChr[i]);
    if (actor == nullptr) continue;
    for (ScriptThread& thread : actor->Script) thread.Status &= ~kSuspended;
    // A negative value means that no facing was set at the start, so there is nothing to put back.
    if (state.EventPtn[i] >= 0) actor->PtnNo = state.EventPtn[i];
  }
  // The key that ended the event must not start the next one.
  Input.SuppressKeys(kEventEndKeys);
}

// The flag chooses the clock for the whole thread, so a time taken from here can be compared only
// with later readings under the same flag.
std::int32_t ScriptEngine::ThreadClock(const ScriptThread& thread) {
  if ((thread.Status & kUsesFrameCounter) == 0) return static_cast<std::int32_t>(State().Time);
  if (world_.state != nullptr) {
    return world_.frameCounterA != nullptr ? static_cast<std::int32_t>(*world_.frameCounterA) : 0;
  }
  const Game* game = Game::Instance();
  return game != nullptr ? static_cast<std::int32_t>(game->frameCounterA) : 0;
}

void ScriptEngine::CallThread(Actor& actor, std::int32_t slot, std::int32_t companion,
                              std::int32_t status, const std::int32_t* values, int count) {
  if (!IsScriptSlot(slot)) return;
  ScriptThread& thread = actor.Script[slot];
  // Whatever ran in the slot ends first, even when no companion code can take its place.
  StopThread(thread);
  // Without a scene there is no companion code to start.
  if (companion < 0) return;
  ScriptThread::Init(&thread, companion, status, -1);
  // Jump targets in companion code count from its own start, and the cursor's Target adds this
  // base to them.
  thread.Base = companion;
  // Remembers a fault that was already pending, so that it is not blamed on the new thread.
  const bool outerFaulted = faulted_;
  // Pushed from last to first, so values[0] ends on top and is read at depth 0, values[1] at depth
  // 1.
  for (int i = count - 1; i >= 0; --i) Push(thread, values[i]);
  if (faulted_ && !outerFaulted) {
    ReportFault(thread, companion, -1);
    // Outside a dispatch nothing else stops for it; inside one the calling command ends too.
    if (currentOpcode_ < 0) faulted_ = false;
  }
  ShareStack(thread);
}

void ScriptEngine::CallActorThread(Actor& actor, std::int32_t slot, std::int32_t a1,
                                   std::int32_t a2, std::int32_t a3, std::int32_t a4,
                                   std::int32_t a5, std::int32_t a6, std::int32_t a7,
                                   std::int32_t a8, std::int32_t a9) {
  const std::int32_t values[9] = {a1, a2, a3, a4, a5, a6, a7, a8, a9};
  CallThread(actor, slot, companionOffsets_[1], 0, values, 9);
}

// The status flag makes this thread the owner of the actor's Emotion, unlike the threads of
// CallActorThread, which start with status 0.
void ScriptEngine::CallActorThread1(Actor& actor, std::int32_t slot, std::int32_t a1) {
  CallThread(actor, slot, companionOffsets_[0], kEmotionOwner, &a1, 1);
}

bool ScriptEngine::IsActorThreadRunning(const Actor& actor, std::int32_t slot) const {
  return IsScriptSlot(slot) && actor.Script[slot].Offset != 0;
}

// ---- Operands ----------------------------------------------------------------------------------

std::int32_t ScriptEngine::DecodeActor(ScriptThread& thread, std::int32_t operand) {
  std::int32_t index;
  if (operand == 256) {
    index = selfActor;
  } else if (operand < 0) {
    // Negative operands take the index from the stack: -1 reads the top value, -2 the one below
    // it.
    index = GetStackValue(thread, -operand - 1);
    if (faulted_) return -1;
  } else if (operand > 256) {
    const std::int32_t base = CurrentBattle != nullptr ? CurrentBattle->GetActorBase() : -1;
    if (base < 0) {
      Fault("battle actor outside a battle");
      return -1;
    }
    // 257 is the first battle actor: with a base of 40, operand 259 gives index 42.
    index = operand - 257 + base;
  } else {
    index = operand;
  }
  // Checked for all kinds of operand, since an index from the stack or a battle base can be out of
  // range too.
  if (ActorAt(index) == nullptr) {
    Fault("actor operand names no actor");
    return -1;
  }
  return index;
}
