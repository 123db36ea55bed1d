#pragma once

// Shared set-up of the grid and movement tests: a game whose scene is the fake map, a battle in
// arena storage, hand-made test units and field actors. The fake map's floor is a level per
// column and screen row (map y + height): the pass mask and height probes answer from it as the
// real map does for a floor of that level, so a step keeps its screen row across climbs and
// drops. Every map cell is ground unless a test opens it.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <new>
#include <optional>
#include <vector>

#include "game/battle/control/battle.h"
#include "game/battle/turns/battle_turns.h"
#include "game/battle/units/battle_unit.h"
#include "game/core/base/arena.h"
#include "game/core/data/archive.h"
#include "game/core/devices/plugin_host.h"
#include "game/core/state/actor.h"
#include "game/core/state/game_state.h"
#include "game/core/world/game.h"
#include "game/core/world/game_files.h"
#include "game/field/maps/map.h"
#include "tests/support/fake_map.h"
#include "tests/support/temp_folder.h"
#include "tools/archive/archive_writer.h"
#include "tools/data_tables/table_archive.h"
#include "tools/data_tables/table_writers.h"
#include "tools/resource_writers/chip_writer.h"

namespace gridtest {

// A unit of any width and height; the base class's operations do the rest.
class GridTestUnit final : public BattleUnit {
 public:
  GridTestUnit(std::int32_t w, std::int32_t h) : width_(w), height_(h) {}
  void Bind(std::int32_t s) override { slot = s; }
  void SetStats(std::int32_t, const CharacterStats& record) override { stats = record; }
  std::int32_t Width() const override { return width_; }
  std::int32_t Height() const override { return height_; }
  void Face(std::int32_t direction) override {
    actor.actor.PtnNo = direction;
    faced.push_back(direction);
  }

  std::vector<std::int32_t> faced;

 private:
  std::int32_t width_;
  std::int32_t height_;
};

inline constexpr std::int32_t kFieldActors = 4;
inline constexpr std::int32_t kScreenRows = 200;

class GridTest : public ::testing::Test {
 protected:
  // The leader's place and the view the tests build their grids with.
  static constexpr std::int32_t kLeaderX = 20;
  static constexpr std::int32_t kLeaderY = 30;
  static constexpr std::int32_t kLeaderZ = 2;
  static constexpr std::int32_t kViewX = 10;
  static constexpr std::int32_t kViewY = 20;

  GridTest() {
    std::map<FileId, qrvtools::ArchiveEntry> entries;
    qrvtools::AddTableEntries(entries, qrvtools::SampleTables());
    const std::vector<qrvtools::ChipFields> chips(1);
    entries[kSystemChipFile] = qrvtools::ArchiveEntry::Packed(qrvtools::BuildChips(chips));
    // The window manager's frame chips.
    entries[static_cast<FileId>(0x1033)] =
        qrvtools::ArchiveEntry::Packed(qrvtools::BuildChips(chips));
    qrvtools::WriteDataFolder(data_.Path(), entries);
    DataFolder = data_.Path();
    // Chip loads convert pixels through the screen; nothing is drawn.
    ScreenTable = ScreenDriver{};
    ScreenTable.ConvertPixel = [](ScreenRecord*, std::uint16_t*, std::int32_t) {};
    ArenaInit();
    EXPECT_TRUE(LoadArchiveTables());
    game_.emplace();
    game_->state->Time = 0x10000;
    map_ = std::make_unique<qrvtest::FakeMap>();
    game_->scene = map_.get();
    levels_.assign(static_cast<std::size_t>(kMapColumns * kScreenRows), kLeaderZ);
    MapCell ground{};
    ground.height = 1;
    ground.levelMask = 1;
    ground.upper = kNoUpperChip;
    map_->FillCells(ground);
    // The top height the home search reads comes from the map's own cells: level 2 there.
    for (std::int32_t y = 0; y < kMapRows; ++y) {
      for (std::int32_t x = 0; x < kMapColumns; ++x) static_cast<Map&>(*map_).Cell(x, y) = ground;
    }
    map_->passMask = [this](std::int32_t x, std::int32_t y, std::int32_t z) {
      const std::int32_t level = Level(x, y + z);
      std::int32_t mask = 0;
      for (std::int32_t k = 0; k < 4; ++k) {
        if (level >= z + k + 1) mask |= 1 << k;
      }
      return mask;
    };
    map_->probeHeight = [this](std::int32_t x, std::int32_t y, std::int32_t z) {
      return std::min(Level(x, y + z), z);
    };
    SetScroll(kViewX, kViewY);
    for (std::int32_t a = 0; a < kFieldActors; ++a) {
      fieldActors_[static_cast<std::size_t>(a)] = Actor{};
      fieldActors_[static_cast<std::size_t>(a)].Status = 0x80;
      table_[static_cast<std::size_t>(a)] = &fieldActors_[static_cast<std::size_t>(a)];
    }
    game_->actors = table_.data();
    battle_ = new (ArenaAlloc(sizeof(Battle))) Battle;
    battle_->actorBase = kFieldActors;
    SetView(kViewX, kViewY);
  }
  ~GridTest() override {
    CurrentBattle = nullptr;
    if (game_) game_->scene = nullptr;
    game_.reset();
    ScreenTable = ScreenDriver{};
  }

