#pragma once

// The scene effects' fuzz sandbox: a game object in field mode over data archives built once
// in memory (the sample entries with the effects' files from the effect writers) that draws on the
// in-process RGB565 routines with the CPU 3-D device. Its back buffer and the 528x336 view are
// canary targets whose borders must stay untouched, every primitive list reaching the device
// must hold finite coordinates, and a frame may make only a bounded number of screen calls.
// One sandbox a process: it installs the screen table.
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "drivers/contracts/screen_records.h"
#include "drivers/screen/in_process_binder.h"
#include "drivers/screen/pixel_layout.h"
#include "fuzz/canary_target.h"
#include "fuzz/checked_surfaces.h"
#include "fuzz/require.h"
#include "game/core/base/arena.h"
#include "game/core/base/file_id.h"
#include "game/core/base/sine_table.h"
#include "game/core/data/archive.h"
#include "game/core/data/archive_format.h"
#include "game/core/data/settings.h"
#include "game/core/devices/plugin_host.h"
#include "game/core/devices/screen_handles.h"
#include "game/core/program/run_pass.h"
#include "game/core/state/actor.h"
#include "game/core/state/game_state.h"
#include "game/core/world/actor_links.h"
#include "game/core/world/game.h"
#include "game/effects/base/effect_message.h"
#include "game/effects/base/scene_effect.h"
#include "game/field/maps/layered_chip_map.h"
#include "game/field/maps/map_file.h"
#include "game/field/maps/sorted_tile_map.h"
#include "game/field/maps/sprite_overlay_map.h"
#include "host/clock.h"
#include "host/paths.h"
#include "host/random.h"
#include "tests/support/temp_folder.h"
#include "tools/archive/archive_writer.h"
#include "tools/archive/packer.h"
#include "tools/data_tables/table_archive.h"
#include "tools/data_tables/table_writers.h"
#include "tools/effect_writers/chain_sheets.h"
#include "tools/effect_writers/effect_grids.h"
#include "tools/effect_writers/ground_chips.h"
#include "tools/effect_writers/tile_animation_writer.h"
#include "tools/map_writers/map_writer.h"
#include "tools/resource_writers/chip_writer.h"
#include "tools/sample_data/sample_data.h"
#include "tools/sample_data/sample_effects.h"
#include "tools/sample_data/sample_layered_map.h"
#include "tools/sample_data/sample_maps.h"
#include "tools/window_resources/window_resources.h"

