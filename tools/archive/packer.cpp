#include "tools/archive/packer.h"

#include <algorithm>
#include <stdexcept>
#include <string>

namespace qrvtools {
namespace {

constexpr std::size_t kWindow = 8'191;
constexpr std::size_t kMaxLiteralRun = 8'191;
constexpr std::size_t kMaxFill = 4'099;
constexpr std::size_t kMaxTokenMatch = 16'384;
constexpr std::size_t kMinRun = 14;
constexpr std::size_t kMaxRun = 4'109;
constexpr std::size_t kMaxBitMatch = 269;
// Beyond these lengths a run of one byte is always cheapest as fills or runs, so no match is
// looked for.
constexpr std::size_t kTokenRunShortcut = 20;
constexpr std::size_t kBitRunShortcut = 30;
// The largest bit command: 36 flag bits (3 new flag words) and 3 bytes.
constexpr std::size_t kMaxBitCommandBytes = 9;
// End code (7 bits, maybe one new flag word, 1 byte) and the continuation byte.
constexpr std::size_t kBitEndReserve = 4;

// Hash chains over the positions of the last kWindow bytes.
class MatchFinder {
 public:
  struct Match {
    std::size_t length = 0;
    std::size_t offset = 0;
  };

  explicit MatchFinder(std::span<const std::uint8_t> data)
      : data_(data), tables_(ThreadTables()), prev_(kWindow + 1, -1) {
    // Filling the two large tables for every entry costs more than packing a small one: they
    // are kept per thread, and a place is stored as base + position, so that every place an
    // earlier entry left lies below this entry's base and reads as none.
    if (tables_.head.empty()) {
      tables_.head.assign(std::size_t{1} << kHashBits, 0);
      tables_.lastPair.assign(std::size_t{1} << 16, 0);
    }
    tables_.base += tables_.used;
    tables_.used = data.size() + 1;
    base_ = tables_.base + 1;
  }

  // The nearest earlier place of the two bytes at `pos` within the window: a match of 2.
  std::size_t FindPair(std::size_t pos) {
    if (pos + 2 > data_.size()) return 0;
    InsertUpTo(pos);
    const std::ptrdiff_t last = Place(tables_.lastPair[PairKey(pos)]);
    if (last < 0 || pos - static_cast<std::size_t>(last) > kWindow) return 0;
    return pos - static_cast<std::size_t>(last);
  }

  // The longest match of at least 3 bytes and at most `maxLength` at `pos`; the nearest wins
  // a tie.
  Match Find(std::size_t pos, std::size_t maxLength) {
    Match best;
    if (pos + 3 > data_.size() || maxLength < 3) return best;
    InsertUpTo(pos);
    std::ptrdiff_t candidate = Place(tables_.head[Hash(pos)]);
    for (int depth = 0; candidate >= 0 && depth < kMaxDepth; ++depth) {
      const auto from = static_cast<std::size_t>(candidate);
      if (pos - from > kWindow) break;
      if (best.length == 0 || data_[from + best.length] == data_[pos + best.length]) {
        std::size_t length = 0;
        while (length < maxLength && data_[from + length] == data_[pos + length]) ++length;
        if (length > best.length) {
          best = {length, pos - from};
          if (length == maxLength) break;
        }
      }
      candidate = prev_[from % (kWindow + 1)];
    }
    if (best.length < 3) best = {};
    return best;
  }

 private:
  static constexpr int kHashBits = 15;
  static constexpr int kMaxDepth = 48;

  struct Tables {
    std::vector<std::size_t> head;
    std::vector<std::size_t> lastPair;
    std::size_t base = 0;
    std::size_t used = 0;
  };

  static Tables& ThreadTables() {
    thread_local Tables tables;
    return tables;
  }

  // A stored place of this entry as its position, any other as -1.
  std::ptrdiff_t Place(std::size_t stored) const {
    return stored < base_ ? -1 : static_cast<std::ptrdiff_t>(stored - base_);
  }

  std::size_t Hash(std::size_t pos) const {
    const std::uint32_t v = static_cast<std::uint32_t>(data_[pos]) << 16 |
                            static_cast<std::uint32_t>(data_[pos + 1]) << 8 | data_[pos + 2];
    return (v * 2654435761u) >> (32 - kHashBits);
  }

