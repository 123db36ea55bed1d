// The script interpreter beside the floor and the alternative:
//   BM_ScriptValueLoop: 100,000 rounds of a value loop (a work value counted up, a flag set from
//     its low bit, the compare) assembled and run by Execute on an actor thread of a game over
//     a written data folder; commands and all dispatches (the two commands used as values
//     included) per second and ns per round.
//   BM_CppValueLoop: the same work in plain C++ on the same game state.
//   BM_LuaValueLoop: the same loop in Lua 5.4 over two Lua tables.
//   BM_ScriptFrame: 128 actors with four threads each, every thread adding to a work value,
//     reading an actor field and yielding; one frame is the event thread and the 512 actor
//     threads, beside the 16,667 us of a 60 Hz frame.
// Three threads a real scene has, each run by the engine (BM_Script*), as a Lua 5.4 coroutine
// calling the same game functions bound as C functions (BM_Lua*), and as plain C++ (BM_Cpp*):
//   *Walk: one frame of an actor walking round a square on a flat map (the sample town's
//     villager: heading for the next corner, a step, a yield); the step's interval is cleared
//     before every frame, so the actor takes a step on each.
//   *Talk: a whole talk of four frames (the villager's without its choice window: speaker,
//     messages, key and text waits, the answer and a flag), the decide key held so every wait
//     ends at once. The bench game is not in the field mode and has no status panel: the panel
//     calls find none, in all three.
//   *Watch: one frame of a thread that checks a flag, a work value and the distance between two
//     actors, counts a work value up when all hold, and yields.
// A closing table gives ns per round of the three loops, ns per frame or talk of the three
// threads, and the ratios.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

#include "bench/sample_field.h"
#include "drivers/screen/in_process_binder.h"
#include "drivers/screen/pixel_layout.h"
#include "game/core/audio/sound_mixer.h"
#include "game/core/base/arena.h"
#include "game/core/data/archive.h"
#include "game/core/devices/plugin_host.h"
#include "game/core/input/input_state.h"
#include "game/core/state/actor.h"
#include "game/core/state/game_state.h"
#include "game/core/state/script_thread.h"
#include "game/core/world/actor_links.h"
#include "game/core/world/game.h"
#include "game/core/world/party_resources.h"
#include "game/field/script/script_engine.h"
#include "game/menus/status_panel.h"
#include "tests/support/quiet_map.h"
#include "tools/archive/archive_writer.h"
#include "tools/data_tables/table_archive.h"
#include "tools/data_tables/table_writers.h"
#include "tools/sample_data/sample_data.h"
#include "tools/script_asm/script_asm.h"

namespace {

constexpr std::int32_t kOrigin = 16;
constexpr int kRounds = 100000;
constexpr double kFrameMicros = 1e6 / 60;

constexpr char kValueLoop[] = R"(
start:  SetWork 0, [0 =]
loop:   SetWork 0, [1 +=]
        SetFlag 7, [(GetWork 0) 1 & =]
        If [(GetWork 0) 100000 >=], loop
        Return
frame:  SetWork 0, [1 +=]
        GetActorField self, 0
        Yield
        Jump frame

walk:   If [(HeadToCell 2, 17, 15, 1)], walks
        Step 2, 10
        Yield
        Jump walk
walks:  If [(HeadToCell 2, 17, 18, 1)], walkw
        Step 2, 10
        Yield
        Jump walks
walkw:  If [(HeadToCell 2, 13, 18, 1)], walkn
        Step 2, 10
        Yield
        Jump walkw
walkn:  If [(HeadToCell 2, 13, 15, 1)], walk
        Step 2, 10
        Yield
        Jump walkn

talk:   PanelBeginMessage
        PanelSetSpeaker "VILLAGER"
        PanelSetMessage "WELCOME TO THE SAMPLE TOWN."
        PanelWaitKey
        PanelClearMessage
        PanelSetMessage "DO YOU LIKE THE FOUNTAIN?"
        PanelWaitText
        If [(GetValue 15) 0 ==], said
        SetFlag 1, [1 =]
said:   PanelClearMessage
        If [(GetFlag 1)], plain
        PanelSetMessage "IT SINGS ALL DAY."
        Jump bye
plain:  PanelSetMessage "IT IS ONLY WATER."
bye:    PanelWaitKey
        PanelEndMessage
        Return

watch:  If [(GetFlag 3)], wrest
        If [(GetWork 10) 5 <], wrest
        If [(GetActorField 0, 0) (GetActorField 3, 0) - 3 <=], wrest
        If [(GetActorField 3, 0) (GetActorField 0, 0) - 3 <=], wrest
        SetWork 11, [1 +=]
wrest:  Yield
        Jump watch
)";

