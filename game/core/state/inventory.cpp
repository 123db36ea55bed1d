/*
 * Keeps the item counts together with two running totals: ordinary kinds held, and kinds held per
 * category. The key versions look up the table index and pass on to the index versions, which
 * change a total only when a count leaves or reaches 0. A refused call changes nothing. One of the
 * Alloc methods or SetCountsBuffer must supply the buffer before anything else touches the counts.
 */
#include "game/core/state/inventory.h"

#include <algorithm>

#include "game/core/base/arena.h"
#include "game/core/data/data_tables.h"

namespace {

bool IsOrdinary(const ItemRecord& item) { return (item.flags & Inventory::kUnlimitedFlag) == 0; }

}  // namespace

bool Inventory::Add(int itemKey, int n, bool checkLimit) {
  const int index = Tables().FindItemIndex(itemKey);
  return index >= 0 && AddAt(index, n, checkLimit);
}

bool Inventory::AddAt(int itemIndex, int n, bool checkLimit) {
  const ItemRecord* item = Tables().GetItemRecordAt(itemIndex);
  if (item == nullptr || n < 1) return false;
  const int held = counts[itemIndex];
  // An amount that does not fit is refused whole: with 7 held, adding 3 gives 10 and passes,
  // adding 4 changes nothing.
  if (held + n > kMaxCount) return false;
  if (held == 0) {
    if (checkLimit && IsOrdinary(*item) && kinds >= kMaxKinds) return false;
    ++categoryKinds[item->category];
    if (IsOrdinary(*item)) ++kinds;
  }
  counts[itemIndex] = static_cast<std::uint8_t>(held + n);
  return true;
}

bool Inventory::Remove(int itemKey, int n) {
  const int index = Tables().FindItemIndex(itemKey);
  return index >= 0 && RemoveAt(index, n);
}

bool Inventory::RemoveAt(int itemIndex, int n) {
  const ItemRecord* item = Tables().GetItemRecordAt(itemIndex);
  if (item == nullptr || n < 1) return false;
  const int held = counts[itemIndex];
  if (held < n) return false;
  counts[itemIndex] = static_cast<std::uint8_t>(held - n);
  // The last piece is gone, so undo exactly what AddAt counted when the first one came in.
  if (held == n) {
    --categoryKinds[item->category];
    if (IsOrdinary(*item)) --kinds;
  }
  return true;
}

int Inventory::Room(int itemKey) const {
  const int index = Tables().FindItemIndex(itemKey);
  if (index < 0) return 0;
  const ItemRecord& item = *Tables().GetItemRecordAt(index);
  const int held = counts[index];
  // A kind already held needs no new place among the 64: with 3 held there is room for 7 more even
  // when the kinds are full, while an ordinary item not yet held gets 0.
  if (!IsOrdinary(item) || held > 0 || kinds < kMaxKinds) return kMaxCount - held;
  return 0;
}

int Inventory::Count(int itemKey) const {
  const int index = Tables().FindItemIndex(itemKey);
  return index >= 0 ? counts[index] : 0;
}

int Inventory::Size() { return Tables().ItemCount(); }

int Inventory::SumRange(int a, int b) const {
  int sum = 0;
  // The bounds are clamped to the category table, so a range reaching past either end sums just
  // the part that exists.
  for (int c = std::max(a, 0); c <= std::min(b, kItemCategories - 1); ++c) sum += categoryKinds[c];
  return sum;
}

void Inventory::Clear() {
  std::fill_n(counts, Size(), 0);
  kinds = 0;
  std::fill(std::begin(categoryKinds), std::end(categoryKinds), 0);
  // Categories missing between present ones start at 0; those after the last present one start
  // past the last record.
  std::fill(std::begin(categoryFirst), std::end(categoryFirst), 0);
  // For records of categories 0, 0, 2 this gives categoryFirst 0, 0, 2, and 3 for every category
  // after 2.
  bool seen[kItemCategories] = {};
  int last = -1;
  for (int i = 0; i < Size(); ++i) {
    const int category = Tables().GetItemRecordAt(i)->category;
    if (!seen[category]) {
      seen[category] = true;
      categoryFirst[category] = i;
    }
    last = std::max(last, category);
  }
  for (int c = last + 1; c < kItemCategories; ++c) categoryFirst[c] = Size();
}

void Inventory::Restore(const Inventory& other) {
  if (&other == this) return;
  std::copy_n(other.counts, Size(), counts);
  kinds = other.kinds;
  std::copy(std::begin(other.categoryFirst), std::end(other.categoryFirst), categoryFirst);
  std::copy(std::begin(other.categoryKinds), std::end(other.categoryKinds), categoryKinds);
}

// Sets up the counts alone; the totals and categoryFirst keep their values until Clear or Restore.
void Inventory::AllocCounts() {
  counts = static_cast<std::uint8_t*>(ArenaAlloc(Size()));
  std::fill_n(counts, Size(), 0);
}

void Inventory::AllocCountsTemp() {
  counts = static_cast<std::uint8_t*>(ArenaAllocTemp(Size()));
  std::fill_n(counts, Size(), 0);
}

void Inventory::FreeCountsTemp() { ArenaFreeTemp(counts); }