namespace effect_sandbox {

// Screen calls a frame may make: a tile list node for each of the 33 x 21 tiles several times
// over, the effects' locks and lists; an endless loop in a pass goes far past it.
inline constexpr std::uint32_t kEffectArchive = 6;
inline constexpr int kMaxScreenCallsAFrame = 200'000;
inline constexpr std::int32_t kViewWidth = 528;
inline constexpr std::int32_t kViewHeight = 336;
// The row of the layered map whose cells carry attribute bit 0x20.
inline constexpr int kMarkedLayeredRow = 3;

inline std::intptr_t IgnoreMessage(WindowHandle, std::uint32_t, std::uintptr_t, std::intptr_t) {
  return 0;
}

// The back buffer and the view as canary targets; textures and other surfaces are the screen's.
inline CanaryTarget* backCanary = nullptr;
inline CanaryTarget* viewCanary = nullptr;
inline SurfaceHandle* viewHandle = nullptr;
inline bool (*realLock)(SurfaceHandle*, LockInfo*) = nullptr;
inline bool (*realUnlock)(LockInfo*) = nullptr;
inline ScreenResult (*realDrawPrimitives)(ScreenRecord*, const PrimitiveList*) = nullptr;
inline bool (*realDrawPrimitivesEmu)(ScreenRecord*, const PrimitiveList*) = nullptr;
inline void (*realDrawMetaballs)(MetaballParams) = nullptr;
inline int screenCalls = 0;

inline void CountCall() { Require(++screenCalls <= kMaxScreenCallsAFrame); }

inline LockInfo LockOf(SurfaceHandle* handle) {
  CountCall();
  Require(handle != nullptr);
  if (handle == ScreenHandles.back) {
    LockInfo info = *backCanary->Info();
    info.handle = handle;
    return info;
  }
  if (handle == viewHandle) {
    LockInfo info = *viewCanary->Info();
    info.handle = handle;
    info.width = kViewWidth;
    info.height = kViewHeight;
    return info;
  }
  // Another surface of the screen (a texture): its own pixels, not held locked.
  LockInfo info{};
  Require(realLock(handle, &info));
  realUnlock(&info);
  return info;
}

// Every vertex of every list: the harness's own loop (see QRV_HARNESS_LOOP).
QRV_HARNESS_LOOP inline void RequireFinite(const PrimitiveList* list) {
  Require(list != nullptr);
  if (list->vertices == nullptr) return;
  for (std::int32_t i = 0; i < list->vertexCount; ++i) {
    const D3DTLVERTEX& v = list->vertices[i];
    Require(std::isfinite(v.sx) && std::isfinite(v.sy) && std::isfinite(v.sz) &&
            std::isfinite(v.rhw) && std::isfinite(v.tu) && std::isfinite(v.tv));
  }
}

inline void InstallScreen() {
  screen::BindInProcess<screen::Rgb565>(ScreenTable);
  ScreenHandles = ScreenHandleSet{};
  ScreenHandles.screen = ScreenTable.InitScreen(0, 0, &IgnoreMessage, true, true);
  Require(ScreenHandles.screen != nullptr);
  ScreenHandles.back = ScreenTable.GetBack(ScreenHandles.screen);
  ScreenHandles.front = ScreenTable.GetFront(ScreenHandles.screen);
  viewHandle = ScreenTable.CreateScreen(ScreenHandles.screen, kViewWidth, kViewHeight, false);
  ScreenHandles.view = viewHandle;
  for (int i = 0; i < 4; ++i) {
    ScreenHandles.textures[i] = ScreenTable.GetTexture(ScreenHandles.screen, i);
  }
  Require(ScreenHandles.back != nullptr && viewHandle != nullptr);
  backCanary = new CanaryTarget;
  viewCanary = new CanaryTarget;
  realLock = ScreenTable.Lock;
  realUnlock = ScreenTable.Unlock;
  InstallCheckedSurfaces(&LockOf);
  // The field mode's own view and layer are the sandbox's view.
  ScreenTable.CreateScreen = [](ScreenRecord*, std::uint32_t, std::uint32_t,
                                bool) -> SurfaceHandle* { return viewHandle; };
  ScreenTable.FreeScreen = [](SurfaceHandle*) {};
  ScreenTable.SetCurPos = [](ScreenRecord*, const POINT*) { return true; };
  ScreenTable.GetCurPos = [](ScreenRecord*, POINT* out) {
    *out = POINT{0, 0};
    return out;
  };
  realDrawPrimitives = ScreenTable.DrawPrimitives;
  ScreenTable.DrawPrimitives = [](ScreenRecord* record, const PrimitiveList* list) {
    CountCall();
    RequireFinite(list);
    return realDrawPrimitives(record, list);
  };
  realDrawPrimitivesEmu = ScreenTable.DrawPrimitivesEmu;
  ScreenTable.DrawPrimitivesEmu = [](ScreenRecord* record, const PrimitiveList* list) {
    CountCall();
    RequireFinite(list);
    return realDrawPrimitivesEmu(record, list);
  };
  realDrawMetaballs = ScreenTable.DrawMetaballs;
  ScreenTable.DrawMetaballs = [](MetaballParams params) {
    CountCall();
    realDrawMetaballs(params);
  };
}

// A small looping animation for every tile-animation file id: a bar moving over a strip.
inline std::vector<std::uint8_t> TileAnimationFile() {
  std::vector<qrvtools::TileAnimationPicture> frames(3);
  for (int f = 0; f < 3; ++f) {
    frames[f].Fill(0, 304, 512, 16, 0x001F);
    frames[f].Fill(32 + 16 * f, 96, 32, 16, 0x7C00);
  }
  return qrvtools::BuildTileAnimation(frames);
}

inline std::vector<std::uint8_t> GlowRows() {
  std::vector<qrvtools::GlowRow> rows(16);
  for (std::size_t r = 0; r < rows.size(); ++r) {
    for (std::size_t i = 0; i < qrvtools::kGlowRowBytes; ++i) {
      rows[r][i] = static_cast<std::uint8_t>(r * 16 + i * 3);
    }
  }
  return qrvtools::BuildGlowRows(rows);
}

// An image resource: the size, RGB555 pixels, alphas 0..32.
inline std::vector<std::uint8_t> Image(std::int32_t width, std::int32_t height,
                                       std::uint8_t alpha) {
  std::vector<std::uint8_t> out;
  for (const std::int32_t v : {width, height}) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  }
  for (std::int32_t i = 0; i < width * height; ++i) {
    out.push_back(static_cast<std::uint8_t>(i * 5));
    out.push_back(static_cast<std::uint8_t>(i >> 3 & 0x7F));
  }
  for (std::int32_t i = 0; i < width * height; ++i) out.push_back(alpha);
  return out;
}