  std::size_t PairKey(std::size_t pos) const {
    return static_cast<std::size_t>(data_[pos]) << 8 | data_[pos + 1];
  }

  void InsertUpTo(std::size_t pos) {
    for (; inserted_ < pos && inserted_ + 2 <= data_.size(); ++inserted_) {
      tables_.lastPair[PairKey(inserted_)] = base_ + inserted_;
      if (inserted_ + 3 > data_.size()) continue;
      const std::size_t hash = Hash(inserted_);
      prev_[inserted_ % (kWindow + 1)] = Place(tables_.head[hash]);
      tables_.head[hash] = base_ + inserted_;
    }
  }

  std::span<const std::uint8_t> data_;
  Tables& tables_;
  std::size_t base_ = 0;
  std::vector<std::ptrdiff_t> prev_;
  std::size_t inserted_ = 0;
};

enum class Kind { kLiteral, kFill, kMatch };

struct Command {
  Kind kind = Kind::kLiteral;
  std::size_t length = 1;
  std::size_t offset = 0;
};

std::size_t ExtensionBytes(std::size_t length) {
  const std::size_t rest = length - 4 - std::min<std::size_t>(length - 4, 3);
  return (rest + 30) / 31;
}

std::size_t LengthCodeBits(std::size_t length) {
  if (length <= 5) return length - 1;
  return length <= 13 ? 8 : 13;
}

class Packer {
 public:
  Packer(std::span<const std::uint8_t> data, const PackOptions& options)
      : data_(data), options_(options), finder_(data) {}

  std::vector<std::uint8_t> Run() {
    while (pos_ < data_.size()) {
      if (!blockOpen_) OpenBlock();
      Command command = Choose();
      if (command.kind != Kind::kLiteral) {
        FlushLiterals();
        if (!HasRoomForCommand()) {
          CloseBlock(1);
          OpenBlock();
        }
        // The block may have changed method.
        command = Choose();
      }
      if (command.kind == Kind::kLiteral) {
        ++pos_;
        if (pos_ - literalStart_ == kMaxLiteralRun) FlushLiterals();
        continue;
      }
      if (tokens_) {
        EmitTokenCommand(command);
      } else {
        EmitBitCommand(command);
      }
      pos_ += command.length;
      literalStart_ = pos_;
    }
    FlushLiterals();
    if (!blockOpen_) OpenBlock();
    if (tokens_ && body_.empty()) {
      // An entry without data: one long literal run of 0 bytes (a token block may not start
      // with 0, which would select the bit method).
      body_.push_back(0x20);
      body_.push_back(0x00);
    }
    CloseBlock(0);
    return std::move(out_);
  }

 private:
  std::size_t TokenRoom() const { return options_.bodyLimit - 1 - body_.size(); }

  std::size_t BitRoom() const {
    const std::size_t used = body_.size() + kBitEndReserve;
    return options_.bodyLimit > used ? options_.bodyLimit - used : 0;
  }

  bool HasRoomForCommand() const {
    return tokens_ ? TokenRoom() >= 3 : BitRoom() >= kMaxBitCommandBytes;
  }

  std::size_t RunLength(std::size_t cap) const {
    const std::size_t end = std::min(data_.size(), pos_ + cap);
    std::size_t n = pos_ + 1;
    while (n < end && data_[n] == data_[pos_]) ++n;
    return n - pos_;
  }