// The actors of the three threads, and the decide key of the talk's waits.
constexpr int kWalker = 2;
constexpr int kWatched = 3;
constexpr int kTalker = 4;
constexpr KeyMask kDecideKey = KeyMask{1} << 18;
constexpr int kTalkFrames = 4;

class BenchEngine final : public ScriptEngine {
 public:
  BenchEngine() = default;
};

// The sample data, the game with 128 actors and the engine over the assembled code.
class Field {
 public:
  Field() {
    folder_ = qrvbench::LoadSampleData("script_engine_bench");
    game_ = std::make_unique<Game>();
    Game& g = *game_;
    qrvbench::AllocateActorTables(g);
    g.actorCount = 0;
    g.state->ActorCount = 0;
    for (int i = 0; i < kMaxActors; ++i) {
      g.AddActor(ActorDescriptor{static_cast<std::uint16_t>(i), 1, 0, 0, 0, 0, 0, 0}, false);
    }
    g.scriptEngine = &engine_;
    g.scene = &map_;
    engine_.ResetStack();

    qrvtools::AssembleOptions options;
    options.origin = kOrigin;
    const qrvtools::AssembleResult out = qrvtools::Assemble(kValueLoop, "bench.qs", options);
    if (!out.ok) {
      std::fprintf(stderr, "%s", out.ErrorText().c_str());
      std::abort();
    }
    code_.assign(kOrigin, 0);
    code_.insert(code_.end(), out.bytes.begin(), out.bytes.end());
    engine_.SetCodeRegion(code_.data(), code_.size());
    start_ = static_cast<std::int32_t>(out.symbols.at("start"));
    frame_ = static_cast<std::int32_t>(out.symbols.at("frame"));
    walk_ = static_cast<std::int32_t>(out.symbols.at("walk"));
    talk_ = static_cast<std::int32_t>(out.symbols.at("talk"));
    watch_ = static_cast<std::int32_t>(out.symbols.at("watch"));
  }
  ~Field() {
    game_->scene = nullptr;
    game_.reset();
    std::filesystem::remove_all(folder_);
  }
  Field(const Field&) = delete;
  Field& operator=(const Field&) = delete;

  Game& game() { return *game_; }
  BenchEngine& engine() { return engine_; }
  std::int32_t start() const { return start_; }
  std::int32_t frame() const { return frame_; }
  std::int32_t walk() const { return walk_; }
  std::int32_t talk() const { return talk_; }
  std::int32_t watch() const { return watch_; }

 private:
  std::filesystem::path folder_;
  qrvtest::FlatMap map_;
  std::unique_ptr<Game> game_;
  BenchEngine engine_;
  std::vector<std::uint8_t> code_;
  std::int32_t start_ = 0;
  std::int32_t frame_ = 0;
  std::int32_t walk_ = 0;
  std::int32_t talk_ = 0;
  std::int32_t watch_ = 0;
};

Field& TheField() {
  static Field field;
  return field;
}