// The files of the wave texture (textures and still pictures of indexes 0..3), the mesh
// ripple's texture, the fountain's texture, the jointed arms' picture, chips and patterns, and the
// sky light's glow records, beam grid, palette and spark chips: small pictures and grids of the
// right forms.
inline void AddOtherEffectFiles(std::map<FileId, qrvtools::ArchiveEntry>& entries) {
  for (FileId id = 0x6005; id <= 0x600C; ++id) {
    entries[id] = qrvtools::ArchiveEntry::Packed(Image(256, 256, id % 2 == 0 ? 32 : 20));
  }
  entries[0x6023] = qrvtools::ArchiveEntry::Packed(Image(64, 64, 24));
  entries[0x6022] = qrvtools::ArchiveEntry::Packed(Image(256, 256, 28));
  entries[0x601E] = qrvtools::ArchiveEntry::Packed(Image(256, 256, 32));
  std::vector<qrvtools::ChipFields> chips(8);
  for (std::size_t k = 0; k < chips.size(); ++k) {
    for (auto& row : chips[k].pixels) row.fill(static_cast<std::uint16_t>(0x1111 * (k + 1)));
    for (auto& row : chips[k].alphas) row.fill(255);
  }
  entries[0x6042] = qrvtools::ArchiveEntry::Packed(qrvtools::BuildChips(chips));
  entries[0x6044] = qrvtools::ArchiveEntry::Packed(qrvtools::BuildChips({chips.data(), 1}));
  std::vector<qrvtools::PatternCells> patterns(16);
  for (std::size_t k = 0; k < patterns.size(); ++k) {
    patterns[k].fill(qrvtools::kNoChip);
    patterns[k][0] = static_cast<std::uint16_t>(k % chips.size());
  }
  entries[0x6043] = qrvtools::ArchiveEntry::Packed(qrvtools::BuildPatterns(patterns));
  // The wandering lights' glow sprite.
  entries[0x6036] = qrvtools::ArchiveEntry::Packed(qrvtools::BuildChips(chips));
  entries[0x6037] = qrvtools::ArchiveEntry::Packed(qrvtools::BuildPatterns(patterns));
  entries[0x603F] =
      qrvtools::ArchiveEntry::Packed(qrvtools::BuildMapChipFile(qrvtools::SampleMapChips()));
  std::vector<std::uint16_t> grid(qrvtools::kSkyBeamEntries);
  for (std::size_t i = 0; i < grid.size(); ++i) grid[i] = static_cast<std::uint16_t>(i * 7 % 41);
  entries[0x6040] = qrvtools::ArchiveEntry::Packed(qrvtools::BuildWordGrid(grid));
  entries[0x6041] = qrvtools::ArchiveEntry::Packed(Image(256, 1, 32));
  // The ground contact effect's ring and print chips and its ring patterns.
  entries[0x6011] = qrvtools::ArchiveEntry::Packed(qrvtools::BuildGroundChips());
  entries[0x6012] = qrvtools::ArchiveEntry::Packed(qrvtools::BuildGroundPatterns());
  // The sprite list's sheet, and the animated actors' two chip sets with their patterns.
  for (const FileId id : {0x6004, 0x6000, 0x600F}) {
    entries[id] = qrvtools::ArchiveEntry::Packed(qrvtools::BuildChips(chips));
  }
  for (const FileId id : {0x6001, 0x6010}) {
    entries[id] = qrvtools::ArchiveEntry::Packed(qrvtools::BuildPatterns(patterns));
  }
  // The chains' link sheet, splash chips and splash patterns.
  entries[0x603C] = qrvtools::ArchiveEntry::Packed(qrvtools::BuildChainLinkSheet(0x7FFF, 0x4210));
  entries[0x603D] = qrvtools::ArchiveEntry::Packed(qrvtools::BuildSplashChips(0x03FF));
  entries[0x603E] = qrvtools::ArchiveEntry::Packed(qrvtools::BuildSplashPatterns());
  // The water surface's texture. The droplet and glint chips of the water surface and the rain:
  // eight, so that the rain's chips 8 and 9 name chips the set lacks. The pillar's sprite
  // (0x6002, 0x6003) is the sample's.
  entries[0x600D] = qrvtools::ArchiveEntry::Packed(Image(256, 256, 24));
  entries[0x600E] = qrvtools::ArchiveEntry::Packed(qrvtools::BuildChips(chips));
  // The refraction ripples' last chip file, longer than the 64 chips of room left for it.
  entries[0x003F] = qrvtools::ArchiveEntry::Packed(
      qrvtools::BuildChips(std::vector<qrvtools::ChipFields>(80, chips[1])));
}

