/*
 * Fills a chip set with sprite chips, patterns and a frame table, and changes the loaded chips in
 * place. A load either takes over a fresh arena block or reads into arrays already held. With
 * prepare it then multiplies colours by alpha and converts them to the screen format, in that
 * order, because the multiplication cuts RGB555 fields. A run list records which chips are
 * converted, and later colour changes and copies consult it. Ranges are checked against the
 * capacities, so these have to be set before a range method runs.
 */
#include "game/core/graphics/chip_set.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "game/core/base/arena.h"
#include "game/core/data/archive.h"
#include "game/core/data/resource_read.h"
#include "game/core/devices/plugin_host.h"
#include "game/core/devices/screen_handles.h"
#include "game/core/graphics/bitmap.h"
#include "game/core/graphics/scene_kind.h"
#include "game/core/graphics/sync_rects.h"

namespace {

// Reads an entry at the arena's mark and keeps it; `count` gets the number of whole records.
std::uint8_t* LoadEntry(std::int32_t fileId, std::size_t recordSize, std::int32_t* count,
                        std::size_t* size = nullptr) {
  std::uint32_t bytes = 0;
  auto* data = static_cast<std::uint8_t*>(LoadPackedFile(static_cast<FileId>(fileId), &bytes));
  *count = static_cast<std::int32_t>(bytes / recordSize);
  if (size != nullptr) *size = bytes;
  return data;
}

// The room from `first` (0 .. capacity) to the end of an array of `capacity` records.
std::size_t RoomFrom(std::int32_t first, std::int32_t capacity, std::size_t recordSize) {
  // A first equal to capacity gives 0 bytes; a larger one would turn negative and become a huge
  // size_t, so callers check the range beforehand.
  return static_cast<std::size_t>(capacity - first) * recordSize;
}

}  // namespace

// Rebuilds the run list in a local array and copies it back, which keeps it sorted and its runs
// apart. One call adds at most one run, either the new one or the second half of a split, so
// kMaxRuns + 1 places are enough.
void ConvertedChips::Mark(std::int32_t first, std::int32_t n, bool converted) {
  if (n <= 0) return;
  const std::int64_t start = first;
  const std::int64_t end = start + n;
  Run runs[kMaxRuns + 1];
  int count = 0;
  if (converted) {
    Run added{start, end};
    bool placed = false;
    for (int i = 0; i < count_; ++i) {
      const Run& run = runs_[i];
      // Runs that only touch are joined too: with [0, 4) and [8, 12) held, marking chips 4 to 7
      // grows added to [0, 8) and then to [0, 12).
      if (run.end < added.first) {
        runs[count++] = run;
      } else if (run.first > added.end) {
        if (!placed) runs[count++] = added;
        placed = true;
        runs[count++] = run;
      } else {
        added.first = std::min(added.first, run.first);
        added.end = std::max(added.end, run.end);
      }
    }
    if (!placed) runs[count++] = added;
  } else {
    for (int i = 0; i < count_; ++i) {
      const Run& run = runs_[i];
      if (run.end <= start || run.first >= end) {
        runs[count++] = run;
        continue;
      }
      // What sticks out on either side survives: clearing chips 3 and 4 of [0, 10) leaves [0, 3)
      // and [5, 10).
      if (run.first < start) runs[count++] = Run{run.first, start};
      if (run.end > end) runs[count++] = Run{end, run.end};
    }
  }
  while (count > kMaxRuns) {
    int closest = 0;
    for (int i = 1; i + 1 < count; ++i) {
      if (runs[i + 1].first - runs[i].end < runs[closest + 1].first - runs[closest].end) {
        closest = i;
      }
    }
    runs[closest].end = runs[closest + 1].end;
    std::copy(runs + closest + 2, runs + count, runs + closest + 1);
    --count;
  }
  std::copy(runs, runs + count, runs_);
  count_ = count;
}