void BM_ScriptValueLoop(benchmark::State& state) {
  Field& field = TheField();
  GameState& game = *field.game().state;
  ScriptThread& thread = game.Actor[1].Script[0];
  std::int32_t registers[4] = {};
  for (auto _ : state) {
    ScriptThread::Init(&thread, field.start(), 0, 1);
    field.engine().Execute(thread, registers);
    if (game.Work[0] != kRounds || thread.Offset != 0) state.SkipWithError("the loop did not end");
  }
  const double runs = static_cast<double>(state.iterations());
  // SetWork before the loop and Return after it; three commands a round, two of them reading
  // the work value as a command of their expressions.
  state.counters["rounds/s"] = benchmark::Counter(runs * kRounds, benchmark::Counter::kIsRate);
  state.counters["commands/s"] =
      benchmark::Counter(runs * (3.0 * kRounds + 2), benchmark::Counter::kIsRate);
  state.counters["dispatches/s"] =
      benchmark::Counter(runs * (5.0 * kRounds + 2), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ScriptValueLoop)->Unit(benchmark::kMillisecond);

void BM_CppValueLoop(benchmark::State& state) {
  GameState& game = *TheField().game().state;
  for (auto _ : state) {
    game.Work[0] = 0;
    do {
      game.Work[0] += 1;
      SetFlag(game, 7, (game.Work[0] & 1) != 0);
      benchmark::DoNotOptimize(game.Work[0]);
    } while (game.Work[0] < kRounds);
    benchmark::ClobberMemory();
  }
  state.counters["rounds/s"] = benchmark::Counter(static_cast<double>(state.iterations()) * kRounds,
                                                  benchmark::Counter::kIsRate);
}
BENCHMARK(BM_CppValueLoop)->Unit(benchmark::kMillisecond);

void BM_LuaValueLoop(benchmark::State& state) {
  lua_State* lua = luaL_newstate();
  luaL_openlibs(lua);
  lua_newtable(lua);
  lua_setglobal(lua, "work");
  lua_newtable(lua);
  lua_setglobal(lua, "flags");
  const char* chunk =
      "work[0] = 0\n"
      "repeat\n"
      "  work[0] = work[0] + 1\n"
      "  flags[7] = work[0] & 1\n"
      "until work[0] >= 100000\n";
  if (luaL_loadstring(lua, chunk) != LUA_OK) {
    state.SkipWithError(lua_tostring(lua, -1));
    lua_close(lua);
    return;
  }
  for (auto _ : state) {
    lua_pushvalue(lua, -1);
    if (lua_pcall(lua, 0, 0, 0) != LUA_OK) {
      state.SkipWithError(lua_tostring(lua, -1));
      break;
    }
  }
  lua_close(lua);
  state.counters["rounds/s"] = benchmark::Counter(static_cast<double>(state.iterations()) * kRounds,
                                                  benchmark::Counter::kIsRate);
}
BENCHMARK(BM_LuaValueLoop)->Unit(benchmark::kMillisecond);

void BM_ScriptFrame(benchmark::State& state) {
  Field& field = TheField();
  GameState& game = *field.game().state;
  for (int i = 0; i < kMaxActors; ++i) {
    for (ScriptThread& thread : game.Actor[i].Script) {
      ScriptThread::Init(&thread, field.frame(), 0, i);
    }
  }
  ScriptEngine& engine = field.engine();
  for (auto _ : state) {
    engine.RunEventScript();
    for (int i = 0; i < kMaxActors; ++i) {
      for (int slot = 0; slot < 4; ++slot) engine.RunActorThread(i, slot);
    }
  }
  for (int i = 0; i < kMaxActors; ++i) {
    for (ScriptThread& thread : game.Actor[i].Script) engine.StopThread(thread);
  }
}
BENCHMARK(BM_ScriptFrame)->Unit(benchmark::kMicrosecond);

// ---- The work of the commands, as a game that embeds Lua or hard-codes its threads calls it ----

Game& TheGame() { return TheField().game(); }
Actor* ActorOf(std::int32_t index) {
  Game& game = TheGame();
  return index >= 0 && index < game.actorTableSize ? game.actors[index] : nullptr;
}

// HeadToCell: steers toward cell (x, y) at height z; 0 on arrival, else 1.
std::int32_t HeadToCell(std::int32_t index, std::int64_t x, std::int64_t y, std::int64_t z) {
  Actor* actor = ActorOf(index);
  if (actor == nullptr) return 0;
  const std::int64_t ty = y + z - actor->Z;
  if (actor->VecZ == 0 && actor->X == x && actor->Y == ty && actor->Z == z) {
    actor->Vec = -1;
    return 0;
  }
  const std::int64_t dx = x - actor->X;
  const std::int32_t sx = dx < 0 ? -1 : (dx > 0 ? 1 : 0);
  if (actor->Y == ty) {
    actor->Vec = 2 * sx + 2;
  } else if (ty < actor->Y) {
    actor->Vec = sx + 2;
  } else {
    actor->Vec = 6 - sx;
  }
  return 1;
}

// Step: one step at `speed`; the leader's steps go on the trail.
void StepActor(std::int32_t index, std::int32_t speed) {
  Game& game = TheGame();
  Actor* actor = ActorOf(index);
  if (actor == nullptr) return;
  GameState& state = *game.state;
  const std::int32_t stepped = game.StepActor(*actor, speed);
  state.HiddenWork[0] = stepped;
  if (stepped == 0 && state.ScrollTarget == index) TheField().engine().PushTrail(index);
}

// The status panel's message line.
bool PanelBegin() {
  StatusPanel* panel = TheGame().statusPanel;
  return panel == nullptr || panel->BeginMessage();
}
void PanelEnd() {
  Game& game = TheGame();
  if (StatusPanel* panel = game.statusPanel) panel->EndMessage();
  TheField().engine().messageEndTime = static_cast<std::int32_t>(game.frameCounterA);
}
void PanelSpeaker(const char* text) {
  if (StatusPanel* panel = TheGame().statusPanel) panel->SetSpeaker(text);
}
void PanelMessage(const char* text) {
  if (StatusPanel* panel = TheGame().statusPanel) panel->SetMessage(text);
}
void PanelClear() {
  if (StatusPanel* panel = TheGame().statusPanel) panel->ClearMessage(true);
}
// True when the wait is over (the thread yields either way).
bool PanelWaitKey() {
  StatusPanel* panel = TheGame().statusPanel;
  if (panel != nullptr && !panel->IsMessageDone()) return false;
  constexpr KeyMask kDecide = (KeyMask{1} << 18) | (KeyMask{1} << 26);
  if ((Input.pressed & kDecide) != 0) {
    Input.SuppressKeys(Input.pressed & ~kDecide);
    Mixer.Play(0x7004, false);
    return true;
  }
  if (panel != nullptr) panel->DrawMoreMark();
  return false;
}
bool PanelWaitText() {
  const StatusPanel* panel = TheGame().statusPanel;
  return panel == nullptr || panel->IsMessageDone();
}
// Values of the game state.
std::int32_t Work(std::int32_t n) {
  return n >= 0 && n < kWorkCount ? TheGame().state->Work[n] : 0;
}
void SetWork(std::int32_t n, std::int32_t v) {
  if (n >= 0 && n < kWorkCount) TheGame().state->Work[n] = v;
}
std::int32_t ActorX(std::int32_t index) {
  const Actor* actor = ActorOf(index);
  return actor != nullptr ? actor->X : 0;
}

// ---- The scene's three threads ----

// Puts the walker on its first corner with no step under way, the watched actor beside the
// leader, and the values the watcher and the talk read.
void SetUpScene() {
  Game& game = TheGame();
  Actor& walker = *game.actors[kWalker];
  walker.X = walker.OldX = 13;
  walker.Y = walker.OldY = 15;
  walker.Z = walker.OldZ = 1;
  walker.Ground = walker.OldGround = 1;
  walker.VecZ = 0;
  walker.Interval = 0;
  game.actors[0]->X = 30;
  game.actors[0]->Y = 30;
  game.actors[kWatched]->X = 32;
  game.actors[kWatched]->Y = 30;
  GameState& state = *game.state;
  SetFlag(state, 3, true);
  SetFlag(state, 1, false);
  state.Work[10] = 2;
  state.Work[11] = 0;
  state.MenuSelect = 0;
}

// One frame of the walker: its last step is over, as the actors' update leaves it.
void StepDone() {
  Actor& walker = *TheGame().actors[kWalker];
  walker.Interval = 0;
  walker.OldX = walker.X;
  walker.OldY = walker.Y;
  walker.OldZ = walker.Z;
  walker.OldGround = walker.Ground;
}

// Round the square one cell a frame: four east, three south, four west, three north.
void CheckWalked(benchmark::State& state) {
  const auto k = static_cast<std::int32_t>(state.iterations() % 14);
  std::int32_t x = 13;
  std::int32_t y = 15;
  if (k <= 4) {
    x += k;
  } else if (k <= 7) {
    x = 17;
    y += k - 4;
  } else if (k <= 11) {
    x = 17 - (k - 7);
    y = 18;
  } else {
    y = 18 - (k - 11);
  }
  const Actor& walker = *TheGame().actors[kWalker];
  if (walker.X != x || walker.Y != y) state.SkipWithError("the walker is off its round");
}

void BM_ScriptWalk(benchmark::State& state) {
  Field& field = TheField();
  SetUpScene();
  ScriptThread& thread = field.game().state->Actor[kWalker].Script[0];
  ScriptThread::Init(&thread, field.walk(), 0, kWalker);
  for (auto _ : state) {
    StepDone();
    field.engine().RunActorThread(kWalker, 0);
  }
  CheckWalked(state);
  field.engine().StopThread(thread);
}
BENCHMARK(BM_ScriptWalk);

void BM_CppWalk(benchmark::State& state) {
  SetUpScene();
  static constexpr std::int32_t kCorners[4][2] = {{17, 15}, {17, 18}, {13, 18}, {13, 15}};
  int corner = 0;
  for (auto _ : state) {
    StepDone();
    while (HeadToCell(kWalker, kCorners[corner][0], kCorners[corner][1], 1) == 0) {
      corner = (corner + 1) % 4;
    }
    StepActor(kWalker, 10);
  }
  CheckWalked(state);
}
BENCHMARK(BM_CppWalk);

// Lua: the game functions as C functions, and a coroutine per thread.
int LuaHeadToCell(lua_State* lua) {
  lua_pushinteger(lua, HeadToCell(static_cast<std::int32_t>(luaL_checkinteger(lua, 1)),
                                  luaL_checkinteger(lua, 2), luaL_checkinteger(lua, 3),
                                  luaL_checkinteger(lua, 4)));
  return 1;
}
int LuaStep(lua_State* lua) {
  StepActor(static_cast<std::int32_t>(luaL_checkinteger(lua, 1)),
            static_cast<std::int32_t>(luaL_checkinteger(lua, 2)));
  return 0;
}
int LuaPanelBegin(lua_State* lua) {
  lua_pushboolean(lua, PanelBegin() ? 1 : 0);
  return 1;
}
int LuaPanelEnd(lua_State*) {
  PanelEnd();
  return 0;
}
int LuaPanelSpeaker(lua_State* lua) {
  PanelSpeaker(luaL_checkstring(lua, 1));
  return 0;
}
int LuaPanelMessage(lua_State* lua) {
  PanelMessage(luaL_checkstring(lua, 1));
  return 0;
}
int LuaPanelClear(lua_State*) {
  PanelClear();
  return 0;
}
int LuaPanelWaitKey(lua_State* lua) {
  lua_pushboolean(lua, PanelWaitKey() ? 1 : 0);
  return 1;
}
int LuaPanelWaitText(lua_State* lua) {
  lua_pushboolean(lua, PanelWaitText() ? 1 : 0);
  return 1;
}
int LuaMenuSelect(lua_State* lua) {
  lua_pushinteger(lua, TheGame().state->MenuSelect);
  return 1;
}
int LuaGetFlag(lua_State* lua) {
  lua_pushinteger(lua, GetFlag(*TheGame().state, static_cast<int>(luaL_checkinteger(lua, 1))));
  return 1;
}
int LuaSetFlag(lua_State* lua) {
  SetFlag(*TheGame().state, static_cast<int>(luaL_checkinteger(lua, 1)),
          luaL_checkinteger(lua, 2) != 0);
  return 0;
}
int LuaGetWork(lua_State* lua) {
  lua_pushinteger(lua, Work(static_cast<std::int32_t>(luaL_checkinteger(lua, 1))));
  return 1;
}
int LuaSetWork(lua_State* lua) {
  SetWork(static_cast<std::int32_t>(luaL_checkinteger(lua, 1)),
          static_cast<std::int32_t>(luaL_checkinteger(lua, 2)));
  return 0;
}
int LuaActorX(lua_State* lua) {
  lua_pushinteger(lua, ActorX(static_cast<std::int32_t>(luaL_checkinteger(lua, 1))));
  return 1;
}

constexpr char kLuaThreads[] = R"(
local yield = coroutine.yield
walk = function()
  local corners = {{17, 15}, {17, 18}, {13, 18}, {13, 15}}
  local c = 1
  while true do
    if head_to_cell(2, corners[c][1], corners[c][2], 1) == 0 then
      c = c % 4 + 1
    else
      step(2, 10)
      yield()
    end
  end
end
talk = function()
  while true do
    while not panel_begin() do yield() end
    panel_speaker("VILLAGER")
    panel_message("WELCOME TO THE SAMPLE TOWN.")
    repeat local over = panel_wait_key(); yield() until over
    panel_clear()
    panel_message("DO YOU LIKE THE FOUNTAIN?")
    repeat local over = panel_wait_text(); yield() until over
    if menu_select() == 0 then set_flag(1, 1) end
    panel_clear()
    if get_flag(1) ~= 0 then
      panel_message("IT SINGS ALL DAY.")
    else
      panel_message("IT IS ONLY WATER.")
    end
    repeat local over = panel_wait_key(); yield() until over
    panel_end()
    -- the thread ends: the next talk starts on the next frame
    yield()
  end
end
watch = function()
  while true do
    if get_flag(3) ~= 0 and get_work(10) < 5 and actor_x(0) - actor_x(3) <= 3 and
       actor_x(3) - actor_x(0) <= 3 then
      set_work(11, get_work(11) + 1)
    end
    yield()
  end
end
)";

