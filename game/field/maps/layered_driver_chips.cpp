// The layered chip map's driver chips (map chips and composites merged layer by layer), their
// classification and layer codes: loops over every pixel of every chip a map loads, kept apart
// from the loading so that the fuzz build can leave them without comparison tracing.
#include <algorithm>
#include <cstring>

#include "game/core/base/arena.h"
#include "game/core/graphics/bitmap.h"
#include "game/field/maps/layered_chip_map.h"

namespace {

// Pixels are 5:5:5 with red in the highest colour bits, so 0x7C00 gives 31, 0, 0. Bit 15 falls
// outside all three masks.
int DriverRed(std::uint16_t p) { return (p >> 10) & 31; }
int DriverGreen(std::uint16_t p) { return (p >> 5) & 31; }
int DriverBlue(std::uint16_t p) { return p & 31; }

// The level a layer gives the pixels of block row r.
std::uint8_t DriverLayerLevel(std::uint32_t flags, int layer, int r) {
  // With flag 0x200, layer 2 gives 32 + 244 = 276, stored as 20.
  int level = 16 * layer + ((flags & 0x200) != 0 ? 244 : 0);
  // Flag 0x1 slopes the level down the block: row 0 gains 15, row 15 nothing.
  if ((flags & 0x1) != 0) level += 15 - r;
  // The plane holds bytes: high layers wrap.
  return static_cast<std::uint8_t>(level);
}

}  // namespace

// ---- Driver chips -------------------------------------------------------------------------------

