// The sorted tile map: loading, colour changes, the node lists, the base layer and the frame.
#include "game/field/maps/sorted_tile_map.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "game/battle/control/battle.h"
#include "game/core/base/arena.h"
#include "game/core/data/archive.h"
#include "game/core/devices/plugin_host.h"
#include "game/core/graphics/chip_set.h"
#include "game/core/graphics/surface_blits.h"
#include "game/core/state/actor.h"
#include "game/core/state/game_state.h"
#include "game/core/world/actor_math.h"
#include "game/core/world/game.h"

namespace {

// Nothing below such a chip is drawn: the walk down a cell stops at it and its depth sets the
// list's floor.
constexpr std::uint32_t kOpaqueChip = 0x80000000u;
// The chip makes no node of its own, but its other flags still count.
constexpr std::uint32_t kHiddenChip = 0x40000000u;
// Together with kHasExtra, the chip's node also carries the cell's extra chip and uses the opExtra
// operation.
constexpr std::uint32_t kExtraShows = 0x20000000u;
constexpr std::uint32_t kHasExtra = 0x20;
constexpr std::uint32_t kWater = 0x02;

std::int32_t Channel(std::uint16_t p, int shift) { return (p >> shift) & 31; }

}  // namespace

SortedTileMap::SortedTileMap(std::int32_t offsetX, std::int32_t offsetY)
    : actorOffsetX(offsetX), actorOffsetY(offsetY) {
  SetSortedTiles(this);
}

void SortedTileMap::Init() {
  Map::Init();
  buffers = static_cast<TileListBuffer*>(ArenaAlloc(2 * sizeof(TileListBuffer)));
  scratch = static_cast<std::uint8_t*>(ArenaAlloc(kScratchBytes));
  entries = static_cast<CompositeEntry*>(ArenaAlloc(kCompositeEntries * sizeof(CompositeEntry)));
  buckets = static_cast<CompositeBucketNode**>(ArenaAlloc(256 * sizeof(CompositeBucketNode*)));
  bucketNodes = static_cast<CompositeBucketNode*>(
      ArenaAlloc(kCompositeEntries * sizeof(CompositeBucketNode)));
  // Has to follow the allocations: it resets both buffers and points lists and previousLists at
  // them.
  ResetCaches();
}

void SortedTileMap::LoadMap(std::int32_t mapFileId) {
  // Read into the free space above the bottom and expanded from there; nothing is kept.
  void* const room = ArenaAlloc(0);
  std::uint32_t size = 0;
  ReadPackedFile(room, ArenaFreeBytes(), static_cast<FileId>(mapFileId), &size);
  // Composite indices are checked against the table, so LoadChips must come first. With an empty
  // table each lower composite would turn into chip 0 and each upper one would vanish.
  ExpandMapFile(*this, static_cast<const std::uint8_t*>(room), size, table,
                static_cast<FileId>(mapFileId));
}

void SortedTileMap::LoadChips(std::int32_t chipFileId, std::int32_t compositeFileId) {
  std::uint32_t size = 0;
  auto* chipBytes =
      static_cast<std::uint8_t*>(LoadPackedFile(static_cast<FileId>(chipFileId), &size));
  // The table points into the loaded bytes, so Tint, ScaleColours and FadeChips rewrite these
  // records themselves and repeated changes add up.
  AttachMapChips(table, chipBytes, size);
  auto* compositeBytes =
      static_cast<std::uint8_t*>(LoadPackedFile(static_cast<FileId>(compositeFileId), &size));
  AttachComposites(table, compositeBytes, size);
}

// ---- Colours ------------------------------------------------------------------------------------

void SortedTileMap::Tint(std::uint32_t rgb) {
  // The lowest byte of rgb tints bits 0 to 4 of a pixel, the next byte bits 5 to 9 and the third
  // bits 10 to 14, each by its low five bits.
  const std::int32_t low = rgb & 31;
  const std::int32_t middle = (rgb >> 8) & 31;
  const std::int32_t high = (rgb >> 16) & 31;
  for (std::int32_t i = 0; i < table.chipCount; ++i) {
    for (std::uint16_t& p : table.chips[i].pixels) {
      // A pixel's brightness is its largest channel, and the tint is scaled by it: with brightness
      // 20, tint channels 31, 15 and 0 become 20, 9 and 0.
      const std::int32_t m = std::max({Channel(p, 0), Channel(p, 5), Channel(p, 10)});
      p = static_cast<std::uint16_t>((p & 0x8000) | (high * m / 31) << 10 | (middle * m / 31) << 5 |
                                     (low * m / 31));
    }
  }
}