// A Lua state with the game functions and the three thread functions.
class LuaScene {
 public:
  LuaScene() : lua_(luaL_newstate()) {
    luaL_openlibs(lua_);
    static constexpr luaL_Reg kFunctions[] = {
        {"head_to_cell", &LuaHeadToCell},
        {"step", &LuaStep},
        {"panel_begin", &LuaPanelBegin},
        {"panel_end", &LuaPanelEnd},
        {"panel_speaker", &LuaPanelSpeaker},
        {"panel_message", &LuaPanelMessage},
        {"panel_clear", &LuaPanelClear},
        {"panel_wait_key", &LuaPanelWaitKey},
        {"panel_wait_text", &LuaPanelWaitText},
        {"menu_select", &LuaMenuSelect},
        {"get_flag", &LuaGetFlag},
        {"set_flag", &LuaSetFlag},
        {"get_work", &LuaGetWork},
        {"set_work", &LuaSetWork},
        {"actor_x", &LuaActorX},
    };
    for (const luaL_Reg& f : kFunctions) lua_register(lua_, f.name, f.func);
    if (luaL_dostring(lua_, kLuaThreads) != LUA_OK) {
      std::fprintf(stderr, "%s\n", lua_tostring(lua_, -1));
      std::abort();
    }
  }
  ~LuaScene() { lua_close(lua_); }
  LuaScene(const LuaScene&) = delete;
  LuaScene& operator=(const LuaScene&) = delete;

