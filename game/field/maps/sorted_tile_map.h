#pragma once

#include <cstdint>

#include "game/field/maps/map.h"
#include "game/field/maps/map_file.h"
#include "game/field/maps/tile_list.h"

class ChipSet;
struct LockInfo;

// The per-node record of a faded, tinted, masked or fogged sprite (op 19). A record made for a
// pattern names the pattern, and its nodes name chips by their place in it (column * 4 + row
// from the bottom); a record of a single chip has pattern 0xFFFF and its nodes name the chip.
struct SpriteParams {
  std::uint8_t level;         // 32 = as drawn
  std::uint8_t colourWeight;  // 0..255
  std::uint16_t colour;       // RGB555
  const ChipSet* set;
  std::uint16_t pattern;
  std::uint16_t chipLine;
  const ChipSet* maskSet;
  std::uint16_t maskPattern;
  std::uint16_t maskChipLine;
  const std::uint32_t* ramp;  // 64 row levels, top row first; null none
};

// A vertex of a line (pixels) or triangle (1/256 pixel).
struct TileVertex {
  std::int32_t x;
  std::int32_t y;
  std::int32_t depth;
  std::int32_t unused;
  std::uint16_t colourIndex;  // 8.8
  std::uint16_t spare;
};
static_assert(sizeof(TileVertex) == 20);

// One pixel row of a filled shape: the pixels left <= x < right (map pixels).
struct TileSpanRow {
  std::int32_t left;
  std::int32_t right;
};

// One segment of a line inside one tile (op 22).
struct LineRecord {
  std::uint8_t first;   // row * 16 + column
  std::uint8_t count;   // bits 0..4 pixels; bit 7 y-major
  std::uint16_t error;  // 15-bit fraction
  std::int32_t errorStep;
  std::uint16_t index;  // colour index, 8.8
  std::uint16_t stepX;  // index step of x-major lines
  std::uint16_t stepY;  // of y-major lines
  std::uint16_t unused;
  const std::uint16_t* table;  // RGB555 colours
};

// An 8-bit image whose pixels index a table of u32 entries: RGB555 colour in the low half,
// weight in the high half (above 255 counts as 255). Ops 9, 10, 11.
struct IndexedImage {
  std::int32_t width;
  std::int32_t height;
  const std::uint8_t* pixels;
  const std::uint32_t* table;
};

// The colour index of spans (ops 24, 25), 8.8: its value at the tile's column 0 of row 0.
struct GradientRecord {
  std::uint16_t value;
  std::uint16_t stepX;         // per pixel (op 24; op 25 takes it from each row)
  std::uint16_t stepY;         // per row
  const std::uint32_t* table;  // low half RGB555, high half weight
};

// A 256 x 256 texture with its weight plane (ops 26, 27).
struct TileTexture {
  std::uint16_t pixels[256 * 256];
  std::uint8_t weights[256 * 256];
};

// Texture coordinates of the tile's corners (top-left, top-right, bottom-left, bottom-right) and
// the level 0..32 of op 26; op 27 weighs each pixel by `plane` instead.
struct TextureCorners {
  std::int16_t u[4];
  std::int16_t v[4];
  std::int32_t level;
  const std::uint8_t* plane;  // 16 x 16
};

// A finished tile of the composite cache.
struct CompositeBucketNode;
struct CompositeEntry {
  std::int32_t isVolatile;
  CompositeEntry* prev;
  CompositeEntry* next;
  const TileListHead* keyHead;
  const TileListBuffer* keyBuffer;
  CompositeBucketNode* bucketNode;
  std::uint16_t pixels[256];
};

struct CompositeBucketNode {
  CompositeBucketNode* prev;
  CompositeBucketNode* next;
  CompositeEntry* entry;
  std::uint16_t keyChecksum;
  std::uint32_t keySignature;
};

inline constexpr int kCompositeEntries = 1024;
inline constexpr std::size_t kScratchBytes = 262'144;

// The map of scene kinds 1 and 3: every visible tile composed in software from a depth-sorted
// list of draw nodes, with a cache of finished tiles, written into a 528 x 336 ring over the map.
class SortedTileMap : public Map {
 public:
  SortedTileMap(std::int32_t actorOffsetX, std::int32_t actorOffsetY);

  void Init() override;
  void LoadMap(std::int32_t mapFileId) override;
  void LoadChips(std::int32_t chipFileId, std::int32_t compositeFileId) override;
  void PrepareLights() override {}
  void PremultiplyAlpha() override {}
  void ConvertPixels() override {}
  void Tint(std::uint32_t rgb) override;
  void ScaleColours(std::int32_t red, std::int32_t green, std::int32_t blue) override;
  void ResetCaches() override;
  void PrepareFrame() override {}
  void Refresh() override { ResetCaches(); }
  void DrawFrame(std::int32_t statusValue, std::int32_t statusMask) override;
  void DrawFrameZoomed(std::int32_t statusValue, std::int32_t statusMask) override;
  POINT CentreOn(std::int32_t x, std::int32_t y) override;
  void UpdateScroll() override;
  void ResetLayers() override { waterBase = nullptr; }
  void SetLayerSource(std::int32_t keepExisting, const void* texture) override;
  void SetLayerParams(std::int32_t level, std::int32_t line) override {
    fogLevel = level;
    fogLine = line;
  }
  const std::uint16_t* ChipPixels(std::int32_t i) const override;
  const std::uint8_t* ChipAlpha(std::int32_t i) const override;
  Map* CreateLinkedMap() override;
  Map* LinkedMap() override { return linkedMap; }