  // The cheapest encoding at pos_ for the current block's method, judged by what it saves
  // over literals.
  Command Choose() {
    const std::size_t left = data_.size() - pos_;
    Command best;
    if (tokens_) {
      const std::size_t room = TokenRoom();
      long bestSaving = 0;
      const std::size_t run = RunLength(room >= 3 ? kMaxFill : 19);
      if (run >= 4) {
        const long saving = static_cast<long>(run) - (run <= 19 ? 2 : 3);
        if (saving > bestSaving) {
          bestSaving = saving;
          best = {Kind::kFill, run, 0};
        }
      }
      if (run < kTokenRunShortcut && room >= 2) {
        const std::size_t maxLength = std::min({left, kMaxTokenMatch, 7 + 31 * (room - 2)});
        const MatchFinder::Match match = finder_.Find(pos_, maxLength);
        if (match.length >= 4) {
          const long saving =
              static_cast<long>(match.length) - 2 - static_cast<long>(ExtensionBytes(match.length));
          if (saving > bestSaving) best = {Kind::kMatch, match.length, match.offset};
        }
      }
      return best;
    }
    long bestSaving = 0;
    const std::size_t run = RunLength(kMaxRun);
    if (run >= kMinRun) {
      const long saving = 9 * static_cast<long>(run) - (run <= 29 ? 28 : 36);
      if (saving > bestSaving) {
        bestSaving = saving;
        best = {Kind::kFill, run, 0};
      }
    }
    if (run < kBitRunShortcut) {
      MatchFinder::Match match = finder_.Find(pos_, std::min(left, kMaxBitMatch));
      if (match.length == 0 && left >= 2) {
        if (const std::size_t offset = finder_.FindPair(pos_); offset != 0) match = {2, offset};
      }
      if (match.length >= 2) {
        const long cost =
            static_cast<long>((match.offset <= 255 ? 10 : 15) + LengthCodeBits(match.length));
        const long saving = 9 * static_cast<long>(match.length) - cost;
        if (saving > bestSaving) best = {Kind::kMatch, match.length, match.offset};
      }
    }
    return best;
  }

  void OpenBlock() {
    tokens_ = options_.method == PackMethod::kTokens ||
              (options_.method == PackMethod::kAlternating && blockIndex_ % 2 == 0);
    body_.clear();
    if (!tokens_) {
      // Method selector, then the first flag buffer of 8 bits.
      body_ = {0x00, 0x00};
      flagPos_ = 1;
      flagWidth_ = 8;
      flagUsed_ = 0;
    }
    blockOpen_ = true;
  }

  void CloseBlock(std::uint8_t continuation) {
    if (!tokens_) {
      // End code: 1, 1, five 0 bits, byte 0.
      PutBit(1);
      PutBit(1);
      PutBits(0, 5);
      body_.push_back(0x00);
    }
    body_.push_back(continuation);
    const std::size_t blockSize = body_.size() + 1;
    out_.push_back(static_cast<std::uint8_t>(blockSize));
    out_.push_back(static_cast<std::uint8_t>(blockSize >> 8));
    out_.insert(out_.end(), body_.begin(), body_.end());
    blockOpen_ = false;
    ++blockIndex_;
  }

  // Emits the pending literals [literalStart_, pos_), opening blocks as they fill.
  void FlushLiterals() {
    while (literalStart_ < pos_) {
      if (!blockOpen_) OpenBlock();
      const std::size_t pending = pos_ - literalStart_;
      if (tokens_) {
        const std::size_t room = TokenRoom();
        if (room < 2) {
          CloseBlock(1);
          continue;
        }
        std::size_t n = std::min({pending, std::size_t{31}, room - 1});
        if (pending > 31 && room >= 34) n = std::min({pending, kMaxLiteralRun, room - 2});
        if (n <= 31) {
          body_.push_back(static_cast<std::uint8_t>(n));
        } else {
          body_.push_back(static_cast<std::uint8_t>(0x20 | n >> 8));
          body_.push_back(static_cast<std::uint8_t>(n));
        }
        body_.insert(body_.end(), data_.begin() + static_cast<std::ptrdiff_t>(literalStart_),
                     data_.begin() + static_cast<std::ptrdiff_t>(literalStart_ + n));
        literalStart_ += n;
      } else {
        if (BitRoom() < 3) {
          CloseBlock(1);
          continue;
        }
        PutBit(0);
        body_.push_back(data_[literalStart_++]);
      }
    }
  }