  // A coroutine of the global function `name`, kept on the main stack.
  lua_State* Thread(const char* name) {
    lua_State* thread = lua_newthread(lua_);
    lua_getglobal(thread, name);
    return thread;
  }
  // One frame of a coroutine: false when it failed or ended.
  bool Resume(lua_State* thread) {
    int results = 0;
    const int status = lua_resume(thread, lua_, 0, &results);
    lua_pop(thread, results);
    return status == LUA_YIELD;
  }

 private:
  lua_State* lua_;
};

void BM_LuaWalk(benchmark::State& state) {
  SetUpScene();
  LuaScene lua;
  lua_State* thread = lua.Thread("walk");
  for (auto _ : state) {
    StepDone();
    if (!lua.Resume(thread)) {
      state.SkipWithError("the Lua thread failed");
      break;
    }
  }
  CheckWalked(state);
}
BENCHMARK(BM_LuaWalk);

void CheckTalked(benchmark::State& state) {
  if (GetFlag(*TheGame().state, 1) != 1) state.SkipWithError("the talk did not answer");
}

void BM_ScriptTalk(benchmark::State& state) {
  Field& field = TheField();
  SetUpScene();
  ScriptThread& thread = field.game().state->Actor[kTalker].Script[0];
  for (auto _ : state) {
    ScriptThread::Init(&thread, field.talk(), 0, kTalker);
    for (int frame = 0; frame < kTalkFrames; ++frame) {
      Input.pressed = kDecideKey;
      field.engine().RunActorThread(kTalker, 0);
    }
    if (thread.Offset != 0) state.SkipWithError("the talk did not end");
  }
  CheckTalked(state);
}
BENCHMARK(BM_ScriptTalk);

