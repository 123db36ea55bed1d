/*
 * Takes typed records out of a scene file's bytes, which it points to but does not own. Open
 * copies the header and checks the lists it names; CheckEntry then checks one entry and its two
 * load lists. Entry, Descriptor, Trigger and Zone do no checks of their own and need a successful
 * Open and an index in range. HasEntry, String and the load list readers test the bounds on each
 * call.
 */
#include "game/field/script/scene_file.h"

#include <cstdio>
#include <cstring>

#include "game/core/base/byte_fields.h"

namespace {

constexpr std::uint16_t kMaxSceneKind = 3;
constexpr std::int16_t kLastPartySlotItem = -4;
constexpr std::size_t kLoadItemSize = 4;
constexpr std::uint8_t kListEnd = 0xFF;

std::string Num(std::int64_t v) { return std::to_string(v); }

}  // namespace

// Cuts the reason to 95 characters and returns false, so a check can fail and leave in one
// statement.
bool SceneFileView::Fail(const std::string& reason) {
  std::snprintf(error_, sizeof error_, "%s", reason.c_str());
  return false;
}

bool SceneFileView::Open(const std::uint8_t* bytes, std::size_t size) {
  bytes_ = bytes;
  // Null bytes count as size 0 and so fail the header check that follows.
  size_ = bytes == nullptr ? 0 : size;
  error_[0] = '\0';
  if (size_ < kSceneHeaderSize) return Fail("the file is shorter than its header");
  std::uint16_t words[kSceneHeaderSize / 2];
  for (std::size_t i = 0; i < kSceneHeaderSize / 2; ++i) words[i] = LoadU16(bytes + 2 * i);
  header_ = SceneHeader{words[0], words[1], words[2], words[3],  words[4],  words[5],  words[6],
                        words[7], words[8], words[9], words[10], words[11], words[12], words[13]};
  if (header_.kind > kMaxSceneKind) {
    return Fail("scene kind " + Num(header_.kind) + " has no map class");
  }
  if (header_.actorCount > kMaxSceneActorCount) {
    return Fail("actor count " + Num(header_.actorCount) + " is beyond the actor table");
  }
  // The leader is counted but has no record in the file: an actor count of 5 needs room for 4
  // descriptors.
  if (!Fits(header_.actorList, std::size_t(DescriptorCount()) * kActorDescriptorSize)) {
    return Fail("the actor list runs past the file");
  }
  if (!Fits(header_.triggerList, std::size_t(header_.triggerCount) * kTriggerAreaSize)) {
    return Fail("the trigger list runs past the file");
  }
  if (!Fits(header_.zoneList, std::size_t(header_.zoneCount) * kBattleZoneSize)) {
    return Fail("the zone list runs past the file");
  }
  // The scene's name must end inside the file.
  if (header_.stringTable >= size_ ||
      std::memchr(bytes + header_.stringTable, 0, size_ - header_.stringTable) == nullptr) {
    return Fail("the string table has no end");
  }
  return true;
}

// The header holds no entry count, so this tells only whether the 26 bytes fit: entry 1 needs
// bytes 54 to 79.
bool SceneFileView::HasEntry(std::int32_t n) const {
  return n >= 0 && Fits(kSceneHeaderSize + std::size_t(n) * kSceneEntrySize, kSceneEntrySize);
}

SceneEntry SceneFileView::Entry(std::int32_t n) const {
  const std::uint8_t* p = bytes_ + kSceneHeaderSize + std::size_t(n) * kSceneEntrySize;
  std::uint16_t w[kSceneEntrySize / 2];
  for (std::size_t i = 0; i < kSceneEntrySize / 2; ++i) w[i] = LoadU16(p + 2 * i);
  return SceneEntry{w[0], w[1], w[2], w[3],  w[4],  w[5], w[6],
                    w[7], w[8], w[9], w[10], w[11], w[12]};
}