bool ConvertedChips::IsConverted(std::int32_t chip) const {
  for (int i = 0; i < count_; ++i) {
    if (chip < runs_[i].first) return false;
    if (chip < runs_[i].end) return true;
  }
  return false;
}

ChipSet::ChipSet()
    : clipLeft(ViewRect.left),
      clipTop(ViewRect.top),
      clipRight(ViewRect.right),
      clipBottom(ViewRect.bottom) {}

void ChipSet::Attach(SpriteChip* chipArray, ChipPattern* patternArray, std::int32_t chipCap,
                     std::int32_t patternCap) {
  chips = chipArray;
  patterns = patternArray;
  chipCapacity = std::max(chipCap, 0);
  patternCapacity = std::max(patternCap, 0);
  convertedChips.Clear();
  clipLeft = ViewRect.left;
  clipTop = ViewRect.top;
  clipRight = ViewRect.right;
  clipBottom = ViewRect.bottom;
}

void ChipSet::Load(std::int32_t chipFileId, std::int32_t patternFileId, bool prepare) {
  if (chipFileId >= 0) {
    chips = reinterpret_cast<SpriteChip*>(LoadEntry(chipFileId, kChipSize, &chipCount));
    chipCapacity = chipCount;
    convertedChips.Clear();
    if (prepare) {
      PremultiplyAlpha(0, chipCount);
      ConvertPixels(0, chipCount);
    }
  }
  if (patternFileId >= 0) {
    patterns = reinterpret_cast<ChipPattern*>(
        LoadEntry(patternFileId, sizeof(ChipPattern), &patternCapacity));
  }
}

void ChipSet::LoadAuto(std::int32_t chipFileId, std::int32_t patternFileId, bool prepare) {
  Load(chipFileId, patternFileId, prepare && !SceneComposesIn555(CurrentSceneKind()));
}

std::int32_t ChipSet::LoadAt(std::int32_t firstChip, std::int32_t fileId, bool prepare) {
  return ReadChipsAt(firstChip, fileId, prepare, &ReadPackedInto);
}

std::int32_t ChipSet::LoadAtMost(std::int32_t firstChip, std::int32_t fileId, bool prepare) {
  return ReadChipsAt(firstChip, fileId, prepare, &ReadPackedPrefix);
}

std::uint8_t* ChipSet::LoadPatternsAt(std::int32_t firstPattern, std::int32_t fileId) {
  return ReadPatternsAt(firstPattern, fileId, &ReadPackedInto);
}

std::uint8_t* ChipSet::LoadPatternsAtMost(std::int32_t firstPattern, std::int32_t fileId) {
  return ReadPatternsAt(firstPattern, fileId, &ReadPackedPrefix);
}

std::int32_t ChipSet::ReadChipsAt(std::int32_t firstChip, std::int32_t fileId, bool prepare,
                                  PackedReader read) {
  const FileId id = static_cast<FileId>(fileId);
  if (firstChip < 0 || firstChip > chipCapacity) {
    RefuseResource(id, "chip " + std::to_string(firstChip) + " is outside the " +
                           std::to_string(chipCapacity) + " chips of the set");
  }
  const std::size_t room = RoomFrom(firstChip, chipCapacity, kChipSize);
  const std::uint32_t size = read(chips + firstChip, room, id);
  const auto n = static_cast<std::int32_t>(size / kChipSize);
  // The chips just read are RGB555 again. A mark left from earlier contents would make
  // ChangePixels restore pixels that were not converted.
  convertedChips.Mark(firstChip, n, false);
  if (prepare) {
    PremultiplyAlpha(firstChip, n);
    ConvertPixels(firstChip, n);
  }
  return n;
}