void BM_CppTalk(benchmark::State& state) {
  SetUpScene();
  GameState& game = *TheGame().state;
  for (auto _ : state) {
    // Each wait ends at once: a frame ends after each.
    Input.pressed = kDecideKey;
    if (!PanelBegin()) continue;
    PanelSpeaker("VILLAGER");
    PanelMessage("WELCOME TO THE SAMPLE TOWN.");
    benchmark::DoNotOptimize(PanelWaitKey());
    Input.pressed = kDecideKey;
    PanelClear();
    PanelMessage("DO YOU LIKE THE FOUNTAIN?");
    benchmark::DoNotOptimize(PanelWaitText());
    Input.pressed = kDecideKey;
    if (game.MenuSelect == 0) SetFlag(game, 1, true);
    PanelClear();
    PanelMessage(GetFlag(game, 1) != 0 ? "IT SINGS ALL DAY." : "IT IS ONLY WATER.");
    benchmark::DoNotOptimize(PanelWaitKey());
    Input.pressed = kDecideKey;
    PanelEnd();
  }
  CheckTalked(state);
}
BENCHMARK(BM_CppTalk);

void BM_LuaTalk(benchmark::State& state) {
  SetUpScene();
  LuaScene lua;
  lua_State* thread = lua.Thread("talk");
  for (auto _ : state) {
    for (int frame = 0; frame < kTalkFrames; ++frame) {
      Input.pressed = kDecideKey;
      if (!lua.Resume(thread)) {
        state.SkipWithError("the Lua thread failed");
        break;
      }
    }
  }
  CheckTalked(state);
}
BENCHMARK(BM_LuaTalk);