  // Every chip pixel toward `colour` by level (255 or more counts as 256), bit 15 kept.
  void FadeChips(std::uint16_t colour, std::int32_t level);
  void FillChipPixels(std::uint16_t colour, std::int32_t level) { FadeChips(colour, level); }

  // ---- Lists ----
  // Inserts the chain first..last (one depth) by depth; see the list rules.
  void InsertNode(TileListHead& head, std::uint16_t first, std::uint16_t last, bool toSecond);
  void InsertSecondNode(TileListHead& head, std::uint16_t first, std::uint16_t last);
  // A new node of the current buffer holding `node`; kNoNode when the pool is full.
  std::uint16_t AddNode(const TileNode& node);
  TileNode& Node(std::uint16_t i) { return lists->nodes[i]; }
  TileListHead* CellListAt(std::int32_t x, std::int32_t y);
  POINT ScrollCellOrigin() const;
  void AddOverlayLayer(const void* texture);
  // Scratch room for records; null (and counted) when the block is full.
  void* TakeScratch(std::size_t bytes);

  // ---- Putters ----
  void PutChip(std::int32_t x, std::int32_t y, std::int32_t depth, std::int32_t fade,
               std::int32_t colourWeight, std::uint16_t colour, const ChipSet* set,
               std::int32_t pattern, std::int32_t chipLine, const ChipSet* maskSet,
               std::int32_t maskPattern, std::int32_t maskChipLine);
  void PutSprite(std::int32_t x, std::int32_t y, std::int32_t depth, std::int32_t fade,
                 std::int32_t colourWeight, std::uint16_t colour, const ChipSet* set,
                 std::int32_t chip);
  void PutActor(const Actor& actor);
  void PutActorShadow(const Actor& actor, std::int32_t chipBase);
  // A filled triangle (x, y in 1/256 pixel) blended through `table` (low half RGB555, high
  // half weight) by the plane of the vertices' colour indexes; when it faces away, drawn in the
  // other winding only if twoSided.
  void FillTriangle(const TileVertex& a, const TileVertex& b, const TileVertex& c,
                    const std::uint32_t* table, bool twoSided);
  // Sixteen pixel rows of map row band `band` as span nodes of every tile they cross: op 23 in
  // `colour`, or op 24 along `gradient`, whose value is the one at the band's first pixel (see
  // SpanBandStart).
  void AddSpanBand(const TileSpanRow* rows, std::uint8_t op, std::int32_t band, std::int32_t depth,
                   std::uint16_t colour, const GradientRecord* gradient);
  // The first pixel column of a band inside the window; INT32_MAX when it has no pixel there.
  std::int32_t SpanBandStart(const TileSpanRow* rows) const;
  // An additive line through the colour table, clipped to the view.
  void DrawLine(const TileVertex& a, const TileVertex& b, std::uint8_t op,
                const std::uint16_t* table);

  // ---- Frame ----
  void BuildBaseLayer();
  void AddCellNodes(TileListHead& head, const MapCell& cell, std::int32_t depth,
                    std::uint8_t opPlain, std::uint8_t opExtra, std::uint8_t opWater,
                    std::uint16_t fade, const void* source);
  // The linked map's cells under every visible tile, at the linked map's scroll offset.
  void AddLinkedLayer();
  void BuildPictureLayer();
  void ComposeAndBlit(LockInfo* view);
  void DrawWrappedLayer();
  // Applies the list from `first` to the 256 pixels; true when an op of 19 or above ran.
  bool ComposeTile(std::uint16_t* out, std::uint16_t first, const TileListBuffer& buffer) const;
  static std::uint16_t BlendPixel(std::uint16_t s, std::uint16_t d, std::uint32_t a);

  // ---- Composite cache ----
  const std::uint16_t* GetComposite(const TileListHead& head, const TileListBuffer& buffer);
  CompositeEntry* FindComposite(const TileListHead& head, const TileListBuffer& buffer);
  CompositeEntry* AllocComposite(const TileListHead& head, const TileListBuffer& buffer);
  void ReleaseTiedComposites();
  void ResetCache();
  std::int32_t cacheAllocations = 0;  // AllocComposite calls, for tests

  std::int32_t currentBuffer = 0;
  TileListBuffer* lists = nullptr;
  TileListBuffer* previousLists = nullptr;
  TileListBuffer* buffers = nullptr;
  std::uint8_t* scratch = nullptr;
  std::size_t scratchCursor = 0;
  CompositeEntry* entries = nullptr;
  CompositeEntry* lruHead = nullptr;
  CompositeEntry* lruTail = nullptr;
  CompositeEntry* freeEntries = nullptr;
  CompositeBucketNode** buckets = nullptr;
  CompositeBucketNode* bucketNodes = nullptr;
  CompositeBucketNode* freeNodes = nullptr;
  MapChipTable table;
  const std::uint16_t* waterBase = nullptr;
  std::int32_t fogLine = 0;
  std::int32_t fogLevel = 0;
  SortedTileMap* linkedMap = nullptr;
  std::int32_t actorOffsetX = 0;
  std::int32_t actorOffsetY = 0;
  // Nodes and records a full pool or scratch block refused.
  std::uint32_t droppedNodes = 0;
  std::uint32_t droppedRecords = 0;

 private:
  bool ListsEqual(const TileListHead& a, const TileListBuffer& ba, const TileListHead& b,
                  const TileListBuffer& bb) const;
  void Evict(CompositeEntry* entry);
  void LinkFront(CompositeEntry* entry);
  void Unlink(CompositeEntry* entry);
  void ReportDrops();
  void PutChain(TileListHead& head, std::uint16_t first, std::uint16_t last, bool toSecond);

  bool dropsReported_ = false;
};