std::uint8_t* ChipSet::ReadPatternsAt(std::int32_t firstPattern, std::int32_t fileId,
                                      PackedReader read) {
  const FileId id = static_cast<FileId>(fileId);
  if (firstPattern < 0 || firstPattern > patternCapacity) {
    RefuseResource(id, "pattern " + std::to_string(firstPattern) + " is outside the " +
                           std::to_string(patternCapacity) + " patterns of the set");
  }
  const std::size_t room = RoomFrom(firstPattern, patternCapacity, sizeof(ChipPattern));
  auto* start = reinterpret_cast<std::uint8_t*>(patterns + firstPattern);
  const std::uint32_t size = read(start, room, id);
  // The end is counted in bytes, so it may lie inside a pattern when the entry is no multiple of
  // 32 bytes.
  return start + size;
}

void ChipSet::LoadWithFrameTable(std::int32_t chipFileId, std::int32_t frameTableFileId) {
  if (chipFileId >= 0) {
    std::int32_t count = 0;
    chips = reinterpret_cast<SpriteChip*>(LoadEntry(chipFileId, kChipSize, &count));
    chipCapacity = count;
    convertedChips.Clear();
    PremultiplyAlpha(0, count);
    ConvertPixels(0, count);
  }
  if (frameTableFileId >= 0) {
    std::int32_t unused = 0;
    std::size_t size = 0;
    std::uint8_t* table = LoadEntry(frameTableFileId, 1, &unused, &size);
    // The smallest table is 12288 + 8 = 12296 bytes. The members are set after this check, so a
    // short table does not reach them.
    if (size < kMinFrameTableSize) {
      ArenaRelease(table);
      RefuseResource(static_cast<FileId>(frameTableFileId),
                     "frame table of " + std::to_string(size) + " bytes, at least " +
                         std::to_string(kMinFrameTableSize) + " expected");
    }
    frameTable = table;
    frameTableSize = size;
  }
}

FrameLists ChipSet::GetFrameLists() const {
  // The size test also keeps the subtraction below from wrapping; the smallest table gives 12296 -
  // 12288 = 8.
  if (frameTable == nullptr || frameTableSize < kMinFrameTableSize) return {};
  return {frameTable + kFrameListOffset, frameTableSize - kFrameListOffset};
}

bool ChipSet::HoldsChips(std::int32_t first, std::int32_t n) const {
  // Subtracting avoids the overflow that first + n could have: with 100 chips, first 90 takes n up
  // to 10. A range that is partly outside fails as a whole.
  return n > 0 && first >= 0 && first <= chipCapacity && n <= chipCapacity - first;
}

void ChipSet::ScaleAlpha(std::int32_t first, std::int32_t n) {
  if (!HoldsChips(first, n)) return;
  for (SpriteChip* chip = chips + first; chip != chips + first + n; ++chip) {
    for (auto& row : chip->alpha) {
      // 255 becomes 32, 128 becomes 16 and values below 8 become 0. A second pass would shrink 32
      // to 4, so freshly read alphas may go through this once.
      for (std::uint8_t& a : row) a = static_cast<std::uint8_t>(a * 32 / 255);
    }
  }
}

// Expects RGB555 pixels and unscaled alphas, so it has to come before ConvertPixels. Alphas are
// scaled in every row, colours only in rows with 0x8000 set in flag.
void ChipSet::PremultiplyAlpha(std::int32_t first, std::int32_t n) {
  if (!HoldsChips(first, n)) return;
  ScaleAlpha(first, n);
  for (SpriteChip* chip = chips + first; chip != chips + first + n; ++chip) {
    for (int r = 0; r < 16; ++r) {
      SpriteChipRow& row = chip->rows[r];
      if ((row.flag & 0x8000) == 0) continue;
      for (int i = 0; i < 16; ++i) {
        const int a = chip->alpha[r][i];
        const unsigned p = row.pixels[i];
        // With alpha in 0..32, a channel of 31 stays 31 at alpha 32 and becomes 31 * 16 >> 5 = 15
        // at alpha 16. Bit 15 is carried over.
        row.pixels[i] = static_cast<std::uint16_t>(
            (p & 0x8000) |
            Pack555(((p >> 10) & 31) * a >> 5, ((p >> 5) & 31) * a >> 5, (p & 31) * a >> 5));
      }
    }
  }
}