void CheckWatched(benchmark::State& state) {
  if (TheGame().state->Work[11] != static_cast<std::int32_t>(state.iterations())) {
    state.SkipWithError("the watcher did not count every frame");
  }
}

void BM_ScriptWatch(benchmark::State& state) {
  Field& field = TheField();
  SetUpScene();
  ScriptThread& thread = field.game().state->Actor[kWatched].Script[0];
  ScriptThread::Init(&thread, field.watch(), 0, kWatched);
  for (auto _ : state) field.engine().RunActorThread(kWatched, 0);
  CheckWatched(state);
  field.engine().StopThread(thread);
}
BENCHMARK(BM_ScriptWatch);

void BM_CppWatch(benchmark::State& state) {
  SetUpScene();
  GameState& game = *TheGame().state;
  for (auto _ : state) {
    if (GetFlag(game, 3) != 0 && Work(10) < 5 && ActorX(0) - ActorX(kWatched) <= 3 &&
        ActorX(kWatched) - ActorX(0) <= 3) {
      SetWork(11, Work(11) + 1);
    }
    benchmark::ClobberMemory();
  }
  CheckWatched(state);
}
BENCHMARK(BM_CppWatch);

void BM_LuaWatch(benchmark::State& state) {
  SetUpScene();
  LuaScene lua;
  lua_State* thread = lua.Thread("watch");
  for (auto _ : state) {
    if (!lua.Resume(thread)) {
      state.SkipWithError("the Lua thread failed");
      break;
    }
  }
  CheckWatched(state);
}
BENCHMARK(BM_LuaWatch);