// The arena's free bytes zeroed. Blocks taken from it are not cleared, and a pass that reads a
// field it never wrote (an untextured vertex's texture position) would see what the last input
// left there: cleared at the start of each input, the input plays the same alone as after any
// other. A whole page that is neither in memory nor swapped out reads as zeros already; the
// others (the pages recent inputs touched) are cleared by hand and stay mapped for the next
// input. Once they pass kClearByHand, all whole pages are given back to the system instead,
// which maps zeroed ones in where an input touches them: handing them back every input cost a
// fifth of an input in page faults and in the flushes of other cores' address caches, and a
// memset of all 24 MB more still.
inline constexpr std::size_t kClearByHand = 2u << 20;

inline void ClearFreeArena() {
  auto* const bottom = static_cast<unsigned char*>(ArenaBottom());
  auto* const top = static_cast<unsigned char*>(ArenaTop());
  const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
  auto* const first = reinterpret_cast<unsigned char*>((Address(bottom) + page - 1) & ~(page - 1));
  auto* const last = reinterpret_cast<unsigned char*>(Address(top) & ~(page - 1));
  if (first >= last) {
    std::memset(bottom, 0, static_cast<std::size_t>(top - bottom));
    return;
  }
  std::memset(bottom, 0, static_cast<std::size_t>(first - bottom));
  std::memset(last, 0, static_cast<std::size_t>(top - last));
  // The pages' entries of the process's page map: bit 63 in memory, bit 62 swapped out.
  static const int pageMap = open("/proc/self/pagemap", O_RDONLY | O_CLOEXEC);
  static std::vector<std::uint64_t> entries;
  const std::size_t pages = static_cast<std::size_t>(last - first) / page;
  entries.resize(pages);
  const std::size_t bytes = pages * sizeof(std::uint64_t);
  const auto at = static_cast<off_t>(Address(first) / page * sizeof(std::uint64_t));
  constexpr std::uint64_t kUsed = std::uint64_t{3} << 62;
  if (pageMap >= 0 && pread(pageMap, entries.data(), bytes, at) == static_cast<ssize_t>(bytes)) {
    const auto used = static_cast<std::size_t>(std::count_if(
        entries.begin(), entries.end(), [](std::uint64_t e) { return (e & kUsed) != 0; }));
    if (used * page <= kClearByHand) {
      for (std::size_t i = 0; i < pages;) {
        if ((entries[i] & kUsed) == 0) {
          ++i;
          continue;
        }
        std::size_t end = i + 1;
        while (end < pages && (entries[end] & kUsed) != 0) ++end;
        std::memset(first + i * page, 0, (end - i) * page);
        i = end;
      }
      return;
    }
  }
  Require(madvise(first, static_cast<std::size_t>(last - first), MADV_DONTNEED) == 0);
}

// An archive's entry count, and the offset where entry i begins (i == count: where the last ends).
inline std::uint32_t ArchiveEntryCount(const std::vector<std::uint8_t>& archive) {
  return std::uint32_t{archive[kArchiveCountOffset]} |
         std::uint32_t{archive[kArchiveCountOffset + 1]} << 8;
}

inline std::uint32_t ArchiveEntryOffset(const std::vector<std::uint8_t>& archive, std::uint32_t i) {
  const std::size_t at = kArchiveHeaderSize + 4 * std::size_t{i};
  return std::uint32_t{archive[at]} | std::uint32_t{archive[at + 1]} << 8 |
         std::uint32_t{archive[at + 2]} << 16 | std::uint32_t{archive[at + 3]} << 24;
}