void LayeredChipMap::BuildDriverChips(std::span<const std::uint8_t> chipFile,
                                      const MapChipTable& table) {
  // The order of the stages matters: map chips are unpacked first because composites read them,
  // then bit 15 is stripped, and the flags are reduced to a type last.
  compositeCount_ = table.compositeCount;
  driverChipCount = kMapChipRecords + table.compositeCount;
  const auto count = static_cast<std::size_t>(driverChipCount);
  driverChips = static_cast<DriverMapChip*>(ArenaAlloc(count * sizeof(DriverMapChip)));
  // Composites depend on the zero fill: their flags are OR-ed together, and alpha 0 means that
  // nothing lies under a pixel yet.
  std::memset(driverChips, 0, count * sizeof(DriverMapChip));
  alphaPlanes = static_cast<std::uint8_t*>(ArenaAlloc(count * 256));
  std::memset(alphaPlanes, 0, count * 256);
  // Map chips: records the file lacks stay zero (flags 0, black, transparent).
  const std::size_t records =
      std::min<std::size_t>(chipFile.size() / sizeof(MapChip), kMapChipRecords);
  for (std::size_t i = 0; i < records; ++i) {
    // The record is copied out because the file's bytes need not be aligned for a MapChip. A
    // partial record at the end is not counted.
    MapChip in;
    std::memcpy(&in, chipFile.data() + i * sizeof(MapChip), sizeof(MapChip));
    DriverMapChip& out = driverChips[i];
    out.flags = in.flags;
    out.coverChip = (in.flags & 0x80) != 0 ? static_cast<std::uint16_t>(i) : kNoCoverChip;
    std::memcpy(out.pixels, in.pixels, sizeof(out.pixels));
    // The level is the same across a block row.
    for (int r = 0; r < 16; ++r)
      std::memset(out.levels + 16 * r, DriverLayerLevel(in.flags, 0, r), 16);
    // Alpha 0..255 becomes 0..32, rounded down: 128 gives 16, 254 gives 31, and 255 alone reaches
    // the fully opaque 32 that the tests below look for.
    for (int p = 0; p < 256; ++p) out.alpha[p] = static_cast<std::uint8_t>(in.alpha[p] * 32 / 255);
  }
  // A coverChip left at zero would name chip 0.
  for (std::size_t i = records; i < kMapChipRecords; ++i) driverChips[i].coverChip = kNoCoverChip;
  // Composites: the layers from the bottom merged into one chip.
  for (std::int32_t n = 0; n < table.compositeCount; ++n) {
    DriverMapChip& out = driverChips[kMapChipRecords + n];
    out.coverChip = kNoCoverChip;
    const CompositeChip& composite = table.composites[n];
    for (int k = 0; k < 14; ++k) {
      const std::uint16_t c = composite.chips[k];
      // Skipped slots still advance k, so a layer's level follows its slot and not the number of
      // layers drawn. Chip 0 cannot serve as a layer.
      if (c == 0 || c == 0xFFFF || c >= driverChipCount) continue;
      const DriverMapChip& layer = driverChips[c];
      const std::uint32_t flags = layer.flags;
      out.flags |= flags;
      // A higher layer with the flag replaces a lower one, so the topmost cover chip is kept.
      if ((flags & 0x80) != 0) {
        out.coverChip = c;
        out.coverLayer = static_cast<std::uint16_t>(k);
      }
      for (int p = 0; p < 256; ++p) {
        const std::uint16_t pixel = layer.pixels[p];
        const int a = layer.alpha[p];
        const std::uint8_t level = DriverLayerLevel(flags, k, p / 16);
        // Tested before opacity, so a hole wins even at alpha 32. Without flag 0x20, bit 15 has no
        // effect on the merge.
        if ((pixel & 0x8000) != 0 && (flags & 0x20) != 0) {
          // A hole: the layer cuts through what lies under it.
          out.pixels[p] = pixel & 0x7FFF;
          // Alpha 0 makes the next layer up replace this pixel outright instead of blending with
          // it.
          out.alpha[p] = 0;
          out.levels[p] = level;
          continue;
        }
        if (a == 32) {
          out.pixels[p] = pixel;
          out.alpha[p] = 32;
          out.levels[p] = level;
          continue;
        }
        if (out.alpha[p] == 0) {
          out.pixels[p] = pixel;
          out.alpha[p] = static_cast<std::uint8_t>(a);
        } else if (a > 0) {
          const std::uint16_t old = out.pixels[p];
          // Each product rounds down by itself, so blending equal colours can lose a step: 31 over
          // 31 at a = 8 gives 23 + 7 = 30.
          const auto mix = [&](int o, int q) { return o * (32 - a) / 32 + q * a / 32; };
          std::uint16_t mixed = Pack555(mix(DriverRed(old), DriverRed(pixel)),
                                        mix(DriverGreen(old), DriverGreen(pixel)),
                                        mix(DriverBlue(old), DriverBlue(pixel)));
          // 0 is the ring copy's colour key when the background flag is set.
          if (mixed == 0) mixed = 1;
          out.pixels[p] = mixed;
          // Coverage builds up: 16 over 16 gives 32 - 16 * 16 / 32 = 24.
          out.alpha[p] = static_cast<std::uint8_t>(32 - (32 - out.alpha[p]) * (32 - a) / 32);
        }
        // Opaque and hole pixels have set their level above. A translucent one keeps the level
        // from below unless its layer's flags claim it.
        if ((flags & 0x08) != 0 || ((flags & 0x100) != 0 && a > 0)) out.levels[p] = level;
      }
    }
  }
  // The records the file lacks are all zero and stay so below (flags 0: type 0, nothing to
  // classify): a short chip file leaves most of the table to skip.
  const auto filled = [records](std::size_t i) { return i < records || i >= kMapChipRecords; };
  for (std::size_t i = 0; i < count; ++i) {
    if (!filled(i)) continue;
    // Bit 15 can go only now, since the composites needed it to find holes. It must go before
    // ClassifyChips, which compares whole pixels.
    for (std::uint16_t& p : driverChips[i].pixels) p &= 0x7FFF;
  }
  // The three numbers are bit positions: this call leaves 0x4, 0x10 or 0x2, the next 0x20 or 0x40,
  // and the types below are chosen from those.
  ClassifyChips(0x06, 2, 4, 1);
  ClassifyChips(0x60, 5, 5, 6);
  for (std::size_t i = 0; i < count; ++i) {
    if (!filled(i)) continue;
    DriverMapChip& chip = driverChips[i];
    const std::uint32_t f = chip.flags;
    const bool back = (f & 0x2) != 0;
    // Bits 0x20 and 0x40 outrank the rest: 0x22 gives type 8, 0x20 alone type 1, and 0x2 alone
    // type 5.
    if ((f & 0x20) != 0) {
      chip.type = back ? 8 : 1;
    } else if ((f & 0x40) != 0) {
      chip.type = back ? 8 : 2;
    } else if (back) {
      chip.type = 5;
    } else if ((f & 0x4) != 0) {
      chip.type = 7;
    } else if ((f & 0x10) != 0) {
      chip.type = 6;
    } else {
      chip.type = 0;
    }
    // BuildCodeStreams overwrites chip.alpha with codes, so the plain alpha has to survive here.
    std::memcpy(alphaPlanes + i * 256, chip.alpha, 256);
  }
}

// Swaps the mask's bits for one bit that tells how the chip blends. With mask 0x06, alpha 16
// throughout and mixed pixels leave 0x10; a fully opaque chip ends with none of the mask's bits.
void LayeredChipMap::ClassifyChips(std::uint32_t mask, int plain, int uniform, int varied) {
  for (std::int32_t i = 0; i < driverChipCount; ++i) {
    DriverMapChip& chip = driverChips[i];
    if ((chip.flags & mask) == 0) continue;
    chip.flags &= ~mask;
    const auto* alpha = chip.alpha;
    if (std::all_of(alpha, alpha + 256, [](std::uint8_t a) { return a == 32; })) continue;
    const bool alphaVaries =
        std::any_of(alpha, alpha + 256, [&](std::uint8_t a) { return a != alpha[0]; });
    const bool pixelsVary = std::any_of(std::begin(chip.pixels), std::end(chip.pixels),
                                        [&](std::uint16_t p) { return p != chip.pixels[0]; });
    const int bit = alphaVaries ? varied : pixelsVary ? uniform : plain;
    chip.flags |= 1u << bit;
  }
}

