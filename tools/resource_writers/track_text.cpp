/*
 * Translates between the line-based text form of a track and a TrackSpec. While a channel, node or
 * camera is open, ParseTrackText gathers its keys in a Block, and Close hands them to the
 * TrackSpec, which appends them to its shared value and key tables. Raw statements push entries
 * straight into the same tables, so the order of statements decides the positions that records
 * refer to. TrackText writes raw statements only: a channel block comes back as values, key
 * records and a channel record, and a camera as tail bytes.
 */
#include "tools/resource_writers/track_text.h"

#include <limits>
#include <sstream>

#include "tools/resource_writers/text_numbers.h"

namespace qrvtools {

namespace {

// The channel, node or camera whose keys the lines between its statement and "end" give.
struct Block {
  // kNone means no block is open; the line is kept for error messages about a block left open.
  enum Kind { kNone, kChannel, kNode, kCamera } kind = kNone;
  std::int32_t components = 0;
  std::int32_t lookAhead = 0;
  float fieldOfView = 0;
  int line = 0;
  std::vector<TrackKeySpec> keys;
};

// key <time> <value> x components [linear] [tcb <tension> <continuity> <bias>]
TrackKeySpec Key(std::istringstream& in, int line, std::int32_t components) {
  TrackKeySpec key;
  key.time = static_cast<std::int32_t>(TextIntegers(in, 1, line, kI32Min, kI32Max)[0]);
  // Exactly one value per component is read before the option words, so a missing value fails as a
  // bad number or a short list.
  key.values = TextFloats(in, static_cast<std::size_t>(components), line);
  std::string word;
  // The options may come in either order, and a repeated tcb replaces the earlier one.
  while (in >> word) {
    if (word == "linear") {
      key.linear = true;
    } else if (word == "tcb") {
      const auto tcb = TextFloats(in, 3, line);
      key.tension = tcb[0];
      key.continuity = tcb[1];
      key.bias = tcb[2];
    } else {
      FailAtLine(line, "unexpected " + word);
    }
  }
  return key;
}

// The keys reach the track's tables only here, so values from a block land after those of
// statements above it. A camera replaces the whole tail, including bytes from earlier tail
// statements.
void Close(TrackSpec& track, const Block& block) {
  switch (block.kind) {
    case Block::kChannel:
      track.AddChannel(block.keys, block.components);
      break;
    case Block::kNode:
      track.AddNode(block.keys, block.lookAhead);
      break;
    case Block::kCamera:
      track.SetCameraTail(block.keys, block.lookAhead, block.fieldOfView);
      break;
    case Block::kNone:
      break;
  }
}

}  // namespace

TrackSpec ParseTrackText(const std::string& text) {
  TrackSpec track;
  Block block;
  std::istringstream lines(text);
  std::string raw;
  int line = 0;
  const auto open = [&](Block::Kind kind) {
    if (block.kind != Block::kNone)
      FailAtLine(line, "the block of line " + std::to_string(block.line) + " has no end");
    // Starting from a fresh Block keeps keys and settings of the previous one from carrying over.
    block = Block{};
    block.kind = kind;
    block.line = line;
  };
  while (std::getline(lines, raw)) {
    // Counted before blank lines and comments are skipped, so the numbers in errors match the
    // text, starting at 1.
    ++line;
    std::istringstream in(raw);
    std::string word;
    if (!(in >> word) || word[0] == '#') continue;
    if (word == "key") {
      if (block.kind == Block::kNone) FailAtLine(line, "a key outside a channel, node or camera");
      block.keys.push_back(Key(in, line, block.components));
    } else if (word == "end") {
      if (block.kind == Block::kNone) FailAtLine(line, "end without a channel, node or camera");
      Close(track, block);
      // Back to kNone, which allows raw statements and new blocks again.
      block = Block{};
    } else if (block.kind != Block::kNone) {
      FailAtLine(line, word + " inside the block of line " + std::to_string(block.line));
    } else if (word == "channel") {
      open(Block::kChannel);
      // AppendKeys also refuses fewer than one component, but its error carries no line number;
      // the bound here catches that first.
      block.components = static_cast<std::int32_t>(TextIntegers(in, 1, line, 1, 1024)[0]);
    } else if (word == "node") {
      open(Block::kNode);
      block.components = kTrackNodeComponents;
      block.lookAhead = static_cast<std::int32_t>(TextIntegers(in, 1, line, kI32Min, kI32Max)[0]);
    } else if (word == "camera") {
      open(Block::kCamera);
      block.components = kTrackNodeComponents;
      block.lookAhead = static_cast<std::int32_t>(TextIntegers(in, 1, line, kI32Min, kI32Max)[0]);
      block.fieldOfView = TextFloats(in, 1, line)[0];
    } else if (word == "frames") {
      track.frameCount = static_cast<std::int32_t>(TextIntegers(in, 1, line, kI32Min, kI32Max)[0]);
    } else if (word == "header") {
      track.word20 = static_cast<std::int32_t>(TextIntegers(in, 1, line, kI32Min, kI32Max)[0]);
    } else if (word == "value") {
      std::string token;
      while (in >> token) track.values.push_back(TextFloat(token, line));
    } else if (word == "key-record") {
      // Read one by one because the ranges differ: the time is a full 32-bit word, the linear flag
      // a byte. Unlike in a key statement, the flag is a number and may be any byte value.
      const auto time = TextIntegers(in, 1, line, kI32Min, kI32Max)[0];
      const auto linear = TextIntegers(in, 1, line, 0, 255)[0];
      const auto tcb = TextFloats(in, 3, line);
      TrackKeyFields key;
      key.time = static_cast<std::int32_t>(time);
      key.linear = static_cast<std::uint8_t>(linear);
      key.tension = tcb[0];
      key.continuity = tcb[1];
      key.bias = tcb[2];
      std::string pad;
      // The three padding bytes are optional only together: once the first is present the other
      // two must follow. Without them they stay zero.
      if (in >> pad) {
        key.unused[0] = static_cast<std::uint8_t>(TextInteger(pad, line, 0, 255));
        const auto rest = TextIntegers(in, 2, line, 0, 255);
        key.unused[1] = static_cast<std::uint8_t>(rest[0]);
        key.unused[2] = static_cast<std::uint8_t>(rest[1]);
      }
      track.keys.push_back(key);
    } else if (word == "channel-record" || word == "node-record") {
      // Both records start with the same four channel words; entries 4 to 6 exist only for a node
      // and are read only in that branch.
      const auto v = TextIntegers(in, word == "channel-record" ? 4 : 7, line, kI32Min, kI32Max);
      const TrackChannelFields channel{
          static_cast<std::int32_t>(v[0]), static_cast<std::int32_t>(v[1]),
          static_cast<std::int32_t>(v[2]), static_cast<std::int32_t>(v[3])};
      if (word == "channel-record") {
        track.channels.push_back(channel);
      } else {
        track.nodes.push_back({channel, static_cast<std::int32_t>(v[4]),
                               static_cast<std::int32_t>(v[5]), static_cast<std::int32_t>(v[6])});
      }
    } else if (word == "tail") {
      std::string token;
      // Adds to the tail, so several statements join up, and one after a camera block extends the
      // camera's bytes.
      while (in >> token)
        track.tail.push_back(static_cast<std::uint8_t>(TextInteger(token, line, 0, 255)));
    } else if (word == "counts") {
      const auto v = TextIntegers(in, 4, line, kI32Min, kI32Max);
      track.valueCount = static_cast<std::int32_t>(v[0]);
      track.keyCount = static_cast<std::int32_t>(v[1]);
      track.channelCount = static_cast<std::int32_t>(v[2]);
      track.nodeCount = static_cast<std::int32_t>(v[3]);
    } else {
      FailAtLine(line, "unknown statement " + word);
    }
    // Runs after each statement that did not throw, so extra tokens fail even where the statement
    // itself stops reading early.
    TextLineEnds(in, line);
  }
  // The line is by now the last one of the text, while the message names the line that opened the
  // block.
  if (block.kind != Block::kNone)
    FailAtLine(line, "the block of line " + std::to_string(block.line) + " has no end");
  return track;
}

std::string TrackText(const TrackSpec& spec) {
  std::ostringstream out;
  out << "frames " << spec.frameCount << "\n";
  if (spec.word20 != 0) out << "header " << spec.word20 << "\n";
  // The statement takes all four counts, so one set count brings out the others with their table
  // sizes. With only keyCount set to 99, two values and no channels or nodes, the line is "counts
  // 2 99 0 0".
  if (spec.valueCount || spec.keyCount || spec.channelCount || spec.nodeCount) {
    out << "counts " << spec.valueCount.value_or(static_cast<std::int32_t>(spec.values.size()))
        << " " << spec.keyCount.value_or(static_cast<std::int32_t>(spec.keys.size())) << " "
        << spec.channelCount.value_or(static_cast<std::int32_t>(spec.channels.size())) << " "
        << spec.nodeCount.value_or(static_cast<std::int32_t>(spec.nodes.size())) << "\n";
  }
  // Line breaks between values carry no meaning to the parser, which appends each line to the same
  // table: 20 values come out as lines of 9, 9 and 2.
  for (std::size_t at = 0; at < spec.values.size(); at += 9) {
    out << "value";
    for (std::size_t i = at; i < spec.values.size() && i < at + 9; ++i)
      out << " " << FloatText(spec.values[i]);
    out << "\n";
  }
  for (const TrackKeyFields& k : spec.keys) {
    // The int conversion prints the byte as a number; a uint8_t would go out as a character.
    out << "key-record " << k.time << " " << int{k.linear} << " " << FloatText(k.tension) << " "
        << FloatText(k.continuity) << " " << FloatText(k.bias);
    // One nonzero byte brings out all three, as the parser demands.
    if (k.unused[0] != 0 || k.unused[1] != 0 || k.unused[2] != 0) {
      out << " " << int{k.unused[0]} << " " << int{k.unused[1]} << " " << int{k.unused[2]};
    }
    out << "\n";
  }
  // Leaves the line open, because a node record continues with three more words.
  const auto channel = [&](const TrackChannelFields& c) {
    out << c.components << " " << c.firstValue << " " << c.firstKey << " " << c.keyCount;
  };
  for (const TrackChannelFields& c : spec.channels) {
    out << "channel-record ";
    channel(c);
    out << "\n";
  }
  for (const TrackNodeFields& n : spec.nodes) {
    out << "node-record ";
    channel(n.channel);
    out << " " << n.word16 << " " << n.lookAhead << " " << n.word24 << "\n";
  }
  // A camera tail of 28 bytes takes two lines, of 16 and 12.
  for (std::size_t at = 0; at < spec.tail.size(); at += 16) {
    out << "tail";
    for (std::size_t i = at; i < spec.tail.size() && i < at + 16; ++i)
      out << " " << int{spec.tail[i]};
    out << "\n";
  }
  return out.str();
}

}  // namespace qrvtools
