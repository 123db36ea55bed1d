#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qrvtools {

// One way into a scene; left and top are the raw words (bit 15: relative placement).
struct SceneEntrySpec {
  std::uint16_t x = 0, y = 0, z = 0, direction = 0;
  std::uint16_t left = 0, right = 0, top = 0, bottom = 0;
  std::uint16_t chipList = 0, patternList = 0;
  std::uint16_t initScript = 0, entryScript = 0, moveScript = 0;
};

struct SceneActorSpec {
  std::uint16_t x = 0, y = 0, z = 0, direction = 0, chipLine = 0, status = 0;
  std::uint16_t moveScript = 0, eventScript = 0;
};

struct SceneTriggerSpec {
  std::int16_t x = 0, y = 0, z = 0;
  std::uint16_t flags = 0, width = 0, height = 0, script = 0;
};

struct SceneZoneSpec {
  std::uint16_t battle = 0, flags = 0, flag = 0, script = 0;
};

// Lays out a scene file: header, entries, actor descriptors, trigger areas, battle zones, the
// string table, then the code, whose first byte is at CodeOrigin(). Offsets and counts of the
// header are filled from what was added.
class SceneFileBuilder {
 public:
  void SetHeader(std::uint16_t kind, std::uint16_t map, std::uint16_t chips,
                 std::uint16_t composite, std::uint16_t music, std::uint16_t town);
  void AddEntry(const SceneEntrySpec& entry) { entries_.push_back(entry); }
  void AddActor(const SceneActorSpec& actor) { actors_.push_back(actor); }
  void AddTrigger(const SceneTriggerSpec& trigger) { triggers_.push_back(trigger); }
  void AddZone(const SceneZoneSpec& zone) { zones_.push_back(zone); }
  // The bytes of the string without its 0 (GBK); string 0 is the scene's name.
  void AddString(const std::string& bytes) { strings_.push_back(bytes); }
  // The code as bytes; they start at CodeOrigin().
  void SetCodeBytes(std::vector<std::uint8_t> code) { code_ = std::move(code); }
  // The code as assembler source with its origin at CodeOrigin(); false with the errors
  // (file:line:column: message, one a line) in `errors`.
  bool SetCode(const std::string& source, std::string* errors = nullptr);

  // The offset of the code's first byte, from what was added so far.
  std::uint16_t CodeOrigin() const;
  // The file; throws std::length_error beyond 65,536 bytes.
  std::vector<std::uint8_t> Build();
  // The last file built, for tests that damage it.
  std::vector<std::uint8_t>& RawBytes() { return bytes_; }

 private:
  std::uint16_t header_[6] = {};
  std::vector<SceneEntrySpec> entries_;
  std::vector<SceneActorSpec> actors_;
  std::vector<SceneTriggerSpec> triggers_;
  std::vector<SceneZoneSpec> zones_;
  std::vector<std::string> strings_;
  std::vector<std::uint8_t> code_;
  std::vector<std::uint8_t> bytes_;
};

inline constexpr std::size_t kMaxSceneFileSize = 65536;

}  // namespace qrvtools
