// The map's path search (a breadth-first search that steps a probe actor through the game's
// movement rule, at most 63 steps in a 64 x 40 window) on an open field, a maze and an
// unreachable goal, printed in us per search with the nodes it expanded per second, beside a
// textbook breadth-first search and an A* (Manhattan distance, binary heap) over the same
// window with passability taken from the same cells beforehand.
//
// The battle's grid on the same fields: the flood fill that builds it from the leader (over a
// 64 x 80 open view, beside a textbook eight-way flood of as many open cells) and its path
// search between the layouts' start and goal cells, beside the textbook breadth-first search.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <new>
#include <optional>
#include <queue>
#include <vector>

#include "bench/ratio_table.h"
#include "drivers/screen/in_process_binder.h"
#include "game/battle/control/battle.h"
#include "game/core/base/arena.h"
#include "game/core/data/archive.h"
#include "game/core/data/settings.h"
#include "game/core/devices/plugin_host.h"
#include "game/core/devices/screen_handles.h"
#include "game/core/state/actor.h"
#include "game/core/state/game_state.h"
#include "game/core/world/actor_links.h"
#include "game/core/world/game.h"
#include "game/field/maps/map.h"
#include "host/clock.h"
#include "tests/support/quiet_map.h"
#include "tools/archive/archive_writer.h"
#include "tools/data_tables/table_archive.h"
#include "tools/sample_data/sample_data.h"

