#include "game/core/data/unpack.h"

#include <algorithm>
#include <cstring>

#include "game/core/data/archive_format.h"

namespace {

std::optional<std::size_t> Fail(UnpackState& state, const char* reason, std::size_t at) {
  state.fault = reason;
  state.faultAt = at;
  return std::nullopt;
}

std::size_t Room(const UnpackState& state, const std::uint8_t* out) {
  return static_cast<std::size_t>(state.limit - out);
}

// A back-reference copy as if done forward byte by byte: an offset below the length repeats
// the last `offset` bytes. memmove would copy the source as it was instead.
void CopyBack(std::uint8_t* out, std::size_t offset, std::size_t length) {
  const std::uint8_t* from = out - offset;
  if (offset >= length) {
    std::memcpy(out, from, length);
  } else if (offset == 1) {
    std::memset(out, *from, length);
  } else {
    // The bytes from `from` up to `out` are one whole number of periods; copying that span
    // again never overlaps its source and doubles it each time.
    while (length > 0) {
      // By value, not std::min's references: a checked build would keep both on the stack for
      // every back-reference.
      const auto period = static_cast<std::size_t>(out - from);
      const std::size_t n = period < length ? period : length;
      std::memcpy(out, from, n);
      out += n;
      length -= n;
    }
  }
}

// Checks a back-reference against the output so far and the room left, then copies it; the
// fault, or null when copied.
const char* BackReference(const UnpackState& state, std::uint8_t*& out, std::size_t offset,
                          std::size_t length) {
  if (offset == 0) return "back-reference with offset 0";
  if (offset > static_cast<std::size_t>(out - state.entryStart)) {
    return "back-reference before the entry's start";
  }
  if (length > Room(state, out)) return "output past the room";
  CopyBack(out, offset, length);
  out += length;
  return nullptr;
}

void Finish(UnpackState& state, std::uint8_t* out) {
  state.out = out;
  state.total = static_cast<std::uint32_t>(out - state.entryStart);
}

// Bits come lowest first from a 16-bit buffer; the first buffer is the body's second byte
// alone. A refill happens only when a bit is needed and none is left, and takes the next two
// bytes of the one source position that operand bytes also come from.
class BitReader {
 public:
  BitReader(const std::uint8_t* body, std::size_t size)
      : body_(body), size_(size), pos_(2), buffer_(body[1]), count_(8) {}

  bool Bit(std::uint32_t& bit) {
    if (count_ == 0) {
      if (size_ - pos_ < 2) return false;
      buffer_ = static_cast<std::uint32_t>(body_[pos_] | body_[pos_ + 1] << 8);
      pos_ += 2;
      count_ = 16;
    }
    bit = buffer_ & 1;
    buffer_ >>= 1;
    --count_;
    return true;
  }

  // A k-bit number, most significant bit first.
  bool Bits(int k, std::uint32_t& value) {
    value = 0;
    for (int i = 0; i < k; ++i) {
      std::uint32_t bit;
      if (!Bit(bit)) return false;
      value = value << 1 | bit;
    }
    return true;
  }

  bool Byte(std::uint32_t& value) {
    if (pos_ >= size_) return false;
    value = body_[pos_++];
    return true;
  }

  std::size_t Position() const { return pos_; }

 private:
  const std::uint8_t* body_;
  std::size_t size_;
  std::size_t pos_;
  std::uint32_t buffer_;
  int count_;
};

// 1 -> 2, 01 -> 3, 001 -> 4, 0001 -> 5, 00001 + 3 bits -> 6..13, 00000 + byte -> 14..269.
bool ReadLength(BitReader& reader, std::uint32_t& length) {
  for (std::uint32_t n = 2; n <= 5; ++n) {
    std::uint32_t bit;
    if (!reader.Bit(bit)) return false;
    if (bit != 0) {
      length = n;
      return true;
    }
  }
  std::uint32_t bit;
  if (!reader.Bit(bit)) return false;
  std::uint32_t value;
  if (bit != 0) {
    if (!reader.Bits(3, value)) return false;
    length = value + 6;
  } else {
    if (!reader.Byte(value)) return false;
    length = value + 14;
  }
  return true;
}

}  // namespace

