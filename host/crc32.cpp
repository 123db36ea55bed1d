#include "host/crc32.h"

#include <zlib.h>

#include <algorithm>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace host {
namespace {

using detail::Crc32Kernel;

// `crc` is a finished sum, as zlib takes and returns it; zlib takes at most 4 GB a call.
std::uint32_t ZlibCrc32(std::uint32_t crc, const std::uint8_t* bytes, std::size_t size) {
  uLong sum = crc;
  while (size > 0) {
    const std::size_t chunk = std::min<std::size_t>(size, 1u << 30);
    sum = crc32(sum, bytes, static_cast<uInt>(chunk));
    bytes += chunk;
    size -= chunk;
  }
  return static_cast<std::uint32_t>(sum);
}

#if defined(__x86_64__)
// Folding moves a 128-bit block of the message a fixed distance of n bits forward by
// multiplying its two halves by x^(n + 32) and x^(n - 32) mod P. The constants are those
// remainders bit-reflected, as the sum's bits are, and shifted up one bit because the
// carry-less product of two reflected values comes out one bit low.
constexpr long long kX544 = 0x154442BD4;  // 4 x 128 bits and 512 bits
constexpr long long kX480 = 0x1C6E41596;
constexpr long long kX2080 = 0x11542778A;  // 4 x 512 bits
constexpr long long kX2016 = 0x1322D1430;
constexpr long long kX160 = 0x1751997D0;  // 128 bits
constexpr long long kX96 = 0x0CCAA009E;
constexpr long long kX64 = 0x163CD6124;
// Barrett reduction: floor(x^64 / P) and P itself, both reflected with 33 bits.
constexpr long long kMu = 0x1F7011641;
constexpr long long kPoly = 0x1DB710641;

// A fold kernel's bulk needs this many bytes; shorter inputs go to zlib whole.
constexpr std::size_t kFold128Min = 64;
constexpr std::size_t kFold512Min = 256;

__attribute__((target("pclmul"))) inline __m128i Load(const std::uint8_t* bytes) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes));
}

// `x` moved forward by the distance `k` was made for, plus the block that ends there.
__attribute__((target("pclmul"))) inline __m128i Fold(__m128i x, __m128i k, __m128i next) {
  return _mm_xor_si128(
      _mm_xor_si128(_mm_clmulepi64_si128(x, k, 0x00), _mm_clmulepi64_si128(x, k, 0x11)), next);
}

// Folds the whole 16-byte blocks left after `x` one at a time, reduces `x` to the finished
// sum, and has zlib add the last bytes.
__attribute__((target("pclmul"))) std::uint32_t Finish(__m128i x, const std::uint8_t* bytes,
                                                       std::size_t size) {
  const __m128i k128 = _mm_set_epi64x(kX96, kX160);
  for (; size >= 16; bytes += 16, size -= 16) x = Fold(x, k128, Load(bytes));
  const __m128i low32 = _mm_set_epi32(0, 0, 0, -1);
  // 128 bits to 96: the low half moved up by 64 bits into the high half.
  x = _mm_xor_si128(_mm_clmulepi64_si128(x, k128, 0x10), _mm_srli_si128(x, 8));
  // 96 bits to 64: the low 32 bits moved up by 64.
  x = _mm_xor_si128(_mm_clmulepi64_si128(_mm_and_si128(x, low32), _mm_set_epi64x(0, kX64), 0x00),
                    _mm_srli_si128(x, 4));
  // 64 bits to 32: the remainder is x minus the quotient's multiple of P.
  const __m128i barrett = _mm_set_epi64x(kPoly, kMu);
  __m128i q = _mm_and_si128(_mm_clmulepi64_si128(_mm_and_si128(x, low32), barrett, 0x00), low32);
  x = _mm_xor_si128(x, _mm_clmulepi64_si128(q, barrett, 0x10));
  const auto crc = ~static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_srli_si128(x, 4)));
  return ZlibCrc32(crc, bytes, size);
}

// Four 128-bit lanes folded 64 bytes a step; at least kFold128Min bytes.
__attribute__((target("pclmul"))) std::uint32_t Crc32Fold128(const std::uint8_t* bytes,
                                                             std::size_t size) {
  // The sum starts as all ones.
  __m128i x0 = _mm_xor_si128(Load(bytes), _mm_cvtsi32_si128(-1));
  __m128i x1 = Load(bytes + 16);
  __m128i x2 = Load(bytes + 32);
  __m128i x3 = Load(bytes + 48);
  bytes += 64;
  size -= 64;
  const __m128i k4x128 = _mm_set_epi64x(kX480, kX544);
  for (; size >= 64; bytes += 64, size -= 64) {
    x0 = Fold(x0, k4x128, Load(bytes));
    x1 = Fold(x1, k4x128, Load(bytes + 16));
    x2 = Fold(x2, k4x128, Load(bytes + 32));
    x3 = Fold(x3, k4x128, Load(bytes + 48));
  }
  const __m128i k128 = _mm_set_epi64x(kX96, kX160);
  x0 = Fold(Fold(Fold(x0, k128, x1), k128, x2), k128, x3);
  return Finish(x0, bytes, size);
}