struct Sandbox {
  Sandbox() {
    std::map<FileId, qrvtools::ArchiveEntry> entries = qrvtools::SampleEntries();
    qrvtools::AddTableEntries(entries, qrvtools::SampleTables());
    // The weather's mask and palette and the cloud layer's backdrop, as the sample has them.
    qrvtools::AddSampleEffectEntries(entries);
    AddOtherEffectFiles(entries);
    const std::vector<std::uint8_t> animation = TileAnimationFile();
    for (const FileId id : {0x6021, 0x6025, 0x6033, 0x6034, 0x6035}) {
      entries[id] = qrvtools::ArchiveEntry::Packed(animation);
    }
    // The metaballs' sounds, silent.
    for (FileId id = qrvtools::kLastSystemSound + 1; id <= 0x706F; ++id) {
      if (entries.count(id) == 0)
        entries[id] = qrvtools::ArchiveEntry::Raw(qrvtools::SilentSystemSound());
    }
    entries[0x6045] = qrvtools::ArchiveEntry::Packed(Image(16, 16, 32));
    entries[0x6046] = qrvtools::ArchiveEntry::Packed(GlowRows());
    entries[0x6047] = qrvtools::ArchiveEntry::Packed(Image(256, 1, 16));
    // The archives are read from memory: an input that changes one entry then costs a copy of
    // one archive, not a data folder written to disk and packed again.
    std::vector<qrvtools::ArchiveEntry> lists[kArchiveCount];
    for (const auto& [id, entry] : entries) {
      Require(ArchiveOf(id) < kArchiveCount);
      std::vector<qrvtools::ArchiveEntry>& list = lists[ArchiveOf(id)];
      if (list.size() <= IndexOf(id)) list.resize(IndexOf(id) + 1);
      list[IndexOf(id)] = entry;
    }
    DataFolder = DataFolderOnDisk().Path();
    for (std::uint32_t archive = 0; archive < kArchiveCount; ++archive) {
      archiveBytes[archive] = qrvtools::BuildArchive(lists[archive]);
      archivePaths[archive] = host::GamePathToNative(DataFolder + kArchiveFileNames[archive]);
      archiveFiles.Put(archivePaths[archive], archiveBytes[archive]);
    }
    SetArchiveFileSource(&recordingFiles);
    InstallScreen();
    ArenaInit();
    // As the program does at start-up: the effects' angles read the sine table.
    BuildSineTable();
    Require(LoadArchiveTables());
    ViewRect = RECT{16, 16, 16 + 512, 16 + 320};
    sortedChips = qrvtools::BuildMapChipFile(qrvtools::SampleMapChips());
    sortedComposites = qrvtools::BuildCompositeFile(qrvtools::SampleComposites());
    sortedMap = qrvtools::BuildMapFile(qrvtools::SampleMapSpec());
    layeredChips = qrvtools::BuildMapChipFile(qrvtools::SampleLayeredChips());
    layeredComposites = qrvtools::BuildCompositeFile(std::vector<qrvtools::CompositeFields>(1));
    qrvtools::MapFileSpec layeredSpec = qrvtools::SampleLayeredMapSpec();
    // The wall's foot marked 0x20, for the effects bound to marked cells.
    for (int x = 0; x < 16; ++x) layeredSpec.Cell(x, kMarkedLayeredRow).flags |= 0x20;
    layeredMap = qrvtools::BuildMapFile(layeredSpec);
    game = new Game();
    game->SetMode(kModeField);
  }

  // EFFECT.dat with entry `index` holding `bytes` (packed), and the tables read again.
  void ReplaceEffectEntry(std::uint32_t index, const std::vector<std::uint8_t>& bytes) {
    ReplaceEntries({{MakeFileId(kEffectArchive, index), bytes}});
  }

  // Each entry holding its bytes (packed), and the tables read again. The archives as built stay
  // as they were; the entries are spliced into copies, and the offsets after each move by the
  // change in size. An archive spliced before that no entry names now is put back as built.
  void ReplaceEntries(const std::map<FileId, std::vector<std::uint8_t>>& replaced) {
    replacedNow.clear();
    for (const auto& [id, bytes] : replaced) {
      // A kept scene would no longer be what building it reads.
      Require(sceneFiles.count(id) == 0);
      replacedNow.insert(id);
    }
    for (std::uint32_t archive = 0; archive < kArchiveCount; ++archive) {
      std::vector<SplicedChain> chains;
      for (const auto& [id, bytes] : replaced) {
        if (ArchiveOf(id) == archive) chains.push_back({IndexOf(id), &PackedChain(id, bytes)});
      }
      const bool touched = !chains.empty();
      if (touched) {
        Splice(archiveBytes[archive], chains, spliced[archive]);
        archiveFiles.Put(archivePaths[archive], spliced[archive]);
      } else if (splicedIn[archive]) {
        archiveFiles.Put(archivePaths[archive], archiveBytes[archive]);
      }
      splicedIn[archive] = touched;
    }
    Require(LoadArchiveTables());
  }

  // The block chain of `bytes` for entry `id`. Most inputs leave most entries as they were, so
  // each entry keeps the chain it was last packed to; packing is the costly part of a splice.
  const std::vector<std::uint8_t>& PackedChain(FileId id, const std::vector<std::uint8_t>& bytes) {
    PackedEntry& last = packed[id];
    if (!last.valid || last.bytes != bytes) {
      last.chain = qrvtools::Pack(bytes, qrvtools::PackOptions{});
      last.bytes = bytes;
      last.valid = true;
    }
    return last.chain;
  }