// Does not ask whether the chips are converted already, so the caller must pass RGB555 chips; a
// second call would convert them twice.
void ChipSet::ConvertPixels(std::int32_t first, std::int32_t n) {
  if (!HoldsChips(first, n)) return;
  for (SpriteChip* chip = chips + first; chip != chips + first + n; ++chip) {
    for (SpriteChipRow& row : chip->rows)
      ScreenTable.ConvertPixel(ScreenHandles.screen, row.pixels, 16);
  }
  convertedChips.Mark(first, n, true);
}

template <typename Rule>
void ChipSet::ChangePixels(std::int32_t first, std::int32_t n, Rule rule) {
  if (!HoldsChips(first, n)) return;
  ScreenRecord* screen = ScreenHandles.screen;
  for (std::int32_t k = first; k != first + n; ++k) {
    // Looked up per chip, since a range may mix both formats. Each chip ends in the format it
    // began in, so the marks stay as they are.
    const bool converted = convertedChips.IsConverted(k);
    for (SpriteChipRow& row : chips[k].rows) {
      // The rules cut RGB555 fields; RGB565 pixels would be cut in the wrong places.
      if (converted) ScreenTable.RestorePixel(screen, row.pixels, 16);
      for (std::uint16_t& pixel : row.pixels) pixel = rule(pixel);
      if (converted) ScreenTable.ConvertPixel(screen, row.pixels, 16);
    }
  }
}

void ChipSet::Tint(std::int32_t first, std::int32_t n, const std::uint8_t colour[3]) {
  const int red = colour[2];
  const int green = colour[1];
  const int blue = colour[0];
  ChangePixels(first, n, [=](std::uint16_t pixel) {
    // The brightest channel sets the strength and colour gives the hue: a component of 20 with m =
    // 15 gives 20 * 15 / 31 = 9. The & 31 keeps a component above 31 from spilling into the next
    // field.
    const int m = std::max({(pixel >> 10) & 31, (pixel >> 5) & 31, pixel & 31});
    return Pack555((red * m / 31) & 31, (green * m / 31) & 31, (blue * m / 31) & 31);
  });
}

void ChipSet::MultiplyChannels(std::int32_t first, std::int32_t n, std::int32_t red,
                               std::int32_t green, std::int32_t blue) {
  ChangePixels(first, n, ChannelScale(red, green, blue));
}

std::int32_t ChipSet::CopyChips(std::int32_t dst, std::int32_t src, std::int32_t n) {
  if (HoldsChips(dst, n) && HoldsChips(src, n)) {
    // Byte by byte from the front on purpose: an overlapping copy to a higher index repeats
    // the chips it has just written.
    auto* to = reinterpret_cast<std::uint8_t*>(chips + dst);
    const auto* from = reinterpret_cast<const std::uint8_t*>(chips + src);
    const std::size_t bytes = static_cast<std::size_t>(n) * kChipSize;
    for (std::size_t i = 0; i < bytes; ++i) to[i] = from[i];
    // The marks follow in the same forward order as the bytes, so they repeat in the same way:
    // copying three chips from 0 to 1 with only chip 0 converted marks chips 1, 2 and 3.
    for (std::int32_t i = 0; i < n; ++i) {
      convertedChips.Mark(dst + i, 1, convertedChips.IsConverted(src + i));
    }
  } else if (n > 0) {
    if (HoldsChips(src, n)) {
      NoteSkipped("copy to chip", dst);
    } else {
      NoteSkipped("copy from chip", src);
    }
  }
  return dst;
}

void ChipSet::NoteSkipped(const char* what, std::int64_t number, std::int32_t count) {
  const bool first = skippedDraws == 0;
  skippedDraws += count;
  if (first) {
    // Once per set: a bad number in data tends to come back every frame.
    std::fprintf(stderr,
                 "chip set: %s %lld is outside the set (%d chips, %d patterns); skipped, and "
                 "later ones silently\n",
                 what, static_cast<long long>(number), chipCapacity, patternCapacity);
  }
}
