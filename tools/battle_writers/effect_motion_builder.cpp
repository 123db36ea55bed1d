/*
 * Builds an effect motion file of 16-bit little-endian words: a table with one offset per motion
 * number, then the group lists it points at, then the scripts. Motion, Group and Script collect
 * entries, and the command methods append words to the script last started. Labels stay text until
 * Build turns them into byte offsets, so a group or a call may name a script declared later.
 * Layout works out the sizes that Build then writes, so the two must change together.
 */
#include "tools/battle_writers/effect_motion_builder.h"

#include <algorithm>
#include <charconv>
#include <stdexcept>

namespace qrvtools {

namespace {

void PutMotionWord(std::vector<std::uint8_t>& out, std::int32_t word) {
  // Signed and unsigned readings of a word are both accepted: -1 and 65535 each come out as FF FF.
  if (word < -32768 || word > 65535) {
    throw std::runtime_error("effect motion: word " + std::to_string(word) + " outside 16 bits");
  }
  const auto bits = static_cast<std::uint16_t>(word);
  out.push_back(static_cast<std::uint8_t>(bits & 0xFF));
  out.push_back(static_cast<std::uint8_t>(bits >> 8));
}

// "@N" names a raw offset.
bool RawMotionOffset(std::string_view label, std::int32_t& offset) {
  // The rest of the label must be a decimal number to its end: "@12" gives 12, while "@12x" is
  // refused and then looked up as a script name.
  if (!label.starts_with('@')) return false;
  const auto [end, ec] = std::from_chars(label.data() + 1, label.data() + label.size(), offset);
  return ec == std::errc() && end == label.data() + label.size();
}

}  // namespace

EffectMotionBuilder::MotionText& EffectMotionBuilder::MotionEntry(std::int32_t motion) {
  if (motion < 0) throw std::runtime_error("effect motion: negative motion number");
  // Reusing the entry keeps each motion number unique in motions_, which Layout relies on when it
  // compares counts to find gaps.
  for (MotionText& m : motions_) {
    if (m.motion == motion) return m;
  }
  motions_.push_back({motion, {}});
  return motions_.back();
}

EffectMotionBuilder::ScriptText& EffectMotionBuilder::Current() {
  if (scripts_.empty()) throw std::runtime_error("effect motion: a command before any script");
  return scripts_.back();
}

EffectMotionBuilder& EffectMotionBuilder::Motion(std::int32_t motion) {
  MotionEntry(motion);
  return *this;
}

EffectMotionBuilder& EffectMotionBuilder::Group(std::int32_t motion, std::int32_t unitSlot,
                                                std::vector<std::string> labels) {
  MotionEntry(motion).groups.push_back({unitSlot, std::move(labels)});
  return *this;
}

EffectMotionBuilder& EffectMotionBuilder::Script(std::string label) {
  scripts_.push_back({std::move(label), {}});
  return *this;
}

EffectMotionBuilder& EffectMotionBuilder::Path(std::span<const MotionWordPair> points) {
  Word(1);
  for (const auto& [x, y] : points) Word(x).Word(y);
  return Word(-1);
}

EffectMotionBuilder& EffectMotionBuilder::Time(std::span<const MotionWordPair> pairs) {
  Word(2);
  for (const auto& [t, percent] : pairs) Word(t).Word(percent);
  return Word(-1);
}

EffectMotionBuilder& EffectMotionBuilder::Claw(std::int32_t from, std::int32_t to) {
  return Word(4).Word(from).Word(to);
}

EffectMotionBuilder& EffectMotionBuilder::Wait(std::int32_t frames) { return Word(3).Word(frames); }

EffectMotionBuilder& EffectMotionBuilder::Call(std::string label) {
  Word(5);
  // Build writes the label's offset here instead of the zero.
  Current().items.push_back({0, std::move(label)});
  return *this;
}

EffectMotionBuilder& EffectMotionBuilder::Loop() { return Word(6); }
EffectMotionBuilder& EffectMotionBuilder::Sound(std::int32_t id) { return Word(7).Word(id); }
EffectMotionBuilder& EffectMotionBuilder::End() { return Word(0); }

EffectMotionBuilder& EffectMotionBuilder::Word(std::int32_t word) {
  Current().items.push_back({word, {}});
  return *this;
}

// With motions 0 and 2 declared, each with one group of one label, the table takes 6 bytes, each
// list 4 + 2 + 2 = 8 and the shared empty list 2, so the first script starts at 24.
std::vector<std::int32_t> EffectMotionBuilder::Layout(std::size_t& groupsEnd) const {
  std::int32_t motionCount = 0;
  for (const MotionText& m : motions_) motionCount = std::max(motionCount, m.motion + 1);
  std::size_t pos = 2 * static_cast<std::size_t>(motionCount);
  for (const MotionText& m : motions_) {
    for (const GroupText& g : m.groups) pos += 4 + 2 * g.labels.size();
    pos += 2;
  }
  // A motion number never declared still points at a list: the shared empty one.
  if (motionCount > static_cast<std::int32_t>(motions_.size())) pos += 2;
  groupsEnd = pos;
  std::vector<std::int32_t> offsets;
  for (const ScriptText& s : scripts_) {
    offsets.push_back(static_cast<std::int32_t>(pos));
    pos += 2 * s.items.size();
  }
  // The limit is on the whole file, which keeps every script offset positive when read as a signed
  // 16-bit value.
  if (pos > 0x7FFF) throw std::runtime_error("effect motion: file too large for 16-bit offsets");
  return offsets;
}

// Lays the file out afresh on each call, so the result holds only for the entries added so far: a
// further group moves the scripts. If two scripts share a label, the first one is found.
std::int32_t EffectMotionBuilder::ScriptOffset(std::string_view label) const {
  std::int32_t raw = 0;
  if (RawMotionOffset(label, raw)) return raw;
  std::size_t groupsEnd = 0;
  const std::vector<std::int32_t> offsets = Layout(groupsEnd);
  for (std::size_t i = 0; i < scripts_.size(); ++i) {
    if (scripts_[i].label == label) return offsets[i];
  }
  throw std::runtime_error("effect motion: no script '" + std::string(label) + "'");
}

std::vector<std::uint8_t> EffectMotionBuilder::Build() const {
  std::size_t groupsEnd = 0;
  // Called for its size check, which would otherwise not run when no label needs resolving.
  Layout(groupsEnd);
  std::int32_t motionCount = 0;
  for (const MotionText& m : motions_) motionCount = std::max(motionCount, m.motion + 1);

  std::vector<std::uint8_t> out;
  std::vector<std::uint8_t> lists;
  // A -1 marks a number without a declaration; real offsets are never negative.
  std::vector<std::int32_t> header(static_cast<std::size_t>(motionCount), -1);
  std::size_t pos = 2 * static_cast<std::size_t>(motionCount);
  std::vector<const MotionText*> ordered;
  for (const MotionText& m : motions_) ordered.push_back(&m);
  // Lists are written in order of motion number, whatever the order of declaration; their total
  // size stays as Layout counted it.
  std::sort(ordered.begin(), ordered.end(),
            [](const MotionText* a, const MotionText* b) { return a->motion < b->motion; });
  for (const MotionText* m : ordered) {
    header[static_cast<std::size_t>(m->motion)] = static_cast<std::int32_t>(pos + lists.size());
    for (const GroupText& g : m->groups) {
      PutMotionWord(lists, g.unitSlot);
      for (const std::string& label : g.labels) PutMotionWord(lists, ScriptOffset(label));
      PutMotionWord(lists, -1);
    }
    PutMotionWord(lists, -1);
  }
  // Taken before the extra -1 is appended, so it is the offset of that very word.
  const auto emptyList = static_cast<std::int32_t>(pos + lists.size());
  if (std::count(header.begin(), header.end(), -1) > 0) PutMotionWord(lists, -1);
  for (std::int32_t offset : header) PutMotionWord(out, offset == -1 ? emptyList : offset);
  out.insert(out.end(), lists.begin(), lists.end());
  for (const ScriptText& s : scripts_) {
    for (const Item& item : s.items) {
      PutMotionWord(out, item.call.empty() ? item.word : ScriptOffset(item.call));
    }
  }
  return out;
}

}  // namespace qrvtools