  // An entry's new block chain, by the entry's index.
  struct SplicedChain {
    std::uint32_t index;
    const std::vector<std::uint8_t>* chain;
  };

  // `archive` with each chain (ascending indexes) in place of its entry, written to `out`: each
  // part is copied once, with memcpy (a vector's copy goes through the sanitizer's memmove,
  // which copies byte by byte), and the offsets after a replaced entry move by the changes in
  // size before them.
  static void Splice(const std::vector<std::uint8_t>& archive,
                     const std::vector<SplicedChain>& chains, std::vector<std::uint8_t>& out) {
    const auto offsetAt = [&archive](std::uint32_t i) { return ArchiveEntryOffset(archive, i); };
    const std::uint32_t count = ArchiveEntryCount(archive);
    std::size_t size = archive.size();
    for (std::size_t k = 0; k < chains.size(); ++k) {
      const std::uint32_t index = chains[k].index;
      Require(index < count && (k == 0 || index > chains[k - 1].index));
      size = size - (offsetAt(index + 1) - offsetAt(index)) + chains[k].chain->size();
    }
    out.resize(size);
    std::size_t from = 0;
    std::size_t to = 0;
    const auto put = [&out, &to](const std::uint8_t* bytes, std::size_t n) {
      if (n != 0) std::memcpy(out.data() + to, bytes, n);
      to += n;
    };
    for (const SplicedChain& c : chains) {
      put(archive.data() + from, offsetAt(c.index) - from);
      put(c.chain->data(), c.chain->size());
      from = offsetAt(c.index + 1);
    }
    put(archive.data() + from, archive.size() - from);
    std::int64_t shift = 0;
    std::size_t next = 0;
    for (std::uint32_t i = 0; i <= count; ++i) {
      for (; next < chains.size() && chains[next].index < i; ++next) {
        const std::uint32_t index = chains[next].index;
        shift += static_cast<std::int64_t>(chains[next].chain->size()) -
                 (offsetAt(index + 1) - offsetAt(index));
      }
      const auto moved = static_cast<std::uint32_t>(offsetAt(i) + shift);
      for (int b = 0; b < 4; ++b) {
        out[kArchiveHeaderSize + 4 * std::size_t{i} + b] =
            static_cast<std::uint8_t>(moved >> 8 * b);
      }
    }
  }

  // A fresh scene of `kind` with its map, as the scene loader leaves it.
  void NewScene(std::uint32_t kind, POINT scroll) {
    SceneImage* image = reuseScenes ? FindScene(kind, scroll) : nullptr;
    const bool keep = reuseScenes && (image == nullptr || !image->checked);
    if (keep) {
      // A scene for an image is built from a cleared arena, so that the image holds nothing an
      // earlier input left: the last scene dropped, its blocks cleared, and the reset below
      // takes them afresh. The reads of the reset and the build are what the image depends on.
      game->ResetScene();
      ArenaRelease(game->sceneMark);
      ClearFreeArena();
      recordingFiles.reads = &reads;
    }
    game->ResetScene();
    game->state->Time = 0;
    game->frameCounterA = 0;
    game->frameCounterB = 0;
    game->sceneKind = kind;
    if (reuseScenes && !keep) {
      RestoreScene(*image);
      return;
    }
    BuildScene(kind, scroll);
    if (!keep) return;
    recordingFiles.reads = nullptr;
    const std::set<FileId> read = ReadEntries();
    reads.clear();
    for (const FileId id : read) Require(replacedNow.count(id) == 0);
    sceneFiles.insert(read.begin(), read.end());
    if (image == nullptr) {
      KeepScene(kind, scroll);
      return;
    }
    // Built a second time, after other inputs: the image must be the same scene.
    Require(image->map == game->scene && image->bytes.size() == SceneBytes() &&
            std::memcmp(image->bytes.data(), game->sceneMark, image->bytes.size()) == 0);
    image->checked = true;
  }

  void BuildScene(std::uint32_t kind, POINT scroll) {
    Map* map = nullptr;
    if (kind == 0) {
      auto* layered = ArenaNew<LayeredChipMap>();
      layered->Init();
      layered->AttachFiles(layeredChips, layeredComposites, layeredMap);
      map = layered;
    } else {
      SortedTileMap* tiles = nullptr;
      if (kind == 2) {
        tiles = ArenaNew<SpriteOverlayMap>();
      } else {
        const POINT offset = kind == 1 ? POINT{-ViewRect.left, -ViewRect.top} : POINT{0, 0};
        tiles = ArenaNew<SortedTileMap>(offset.x, offset.y);
      }
      tiles->Init();
      AttachMapChips(tiles->table, sortedChips.data(), sortedChips.size());
      AttachComposites(tiles->table, sortedComposites.data(), sortedComposites.size());
      ExpandSortedMap(*tiles);
      map = tiles;
    }
    map->SetScrollBounds(0, 0, 2048, 1600);
    map->viewSurface = viewHandle;
    map->backSurface = ScreenHandles.back;
    map->SetScroll(scroll.x, scroll.y);
    game->scene = map;
    game->SceneAfterLoad();
  }