namespace {

constexpr int kWindowColumns = 64;
constexpr int kWindowRows = 40;

struct Layout {
  const char* name;
  std::int32_t startX, startY, goalX, goalY;
  // Walls of blocked cells: x, y, width, height.
  std::vector<std::array<int, 4>> walls;
};

// Flat ground of height 1 (actors stand at level 2) with the layout's walls.
void Build(Map& map, const Layout& layout) {
  for (std::int32_t y = 0; y < kMapRows; ++y) {
    for (std::int32_t x = 0; x < kMapColumns; ++x) {
      map.Cell(x, y) = MapCell{1,
                               1,
                               1,
                               kNoUpperChip,
                               0,
                               static_cast<std::uint16_t>(x),
                               static_cast<std::uint16_t>(y),
                               0,
                               0,
                               0xFF,
                               0};
    }
  }
  for (const auto& w : layout.walls) {
    for (int y = w[1]; y < w[1] + w[3]; ++y) {
      for (int x = w[0]; x < w[0] + w[2]; ++x) map.Cell(x, y).levelMask |= kBlockedCellBit;
    }
  }
  map.SetScrollBounds(0, 0, kMapColumns * 16, kMapRows * 16);
  map.SetScroll(0, 0);
}

std::vector<Layout> Layouts() {
  Layout open{"open", 8, 20, 48, 20, {}};
  Layout maze{"maze", 4, 4, 40, 30, {}};
  for (int i = 0; i < 6; ++i) {
    const int x = 8 + 6 * i;
    maze.walls.push_back(i % 2 == 0 ? std::array<int, 4>{x, 0, 2, 32}
                                    : std::array<int, 4>{x, 8, 2, 32});
  }
  Layout closed{"unreachable",
                8,
                20,
                40,
                20,
                {{36, 16, 10, 1}, {36, 24, 10, 1}, {36, 16, 1, 9}, {45, 16, 1, 9}}};
  return {open, maze, closed};
}

// Passability of the window as the comparators see it: both cells under a two-cell actor open.
std::vector<bool> Passable(const Map& map) {
  std::vector<bool> open(kWindowColumns * kWindowRows);
  for (int y = 0; y < kWindowRows; ++y) {
    for (int x = 0; x < kWindowColumns; ++x) {
      const int cx = x - 16;
      const int cy = y - 10;
      open[y * kWindowColumns + x] = cx >= 0 && cy >= 0 && cx + 1 < kMapColumns && cy < kMapRows &&
                                     (map.Cell(cx, cy).levelMask & kBlockedCellBit) == 0 &&
                                     (map.Cell(cx + 1, cy).levelMask & kBlockedCellBit) == 0;
    }
  }
  return open;
}

constexpr int kDx[4] = {-1, 0, 1, 0};
constexpr int kDy[4] = {0, -1, 0, 1};

int TextbookBfs(const std::vector<bool>& open, int start, int goal, std::int64_t& expanded) {
  std::vector<int> dist(open.size(), -1);
  std::queue<int> queue;
  dist[start] = 0;
  queue.push(start);
  while (!queue.empty()) {
    const int at = queue.front();
    queue.pop();
    ++expanded;
    if (at == goal) return dist[at];
    for (int d = 0; d < 4; ++d) {
      const int x = at % kWindowColumns + kDx[d];
      const int y = at / kWindowColumns + kDy[d];
      if (x < 0 || y < 0 || x >= kWindowColumns || y >= kWindowRows) continue;
      const int next = y * kWindowColumns + x;
      if (!open[next] || dist[next] >= 0) continue;
      dist[next] = dist[at] + 1;
      queue.push(next);
    }
  }
  return -1;
}

int AStar(const std::vector<bool>& open, int start, int goal, std::int64_t& expanded) {
  const auto h = [goal](int at) {
    return std::abs(at % kWindowColumns - goal % kWindowColumns) +
           std::abs(at / kWindowColumns - goal / kWindowColumns);
  };
  std::vector<int> g(open.size(), -1);
  using Entry = std::pair<int, int>;
  std::priority_queue<Entry, std::vector<Entry>, std::greater<>> heap;
  g[start] = 0;
  heap.push({h(start), start});
  while (!heap.empty()) {
    const auto [f, at] = heap.top();
    heap.pop();
    if (f - h(at) > g[at]) continue;
    ++expanded;
    if (at == goal) return g[at];
    for (int d = 0; d < 4; ++d) {
      const int x = at % kWindowColumns + kDx[d];
      const int y = at / kWindowColumns + kDy[d];
      if (x < 0 || y < 0 || x >= kWindowColumns || y >= kWindowRows) continue;
      const int next = y * kWindowColumns + x;
      if (!open[next] || (g[next] >= 0 && g[next] <= g[at] + 1)) continue;
      g[next] = g[at] + 1;
      heap.push({g[next] + h(next), next});
    }
  }
  return -1;
}

Game* gGame = nullptr;
qrvtest::QuietMap* gMap = nullptr;

enum class Searcher { kMap, kBfs, kAStar };

void BM_PathSearch(benchmark::State& state, int layoutIndex, Searcher searcher) {
  const Layout layout = Layouts()[static_cast<std::size_t>(layoutIndex)];
  Build(*gMap, layout);
  Actor& walker = gGame->state->Actor[0];
  walker.X = layout.startX;
  walker.Y = layout.startY;
  walker.Z = 2;
  walker.Ground = 2;
  walker.Status = 0x80;  // the path commands' mark on the walker
  const std::vector<bool> open = Passable(*gMap);
  const int start = (layout.startY + 10) * kWindowColumns + layout.startX + 16;
  const int goal = (layout.goalY + 10) * kWindowColumns + layout.goalX + 16;
  std::int64_t expanded = 0;
  for (auto _ : state) {
    int result = 0;
    switch (searcher) {
      case Searcher::kMap:
        result =
            gMap->PathToCell(layout.startX, layout.startY, 2, 4, layout.goalX, layout.goalY, 2);
        expanded += gMap->pathStats.expanded;
        break;
      case Searcher::kBfs:
        result = TextbookBfs(open, start, goal, expanded);
        break;
      case Searcher::kAStar:
        result = AStar(open, start, goal, expanded);
        break;
    }
    benchmark::DoNotOptimize(result);
  }
  state.counters["nodes/s"] =
      benchmark::Counter(static_cast<double>(expanded), benchmark::Counter::kIsRate);
}

// ---- The battle grid ----

Battle* gBattle = nullptr;

constexpr std::int32_t kLevel = 2;

// The cell each layout's grid is flooded from: one the start reaches, with the start and the
// goal within the grid's 64 columns (the maze's start lies in a pocket of the window, as it
// does for the map rows, so its grid is that pocket).
constexpr std::int32_t kLeaders[3][2] = {{28, 20}, {4, 4}, {24, 20}};

void SetBattleView(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1) {
  gBattle->view[0] = x0;
  gBattle->view[1] = y0;
  gBattle->view[2] = x1;
  gBattle->view[3] = y1;
}

// Eight-way flood of a columns x rows field of open cells from its middle.
std::int64_t TextbookFlood(std::vector<std::int32_t>& seen, int columns, int rows) {
  std::fill(seen.begin(), seen.end(), 0);
  std::queue<int> queue;
  const int start = rows / 2 * columns + columns / 2;
  seen[static_cast<std::size_t>(start)] = 1;
  queue.push(start);
  std::int64_t reached = 0;
  while (!queue.empty()) {
    const int at = queue.front();
    queue.pop();
    ++reached;
    for (int dy = -1; dy <= 1; ++dy) {
      for (int dx = -1; dx <= 1; ++dx) {
        const int x = at % columns + dx;
        const int y = at / columns + dy;
        if ((dx == 0 && dy == 0) || x < 0 || y < 0 || x >= columns || y >= rows) continue;
        const auto next = static_cast<std::size_t>(y * columns + x);
        if (seen[next] != 0) continue;
        seen[next] = 1;
        queue.push(static_cast<int>(next));
      }
    }
  }
  return reached;
}

enum class FloodKind { kBattle, kTextbook };

void BM_BattleGrid(benchmark::State& state, FloodKind kind) {
  Build(*gMap, Layouts()[0]);
  // A 64 x 80 view around a leader in the map's middle.
  const std::int32_t x = 64;
  const std::int32_t y = 48;
  SetBattleView(x - 32, y - 40, x + 32, y + 39);
  std::vector<std::int32_t> seen(kGridColumns * kWorkGridRows);
  for (auto _ : state) {
    if (kind == FloodKind::kBattle) {
      void* const mark = ArenaAlloc(0);
      gBattle->BuildGrid(x, y, kLevel);
      benchmark::DoNotOptimize(gBattle->grid.rows);
      ArenaRelease(mark);
    } else {
      benchmark::DoNotOptimize(TextbookFlood(seen, kGridColumns, kWorkGridRows));
    }
  }
}

void BM_BattleFindPath(benchmark::State& state, int layoutIndex) {
  const Layout layout = Layouts()[static_cast<std::size_t>(layoutIndex)];
  Build(*gMap, layout);
  // The map rows' window where the map has cells: columns 0..47, rows 0..29.
  SetBattleView(0, 0, kWindowColumns - 16 + 1, kWindowRows - 10 - 1);
  void* const mark = ArenaAlloc(0);
  gBattle->BuildGrid(kLeaders[layoutIndex][0], kLeaders[layoutIndex][1], kLevel);
  const BattleGrid& grid = gBattle->grid;
  std::vector<SearchCell> search(static_cast<std::size_t>(kGridColumns * grid.rows));
  const GridPos start{layout.startX - grid.originX, layout.startY + kLevel - grid.originY};
  const GridPos goal{layout.goalX - grid.originX, layout.goalY + kLevel - grid.originY};
  Battle::ClearSearch(search.data(), grid);
  // No goal lies in the start's part of the window (the open field's is one column past its
  // right edge, as for the textbook search): every row searches the whole field it reaches.
  if (gBattle->FindPath(search.data(), grid, goal, start, 4)) {
    state.SkipWithError("the battle's search disagrees with the layout");
  }
  std::int64_t searches = 0;
  for (auto _ : state) {
    Battle::ClearSearch(search.data(), grid);
    benchmark::DoNotOptimize(gBattle->FindPath(search.data(), grid, goal, start, 4));
    ++searches;
  }
  state.counters["searches/s"] =
      benchmark::Counter(static_cast<double>(searches), benchmark::Counter::kIsRate);
  ArenaRelease(mark);
}

void Register() {
  benchmark::RegisterBenchmark("BM_BattleGrid/build", BM_BattleGrid, FloodKind::kBattle)
      ->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("BM_BattleGrid/textbook_flood", BM_BattleGrid, FloodKind::kTextbook)
      ->Unit(benchmark::kMicrosecond);
  const std::vector<Layout> layouts = Layouts();
  for (std::size_t i = 0; i < layouts.size(); ++i) {
    const std::string name = layouts[i].name;
    const int index = static_cast<int>(i);
    benchmark::RegisterBenchmark(("BM_PathSearch/map/" + name).c_str(), BM_PathSearch, index,
                                 Searcher::kMap)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark(("BM_PathSearch/textbook_bfs/" + name).c_str(), BM_PathSearch,
                                 index, Searcher::kBfs)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark(("BM_PathSearch/astar/" + name).c_str(), BM_PathSearch, index,
                                 Searcher::kAStar)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark(("BM_BattleFindPath/" + name).c_str(), BM_BattleFindPath, index)
        ->Unit(benchmark::kMicrosecond);
  }
}

}  // namespace