// Factors are in 32nds, so 32 leaves a channel alone. Factor 48 turns 20 into 960 / 32 = 30, while
// 22 gives 1056 and stops at 31; a negative factor gives 0.
void SortedTileMap::ScaleColours(std::int32_t red, std::int32_t green, std::int32_t blue) {
  const auto scale = [](std::int64_t factor, std::int32_t c) {
    const std::int64_t product = factor * c;
    if (product < 0) return 0;
    if (product >= 1024) return 31;
    return static_cast<int>(product / 32);
  };
  for (std::int32_t i = 0; i < table.chipCount; ++i) {
    for (std::uint16_t& p : table.chips[i].pixels) {
      p = static_cast<std::uint16_t>((p & 0x8000) | scale(red, Channel(p, 10)) << 10 |
                                     scale(green, Channel(p, 5)) << 5 | scale(blue, Channel(p, 0)));
    }
  }
}

void SortedTileMap::FadeChips(std::uint16_t colour, std::int32_t level) {
  // Level 255 counts as 256 so that a full fade lands exactly on the colour. Level 0 keeps all 256
  // parts of the pixel and changes nothing.
  const std::int32_t keep = 256 - std::clamp(level >= 255 ? 256 : level, 0, 256);
  const auto fade = [&](std::uint16_t p, int shift) {
    const std::int32_t c = Channel(colour, shift);
    // Moves from the target channel back towards the pixel's: target 31, pixel 10 and level 64
    // keep 192 parts, so 31 + (-21 * 192 / 256) = 31 - 15 = 16.
    return (c + (Channel(p, shift) - c) * keep / 256) << shift;
  };
  for (std::int32_t i = 0; i < table.chipCount; ++i) {
    for (std::uint16_t& p : table.chips[i].pixels) {
      p = static_cast<std::uint16_t>((p & 0x8000) | fade(p, 10) | fade(p, 5) | fade(p, 0));
    }
  }
}

const std::uint16_t* SortedTileMap::ChipPixels(std::int32_t i) const {
  return i >= 0 && i < table.chipCount ? table.chips[i].pixels : nullptr;
}

const std::uint8_t* SortedTileMap::ChipAlpha(std::int32_t i) const {
  return i >= 0 && i < table.chipCount ? table.chips[i].alpha : nullptr;
}

void SortedTileMap::SetLayerSource(std::int32_t keepExisting, const void* texture) {
  // A caller passing keepExisting sets the texture only when none is set yet.
  if (waterBase != nullptr && keepExisting != 0) return;
  waterBase = static_cast<const std::uint16_t*>(texture);
}

// ---- Scroll and the linked map ------------------------------------------------------------------

POINT SortedTileMap::CentreOn(std::int32_t x, std::int32_t y) {
  if (linkedMap != nullptr) linkedMap->UpdateScroll();
  return Map::CentreOn(x, y);
}

void SortedTileMap::UpdateScroll() {
  Map::UpdateScroll();
  if (linkedMap != nullptr) linkedMap->UpdateScroll();
}

Map* SortedTileMap::CreateLinkedMap() {
  auto* linked = ArenaNew<SortedTileMap>(0, 0);
  // Only the base part is initialised: the linked map gets this map's buffers below and needs no
  // arena space for its own.
  linked->Map::Init();
  linked->SetScroll(0, 0);
  // Copies the pointers, not the chips, so colour changes through either map show in both. A later
  // LoadChips on this map does not reach the copy.
  linked->table = table;
  linked->buffers = buffers;
  linked->lists = lists;
  linked->previousLists = previousLists;
  linkedMap = linked;
  return linked;
}

// ---- Lists --------------------------------------------------------------------------------------

void SortedTileMap::ResetCaches() {
  buffers[0].Reset();
  buffers[1].Reset();
  currentBuffer = 0;
  lists = &buffers[0];
  previousLists = &buffers[1];
  scratchCursor = 0;
  ResetCache();
}

// Copies the node into the current pool and returns its index, or kNoNode when the pool is full,
// which callers must check before linking. An index holds only until BuildBaseLayer or
// BuildPictureLayer sets the count back to 0.
std::uint16_t SortedTileMap::AddNode(const TileNode& node) {
  if (lists->count >= kTileNodeCount) {
    ++droppedNodes;
    ReportDrops();
    return kNoNode;
  }
  const auto i = static_cast<std::uint16_t>(lists->count++);
  lists->nodes[i] = node;
  return i;
}

void* SortedTileMap::TakeScratch(std::size_t bytes) {
  // Rounded up to a multiple of 8, so 13 bytes take 16 and the next record starts on an 8-byte
  // step. A refused request leaves the cursor alone, so a smaller one may still fit.
  bytes = (bytes + 7) & ~std::size_t{7};
  if (scratchCursor + bytes > kScratchBytes) {
    ++droppedRecords;
    ReportDrops();
    return nullptr;
  }
  void* p = scratch + scratchCursor;
  scratchCursor += bytes;
  return p;
}