  // A scene as built, kept as the arena bytes from the scene's mark up: its map and the chip
  // sets the reset loaded, premultiplied and converted. The arena is one block whose addresses
  // never change and the scene keeps no other memory, so the bytes put back where they were are
  // the scene again. The scene is built on a cleared free arena, so nothing an earlier input
  // left reaches it. Its build reads a few archive entries (the reset's chip sets); an entry it
  // read is never replaced after (ReplaceEntries checks), so building it again gives the same
  // bytes, which the second build of each image checks before the image is used. For the
  // scene effects, building the scene was two fifths of an input.
  struct SceneImage {
    std::uint32_t kind = 0;
    POINT scroll{};
    bool direct3D = false;
    Map* map = nullptr;
    std::vector<unsigned char> bytes;
    bool checked = false;
  };

  SceneImage* FindScene(std::uint32_t kind, POINT scroll) {
    for (SceneImage& image : sceneImages) {
      if (image.kind == kind && image.scroll.x == scroll.x && image.scroll.y == scroll.y &&
          image.direct3D == Settings.EnableDirect3D) {
        return &image;
      }
    }
    return nullptr;
  }

  std::size_t SceneBytes() const {
    return static_cast<std::size_t>(static_cast<unsigned char*>(ArenaAlloc(0)) -
                                    static_cast<unsigned char*>(game->sceneMark));
  }

  void RestoreScene(const SceneImage& image) {
    auto* const start = static_cast<unsigned char*>(game->sceneMark);
    auto* const bottom = static_cast<unsigned char*>(ArenaAlloc(0));
    Require(bottom >= start && static_cast<std::size_t>(bottom - start) <= image.bytes.size());
    Require(ArenaAlloc(image.bytes.size() - static_cast<std::size_t>(bottom - start)) == bottom);
    std::memcpy(start, image.bytes.data(), image.bytes.size());
    game->scene = image.map;
  }

  void KeepScene(std::uint32_t kind, POINT scroll) {
    auto* const start = static_cast<unsigned char*>(game->sceneMark);
    sceneImages.push_back(SceneImage{kind, scroll, Settings.EnableDirect3D, game->scene,
                                     std::vector<unsigned char>(start, start + SceneBytes())});
  }

  // The entries the recorded reads fell in: every entry whose bytes hold a read's offset, or
  // begin or end there.
  std::set<FileId> ReadEntries() const {
    std::set<FileId> entries;
    for (const ArchiveRead& read : reads) {
      const std::uint32_t archive = static_cast<std::uint32_t>(
          std::find(std::begin(archivePaths), std::end(archivePaths), read.path) -
          std::begin(archivePaths));
      Require(archive < kArchiveCount);
      const std::vector<std::uint8_t>& bytes =
          splicedIn[archive] ? spliced[archive] : archiveBytes[archive];
      for (std::uint32_t i = 0; i < ArchiveEntryCount(bytes); ++i) {
        if (ArchiveEntryOffset(bytes, i) <= read.offset &&
            read.offset <= ArchiveEntryOffset(bytes, i + 1)) {
          entries.insert(MakeFileId(archive, i));
        }
      }
    }
    return entries;
  }

  // The sorted maps' cells and effect table as the sample map file expands them. The file and
  // the chip tables never change, so it is expanded for the first scene and copied for the
  // others: expanding it cell by cell took a tenth of a scene effects input.
  void ExpandSortedMap(SortedTileMap& map) {
    if (sortedCells.empty()) {
      ExpandMapFile(map, sortedMap.data(), sortedMap.size(), map.table, 0x3001);
      sortedCells.assign(std::begin(map.cells), std::end(map.cells));
      sortedEffectCount = map.mapEffectCount;
      std::copy(std::begin(map.mapEffects), std::end(map.mapEffects), sortedEffects);
      return;
    }
    std::copy(sortedCells.begin(), sortedCells.end(), map.cells);
    map.mapEffectCount = sortedEffectCount;
    std::copy(std::begin(sortedEffects), std::end(sortedEffects), map.mapEffects);
  }

