#include <algorithm>
#include <cstdio>
#include <cstring>

#include "game/battle/setup/battle_setup.h"
#include "game/core/data/data_records.h"
#include "game/core/data/resource_read.h"
#include "game/core/state/character_stats.h"
#include "game/core/text/text_writer.h"

namespace {

// "　 %c%c出现敌人%c%c　" in GBK: the heading line, its words set off by colour codes.
constexpr char kAnnouncementHeading[] = "\xA1\xA1 %c%c\xB3\xF6\xCF\xD6\xB5\xD0\xC8\xCB%c%c\xA1\xA1";
constexpr int kEnemyNameWidth = 14;

// Appends to a bounded buffer; what does not fit is dropped, the text stays NUL-terminated.
class BoundedText {
 public:
  BoundedText(char* out, std::size_t size) : out_(out), size_(size) {
    if (size_ > 0) out_[0] = '\0';
  }

  template <typename... Args>
  void Append(const char* format, Args... args) {
    if (used_ + 1 >= size_) return;
    const int n = std::snprintf(out_ + used_, size_ - used_, format, args...);
    if (n > 0) used_ = std::min(used_ + static_cast<std::size_t>(n), size_ - 1);
  }

  std::size_t Length() const { return used_; }

 private:
  char* out_;
  std::size_t size_;
  std::size_t used_ = 0;
};

}  // namespace

std::int32_t LoweredEnemyLevel(std::int32_t level, std::int32_t expectedPartySize,
                               std::int32_t partyCount) {
  return std::max(0, level - std::max(0, expectedPartySize - partyCount));
}

std::int32_t PlacementKind(const BattleRecord& record, std::int32_t k) {
  if (k < 0 || k >= kPlacements) return -1;
  const std::uint16_t kind = record.words[kRecordPlacements + k * kPlacementWords + 4];
  if (kind >= kEnemyKinds) return -1;
  // A kind without a record was never read: nothing stands there.
  if (record.words[kRecordKindFiles + kind] == kRecordNone) return -1;
  return kind;
}

void ReadBattleRecordEntry(void* out, std::size_t size, std::int32_t file) {
  std::memset(out, 0, size);
  const std::uint32_t n = ReadPackedPrefix(out, size, static_cast<FileId>(file));
  if (n < size) {
    std::fprintf(stderr, "battle: record 0x%X has %u bytes, %zu expected\n",
                 static_cast<unsigned>(file), static_cast<unsigned>(n), size);
  }
}

std::size_t FormatEnemyAnnouncement(char* out, std::size_t size, const BattleRecord& record,
                                    const CharacterStats (&kinds)[kEnemyKinds]) {
  BoundedText text(out, size);
  text.Append(kAnnouncementHeading, 2, 7, 2, 1);
  bool used[kEnemyKinds] = {};
  for (std::int32_t k = 0; k < kPlacements; ++k) {
    const std::int32_t kind = PlacementKind(record, k);
    if (kind >= 0) used[kind] = true;
  }
  for (int kind = 0; kind < kEnemyKinds; ++kind) {
    if (!used[kind]) continue;
    // The name ends at its NUL or at the end of the record, whichever comes first.
    const std::string_view name = kinds[kind].Name();
    text.Append("%c%-*.*s", kTextNewLine, kEnemyNameWidth, static_cast<int>(name.size()),
                name.data());
  }
  return text.Length();
}