void SortedTileMap::ReportDrops() {
  // The counters go on counting, but the message is written once, not on every crowded frame.
  if (dropsReported_) return;
  dropsReported_ = true;
  std::fprintf(stderr, "sorted tile map: frame too full, nodes or records dropped\n");
}

namespace {

// Puts first..last into the list at `link` by depth d: in front of the first node at least as
// deep, walking at most the pool's size. Returns false when the chain would end the list and
// `notAtEnd` is set (nothing is linked then).
bool LinkByDepth(TileNode* nodes, std::uint16_t& link, std::uint16_t first, std::uint16_t last,
                 bool notAtEnd) {
  // Only the first node's depth is read, so the chain moves as one; it must already be linked from
  // first to last, as only last's next is written here. Lists run from the lowest depth up, and a
  // chain of depth 30 put into 10, 30, 50 goes between 10 and 30, under the equal one.
  const std::uint16_t d = nodes[first].depth;
  if (link == kNoNode) {
    if (notAtEnd) return false;
    link = first;
    return true;
  }
  if (nodes[link].depth >= d) {
    nodes[last].next = link;
    link = first;
    return true;
  }
  std::uint16_t n = link;
  // The guard ends the walk even if the links should form a loop.
  for (int guard = 0;
       guard < kTileNodeCount && nodes[n].next != kNoNode && nodes[nodes[n].next].depth < d;
       ++guard) {
    n = nodes[n].next;
  }
  if (nodes[n].next == kNoNode && notAtEnd) return false;
  nodes[last].next = nodes[n].next;
  nodes[n].next = first;
  return true;
}

}  // namespace

// Inserts a chain into the first list by depth, unless the floor hides it. With toSecond set, a
// chain deeper than every node of the first list, or meeting an empty one, goes to the second list
// and leaves the signature unchanged.
void SortedTileMap::InsertNode(TileListHead& head, std::uint16_t first, std::uint16_t last,
                               bool toSecond) {
  if (first == kNoNode || head.floor >= lists->nodes[first].depth) return;
  if (LinkByDepth(lists->nodes, head.first, first, last, toSecond)) {
    // The chip key no longer describes the list once something else is linked into it.
    head.signature = kMixedSignature;
    return;
  }
  LinkByDepth(lists->nodes, head.second, first, last, false);
}

void SortedTileMap::InsertSecondNode(TileListHead& head, std::uint16_t first, std::uint16_t last) {
  if (first == kNoNode || head.floor >= lists->nodes[first].depth) return;
  LinkByDepth(lists->nodes, head.second, first, last, false);
}

// The list for a map cell, or null when the cell is outside the tiles around the view. Heads form
// a ring indexed by the cell's position modulo the tile counts, so a cell keeps its head while the
// view scrolls. Callers must test for null.
TileListHead* SortedTileMap::CellListAt(std::int32_t x, std::int32_t y) {
  const std::int64_t col = std::int64_t{x} - FloorDiv16(scrollX);
  const std::int64_t row = std::int64_t{y} - FloorDiv16(scrollY);
  if (col < 0 || col >= kTileColumns || row < 0 || row >= kTileRows) return nullptr;
  return &lists->heads[Mod(y, kTileRows)][Mod(x, kTileColumns)];
}

POINT SortedTileMap::ScrollCellOrigin() const {
  return POINT{Mod(FloorDiv16(scrollX), kTileColumns), Mod(FloorDiv16(scrollY), kTileRows)};
}

void SortedTileMap::AddOverlayLayer(const void* texture) {
  const Game* game = Game::Instance();
  if (game != nullptr && (game->mapEffectFlags & 1) != 0) return;
  const std::int32_t sx = FloorDiv16(scrollX);
  const std::int32_t sy = FloorDiv16(scrollY);
  for (std::int32_t r = 0; r < kTileRows; ++r) {
    for (std::int32_t c = 0; c < kTileColumns; ++c) {
      TileListHead& head = lists->heads[Mod(sy + r, kTileRows)][Mod(sx + c, kTileColumns)];
      // The overlay goes in at depth 0, so a tile with a raised floor would hide it.
      if (head.floor != 0) continue;
      const MapCell& cell = Cell(Mod(sx + c, kMapColumns), Mod(sy + r, kMapRows));
      const std::uint16_t n = AddNode(
          TileNode::Pixels(20, 0, static_cast<const std::uint16_t*>(texture) + cell.textureOffset));
      // The pool is full, so the remaining tiles could get no node either.
      if (n == kNoNode) return;
      // Put at the front, the texture lies under everything already in the tile's list.
      lists->nodes[n].next = head.first;
      head.first = n;
      head.signature = kMixedSignature;
    }
  }
}