  // The floor level of a map column at a screen row; 0 a hole.
  std::int32_t Level(std::int32_t x, std::int32_t screenRow) const {
    if (x < 0 || x >= kMapColumns || screenRow < 0 || screenRow >= kScreenRows) return 0;
    return levels_[static_cast<std::size_t>(screenRow * kMapColumns + x)];
  }
  void SetLevel(std::int32_t x, std::int32_t screenRow, std::int32_t level) {
    levels_[static_cast<std::size_t>(screenRow * kMapColumns + x)] = level;
  }
  // A map cell with no ground; two side by side leave no footing for a two-wide unit.
  void OpenCell(std::int32_t x, std::int32_t y) {
    map_->Cell(x, y).height = 0;
    map_->Cell(x, y).lower = 0;
  }

  void SetView(std::int32_t x, std::int32_t y) {
    battle_->view[0] = x;
    battle_->view[1] = y;
    battle_->view[2] = x + 31;
    battle_->view[3] = y + 19;
  }
  void SetScroll(std::int32_t cellX, std::int32_t cellY) {
    map_->scrollX = cellX * 16;
    map_->scrollY = cellY * 16;
  }

  void BuildFlatGrid() { battle_->BuildGrid(kLeaderX, kLeaderY, kLeaderZ); }

  // A hand-made grid of `rows` rows at origin (0, 0), every cell of the rectangle
  // [c0, c1] x [r0, r1] at `height`.
  void HandGrid(std::int32_t rows) {
    handCells_.assign(static_cast<std::size_t>(kGridColumns * rows), GridCell{0, 0, 0});
    battle_->grid = BattleGrid{0, 0, rows, handCells_.data()};
  }
  void Fill(std::int32_t c0, std::int32_t r0, std::int32_t c1, std::int32_t r1,
            std::int32_t height) {
    for (std::int32_t r = r0; r <= r1; ++r) {
      for (std::int32_t c = c0; c <= c1; ++c) {
        battle_->grid.At(c, r)->height = static_cast<std::uint8_t>(height);
      }
    }
  }

  // A present unit of a side standing at grid (column, row) on a cell of its height.
  GridTestUnit& PlaceUnit(std::int32_t slot, std::int32_t column, std::int32_t row,
                          std::int32_t width = 2, std::int32_t height = 3) {
    auto unit = std::make_unique<GridTestUnit>(width, height);
    unit->Bind(slot);
    // Units start as the arena hands them out; the words a test reads start clear.
    unit->actor = BattleActor{};
    unit->stats = CharacterStats{};
    unit->baseStats = CharacterStats{};
    unit->flags = slot < 8 ? kUnitPlayerSide : kUnitEnemySide;
    Actor& actor = unit->actor.actor;
    const GridCell* cell = battle_->grid.At(column, row);
    const std::int32_t z = cell != nullptr && cell->height != 0 ? cell->height : kLeaderZ;
    SetGridPlace(actor, column, row, z);
    actor.Vec = -1;
    battle_->units[slot] = unit.get();
    units_.push_back(std::move(unit));
    return *units_.back();
  }
  void SetGridPlace(Actor& actor, std::int32_t column, std::int32_t row, std::int32_t z) {
    actor.X = column + battle_->grid.originX;
    actor.Y = row + battle_->grid.originY - z;
    actor.Z = z;
    actor.Ground = z;
    actor.OldX = actor.X;
    actor.OldY = actor.Y;
    actor.OldZ = actor.Z;
    actor.OldGround = z;
  }
  // Field actor a shown at grid (column, row).
  void PlaceFieldActor(std::int32_t a, std::int32_t column, std::int32_t row, std::int32_t z) {
    Actor& actor = fieldActors_[static_cast<std::size_t>(a)];
    SetGridPlace(actor, column, row, z);
    actor.Status = 1;
  }

  BattleCell GridOf(const Actor& actor) const {
    return BattleCell{actor.X - battle_->grid.originX, actor.Y + actor.Z - battle_->grid.originY,
                      actor.Z};
  }
  std::int32_t HeightAt(std::int32_t column, std::int32_t row) const {
    const GridCell* cell = battle_->grid.At(column, row);
    return cell == nullptr ? -1 : cell->height;
  }

  qrvtest::TempFolder data_;
  std::optional<Game> game_;
  std::unique_ptr<qrvtest::FakeMap> map_;
  std::vector<std::int32_t> levels_;
  std::array<Actor, kFieldActors> fieldActors_{};
  std::array<Actor*, kFieldActors + 14> table_{};
  std::vector<GridCell> handCells_;
  std::vector<std::unique_ptr<GridTestUnit>> units_;
  Battle* battle_ = nullptr;
};

}  // namespace gridtest
