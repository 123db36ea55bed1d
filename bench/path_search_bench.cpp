// The map's path search (a breadth-first search that steps a probe actor through the game's
// movement rule, at most 63 steps in a 64 x 40 window) on an open field, a maze and an
// unreachable goal, printed in us per search with the nodes it expanded per second, beside a
// textbook breadth-first search and an A* (Manhattan distance, binary heap) over the same
// window with passability taken from the same cells beforehand.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <queue>
#include <vector>

#include "drivers/screen/in_process_binder.h"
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

void Register() {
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
    auto map = std::make_unique<qrvtest::QuietMap>();
    game->scene = map.get();
    const ActorDescriptor walker{8, 20, 2, 0, 0, 0x80, 0, 0};
    game->AddActor(walker, false);
    gGame = &*game;
    gMap = map.get();
    Register();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    game->scene = nullptr;
  }
  std::filesystem::remove_all(folder);
  return 0;
}