// ---- The base layer -----------------------------------------------------------------------------

void SortedTileMap::BuildBaseLayer() {
  // Frees last frame's nodes at once. The heads still name them until AddCellNodes rewrites each
  // one, so nothing may be inserted before that.
  lists->count = 0;
  scratchCursor = 0;
  const Game* game = Game::Instance();
  if (game != nullptr && (game->mapEffectFlags & 1) != 0) {
    // Actors and effects still insert into these heads: none may name an older frame's nodes.
    for (auto& row : lists->heads) {
      for (TileListHead& head : row) head.Reset();
    }
    return;
  }
  const std::int32_t sx = FloorDiv16(scrollX);
  const std::int32_t sy = FloorDiv16(scrollY);
  for (std::int32_t r = 0; r < kTileRows; ++r) {
    for (std::int32_t c = 0; c < kTileColumns; ++c) {
      TileListHead& head = lists->heads[Mod(sy + r, kTileRows)][Mod(sx + c, kTileColumns)];
      const MapCell& cell = Cell(Mod(sx + c, kMapColumns), Mod(sy + r, kMapRows));
      const bool highlighted = (cell.cellFlags & 0x08) != 0;
      // One level is 16 depth units. Highlighted cells use operations 16, 17 and 21 in place of 0,
      // 2 and 20.
      AddCellNodes(head, cell, cell.height * 16, highlighted ? 16 : 0, highlighted ? 17 : 2,
                   highlighted ? 21 : 20, 0, table.chips);
      // The key is made of chip numbers alone and would be the same for the plain cell.
      if (highlighted) head.signature = kMixedSignature;
    }
  }
  // Comes last because the linked layer merges into lists that must already be filled.
  if (linkedMap != nullptr &&
      (game == nullptr || game->state == nullptr || (game->state->SystemFlag & 2) == 0)) {
    AddLinkedLayer();
  }
}

// Lays the linked map's cells into this map's tile lists. For each tile it builds the nodes of the
// linked cells overlapping it, sorts them by depth, and then either replaces the tile's list or
// merges them into it.
void SortedTileMap::AddLinkedLayer() {
  SortedTileMap& linked = *linkedMap;
  // The linked map builds its nodes into this map's buffers.
  linked.lists = lists;
  linked.previousLists = previousLists;
  const std::int32_t sx = FloorDiv16(scrollX);
  const std::int32_t sy = FloorDiv16(scrollY);
  const std::int32_t ox = Mod(linked.scrollX, 16);
  const std::int32_t oy = Mod(linked.scrollY, 16);
  // A linked scroll that is not a multiple of 16 makes a tile straddle two linked cells, so up to
  // four cells feed one tile.
  const std::int32_t columns = ox != 0 ? 2 : 1;
  const std::int32_t rows = oy != 0 ? 2 : 1;
  TileNode* nodes = lists->nodes;
  std::vector<std::uint16_t> merged;
  merged.reserve(64);
  for (std::int32_t r = 0; r < kTileRows; ++r) {
    for (std::int32_t c = 0; c < kTileColumns; ++c) {
      TileListHead& head = lists->heads[Mod(sy + r, kTileRows)][Mod(sx + c, kTileColumns)];
      // The first linked cell under the tile's top-left pixel.
      const std::int64_t lx = std::int64_t{sx} + c + FloorDiv16(linked.scrollX);
      const std::int64_t ly = std::int64_t{sy} + r + FloorDiv16(linked.scrollY);
      merged.clear();
      bool allLower = true;
      std::uint16_t linkedFloor = 0;
      for (std::int32_t j = 0; j < rows; ++j) {
        for (std::int32_t i = 0; i < columns; ++i) {
          const MapCell& cell = linked.Cell(Mod(lx + i, kMapColumns), Mod(ly + j, kMapRows));
          if (cell.lower == 0) allLower = false;
          // A throwaway head receives each linked cell's list, while its nodes go into the shared
          // pool.
          TileListHead scratchHead{};
          linked.AddCellNodes(scratchHead, cell, cell.height * 16, 1, 1, 20, 0, &linked);
          linkedFloor = std::max(linkedFloor, scratchHead.floor);
          // Where the linked cell starts relative to the tile: a linked scroll of 20 gives ox 4,
          // so the two cells start at -4 and 12. The range -15 to 15 fits the signed bytes it is
          // stored in.
          const int dx = (i == 0 ? 0 : 16) - ox;
          const int dy = (j == 0 ? 0 : 16) - oy;
          for (std::uint16_t n = scratchHead.first; n != kNoNode; n = nodes[n].next) {
            if (nodes[n].op == 1) {
              nodes[n].operand[2] = static_cast<std::uint8_t>(static_cast<std::int8_t>(dx));
              nodes[n].operand[3] = static_cast<std::uint8_t>(static_cast<std::int8_t>(dy));
            }
            merged.push_back(n);
            if (merged.size() > kTileNodeCount) break;
          }
        }
      }
      if (merged.empty()) continue;
      // Stable, so nodes of equal depth keep the order their cell's list gave them.
      std::stable_sort(merged.begin(), merged.end(), [nodes](std::uint16_t a, std::uint16_t b) {
        return nodes[a].depth < nodes[b].depth;
      });
      // Relinking has to wait until the lists have been walked, since it overwrites the links they
      // were walked by.
      for (std::size_t k = 0; k + 1 < merged.size(); ++k) nodes[merged[k]].next = merged[k + 1];
      nodes[merged.back()].next = kNoNode;
      head.signature = kMixedSignature;
      // When every overlapping linked cell has a lower chip and the lowest linked node is no lower
      // than the tile's first, the linked list takes the place of the tile's and brings its floor
      // along.
      if (allLower &&
          (head.first == kNoNode || nodes[merged.front()].depth >= nodes[head.first].depth)) {
        head.first = merged.front();
        head.floor = linkedFloor;
        continue;
      }
      // Merge by depth; linked nodes go under the tile's nodes of equal depth.
      std::uint16_t* link = &head.first;
      for (const std::uint16_t n : merged) {
        // A node at the floor's depth is dropped too, so linked nodes of depth 0 do not show even
        // where the floor is 0.
        if (nodes[n].depth <= head.floor) continue;
        for (int guard = 0;
             guard < kTileNodeCount && *link != kNoNode && nodes[*link].depth < nodes[n].depth;
             ++guard) {
          link = &nodes[*link].next;
        }
        nodes[n].next = *link;
        *link = n;
        // The sorted order lets the next node continue from here. Tile depths 0 and 32 with linked
        // 16 and 32 become 0, linked 16, linked 32, 32.
        link = &nodes[n].next;
      }
    }
  }
}

