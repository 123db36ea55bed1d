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
// A closing table gives ns per round of the three loops and the ratios.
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
#include "game/core/base/arena.h"
#include "game/core/data/archive.h"
#include "game/core/devices/plugin_host.h"
#include "game/core/state/actor.h"
#include "game/core/state/game_state.h"
#include "game/core/state/script_thread.h"
#include "game/core/world/actor_links.h"
#include "game/core/world/game.h"
#include "game/core/world/party_resources.h"
#include "game/field/script/script_engine.h"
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
)";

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
  }
  ~Field() {
    game_.reset();
    std::filesystem::remove_all(folder_);
  }
  Field(const Field&) = delete;
  Field& operator=(const Field&) = delete;

  Game& game() { return *game_; }
  BenchEngine& engine() { return engine_; }
  std::int32_t start() const { return start_; }
  std::int32_t frame() const { return frame_; }

 private:
  std::filesystem::path folder_;
  std::unique_ptr<Game> game_;
  BenchEngine engine_;
  std::vector<std::uint8_t> code_;
  std::int32_t start_ = 0;
  std::int32_t frame_ = 0;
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
  static std::string Ratio(double a, double b) {
    if (a <= 0 || b <= 0) return "-";
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", a / b);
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
