/*
 * Checks a standard MIDI file held in memory, measures its length in ticks and microseconds, and
 * can write a plain copy for a synthesiser to play. ParseStandardMidiFile checks the header, then
 * steps from chunk to chunk and gives each track chunk to a TrackWalker of its own. The walkers
 * add their tempo changes to one shared list and, when a copy is wanted, append their events to
 * one shared buffer. The length in microseconds is worked out last, because a tempo change in one
 * track applies to them all. The first malformed byte found ends the parse with no result.
 */
#include "host/midi/smf_parser.h"

#include <algorithm>
#include <cstring>

namespace host {
namespace {

constexpr std::uint32_t kMaxDelta = 0x0FFFFFFF;  // four bytes of seven bits

// The caller must have checked that four bytes are there.
std::uint32_t ReadBe32(const std::uint8_t* p) {
  return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3];
}

std::uint16_t ReadBe16(const std::uint8_t* p) {
  return static_cast<std::uint16_t>(p[0] << 8 | p[1]);
}

// Takes at most 28 bits, since `bytes` holds four groups of seven. The groups are collected lowest
// first and written highest first, with the top bit set on all but the last: 200 becomes 0x81
// 0x48.
void WriteVarLen(std::vector<std::uint8_t>& out, std::uint32_t value) {
  std::uint8_t bytes[4];
  int count = 0;
  do {
    bytes[count++] = static_cast<std::uint8_t>(value & 0x7F);
    value >>= 7;
  } while (value != 0);
  while (count > 1) out.push_back(static_cast<std::uint8_t>(bytes[--count] | 0x80));
  out.push_back(bytes[0]);
}

struct TempoChange {
  std::uint64_t tick;
  std::uint32_t microsecondsPerQuarter;
};

// One track chunk's events, checked against the chunk's end.
class TrackWalker {
 public:
  TrackWalker(std::span<const std::uint8_t> chunk, std::vector<TempoChange>& tempo,
              std::vector<std::uint8_t>* out)
      : chunk_(chunk), tempo_(tempo), out_(out) {}

  // False for anything malformed; endTick receives the end-of-track tick.
  bool Walk(std::uint64_t& endTick) {
    std::uint8_t running = 0;  // the last channel status; 0 = none usable
    // Leaves only at an end-of-track event or at an error, so a chunk that runs out without that
    // event is refused.
    while (true) {
      std::uint32_t delta = 0;
      if (!ReadVarLen(delta)) return false;
      tick_ += delta;
      // Kept apart from tick_ because an event may be left out of the copy; its delta then stays
      // pending and is added to the next event written, which keeps its time.
      pendingDelta_ += delta;
      if (tick_ > kMaxMidiTicks) return false;
      std::uint8_t status = 0;
      if (!Byte(status)) return false;
      if (status < 0x80) {
        if (running == 0) return false;
        --pos_;  // the byte is the event's first data byte
        status = running;
      }
      if (status < 0xF0) {
        running = status;
        // Program change (0xC0) and channel pressure (0xD0) carry one data byte, the other channel
        // messages two.
        const int dataBytes = (status & 0xF0) == 0xC0 || (status & 0xF0) == 0xD0 ? 1 : 2;
        std::uint8_t data[2] = {};
        for (int i = 0; i < dataBytes; ++i) {
          if (!Byte(data[i]) || data[i] >= 0x80) return false;
        }
        // The status byte is written every time, so the copy never relies on running status, even
        // where the source did.
        Emit(status, data, static_cast<std::size_t>(dataBytes));
        continue;
      }
      // Meta and system-exclusive events cancel running status.
      running = 0;
      if (status == 0xFF) {
        std::uint8_t type = 0;
        std::uint32_t length = 0;
        // The length is compared with what is left before pos_ moves, so the data stays inside the
        // chunk.
        if (!Byte(type) || type >= 0x80 || !ReadVarLen(length) || length > Remaining()) {
          return false;
        }
        const std::uint8_t* data = chunk_.data() + pos_;
        pos_ += length;
        if (type == 0x2F) {
          if (length != 0) return false;
          EmitMeta(type, data, 0);
          endTick = tick_;
          // Bytes after the end-of-track event are ignored and do not reach the copy.
          return true;
        }
        if (type == 0x51) {
          if (length != 3) return false;
          // Three bytes, highest first: 07 A1 20 is 500000 microseconds per quarter note.
          const std::uint32_t value = std::uint32_t{data[0]} << 16 | data[1] << 8 | data[2];
          // No time per quarter note would stop the synthesiser's clock.
          if (value == 0) return false;
          tempo_.push_back({tick_, value});
        }
        if (MetaLengthAccepted(type, length)) EmitMeta(type, data, length);
        continue;
      }
      if (status == 0xF0 || status == 0xF7) {
        std::uint32_t length = 0;
        if (!ReadVarLen(length) || length > Remaining()) return false;
        const std::uint8_t* data = chunk_.data() + pos_;
        pos_ += length;
        // Escaped data (F7) means nothing to the synthesiser; it is left out.
        if (status == 0xF0 && length > 0) EmitSysEx(data, length);
        continue;
      }
      return false;  // real-time and common messages have no place in a file
    }
  }