int main(int argc, char** argv) {
  setenv("SDL_VIDEODRIVER", "dummy", 0);
  host::FakeClock clock(1000);
  host::ScopedClock clockScope(&clock);
  screen::BindInProcess<screen::Rgb565>(ScreenTable);
  ScreenHandles.screen = ScreenTable.InitScreen(0, 0, nullptr, true, true);
  if (ScreenHandles.screen == nullptr) return 1;
  ScreenHandles.front = ScreenTable.GetFront(ScreenHandles.screen);
  ScreenHandles.back = ScreenTable.GetBack(ScreenHandles.screen);
  Settings = SettingsRecord{};
  ApplyConfiguredFrame();
  char folder[] = "/tmp/qrv-path-bench-XXXXXX";
  if (mkdtemp(folder) == nullptr) return 1;
  std::map<FileId, qrvtools::ArchiveEntry> entries = qrvtools::SampleEntries();
  qrvtools::AddTableEntries(entries, qrvtools::SampleTables());
  qrvtools::WriteDataFolder(folder, entries);
  DataFolder = folder;
  ArenaInit();
  if (!LoadArchiveTables()) return 1;
  {
    std::optional<Game> game;
    game.emplace();
    game->SetMode(kModeField);
    // Final, so the map is destroyed as what it is (the scene base has no virtual destructor).
    struct BenchMap final : qrvtest::QuietMap {};
    std::optional<BenchMap> map;
    map.emplace();
    game->scene = &*map;
    const ActorDescriptor walker{8, 20, 2, 0, 0, 0x80, 0, 0};
    game->AddActor(walker, false);
    gGame = &*game;
    gMap = &*map;
    gBattle = new (ArenaAlloc(sizeof(Battle))) Battle;
    Register();
    benchmark::Initialize(&argc, argv);
    qrvbench::RatioReporter reporter(
        "battle grid and path search / textbook breadth-first search",
        {{"BM_BattleGrid/build", "flood of a 64 x 80 view", "BM_BattleGrid/textbook_flood"},
         {"BM_BattleFindPath/open", "open field", "BM_PathSearch/textbook_bfs/open"},
         {"BM_BattleFindPath/maze", "maze", "BM_PathSearch/textbook_bfs/maze"},
         {"BM_BattleFindPath/unreachable", "unreachable goal",
          "BM_PathSearch/textbook_bfs/unreachable"}});
    benchmark::RunSpecifiedBenchmarks(&reporter);
    CurrentBattle = nullptr;
    benchmark::Shutdown();
    game->scene = nullptr;
  }
  std::filesystem::remove_all(folder);
  return 0;
}
