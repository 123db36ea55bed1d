#pragma once

#include <cstddef>
#include <cstdint>

#include "game/field/script/script_op_table.h"

class Game;
class ScriptCursor;
struct Actor;
struct GameState;
struct ScriptThread;

// Bytes of script code reachable by offset: offsets `start` .. `start + size - 1` lie at
// `bytes`. The scene file and its companions form one region; files run later add their own.
struct ScriptCodeRegion {
  std::int64_t start = 0;
  std::size_t size = 0;
  const std::uint8_t* bytes = nullptr;

  bool Holds(std::int64_t offset, std::size_t n) const {
    return bytes != nullptr && offset >= start && n <= size &&
           offset - start <= static_cast<std::int64_t>(size - n);
  }
};

// The event-script interpreter of the field. It runs script threads over the code of the
// current scene on the shared stack of the live game state. Made in the arena by the field
// mode; never deleted. The members the game object calls are virtual so its tests record them.
//
// Script code is trusted by the scripts' authors but comes from disk: whatever a correct script
// never does (a read outside the code, an exhausted stack, an actor operand that names no
// actor, an endless loop) stops only the thread that does it, with one line on stderr.
class ScriptEngine {
 public:
  // What the engine works on when no game object exists (tests, fuzzing): the state, its
  // 128-entry actor table and the frame counter the timed waits may use.
  struct World {
    GameState* state = nullptr;
    Actor** actors = nullptr;
    const std::uint32_t* frameCounterA = nullptr;
  };

  explicit ScriptEngine(const ScriptOpTable& ops = GameScriptOps());
  ScriptEngine(const ScriptEngine&) = delete;
  ScriptEngine& operator=(const ScriptEngine&) = delete;

  // Runs on `world` instead of the game object's state from now on.
  void AttachWorld(const World& world) { world_ = world; }

  // ---- What the game object calls ----
  // One frame of the event thread.
  virtual void RunEventScript();
  // Script thread `slot` (0..3) of actor `index`.
  virtual void RunActorThread(std::int32_t index, std::int32_t slot);
  // Drops every script state of the scene being left; the threads are not touched.
  virtual void Reset();
  // Script code offsets count from this scene file's first byte from now on; the code runs to
  // the end of the scene's companions.
  virtual void SetCodeBase(const std::uint8_t* sceneFile);
  // True while the field's event script is requested or running.
  virtual bool HasEventScript();

  // ---- Threads and the shared stack ----
  void ResetPointerState();
  void ResetStack();
  void StopThread(ScriptThread& thread);
  // slot 0..3 one thread, negative all four; another slot does nothing.
  void StopActorThreads(Actor& actor, std::int32_t slot);
  void Push(ScriptThread& thread, std::int32_t value);
  std::int32_t Pop(ScriptThread& thread);
  std::int32_t GetStackValue(ScriptThread& thread, std::int32_t depth);
  void SetStackValue(ScriptThread& thread, std::int32_t depth, std::int32_t value);

  // Runs the thread until it yields or stops; returns the fourth register.
  std::int32_t Execute(ScriptThread& thread, std::int32_t (&registers)[4]);
  // Runs code at `offset` at once on a temporary thread.
  void Run(std::int32_t offset, std::uint8_t immediate);
  bool LockActor(std::int32_t index);
  std::int32_t ThreadClock(const ScriptThread& thread);

  // The battle's entry points; a slot outside 0..3 does nothing.
  void CallActorThread(Actor& actor, std::int32_t slot, std::int32_t a1, std::int32_t a2,
                       std::int32_t a3, std::int32_t a4, std::int32_t a5, std::int32_t a6,
                       std::int32_t a7, std::int32_t a8, std::int32_t a9);
  void CallActorThread1(Actor& actor, std::int32_t slot, std::int32_t a1);
  bool IsActorThreadRunning(const Actor& actor, std::int32_t slot) const;

  // ---- Expressions ----
  std::int32_t Evaluate(ScriptThread& thread, ScriptCursor& cursor, std::int32_t initial);