// Rebuilds one cell's list from nothing, lowest depth first. Lower chips are taken from the top
// down and each is put in front, so the walk can stop at the first chip that hides the rest; that
// chip's depth becomes the floor that later inserts are tested against. The upper chip is placed
// last, because it needs the finished list and floor.
void SortedTileMap::AddCellNodes(TileListHead& head, const MapCell& cell, std::int32_t depth,
                                 std::uint8_t opPlain, std::uint8_t opExtra, std::uint8_t opWater,
                                 std::uint16_t fade, const void* source) {
  head.checksum = 0;
  head.first = kNoNode;
  head.second = kNoNode;
  head.floor = 0;
  std::int32_t chip = cell.lower;
  if ((cell.cellFlags & 1) != 0 && cell.animSlot != 0xFF) {
    // An animated cell shows its slot's current chip. A slot past animCount gives -1, which makes
    // no lower node but still lets the upper chip through.
    chip = cell.animSlot < animCount ? anims[cell.animSlot].current : -1;
  }
  // Chips past the tables make no node.
  const auto flagsOf = [&](std::int32_t c) -> std::uint32_t {
    return c >= 0 && c < table.chipCount ? table.chips[c].flags : kHiddenChip;
  };
  // Packs 11 bits of chip, 10 of extra and 10 of upper: chip 5, extra 2 and upper 1 give 5 + 4096
  // + 2097152 = 2101253.
  head.signature = static_cast<std::uint32_t>(chip & 0x7FF) |
                   static_cast<std::uint32_t>(cell.extra & 0x3FF) << 11 |
                   static_cast<std::uint32_t>(cell.upper & 0x3FF) << 21;
  // Chips the key cannot name whole are keyed by their list.
  if (chip < 0 || chip >= 2048) head.signature = kMixedSignature;
  const auto prepend = [&](const TileNode& node) {
    const std::uint16_t n = AddNode(node);
    // With the pool full the list stays as it was, without this node.
    if (n == kNoNode) return;
    lists->nodes[n].next = head.first;
    head.first = n;
  };
  const auto depthKey = [](std::int64_t d) { return static_cast<std::uint16_t>(d); };
  const std::uint16_t* water = waterBase != nullptr ? waterBase + cell.textureOffset : nullptr;
  const std::int32_t extra = cell.extra;
  if (chip >= 1024) {
    const std::int32_t n = chip - 1024;
    const CompositeChip* composite = n < table.compositeCount ? &table.composites[n] : nullptr;
    bool ended = false;
    bool sawWater = false;
    bool sawExtra = false;
    for (std::int32_t layer = 13; composite != nullptr && layer >= 0 && !ended; --layer) {
      const std::int32_t c = composite->chips[layer];
      if (c == 0 || c == 0xFFFF) continue;
      const std::uint32_t f = flagsOf(c);
      if (c >= table.chipCount) continue;
      // Each layer is 16 deeper than the one below, and flag bit 0 adds 15, almost a whole level:
      // height 2, layer 3 with the bit gives 32 + 48 + 15 = 95.
      const std::int64_t e = depth + 16 * layer + ((f & 1) != 0 ? 15 : 0);
      if ((f & kHasExtra) != 0) sawExtra = true;
      if ((f & kWater) != 0 && (f & kOpaqueChip) == 0) sawWater = true;
      if ((f & kHiddenChip) == 0) {
        if ((f & kHasExtra) != 0 && (f & kExtraShows) != 0) {
          prepend(TileNode::Chip(opExtra, depthKey(e), static_cast<std::uint16_t>(c),
                                 static_cast<std::uint16_t>(extra), source));
        } else {
          prepend(
              TileNode::Chip(opPlain, depthKey(e), static_cast<std::uint16_t>(c), fade, source));
        }
      }
      if ((f & kOpaqueChip) != 0) {
        // Layers further down are covered and get no nodes.
        head.floor = depthKey(e);
        ended = true;
      } else if ((f & 0x108) != 0 && sawExtra) {
        // Either 0x108 bit closes the column as well, once this chip or one above it has asked for
        // the extra chip. The extra goes in at the same depth but in front, and so lies under the
        // chip.
        if (extra < table.chipCount) {
          prepend(TileNode::Chip(opPlain, depthKey(e), static_cast<std::uint16_t>(extra), fade,
                                 source));
        }
        head.floor = depthKey(e);
        ended = true;
      }
    }
    // No layer closed the column, so something has to fill the bottom at depth 0: the water
    // texture if a see-through water chip was met, otherwise the extra chip.
    if (composite != nullptr && !ended) {
      if (sawWater && water != nullptr) {
        prepend(TileNode::Pixels(opWater, 0, water));
        // The water texture is not part of the key.
        head.signature = kMixedSignature;
      } else if (sawExtra && extra < table.chipCount) {
        prepend(TileNode::Chip(opPlain, 0, static_cast<std::uint16_t>(extra), fade, source));
      }
    }
  } else if (chip >= 0 && chip < table.chipCount) {
    const std::uint32_t f = table.chips[chip].flags;
    const std::int64_t d1 = depth + ((f & 1) != 0 ? 15 : 0);
    // Where water or the extra chip goes beneath a single chip: at the chip's own depth with a
    // 0x108 bit, otherwise at the bottom.
    const std::int64_t under = (f & 0x108) != 0 ? d1 : 0;
    if ((f & kHiddenChip) == 0) {
      if ((f & kHasExtra) != 0 && (f & kExtraShows) != 0) {
        prepend(TileNode::Chip(opExtra, depthKey(d1), static_cast<std::uint16_t>(chip),
                               static_cast<std::uint16_t>(extra), source));
      } else {
        prepend(
            TileNode::Chip(opPlain, depthKey(d1), static_cast<std::uint16_t>(chip), fade, source));
      }
    }
    if ((f & kOpaqueChip) != 0) head.floor = depthKey(depth);
    if ((f & kWater) != 0 && (f & kOpaqueChip) == 0 && water != nullptr) {
      prepend(TileNode::Pixels(opWater, depthKey(under), water));
      head.signature = kMixedSignature;
    } else if ((f & kHasExtra) != 0 && (f & kOpaqueChip) == 0 && head.floor == 0) {
      if (extra < table.chipCount) {
        prepend(TileNode::Chip(opPlain, depthKey(under), static_cast<std::uint16_t>(extra), fade,
                               source));
      }
      head.floor = depthKey(under);
    }
  }
  // The upper chip, placed after every node at most as deep.
  if (cell.upper == kNoUpperChip) return;
  // The upper level counts from 0, not from the cell's height, so upperLevel 3 is depth 48 on any
  // cell.
  const std::int32_t u = cell.upperLevel * 16;
  if (u < head.floor) return;
  std::uint16_t chainFirst = kNoNode;
  std::uint16_t chainLast = kNoNode;
  bool opaque = false;
  if (cell.upper < 1024) {
    if (cell.upper >= table.chipCount) return;
    chainFirst = chainLast =
        AddNode(TileNode::Chip(opPlain, static_cast<std::uint16_t>(u), cell.upper, fade, source));
    opaque = (table.chips[cell.upper].flags & kOpaqueChip) != 0;
  } else {
    const std::int32_t n = cell.upper - 1024;
    if (n >= table.compositeCount) return;
    const CompositeChip& composite = table.composites[n];
    head.signature = kMixedSignature;
    // Layers from the top down to the first opaque one, chained bottom layer first.
    for (std::int32_t layer = 13; layer >= 0; --layer) {
      const std::int32_t c = composite.chips[layer];
      if (c == 0 || c == 0xFFFF || c >= table.chipCount) continue;
      // Unlike the layers of a lower composite, these all share the depth u and are told apart by
      // their order in the chain alone.
      const std::uint16_t node = AddNode(TileNode::Chip(
          opPlain, static_cast<std::uint16_t>(u), static_cast<std::uint16_t>(c), fade, source));
      // A full pool keeps the upper layers chained so far.
      if (node == kNoNode) break;
      lists->nodes[node].next = chainFirst;
      chainFirst = node;
      if (chainLast == kNoNode) chainLast = node;
      if ((table.chips[c].flags & kOpaqueChip) != 0) {
        opaque = true;
        break;
      }
    }
  }
  if (chainFirst == kNoNode) return;
  TileNode* nodes = lists->nodes;
  // An opaque upper chip replaces the whole list and becomes the new floor.
  if (opaque) {
    nodes[chainLast].next = kNoNode;
    head.first = chainFirst;
    head.floor = static_cast<std::uint16_t>(u);
    return;
  }
  // After every node whose depth is at most u.
  std::uint16_t* link = &head.first;
  // Equal depths are passed here, where LinkByDepth stops at them, so the upper chip lies over
  // lower chips of its own depth.
  for (int guard = 0; guard < kTileNodeCount && *link != kNoNode && nodes[*link].depth <= u;
       ++guard) {
    link = &nodes[*link].next;
  }
  nodes[chainLast].next = *link;
  *link = chainFirst;
}

