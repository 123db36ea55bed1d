#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "game/core/world/actor_links.h"

// The header of a scene file; all words little-endian.
struct SceneHeader {
  std::uint16_t kind;
  std::uint16_t mapFile;
  std::uint16_t chipFile;
  std::uint16_t compositeFile;
  std::uint16_t music;
  std::uint16_t town;
  std::uint16_t unused;
  std::uint16_t actorList;
  std::uint16_t actorCount;  // the leader included
  std::uint16_t triggerList;
  std::uint16_t triggerCount;
  std::uint16_t stringTable;
  std::uint16_t zoneList;
  std::uint16_t zoneCount;
};
static_assert(sizeof(SceneHeader) == 0x1C);
inline constexpr std::size_t kSceneHeaderSize = 0x1C;

// One way into the scene.
struct SceneEntry {
  std::uint16_t x;
  std::uint16_t y;
  std::uint16_t z;
  std::uint16_t direction;
  std::uint16_t left;  // bit 15: x and z count from the leader's place
  std::uint16_t right;
  std::uint16_t top;  // bit 15: y and z count from the leader's place
  std::uint16_t bottom;
  std::uint16_t chipList;
  std::uint16_t patternList;
  std::uint16_t initScript;
  std::uint16_t entryScript;
  std::uint16_t moveScript;
};
static_assert(sizeof(SceneEntry) == 26);
inline constexpr std::size_t kSceneEntrySize = 26;

struct TriggerArea {
  std::int16_t x;  // negative: any column
  std::int16_t y;  // negative: any row
  std::int16_t z;  // negative: any height
  std::uint16_t flags;
  std::uint16_t width;
  std::uint16_t height;
  std::uint16_t script;
};
static_assert(sizeof(TriggerArea) == 14);
inline constexpr std::size_t kTriggerAreaSize = 14;

struct BattleZone {
  std::uint16_t battle;
  std::uint16_t flags;
  std::uint16_t flag;  // 0xFFFF: always on
  std::uint16_t script;
};
static_assert(sizeof(BattleZone) == 8);
inline constexpr std::size_t kBattleZoneSize = 8;

// One item of a chip-set or pattern load list: slot group g, file f (chip files: negative f
// names party slot -f - 1).
struct SceneLoadItem {
  std::uint16_t group;
  std::int16_t file;
};

inline constexpr int kMaxSceneActorCount = 128;

// A checked reader over the bytes of a scene file. Open checks the header and the lists it
// names; CheckEntry the entry record and its load lists. Nothing is read outside the bytes.
class SceneFileView {
 public:
  // False with Error() naming the reason.
  bool Open(const std::uint8_t* bytes, std::size_t size);
  // The entry record lies in the file and its load lists run to their ends inside it.
  bool CheckEntry(std::int32_t n);
  const char* Error() const { return error_; }

  const SceneHeader& Header() const { return header_; }
  bool HasEntry(std::int32_t n) const;
  // n must be an entry HasEntry accepts.
  SceneEntry Entry(std::int32_t n) const;
  // The descriptors of the actors after the leader.
  std::int32_t DescriptorCount() const;
  ActorDescriptor Descriptor(std::int32_t i) const;
  // Empty when the list runs past the file (CheckEntry tells why).
  std::vector<SceneLoadItem> ChipLoadItems(const SceneEntry& entry) const;
  std::vector<SceneLoadItem> PatternLoadItems(const SceneEntry& entry) const;
  std::int32_t TriggerCount() const { return header_.triggerCount; }
  TriggerArea Trigger(std::int32_t i) const;
  std::int32_t ZoneCount() const { return header_.zoneCount; }
  BattleZone Zone(std::int32_t i) const;
  // String n of the table; empty past its end.
  std::string_view String(std::int32_t n) const;

  const std::uint8_t* Bytes() const { return bytes_; }
  std::size_t Size() const { return size_; }

 private:
  bool Fail(const std::string& reason);
  bool Fits(std::size_t offset, std::size_t length) const {
    return offset <= size_ && length <= size_ - offset;
  }
  // The items of the list at `offset` up to its end item; false when it runs past the file.
  bool ReadLoadList(std::size_t offset, std::vector<SceneLoadItem>& items) const;

  const std::uint8_t* bytes_ = nullptr;
  std::size_t size_ = 0;
  SceneHeader header_{};
  // A fixed buffer: the loader's view lives in the arena and is never destroyed.
  char error_[96] = {};
};