  void EmitTokenCommand(const Command& command) {
    if (command.kind == Kind::kFill) {
      const std::size_t n = command.length - 4;
      if (command.length <= 19) {
        body_.push_back(static_cast<std::uint8_t>(0x40 | n));
      } else {
        // 0x50..0x5F, never 0x70..0x7F: right after a back-reference those are extensions.
        body_.push_back(static_cast<std::uint8_t>(0x50 | n >> 8));
        body_.push_back(static_cast<std::uint8_t>(n));
      }
      body_.push_back(data_[pos_]);
      return;
    }
    const std::size_t head = std::min<std::size_t>(command.length - 4, 3);
    body_.push_back(static_cast<std::uint8_t>(0x80 | head << 5 | command.offset >> 8));
    body_.push_back(static_cast<std::uint8_t>(command.offset));
    for (std::size_t rest = command.length - 4 - head; rest > 0;) {
      const std::size_t e = std::min<std::size_t>(rest, 31);
      body_.push_back(static_cast<std::uint8_t>(0x60 | e));
      rest -= e;
    }
  }

  // Flag words are reserved when their first bit is written, as the unpacker refills only
  // when it needs a bit: a word that fills just before a byte operand comes before that byte.
  void PutBit(std::uint32_t bit) {
    if (flagUsed_ == flagWidth_) {
      flagPos_ = body_.size();
      body_.push_back(0);
      body_.push_back(0);
      flagWidth_ = 16;
      flagUsed_ = 0;
    }
    if (bit != 0) body_[flagPos_ + flagUsed_ / 8] |= static_cast<std::uint8_t>(1u << flagUsed_ % 8);
    ++flagUsed_;
  }

  void PutBits(std::uint32_t value, int count) {
    for (int i = count - 1; i >= 0; --i) PutBit(value >> i & 1);
  }

  void PutLength(std::size_t length) {
    if (length <= 5) {
      PutBits(1, static_cast<int>(length) - 1);
    } else if (length <= 13) {
      PutBits(1, 5);
      PutBits(static_cast<std::uint32_t>(length - 6), 3);
    } else {
      PutBits(0, 5);
      body_.push_back(static_cast<std::uint8_t>(length - 14));
    }
  }

  void EmitBitCommand(const Command& command) {
    if (command.kind == Kind::kFill) {
      const std::size_t n = command.length - kMinRun;
      PutBit(1);
      PutBit(1);
      PutBits(0, 5);
      body_.push_back(0x01);
      if (n < 16) {
        PutBit(0);
        PutBits(static_cast<std::uint32_t>(n), 4);
      } else {
        PutBit(1);
        PutBits(static_cast<std::uint32_t>(n >> 8), 4);
        body_.push_back(static_cast<std::uint8_t>(n));
      }
      body_.push_back(data_[pos_]);
      return;
    }
    PutBit(1);
    if (command.offset <= 255) {
      PutBit(0);
      body_.push_back(static_cast<std::uint8_t>(command.offset));
    } else {
      PutBit(1);
      PutBits(static_cast<std::uint32_t>(command.offset >> 8), 5);
      body_.push_back(static_cast<std::uint8_t>(command.offset));
    }
    PutLength(command.length);
  }

  std::span<const std::uint8_t> data_;
  PackOptions options_;
  MatchFinder finder_;
  std::vector<std::uint8_t> out_;
  std::size_t pos_ = 0;
  std::size_t literalStart_ = 0;

  bool blockOpen_ = false;
  bool tokens_ = true;
  std::size_t blockIndex_ = 0;
  std::vector<std::uint8_t> body_;
  std::size_t flagPos_ = 0;
  std::size_t flagWidth_ = 0;
  std::size_t flagUsed_ = 0;
};

}  // namespace

std::optional<PackMethod> PackMethodFromName(std::string_view name) {
  if (name == "tokens") return PackMethod::kTokens;
  if (name == "bits") return PackMethod::kBits;
  if (name == "alternating") return PackMethod::kAlternating;
  return std::nullopt;
}

std::vector<std::uint8_t> Pack(std::span<const std::uint8_t> data, const PackOptions& options) {
  if (options.bodyLimit < kMinBodyLimit || options.bodyLimit > kMaxBodyLimit) {
    throw std::invalid_argument("body limit " + std::to_string(options.bodyLimit) +
                                " outside 16..65534");
  }
  return Packer(data, options).Run();
}

}  // namespace qrvtools
