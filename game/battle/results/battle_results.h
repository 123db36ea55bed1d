#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string_view>

// The results screens are Battle members (battle.h; bodies in results/battle_results.cpp). This
// header holds the rules they share with their tests: the experience an enemy gives, the texts
// and the bounded text they are written into.

// Levels a member stands below its share: 4 for a lone member, 2 for two, 1 for three, 0 for
// four.
std::int32_t ExperiencePenalty(std::int32_t partyCount);

// What one enemy gives a member: its experience, raised by a third for each level the member
// stands below it (penalty included), cut by a third for each level above; at least 1. Never
// more than 65535, which no member can hold beyond.
std::int32_t ExperienceFrom(std::int32_t memberLevel, std::int32_t enemyLevel, std::int32_t penalty,
                            std::int32_t experience);

// A screen's text: whole lines appended to a fixed buffer. A line that would not fit is left
// out whole, so that the text never ends inside a character; the text stays NUL-terminated.
class ResultsText {
 public:
  ResultsText(char* out, std::size_t size) : out_(out), size_(size) {
    if (size_ > 0) out_[0] = '\0';
  }

  template <typename... Args>
  bool Append(const char* format, Args... args) {
    if (size_ == 0) return false;
    const int n = std::snprintf(out_ + used_, size_ - used_, format, args...);
    if (n < 0 || static_cast<std::size_t>(n) >= size_ - used_) {
      out_[used_] = '\0';
      return false;
    }
    used_ += static_cast<std::size_t>(n);
    return true;
  }

  std::size_t Length() const { return used_; }
  const char* Text() const { return out_; }

 private:
  char* out_;
  std::size_t size_;
  std::size_t used_ = 0;
};

// The longest name a results line shows: a table's name may run on; it is cut after the last
// whole character within this many bytes.
inline constexpr std::size_t kResultsNameBytes = 40;

// The bytes of `name` a line shows: up to its NUL, at most kResultsNameBytes, never half a
// double-byte character.
std::string_view ResultsName(const char* name);
std::string_view ResultsName(std::string_view name);

// The screens' lines, one call each (for the line formats, see battle_results.cpp).
bool AppendExperienceHeader(ResultsText& text);
bool AppendExperienceLine(ResultsText& text, std::string_view name, std::int32_t gain,
                          std::int32_t experience, std::int32_t needed);
bool AppendMagicHeader(ResultsText& text);
bool AppendMagicLine(ResultsText& text, std::string_view member, std::string_view magic,
                     bool learned);
bool AppendLevelHeader(ResultsText& text);
bool AppendLevelLine(ResultsText& text, std::string_view name, std::int32_t level);
bool AppendTurelLine(ResultsText& text, std::int32_t amount);
bool AppendSpoilsHeader(ResultsText& text);
bool AppendSpoilsLine(ResultsText& text, std::string_view item, std::int32_t count);

// Buffer sizes: each screen's header and every line it can have, names at their longest.
inline constexpr std::size_t kResultsLineBytes = 16 + 2 * kResultsNameBytes + 32;
inline constexpr std::size_t kResultsHeaderBytes = 64;
inline constexpr std::size_t kExperienceTextBytes = kResultsHeaderBytes + 4 * kResultsLineBytes;
// Four members with ten magic entries each.
inline constexpr std::size_t kMagicTextBytes = kResultsHeaderBytes + 40 * kResultsLineBytes;
inline constexpr std::size_t kLevelTextBytes = kResultsHeaderBytes + 4 * kResultsLineBytes;
inline constexpr std::size_t kTurelTextBytes = 32;
// One spoil per enemy kind.
inline constexpr std::size_t kSpoilsTextBytes = kResultsHeaderBytes + 4 * kResultsLineBytes;