 private:
  // The synthesiser refuses these meta events unless they have their fixed length; they carry
  // nothing it plays, so a wrong one is left out.
  static bool MetaLengthAccepted(std::uint8_t type, std::uint32_t length) {
    switch (type) {
      case 0x54:
        return length == 5;
      case 0x58:
        return length == 4;
      case 0x59:
        return length == 2;
      default:
        return true;
    }
  }

  // Cannot wrap, as pos_ is never moved past the chunk's end.
  std::size_t Remaining() const { return chunk_.size() - pos_; }

  bool Byte(std::uint8_t& out) {
    if (pos_ >= chunk_.size()) return false;
    out = chunk_[pos_++];
    return true;
  }

  // A quantity whose fourth byte still has its top bit set is refused, which keeps the result
  // within kMaxDelta.
  bool ReadVarLen(std::uint32_t& out) {
    out = 0;
    for (int i = 0; i < 4; ++i) {
      std::uint8_t byte = 0;
      if (!Byte(byte)) return false;
      out = out << 7 | (byte & 0x7F);
      if ((byte & 0x80) == 0) return true;
    }
    return false;
  }

  void EmitDelta() {
    // Left-out events can add up to more than one delta holds: 0x10000000 pending becomes a filler
    // event at 0x0FFFFFFF, then a delta of 1.
    while (pendingDelta_ > kMaxDelta) {
      // A meta event the synthesiser ignores carries what one delta cannot.
      WriteVarLen(*out_, kMaxDelta);
      out_->insert(out_->end(), {0xFF, 0x7F, 0x00});
      pendingDelta_ -= kMaxDelta;
    }
    WriteVarLen(*out_, static_cast<std::uint32_t>(pendingDelta_));
    pendingDelta_ = 0;
  }

  void Emit(std::uint8_t status, const std::uint8_t* data, std::size_t count) {
    if (out_ == nullptr) return;
    EmitDelta();
    out_->push_back(status);
    out_->insert(out_->end(), data, data + count);
  }

  void EmitMeta(std::uint8_t type, const std::uint8_t* data, std::uint32_t length) {
    if (out_ == nullptr) return;
    EmitDelta();
    out_->push_back(0xFF);
    out_->push_back(type);
    WriteVarLen(*out_, length);
    out_->insert(out_->end(), data, data + length);
  }

  void EmitSysEx(const std::uint8_t* data, std::uint32_t length) {
    if (out_ == nullptr) return;
    EmitDelta();
    out_->push_back(0xF0);
    WriteVarLen(*out_, length);
    out_->insert(out_->end(), data, data + length);
  }

  std::span<const std::uint8_t> chunk_;
  std::vector<TempoChange>& tempo_;
  // Null when the track is only checked and measured.
  std::vector<std::uint8_t>* out_;
  std::size_t pos_ = 0;
  std::uint64_t tick_ = 0;
  std::uint64_t pendingDelta_ = 0;
};

// Microseconds of `ticks` through the tempo map, in one exact sum divided once.
std::uint64_t Microseconds(std::vector<TempoChange> tempo, std::uint64_t ticks, int division) {
  // Tracks append their changes one after another, so the list is not in time order. Stability
  // lets the later entry win on an equal tick, since the earlier one then spans zero ticks.
  std::stable_sort(tempo.begin(), tempo.end(),
                   [](const TempoChange& a, const TempoChange& b) { return a.tick < b.tick; });
  std::uint64_t sum = 0;  // ticks x microseconds per quarter: below 2^31 x 2^24
  std::uint64_t at = 0;
  // The MIDI default of 120 quarter notes a minute, in force until the first tempo change.
  std::uint32_t current = 500000;
  for (const TempoChange& change : tempo) {
    if (change.tick >= ticks) break;
    sum += (change.tick - at) * current;
    at = change.tick;
    current = change.microsecondsPerQuarter;
  }
  // With division 480, 960 ticks and a change to 250000 at tick 480, the sum is 480 x 500000 + 480
  // x 250000 = 360000000, which gives 750000 microseconds.
  sum += (ticks - at) * current;
  return sum / static_cast<std::uint64_t>(division);
}

}  // namespace