std::optional<std::size_t> UnpackTokens(UnpackState& state) {
  const std::uint8_t* body = state.body;
  // Bytes consumed count from 2 and the stream ends when the count equals S, so the stream
  // fills the body up to its last byte, the continuation byte.
  const std::size_t end = state.blockSize - 2;
  std::uint8_t* out = state.out;
  std::size_t i = 0;
  while (i < end) {
    const std::size_t at = i;
    const std::uint32_t token = body[i++];
    if (token < 0x40) {
      std::size_t n = token;
      if (token >= 0x20) {
        if (i >= end) return Fail(state, "long literal run without its length", at);
        n = (token & 0x1F) << 8 | body[i++];
      }
      if (n > end - i) return Fail(state, "literal run past the end of the block", at);
      if (n > Room(state, out)) return Fail(state, "output past the room", at);
      if (n > 0) std::memcpy(out, body + i, n);
      out += n;
      i += n;
    } else if (token < 0x80) {
      // Bit 5 does not matter for fills.
      std::size_t n = token & 0x0F;
      if ((token & 0x10) != 0) {
        if (i >= end) return Fail(state, "long fill without its length", at);
        n = n << 8 | body[i++];
      }
      n += 4;
      if (i >= end) return Fail(state, "fill without its byte", at);
      const std::uint8_t fill = body[i++];
      if (n > Room(state, out)) return Fail(state, "output past the room", at);
      std::memset(out, fill, n);
      out += n;
    } else {
      if (i >= end) return Fail(state, "back-reference without its offset", at);
      const std::size_t offset = (token & 0x1F) << 8 | body[i++];
      std::size_t length = ((token >> 5) & 3) + 4;
      // Every extension byte, not only the first, must lie before the continuation byte.
      while (i < end && (body[i] & 0xE0) == 0x60) length += body[i++] & 0x1F;
      if (const char* fault = BackReference(state, out, offset, length)) {
        return Fail(state, fault, at);
      }
    }
  }
  Finish(state, out);
  return end;
}

std::optional<std::size_t> UnpackBits(UnpackState& state) {
  const std::size_t size = state.blockSize - 1;
  BitReader reader(state.body, size);
  std::uint8_t* out = state.out;
  for (;;) {
    const std::size_t at = reader.Position();
    std::uint32_t bit;
    if (!reader.Bit(bit)) return Fail(state, "bit stream without its end code", at);
    std::uint32_t value;
    if (bit == 0) {
      if (!reader.Byte(value)) return Fail(state, "bit stream without its end code", at);
      if (Room(state, out) < 1) return Fail(state, "output past the room", at);
      *out++ = static_cast<std::uint8_t>(value);
      continue;
    }
    if (!reader.Bit(bit)) return Fail(state, "bit stream without its end code", at);
    std::size_t offset;
    if (bit == 0) {
      if (!reader.Byte(value)) return Fail(state, "short back-reference without its offset", at);
      offset = value;
    } else {
      std::uint32_t high;
      if (!reader.Bits(5, high) || !reader.Byte(value)) {
        return Fail(state, "bit stream without its end code", at);
      }
      offset = high << 8 | value;
      if (offset == 0) {
        // The continuation byte must still lie inside the body.
        if (reader.Position() >= size) {
          return Fail(state, "end code leaves no continuation byte", at);
        }
        Finish(state, out);
        return reader.Position();
      }
      if (offset == 1) {
        std::uint32_t longRun;
        std::uint32_t n;
        if (!reader.Bit(longRun) || !reader.Bits(4, n)) {
          return Fail(state, "run without its length", at);
        }
        if (longRun != 0) {
          if (!reader.Byte(value)) return Fail(state, "run without its length", at);
          n = n << 8 | value;
        }
        if (!reader.Byte(value)) return Fail(state, "run without its byte", at);
        n += 14;
        if (n > Room(state, out)) return Fail(state, "output past the room", at);
        std::memset(out, static_cast<int>(value), n);
        out += n;
        continue;
      }
    }
    std::uint32_t length;
    if (!ReadLength(reader, length)) {
      return Fail(state, "back-reference without its length", at);
    }
    if (const char* fault = BackReference(state, out, offset, length)) {
      return Fail(state, fault, at);
    }
  }
}

std::optional<std::size_t> UnpackBlock(UnpackState& state) {
  return state.body[0] == 0 ? UnpackBits(state) : UnpackTokens(state);
}

ChainResult UnpackChain(std::span<const std::uint8_t> chain, std::span<std::uint8_t> output) {
  UnpackState state;
  state.entryStart = output.data();
  state.out = output.data();
  state.limit = output.data() + output.size();
  ChainResult result;
  std::size_t pos = 0;
  for (;;) {
    if (chain.size() - pos < kBlockHeaderSize) {
      result.fault = "the chain ends before a block";
      result.faultAt = pos;
      return result;
    }
    const std::uint32_t blockSize = chain[pos] | chain[pos + 1] << 8;
    if (blockSize < kMinBlockSize) {
      result.fault = "block size below 3";
      result.faultAt = pos;
      return result;
    }
    if (chain.size() - pos - kBlockHeaderSize < blockSize - 1) {
      result.fault = "the chain ends inside a block";
      result.faultAt = pos;
      return result;
    }
    state.body = chain.data() + pos + kBlockHeaderSize;
    state.blockSize = blockSize;
    const std::optional<std::size_t> continuation = UnpackBlock(state);
    if (!continuation) {
      result.fault = state.fault;
      result.faultAt = pos + kBlockHeaderSize + state.faultAt;
      return result;
    }
    result.size = state.total;
    if (state.body[*continuation] == 0) return result;
    pos += kBlockHeaderSize + blockSize - 1;
  }
}