  // ---- Operands ----
  // The actor index an actor operand names, or -1 after a fault.
  std::int32_t DecodeActor(ScriptThread& thread, std::int32_t operand);
  // Adds the cell under the actor, as seen on the ground, to the trail ring.
  void PushTrail(std::int32_t actorIndex);

  // ---- Walking (the walker's Status bit 0x80 is set while a search runs) ----
  // Each answers a direction, or -1 when none was found.
  std::int32_t PathToActor(std::int32_t walker, std::int32_t target, bool stopOnArrival);
  std::int32_t PathToCell(std::int32_t walker, std::int32_t x, std::int32_t y, std::int32_t z);
  // The actor the pointer names and the walker can reach, or -1.
  std::int32_t PickActorPath(std::int32_t walker);
  // The first step toward the cell under the pointer, or -1; stores the cell on success.
  std::int32_t PickCellPath(std::int32_t walker);

  // ---- Code regions ----
  void SetCodeRegion(const std::uint8_t* base, std::size_t size);
  // Commands a chain of runs, or an outermost evaluation, may run before it counts as caught
  // in a loop (1,048,576 unless set); tests and the fuzz target set fewer to reach it quickly.
  void SetCommandBudgetForTests(std::uint32_t commands) { commandBudget_ = commands; }
  // Counts a dear command against the chain's command budget as `commands` plain ones, so that
  // a loop of it is caught in about the time a loop of plain commands is.
  void ChargeCommands(std::uint64_t commands);
  // Offsets from the scene file of companions 0x1025 and 0x1026, where the battle's threads
  // start; -1 while none is loaded.
  void SetCompanionOffsets(std::int32_t first, std::int32_t second) {
    companionOffsets_[0] = first;
    companionOffsets_[1] = second;
  }
  // The region that holds `n` bytes at `offset`; null when none does.
  const ScriptCodeRegion* RegionOf(std::int64_t offset, std::size_t n) const {
    for (const ScriptCodeRegion& region : regions_) {
      if (region.Holds(offset, n)) return &region;
    }
    return nullptr;
  }
  const std::uint8_t* CodeBase() const { return regions_[0].bytes; }

  // Adds the code of a file loaded after the scene for its lifetime: threads run it at
  // Offset(). Without a scene there is nothing to count from and no region is added.
  class ScopedCodeRegion {
   public:
    ScopedCodeRegion(ScriptEngine& engine, const std::uint8_t* bytes, std::size_t size);
    ~ScopedCodeRegion();
    ScopedCodeRegion(const ScopedCodeRegion&) = delete;
    ScopedCodeRegion& operator=(const ScopedCodeRegion&) = delete;

    // The offset of the file's first byte from the scene file; -1 without a region.
    std::int32_t Offset() const { return offset_; }

   private:
    ScriptEngine& engine_;
    int slot_ = -1;
    std::int32_t offset_ = -1;
  };

  // ---- Faults ----
  // Ends the current handler's work: its thread stops once the handler returns. The first
  // fault of a dispatch is the one reported.
  void Fault(const char* what);
  bool Faulted() const { return faulted_; }
  // The opcode being dispatched, -1 outside a dispatch.
  int CurrentOpcode() const { return currentOpcode_; }
  const ScriptOpTable& Ops() const { return ops_; }

  // ---- The world ----
  GameState& State() const { return runState_ != nullptr ? *runState_ : WorldState(); }
  // The 128-entry actor table; null without a scene.
  Actor** Actors() const;
  // Null when the engine runs on an attached world.
  Game* GameObject() const;
  // The actor at an index, null when it names none.
  Actor* ActorAt(std::int32_t index) const;

