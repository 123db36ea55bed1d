#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// Writes effect-motion files: a header of u16 offsets indexed by motion number, each motion's
// groups {unit slot, script offsets..., -1} ended by -1, then the scripts in the order they
// were begun, all as little-endian 16-bit words.
namespace qrvtools {

// A path point or a timing pair as the file stores them.
using MotionWordPair = std::pair<std::int32_t, std::int32_t>;

// x of a path point that stands for the unit's own point.
inline constexpr std::int32_t kMotionOwnPointX = -2;

class EffectMotionBuilder {
 public:
  // Declares a motion (so that a motion without groups still gets its header entry).
  EffectMotionBuilder& Motion(std::int32_t motion);
  // A group of `motion`: the scripts named by `labels` started on `unitSlot`.
  EffectMotionBuilder& Group(std::int32_t motion, std::int32_t unitSlot,
                             std::vector<std::string> labels);

  // Begins the script `label`; the commands below are appended to it.
  EffectMotionBuilder& Script(std::string label);
  EffectMotionBuilder& Path(std::span<const MotionWordPair> points);
  EffectMotionBuilder& Time(std::span<const MotionWordPair> pairs);
  EffectMotionBuilder& Claw(std::int32_t from, std::int32_t to);
  EffectMotionBuilder& Wait(std::int32_t frames);
  EffectMotionBuilder& Call(std::string label);
  EffectMotionBuilder& Loop();
  EffectMotionBuilder& Sound(std::int32_t id);
  EffectMotionBuilder& End();
  // Any word, for scripts the game must survive.
  EffectMotionBuilder& Word(std::int32_t word);

  // The file; throws std::runtime_error for a label that names no script, a command before
  // any script, a word outside 16 bits or a file too large for 16-bit offsets.
  std::vector<std::uint8_t> Build() const;
  // The byte offset of script `label` in what Build writes.
  std::int32_t ScriptOffset(std::string_view label) const;

 private:
  struct Item {
    std::int32_t word = 0;
    std::string call;  // non-empty: the offset of this script
  };
  struct ScriptText {
    std::string label;
    std::vector<Item> items;
  };
  struct GroupText {
    std::int32_t unitSlot;
    std::vector<std::string> labels;
  };
  struct MotionText {
    std::int32_t motion;
    std::vector<GroupText> groups;
  };

  MotionText& MotionEntry(std::int32_t motion);
  ScriptText& Current();
  std::vector<std::int32_t> Layout(std::size_t& groupsEnd) const;

  std::vector<MotionText> motions_;
  std::vector<ScriptText> scripts_;
};

// The text form: '#' starts a comment; one statement a line, commands may share a line.
//   motion 3
//   unit 8 swing grip          (the scripts started on slot 8, by label)
//   script swing
//   path (120, 80) own (200, 96) time (0, 0) (60, 100)
//   claw 16 own time (0, 0) (30, 100)
//   wait 5
//   sound 0x7139
//   call grip
//   loop
//   end
//   word 99                    (a raw word)
// `own` is the unit's own point in a path and its claw opening (-1) in a claw ramp; a group or
// call may name a raw offset as @N. Returns false with "line N: ..." messages in `errors`.
bool ReadEffectMotionText(std::string_view text, EffectMotionBuilder& builder, std::string& errors);
// Text to file; throws std::runtime_error with the messages.
std::vector<std::uint8_t> WriteEffectMotionText(std::string_view text);

// The text of a file: its motions with their groups, then every script laid out after the
// groups, named s0, s1, ... in file order. Text written by this reads back to the same bytes.
std::string DisassembleEffectMotion(std::span<const std::uint8_t> file);

// motion-writer [-o out.bin] in.txt, or motion-writer --disassemble in.bin. Returns the exit
// code.
int RunMotionWriter(std::span<const std::string_view> args, std::string& out, std::string& errors);

}  // namespace qrvtools