#define QRV_FOLD512 __attribute__((target("avx512f,vpclmulqdq,pclmul")))

QRV_FOLD512 inline __m512i Load512(const std::uint8_t* bytes) { return _mm512_loadu_si512(bytes); }

QRV_FOLD512 inline __m512i Fold512(__m512i x, __m512i k, __m512i next) {
  // 0x96: the exclusive or of all three.
  return _mm512_ternarylogic_epi64(_mm512_clmulepi64_epi128(x, k, 0x00),
                                   _mm512_clmulepi64_epi128(x, k, 0x11), next, 0x96);
}

// Four 512-bit lanes folded 256 bytes a step; at least kFold512Min bytes.
QRV_FOLD512 std::uint32_t Crc32Fold512(const std::uint8_t* bytes, std::size_t size) {
  __m512i x0 = _mm512_xor_si512(Load512(bytes), _mm512_zextsi128_si512(_mm_cvtsi32_si128(-1)));
  __m512i x1 = Load512(bytes + 64);
  __m512i x2 = Load512(bytes + 128);
  __m512i x3 = Load512(bytes + 192);
  bytes += 256;
  size -= 256;
  const __m512i k4x512 = _mm512_set4_epi64(kX2016, kX2080, kX2016, kX2080);
  for (; size >= 256; bytes += 256, size -= 256) {
    x0 = Fold512(x0, k4x512, Load512(bytes));
    x1 = Fold512(x1, k4x512, Load512(bytes + 64));
    x2 = Fold512(x2, k4x512, Load512(bytes + 128));
    x3 = Fold512(x3, k4x512, Load512(bytes + 192));
  }
  const __m512i k512 = _mm512_set4_epi64(kX480, kX544, kX480, kX544);
  x0 = Fold512(Fold512(Fold512(x0, k512, x1), k512, x2), k512, x3);
  for (; size >= 64; bytes += 64, size -= 64) x0 = Fold512(x0, k512, Load512(bytes));
  const __m128i k128 = _mm_set_epi64x(kX96, kX160);
  // The masked extract: GCC 12 takes the plain one's undefined pass-through for an
  // uninitialized read.
  __m128i x = _mm512_maskz_extracti32x4_epi32(0xF, x0, 0);
  x = Fold(x, k128, _mm512_maskz_extracti32x4_epi32(0xF, x0, 1));
  x = Fold(x, k128, _mm512_maskz_extracti32x4_epi32(0xF, x0, 2));
  x = Fold(x, k128, _mm512_maskz_extracti32x4_epi32(0xF, x0, 3));
  return Finish(x, bytes, size);
}

#undef QRV_FOLD512

#endif

// The widest kernel up to `wanted` that this processor runs.
Crc32Kernel Supported(Crc32Kernel wanted) {
#if defined(__x86_64__)
  __builtin_cpu_init();
  if (wanted == Crc32Kernel::kFold512 && __builtin_cpu_supports("avx512f") &&
      __builtin_cpu_supports("vpclmulqdq") && __builtin_cpu_supports("pclmul")) {
    return Crc32Kernel::kFold512;
  }
  if (wanted != Crc32Kernel::kZlib && __builtin_cpu_supports("pclmul")) {
    return Crc32Kernel::kFold128;
  }
#else
  (void)wanted;
#endif
  return Crc32Kernel::kZlib;
}

std::uint32_t Sum(Crc32Kernel kernel, const void* data, std::size_t size) {
  const auto* bytes = static_cast<const std::uint8_t*>(data);
#if defined(__x86_64__)
  if (kernel == Crc32Kernel::kFold512 && size >= kFold512Min) return Crc32Fold512(bytes, size);
  if (kernel != Crc32Kernel::kZlib && size >= kFold128Min) return Crc32Fold128(bytes, size);
#else
  (void)kernel;
#endif
  return ZlibCrc32(0, bytes, size);
}

}  // namespace

std::uint32_t Crc32(const void* data, std::size_t size) {
  static const Crc32Kernel kernel = Supported(Crc32Kernel::kFold512);
  return Sum(kernel, data, size);
}

namespace detail {

std::uint32_t Crc32With(Crc32Kernel kernel, const void* data, std::size_t size) {
  return Sum(Supported(kernel), data, size);
}

}  // namespace detail

}  // namespace host