// ---- The frame ----------------------------------------------------------------------------------

void SortedTileMap::BuildPictureLayer() {
  // Fills the 32 x 20 tiles of the view with one node each, which together show pictureRect of the
  // game's picture at 512 x 320. Without a game or picture the lists stay empty, though actors can
  // still be inserted.
  lists->count = 0;
  scratchCursor = 0;
  for (auto& row : lists->heads) {
    for (TileListHead& head : row) head.Reset();
  }
  const Game* game = Game::Instance();
  if (game == nullptr || game->pictureView == nullptr) return;
  const std::int64_t left = game->pictureRect[0];
  const std::int64_t top = game->pictureRect[1];
  // Source pixels per screen pixel in 16.16 fixed point: a rectangle 256 wide gives 0x8000, half a
  // pixel.
  std::int64_t stepX = ((game->pictureRect[2] - left) << 16) / 512;
  std::int64_t stepY = ((game->pictureRect[3] - top) << 16) / 320;
  // Maps a grey of 0..32 to 0..255, so 16 becomes 127.
  const auto level = static_cast<std::uint16_t>(std::clamp(game->pictureGrey * 255 / 32, 0, 255));
  // Decided before the clamps below, which would cut both steps to 0xFFFF. At one source pixel per
  // screen pixel or more the picture is shown unscaled from its own top-left corner.
  const bool whole = stepX > 0xFFFF && stepY >= 0x10000;
  stepX = std::clamp<std::int64_t>(stepX, 0, 0xFFFF);
  stepY = std::clamp<std::int64_t>(stepY, 0, 0xFFFF);
  const std::int32_t sx = FloorDiv16(scrollX);
  const std::int32_t sy = FloorDiv16(scrollY);
  // Positions in 1/128 pixel, kept to what a u16 holds.
  const auto position = [](std::int64_t v) {
    // Shifting 16.16 right by 9 leaves 7 fraction bits, so the largest position is just under 512
    // pixels.
    return static_cast<std::uint16_t>(std::clamp<std::int64_t>(v >> 9, 0, 0xFFFF));
  };
  for (std::int32_t r = 0; r < 20; ++r) {
    for (std::int32_t c = 0; c < 32; ++c) {
      TileListHead& head = lists->heads[Mod(sy + r, kTileRows)][Mod(sx + c, kTileColumns)];
      TileNode node = TileNode::Colour(14, 0, 0, 0);
      if (whole) {
        node = TileNode::Colour(14, 0, static_cast<std::uint16_t>(16 * c),
                                static_cast<std::uint16_t>(16 * r));
        node.SetWord(2, 0);
        node.SetWord(3, level);
      } else {
        // The 0x8000 samples at half a pixel. With left 0 and a step of 0x8000, column 2 starts at
        // 16.5 pixels, stored as 16.5 * 128 = 2112.
        const std::int64_t u = (left << 16) + 0x8000 + 16 * c * stepX;
        const std::int64_t w = (top << 16) + 0x8000 + 16 * r * stepY;
        node = TileNode::Colour(15, 0, position(u), position(w));
        node.operand[4] = static_cast<std::uint8_t>(stepX >> 8);
        node.operand[5] = static_cast<std::uint8_t>(stepY >> 8);
        node.operand[6] = static_cast<std::uint8_t>(level);
      }
      // Stores the pointer, not the picture, so the picture must stay in place until the frame is
      // composed.
      std::memcpy(node.operand + 8, &game->pictureView, sizeof game->pictureView);
      const std::uint16_t n = AddNode(node);
      if (n == kNoNode) return;
      head.first = n;
    }
  }
}