std::optional<SmfInfo> ParseStandardMidiFile(std::span<const std::uint8_t> bytes,
                                             std::vector<std::uint8_t>* playable) {
  // 14 bytes are the chunk's name and length (8) and the three header fields (6); the reads below
  // rely on them.
  if (bytes.size() > kMaxMidiFileBytes || bytes.size() < 14) return std::nullopt;
  if (std::memcmp(bytes.data(), "MThd", 4) != 0) return std::nullopt;
  const std::uint32_t headerLength = ReadBe32(bytes.data() + 4);
  if (headerLength < 6 || headerLength > bytes.size() - 8) return std::nullopt;
  SmfInfo info;
  info.format = ReadBe16(bytes.data() + 8);
  info.trackCount = ReadBe16(bytes.data() + 10);
  const std::uint16_t division = ReadBe16(bytes.data() + 12);
  if (info.format > 1 || info.trackCount < 1 || info.trackCount > kMaxMidiTracks) {
    return std::nullopt;
  }
  if (info.format == 0 && info.trackCount != 1) return std::nullopt;
  // A set top bit means time-code frames instead of ticks per quarter note, which the tempo sum
  // cannot use.
  if (division == 0 || (division & 0x8000) != 0) return std::nullopt;
  info.division = division;

  std::vector<std::uint8_t> out;
  if (playable != nullptr) {
    out.insert(out.end(), {'M', 'T', 'h', 'd', 0, 0, 0, 6});
    out.insert(out.end(), bytes.begin() + 8, bytes.begin() + 14);
  }
  std::vector<TempoChange> tempo;
  // A header longer than six bytes is accepted and its extra bytes skipped; the copy's header has
  // exactly six.
  std::size_t pos = 8 + std::size_t{headerLength};
  int tracks = 0;
  while (tracks < info.trackCount) {
    // pos never exceeds the size, so the subtraction cannot wrap.
    if (bytes.size() - pos < 8) return std::nullopt;
    const std::uint32_t length = ReadBe32(bytes.data() + pos + 4);
    const bool isTrack = std::memcmp(bytes.data() + pos, "MTrk", 4) == 0;
    pos += 8;
    if (length > bytes.size() - pos) return std::nullopt;
    // Chunks of other kinds are stepped over and do not count towards trackCount.
    if (isTrack) {
      const std::size_t start = out.size();
      if (playable != nullptr) out.insert(out.end(), {'M', 'T', 'r', 'k', 0, 0, 0, 0});
      TrackWalker walker(bytes.subspan(pos, length), tempo, playable != nullptr ? &out : nullptr);
      std::uint64_t endTick = 0;
      if (!walker.Walk(endTick)) return std::nullopt;
      info.lengthTicks = std::max(info.lengthTicks, endTick);
      if (playable != nullptr) {
        // The track's size is known only after the walk, so the four zero bytes written before it
        // are filled in now, highest byte first.
        const auto trackBytes = static_cast<std::uint32_t>(out.size() - start - 8);
        for (int i = 0; i < 4; ++i) {
          out[start + 4 + static_cast<std::size_t>(i)] =
              static_cast<std::uint8_t>(trackBytes >> (24 - 8 * i));
        }
      }
      ++tracks;
    }
    pos += length;
  }
  info.lengthMicroseconds = Microseconds(std::move(tempo), info.lengthTicks, info.division);
  // Assigned only on success; a refused file leaves the caller's vector as it was.
  if (playable != nullptr) *playable = std::move(out);
  return info;
}

}  // namespace host