// ---- Layer codes --------------------------------------------------------------------------------

void LayeredChipMap::BuildCodeStreams(std::uint32_t banks, std::uint32_t kinds) {
  // Bank 0 is forced on so that a transparent pair codes as 0xC0. Unlit, it would become 0xE0, the
  // code for opaque.
  banks |= 1;
  // Alpha 32 has no bank, and the range check also keeps the shift below the width of the word.
  const auto lit = [banks](int v) { return v < 32 && ((banks >> v) & 1) != 0; };
  for (std::int32_t i = 0; i < driverChipCount; ++i) {
    DriverMapChip& chip = driverChips[i];
    // A chip coded by an earlier call keeps those codes, even if it also has one of the new kinds.
    if ((chip.flags & kinds) == 0 || (chip.flags & encodedKinds) != 0) continue;
    const std::uint8_t* plane = alphaPlanes + static_cast<std::size_t>(i) * 256;
    std::uint8_t* code = chip.alpha;
    for (int row = 0; row < 16; ++row) {
      std::uint8_t codes[8];
      std::uint8_t rights[8];
      for (int k = 0; k < 8; ++k) {
        const int at = row * 16 + 2 * k;
        const int a = plane[at];
        const int b = plane[at + 1];
        const std::uint16_t pa = chip.pixels[at];
        const std::uint16_t pb = chip.pixels[at + 1];
        rights[k] = static_cast<std::uint8_t>(b & 0x3F);
        // Equal alpha and one colour: alpha 12 gives 0xCC when its bank is lit and 0xEC when not.
        // At alpha 0 or 32 the colours need not match.
        if (a == b && (pa == pb || a == 0 || a == 32)) {
          codes[k] = static_cast<std::uint8_t>(a == 32 ? 0xE0 : lit(a) ? 0xC0 + a : 0xE0 + a);
        } else if (a == b) {
          codes[k] = static_cast<std::uint8_t>(lit(a) ? 0x80 + a : 0xA0 + a);
        } else if ((a == 32 || lit(a)) && (b == 32 || lit(b))) {
          // Only the left alpha fits in the code; the right one travels in the second byte. The
          // largest value is 0x40 + 32 = 0x60, still below the 0x80 that separates the two run
          // forms.
          codes[k] = static_cast<std::uint8_t>(0x40 + a);
        } else {
          codes[k] = static_cast<std::uint8_t>(a & 0x3F);
        }
      }
      std::uint8_t* out = code + row * 16;
      for (int k = 0; k < 8;) {
        const std::uint8_t c = codes[k];
        // Codes below 0x80 share their second byte with the right alpha, which leaves two bits for
        // the length and so at most four pairs.
        const int most = c < 0x80 ? 4 : 8;
        int n = 1;
        while (k + n < 8 && n < most && codes[k + n] == c) ++n;
        if (c < 0x80) {
          for (int j = 0; j < n; ++j) {
            out[2 * (k + j)] = c;
            out[2 * (k + j) + 1] = rights[k + j];
          }
          // The first pair carries the length above its right alpha: three pairs with right alpha
          // 12 give 0x80 | 0x0C = 0x8C.
          out[2 * k + 1] = static_cast<std::uint8_t>(((n - 1) << 6) | rights[k]);
        } else {
          std::uint8_t runCode = c;
          // One chip pair stands for the whole run: only while every pair is that pair.
          if ((c > 0xC0 && c < 0xE0) || c > 0xE0) {
            const int first = row * 16 + 2 * k;
            for (int j = 1; j < n; ++j) {
              const int at = first + 2 * j;
              if (chip.pixels[at] != chip.pixels[first] ||
                  chip.pixels[at + 1] != chip.pixels[first + 1]) {
                // Lowering by 0x40 turns the code into the one for differing pixels: 0xCC becomes
                // 0x8C, 0xEC becomes 0xAC.
                runCode = static_cast<std::uint8_t>(c - 0x40);
                break;
              }
            }
          }
          for (int j = 0; j < n; ++j) {
            out[2 * (k + j)] = runCode;
            out[2 * (k + j) + 1] = 0;
          }
          out[2 * k + 1] = static_cast<std::uint8_t>(n - 1);
        }
        k += n;
      }
    }
  }
  // Set after the loop, because the test at its top would otherwise skip every chip of these
  // kinds.
  encodedKinds |= kinds;
}