// Unrolls the view surface, whose tiles are laid out as a ring, onto the back surface. Four
// copies, each clipped to ViewRect, close the gap wherever the seam falls: at scroll 100 one copy
// starts 100 pixels left of the view and its neighbour 428 pixels inside it.
void SortedTileMap::DrawWrappedLayer() {
  if (backSurface == nullptr || viewSurface == nullptr) return;
  const std::int32_t bx = ViewRect.left - Mod(scrollX, kTileColumns * 16);
  const std::int32_t by = ViewRect.top - Mod(scrollY, kTileRows * 16);
  const RECT source{0, 0, kTileColumns * 16, kTileRows * 16};
  const POINT places[4] = {{bx + 528, by + 336}, {bx, by + 336}, {bx + 528, by}, {bx, by}};
  for (const POINT& p : places) BltClipped(backSurface, p.x, p.y, viewSurface, &source, &ViewRect);
}

namespace {

// Runs one frame for both draw calls. The tile lists must be rebuilt before actors and effects
// insert into them and complete before they are composed, and only then is the view copied to the
// back surface, where the battle overlays and last effects go on top.
void DrawFrameSteps(SortedTileMap& map, std::int32_t statusValue, std::int32_t statusMask,
                    bool zoomed) {
  Game* game = Game::Instance();
  if (game != nullptr) game->DrawEffectsBeforeMap();
  if (zoomed) {
    map.BuildPictureLayer();
  } else {
    map.BuildBaseLayer();
  }
  if (game != nullptr) {
    game->DrawEffectsAfterMap();
    game->SortDrawListBack();
    // When DrawEffectActors returns true, the actors are not drawn here.
    if (!game->DrawEffectActors(statusValue, statusMask) && game->drawList != nullptr) {
      const std::int32_t count = actor_math::LoopCount(game->actorCount);
      for (std::int32_t i = 0; i < count; ++i) {
        const Actor* actor = game->drawList[i];
        // An actor at exactly (0, 0, 0) is treated as not placed.
        if (actor == nullptr || (actor->X == 0 && actor->Y == 0 && actor->Z == 0)) continue;
        if ((actor->Status & statusMask) != statusValue) continue;
        map.PutActor(*actor);
        if ((actor->Status & 1) != 0) map.PutActorShadow(*actor, 0);
      }
    }
    if (!zoomed && game->hotActor >= 0) {
      if (game->hotActor < kMaxSceneActors && game->actors != nullptr &&
          game->actors[game->hotActor] != nullptr && game->state != nullptr) {
        const Actor& hot = *game->actors[game->hotActor];
        // The marker runs through patterns 0x70 to 0x73, changing every 2048 units of Time: 5000
        // gives 0x72.
        const auto pattern = static_cast<std::int32_t>(0x70 + ((game->state->Time >> 11) & 3));
        map.PutChip(hot.DispPosX, hot.DispPosY + 8, 4097, 0, 0, 0, game->markChips, pattern, 0,
                    nullptr, 0, 0);
      }
      // The mark lasts one frame and has to be requested again for the next.
      game->hotActor = -1;
    }
    game->DrawEffectsAfterActors();
  }
  // If the lock fails, composing is skipped and the copy below shows what the surface already
  // held. The lock is released before that copy reads the surface.
  LockInfo view{};
  if (map.viewSurface != nullptr && ScreenTable.Lock != nullptr &&
      ScreenTable.Lock(map.viewSurface, &view)) {
    map.ComposeAndBlit(&view);
    ScreenTable.Unlock(&view);
  }
  map.DrawWrappedLayer();
  DrawBattleOverlays();
  if (game != nullptr) game->DrawEffectsLast();
}

}  // namespace

void SortedTileMap::DrawFrame(std::int32_t statusValue, std::int32_t statusMask) {
  DrawFrameSteps(*this, statusValue, statusMask, false);
}

void SortedTileMap::DrawFrameZoomed(std::int32_t statusValue, std::int32_t statusMask) {
  DrawFrameSteps(*this, statusValue, statusMask, true);
}