// Prints the figures, then ns per round of the three loops with the ratios, and the frame
// beside the 60 Hz frame period.
class ClosingReporter : public benchmark::ConsoleReporter {
 public:
  ClosingReporter() : ConsoleReporter(OO_Tabular) {}

  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.run_type == Run::RT_Iteration && !run.error_occurred && run.iterations > 0) {
        seconds_[run.run_name.function_name] =
            run.real_accumulated_time / static_cast<double>(run.iterations);
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }

  void Finalize() override {
    ConsoleReporter::Finalize();
    const double ours = Round("BM_ScriptValueLoop");
    const double cpp = Round("BM_CppValueLoop");
    const double lua = Round("BM_LuaValueLoop");
    std::printf("\nValue loop, ns per round (ratios above 1: ours is slower)\n\n");
    std::printf("| ours | plain C++ | Lua 5.4 | ours / C++ | ours / Lua |\n");
    std::printf("|---:|---:|---:|---:|---:|\n");
    std::printf("| %.2f | %.2f | %.2f | %s | %s |\n", ours, cpp, lua, Ratio(ours, cpp).c_str(),
                Ratio(ours, lua).c_str());
    std::printf("\nScene threads, ns per frame (the talk: per talk of %d frames)\n\n", kTalkFrames);
    std::printf("| thread | ours | plain C++ | Lua 5.4 | ours / C++ | ours / Lua |\n");
    std::printf("|---|---:|---:|---:|---:|---:|\n");
    for (const char* name : {"Walk", "Talk", "Watch"}) {
      const double o = Nanos(std::string("BM_Script") + name);
      const double c = Nanos(std::string("BM_Cpp") + name);
      const double l = Nanos(std::string("BM_Lua") + name);
      std::printf("| %s | %.1f | %.1f | %.1f | %s | %s |\n", name, o, c, l, Ratio(o, c).c_str(),
                  Ratio(o, l).c_str());
    }
    const auto frame = seconds_.find("BM_ScriptFrame");
    if (frame != seconds_.end()) {
      const double micros = frame->second * 1e6;
      std::printf("\nScript frame (512 threads): %.1f us, %.2f%% of the %.0f us of a 60 Hz frame\n",
                  micros, 100 * micros / kFrameMicros, kFrameMicros);
    }
    std::fflush(stdout);
  }

 private:
  double Round(const std::string& name) const {
    const auto found = seconds_.find(name);
    return found == seconds_.end() ? -1 : found->second * 1e9 / kRounds;
  }
  double Nanos(const std::string& name) const {
    const auto found = seconds_.find(name);
    return found == seconds_.end() ? -1 : found->second * 1e9;
  }
  static std::string Ratio(double a, double b) {
    if (a <= 0 || b <= 0) return "-";
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", a / b);
    return text;
  }

  std::map<std::string, double> seconds_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  ClosingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