bool SceneFileView::CheckEntry(std::int32_t n) {
  if (!HasEntry(n)) return Fail("entry " + Num(n) + " lies past the file");
  const SceneEntry entry = Entry(n);
  std::vector<SceneLoadItem> items;
  if (!ReadLoadList(entry.chipList, items)) return Fail("the chip load list runs past the file");
  for (const SceneLoadItem& item : items) {
    // -4 names party slot 3; -5 would name slot 4, and LoadLists uses the slot as an index without
    // a check of its own.
    if (item.file < kLastPartySlotItem) {
      return Fail("chip load item " + Num(item.file) + " names no party slot");
    }
  }
  if (!ReadLoadList(entry.patternList, items)) {
    return Fail("the pattern load list runs past the file");
  }
  return true;
}

std::int32_t SceneFileView::DescriptorCount() const {
  // A count of 0 must give 0 here, not -1, because callers turn the result into a size.
  return header_.actorCount > 1 ? header_.actorCount - 1 : 0;
}

ActorDescriptor SceneFileView::Descriptor(std::int32_t i) const {
  return ReadActorDescriptor(bytes_ + header_.actorList + std::size_t(i) * kActorDescriptorSize);
}

bool SceneFileView::ReadLoadList(std::size_t offset, std::vector<SceneLoadItem>& items) const {
  items.clear();
  for (;;) {
    if (!Fits(offset, 1)) return false;
    // The end mark is a single byte and may be the file's last, so it is tested before four bytes
    // are asked for. A group number whose low byte is 0xFF therefore cannot appear in a list.
    if (bytes_[offset] == kListEnd) return true;
    if (!Fits(offset, kLoadItemSize)) return false;
    items.push_back(SceneLoadItem{LoadU16(bytes_ + offset), LoadI16(bytes_ + offset + 2)});
    offset += kLoadItemSize;
  }
}

std::vector<SceneLoadItem> SceneFileView::ChipLoadItems(const SceneEntry& entry) const {
  std::vector<SceneLoadItem> items;
  // A failed read leaves the items found so far in the vector, so they are cleared.
  if (!ReadLoadList(entry.chipList, items)) items.clear();
  return items;
}

std::vector<SceneLoadItem> SceneFileView::PatternLoadItems(const SceneEntry& entry) const {
  std::vector<SceneLoadItem> items;
  if (!ReadLoadList(entry.patternList, items)) items.clear();
  return items;
}

TriggerArea SceneFileView::Trigger(std::int32_t i) const {
  const std::uint8_t* p = bytes_ + header_.triggerList + std::size_t(i) * kTriggerAreaSize;
  return TriggerArea{LoadI16(p),     LoadI16(p + 2),  LoadI16(p + 4), LoadU16(p + 6),
                     LoadU16(p + 8), LoadU16(p + 10), LoadU16(p + 12)};
}

BattleZone SceneFileView::Zone(std::int32_t i) const {
  const std::uint8_t* p = bytes_ + header_.zoneList + std::size_t(i) * kBattleZoneSize;
  return BattleZone{LoadU16(p), LoadU16(p + 2), LoadU16(p + 4), LoadU16(p + 6)};
}

// The table has no index, so strings are walked from its start: string 2 lies behind the second 0.
// A missing string and an empty one look the same to the caller. The result points into the file's
// bytes and is valid only as long as they are.
std::string_view SceneFileView::String(std::int32_t n) const {
  if (n < 0 || bytes_ == nullptr) return {};
  std::size_t at = header_.stringTable;
  for (std::int32_t i = 0;; ++i) {
    if (at >= size_) return {};
    const void* end = std::memchr(bytes_ + at, 0, size_ - at);
    if (end == nullptr) return {};
    const auto length =
        static_cast<std::size_t>(static_cast<const std::uint8_t*>(end) - (bytes_ + at));
    if (i == n) return {reinterpret_cast<const char*>(bytes_ + at), length};
    at += length + 1;
  }
}