  // ---- The record (the command handlers work on it) ----
  std::uint8_t immediate = 0;
  std::uint8_t targetCacheValid = 0;
  std::uint8_t cellWalk = 0;
  std::int32_t selfActor = 0;
  std::int32_t lastTouchedActor = -1;
  std::int32_t result = 0;
  std::int32_t zoneFacing = -1;
  std::int32_t messageEndTime = 0;
  std::int32_t valueStack[256] = {};
  std::int32_t walkTarget = -1;
  std::int32_t lastPicked = -1;
  std::int32_t pickWalkerPos[3] = {};
  std::int32_t pickTargetPos[3] = {};
  std::int32_t pickedCell[3] = {};
  std::int32_t pickedFacing = -1;
  std::uint32_t fadeStart = 0;
  std::int32_t fadeLength = 0;
  std::uint32_t timerStart = 0;
  std::int32_t trail[16][3] = {};
  std::int32_t trailOldest = 0;
  std::int32_t trailNewest = 0;
  char messageText[256] = {};

 protected:
  ~ScriptEngine() = default;

 private:
  friend class ScriptCursor;
  static constexpr int kMaxRegions = 4;

  // The attached world's state, else the game object's.
  GameState& WorldState() const;
  // Stops a thread after a fault and writes its line.
  void ReportFault(ScriptThread& thread, std::int64_t offset, int opcode);
  // A node index met on a chain; faults outside the stack.
  bool ValidNode(std::int32_t node);
  // The thread's stack node at `depth`, -1 after a fault.
  std::int32_t NodeAt(ScriptThread& thread, std::int32_t depth);
  // Hands a thread's remaining nodes back to the free list.
  void ReleaseStack(ScriptThread& thread);
  bool EvaluateNested(ScriptThread& thread, ScriptCursor& cursor, int& stackTop);
  // The innermost copy under way of a thread that runs a command as a value, or null.
  const ScriptThread* LiveCopyOf(const ScriptThread& thread) const;
  // Hands the stack a thread's record now holds to its copies under way.
  void ShareStack(const ScriptThread& thread);
  void CallThread(Actor& actor, std::int32_t slot, std::int32_t companion, std::int32_t status,
                  const std::int32_t* values, int count);
  // A path search counts against the chain's command budget as one command for every step it
  // tried: a loop of searches is caught in about the time a loop of plain commands is, not
  // after a million searches.
  void ChargeSearch(std::uint32_t expanded);

  const ScriptOpTable& ops_;
  World world_;
  // The state Execute runs on, for as long as it runs: the state of a game object or world
  // does not change under a running thread.
  GameState* runState_ = nullptr;
  // The game object a thread of the frame runs on (RunActorThread), for as long as it runs;
  // null otherwise.
  Game* frameGame_ = nullptr;
  ScriptCodeRegion regions_[kMaxRegions];
  std::int32_t companionOffsets_[2] = {-1, -1};
  bool faulted_ = false;
  // Engine records live in the arena and are never destroyed: no member owns heap memory.
  const char* faultWhat_ = "";
  int currentOpcode_ = -1;
  // Value-stack words in use by the evaluations under way; each nested one starts below.
  int valueTop_ = 256;
  // The first word below the current evaluation's own values.
  int evalBase_ = 256;
  int evalDepth_ = 0;
  int runDepth_ = 0;
  // Set by a run refused for its depth until the chain of runs above it has unwound.
  bool runOverflow_ = false;
  // A command run as a value runs on a copy of its thread, whose other changes are dropped;
  // the copy holds the thread's live stack until the command ends, while the thread's record
  // stays reachable through the state (a command may stop or restart it). The copies under
  // way, innermost first; `owner` is the record the chain of copies started from.
  struct NestedCopy {
    const ScriptThread* owner;
    ScriptThread* copy;
    NestedCopy* outer;
  };
  NestedCopy* nestedCopies_ = nullptr;
  // Commands run as values within the outermost evaluation.
  std::uint32_t nestedCommands_ = 0;
  // Commands dispatched by the outermost Execute and every run nested in it: one budget for
  // the chain, so a loop that starts a looping run stops within the budget.
  std::uint32_t chainDispatches_ = 0;
  std::uint32_t commandBudget_ = 1u << 20;
  int executeDepth_ = 0;
  // Faults reported within that chain: a loop that faults on every turn writes a few lines,
  // not a million.
  std::uint32_t chainReports_ = 0;
};
