/*
 * Serialises a scene into one block of little-endian 16-bit words, strings and code. CodeOrigin
 * and Build each work out the layout from the same record sizes and must agree, because code is
 * assembled for the offset at which Build later places it. All entries, actors, triggers, zones
 * and strings therefore have to be added before SetCode, or before code bytes made for CodeOrigin
 * are handed over.
 */
#include "tools/scene_writer/scene_file_builder.h"

#include <stdexcept>

#include "tools/script_asm/script_asm.h"

namespace qrvtools {
namespace {

// Each size is twice the number of words Build writes: 14 for the header, 13 for an entry, 8 for
// an actor, 7 for a trigger and 4 for a zone. A field added there needs its size changed here.
constexpr std::size_t kHeaderSize = 0x1C;
constexpr std::size_t kEntrySize = 26;
constexpr std::size_t kActorSize = 16;
constexpr std::size_t kTriggerSize = 14;
constexpr std::size_t kZoneSize = 8;

// Low byte first: 0x1234 is stored as 34 12.
void Word(std::vector<std::uint8_t>& out, std::uint16_t v) {
  out.push_back(static_cast<std::uint8_t>(v));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}

void SWord(std::vector<std::uint8_t>& out, std::int16_t v) {
  Word(out, static_cast<std::uint16_t>(v));
}

}  // namespace

void SceneFileBuilder::SetHeader(std::uint16_t kind, std::uint16_t map, std::uint16_t chips,
                                 std::uint16_t composite, std::uint16_t music, std::uint16_t town) {
  header_[0] = kind;
  header_[1] = map;
  header_[2] = chips;
  header_[3] = composite;
  header_[4] = music;
  header_[5] = town;
}

std::uint16_t SceneFileBuilder::CodeOrigin() const {
  // One entry and nothing else gives 28 + 26 + 1 = 55, the last byte being the empty name.
  std::size_t at = kHeaderSize + entries_.size() * kEntrySize + actors_.size() * kActorSize +
                   triggers_.size() * kTriggerSize + zones_.size() * kZoneSize;
  for (const std::string& s : strings_) at += s.size() + 1;
  // A scene without strings still has an empty name.
  if (strings_.empty()) at += 1;
  // A layout past 65,536 bytes wraps here; Build then throws for it.
  return static_cast<std::uint16_t>(at);
}

bool SceneFileBuilder::SetCode(const std::string& source, std::string* errors) {
  AssembleOptions options;
  options.origin = CodeOrigin();
  const AssembleResult result = Assemble(source, "scene", options);
  if (!result.ok) {
    if (errors != nullptr) *errors = result.ErrorText();
    return false;
  }
  // Reached only on success, so a failed assembly keeps the earlier code.
  code_ = result.bytes;
  return true;
}

std::vector<std::uint8_t> SceneFileBuilder::Build() {
  std::vector<std::uint8_t> out;
  const std::size_t entriesAt = kHeaderSize;
  const std::size_t actorsAt = entriesAt + entries_.size() * kEntrySize;
  const std::size_t triggersAt = actorsAt + actors_.size() * kActorSize;
  const std::size_t zonesAt = triggersAt + triggers_.size() * kTriggerSize;
  const std::size_t stringsAt = zonesAt + zones_.size() * kZoneSize;
  for (const std::uint16_t w : header_) Word(out, w);
  Word(out, 0);
  Word(out, static_cast<std::uint16_t>(actorsAt));
  // Stored as one more than the descriptors that follow: no actors give 1, two give 3.
  Word(out, static_cast<std::uint16_t>(actors_.size() + 1));
  Word(out, static_cast<std::uint16_t>(triggersAt));
  Word(out, static_cast<std::uint16_t>(triggers_.size()));
  // The header names the strings before the zones, though the zones come first in the file.
  Word(out, static_cast<std::uint16_t>(stringsAt));
  Word(out, static_cast<std::uint16_t>(zonesAt));
  Word(out, static_cast<std::uint16_t>(zones_.size()));
  for (const SceneEntrySpec& e : entries_) {
    for (const std::uint16_t w :
         {e.x, e.y, e.z, e.direction, e.left, e.right, e.top, e.bottom, e.chipList, e.patternList,
          e.initScript, e.entryScript, e.moveScript}) {
      Word(out, w);
    }
  }
  for (const SceneActorSpec& a : actors_) {
    for (const std::uint16_t w :
         {a.x, a.y, a.z, a.direction, a.chipLine, a.status, a.moveScript, a.eventScript}) {
      Word(out, w);
    }
  }
  for (const SceneTriggerSpec& t : triggers_) {
    SWord(out, t.x);
    SWord(out, t.y);
    SWord(out, t.z);
    for (const std::uint16_t w : {t.flags, t.width, t.height, t.script}) Word(out, w);
  }
  for (const SceneZoneSpec& z : zones_) {
    for (const std::uint16_t w : {z.battle, z.flags, z.flag, z.script}) Word(out, w);
  }
  for (const std::string& s : strings_) {
    out.insert(out.end(), s.begin(), s.end());
    out.push_back(0);
  }
  // Matches the extra byte counted in CodeOrigin; without it the code would start one byte early.
  if (strings_.empty()) out.push_back(0);
  out.insert(out.end(), code_.begin(), code_.end());
  if (out.size() > kMaxSceneFileSize) {
    throw std::length_error("scene file of " + std::to_string(out.size()) +
                            " bytes: offsets reach 65,536 bytes only");
  }
  // Set only after the size check, so a throw leaves the last good file in place.
  bytes_ = out;
  return out;
}

}  // namespace qrvtools
