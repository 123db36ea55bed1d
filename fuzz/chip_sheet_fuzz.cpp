// chip_sheet: the input is a chip-sheet entry, a pattern entry and a list of draws (see
// qrvtools::SplitChipSheetFuzzInput). The set is attached from the two blocks and prepared
// through the in-process RGB565 routines; every draw goes through DrawPatternClipped and
// DrawClipped into a canary-guarded 640x480 target with the view rectangle (16, 16)-(528, 336).
// Chip and pattern numbers beyond the arrays must be skipped, and nothing may be written
// outside the clip rectangle.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

#include "fuzz/canary_target.h"
#include "fuzz/rgb565_screen.h"
#include "game/core/base/arena.h"
#include "game/core/graphics/chip_set.h"
#include "game/core/graphics/sync_rects.h"
#include "tools/resource_writers/fuzz_inputs.h"

namespace {

CanaryTarget* target = nullptr;

// Exact-size copies of whole records, so that a read past the arrays is seen by the address
// sanitizer.
template <class Record>
std::vector<Record> Records(std::span<const std::uint8_t> bytes) {
  std::vector<Record> records(bytes.size() / sizeof(Record));
  if (!records.empty()) std::memcpy(records.data(), bytes.data(), records.size() * sizeof(Record));
  return records;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  ArenaInit();
  BindRgb565Screen();
  ViewRect = RECT{16, 16, 528, 336};
  target = new CanaryTarget;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const qrvtools::ChipSheetFuzzInput input =
      qrvtools::SplitChipSheetFuzzInput(std::span(data, size));
  std::vector<SpriteChip> chips = Records<SpriteChip>(input.chips);
  std::vector<ChipPattern> patterns = Records<ChipPattern>(input.patterns);
  ChipSet set;
  set.Attach(chips.data(), patterns.data(), static_cast<std::int32_t>(chips.size()),
             static_cast<std::int32_t>(patterns.size()));
  set.PremultiplyAlpha(0, set.chipCapacity);
  set.ConvertPixels(0, set.chipCapacity);
  for (const qrvtools::ChipDrawCall& call : input.calls) {
    set.DrawPatternClipped(target->Info(), call.x, call.y, call.pattern, call.chipBase, nullptr,
                           call.coverShift, call.alpha, call.fill, nullptr, nullptr, nullptr, 0, 0);
    set.DrawClipped(target->Info(), call.x, call.y, call.chipBase, nullptr, call.coverShift,
                    call.alpha, call.fill);
  }
  target->RequireUnchangedOutside(ViewRect);
  return 0;
}