  host::FakeClock clock{5000};
  host::ScopedClock clockScope{&clock};
  // The data folder outlives the sandbox, which a target keeps to the end of the process without
  // destroying it: as a static it is removed at exit.
  static qrvtest::TempFolder& DataFolderOnDisk() {
    static qrvtest::TempFolder folder;
    return folder;
  }
  std::vector<std::uint8_t> sortedChips;
  std::vector<std::uint8_t> sortedComposites;
  std::vector<std::uint8_t> sortedMap;
  std::vector<std::uint8_t> layeredChips;
  std::vector<std::uint8_t> layeredComposites;
  std::vector<std::uint8_t> layeredMap;
  std::vector<MapCell> sortedCells;
  std::int32_t sortedEffectCount = 0;
  MapEffectEntry sortedEffects[kMapEffectSlots] = {};
  Game* game = nullptr;
  // The archive files as built, their paths as the game names them, and the copies entries were
  // last spliced into (kept, so that their room is reused).
  std::vector<std::uint8_t> archiveBytes[kArchiveCount];
  std::string archivePaths[kArchiveCount];
  std::vector<std::uint8_t> spliced[kArchiveCount];
  bool splicedIn[kArchiveCount] = {};
  MemoryArchiveSource archiveFiles;
  // The archives' reads, recorded while a scene is built.
  struct ArchiveRead {
    std::string path;
    std::uint64_t offset;
  };
  class RecordingReader : public host::FileReader {
   public:
    RecordingReader(std::unique_ptr<host::FileReader> file, std::string path,
                    std::vector<ArchiveRead>* reads)
        : file_(std::move(file)), path_(std::move(path)), reads_(reads) {}
    ReadResult ReadAt(std::uint64_t offset, void* destination, std::size_t count) const override {
      reads_->push_back({path_, offset});
      return file_->ReadAt(offset, destination, count);
    }

   private:
    std::unique_ptr<host::FileReader> file_;
    std::string path_;
    std::vector<ArchiveRead>* reads_;
  };
  struct RecordingSource : ArchiveFileSource {
    explicit RecordingSource(MemoryArchiveSource* files) : files(files) {}
    std::unique_ptr<host::FileReader> Open(const std::string& path, int& error) override {
      std::unique_ptr<host::FileReader> file = files->Open(path, error);
      if (file == nullptr || reads == nullptr) return file;
      return std::make_unique<RecordingReader>(std::move(file), path, reads);
    }
    MemoryArchiveSource* files;
    std::vector<ArchiveRead>* reads = nullptr;
  };
  RecordingSource recordingFiles{&archiveFiles};
  std::vector<ArchiveRead> reads;
  // The entries the last ReplaceEntries replaced, and those the kept scenes' builds read.
  std::set<FileId> replacedNow;
  std::set<FileId> sceneFiles;
  // The entries as last packed: what they held and the chain it packed to.
  struct PackedEntry {
    bool valid = false;
    std::vector<std::uint8_t> bytes;
    std::vector<std::uint8_t> chain;
  };
  std::map<FileId, PackedEntry> packed;
  // Set by a target whose inputs do not change what a scene's build reads: each scene is built
  // once (twice, to check its image) and put back from its image after.
  bool reuseScenes = false;
  std::vector<SceneImage> sceneImages;
};

// One frame: the clock and both frame counters advance by `step`, the draw list is built and
// the scene drawn through the map. The canaries are checked once for all the frames of an input,
// by EndInput: nothing puts their borders back between frames, so a write outside stays seen.
inline void Frame(Game& game, std::uint32_t step) {
  game.state->Time += step;
  game.frameCounterA += step;
  game.frameCounterB += step;
  screenCalls = 0;
  game.BuildDrawList();
  game.DrawScene(0, 0);
  ScreenTable.EndScene(ScreenHandles.screen);
}

// Start and Prepare on every effect, as a scene load runs them.
inline void StartScene(Game& game) {
  game.StartEffects();
  game.PrepareEffects();
  game.BuildDrawList();
  game.scene->redrawAll = 1;
  game.scene->ResetCaches();
}

// The canaries' borders checked after the input's frames, and their pixels put back for the
// next input.
inline void EndInput() {
  backCanary->RequireUnchangedOutside(RECT{0, 0, 640, 480});
  viewCanary->RequireUnchangedOutside(RECT{0, 0, kViewWidth, kViewHeight});
  backCanary->RestoreInside(RECT{0, 0, 640, 480});
  viewCanary->RestoreInside(RECT{0, 0, kViewWidth, kViewHeight});
}

}  // namespace effect_sandbox
