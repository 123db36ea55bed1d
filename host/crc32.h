#pragma once

#include <cstddef>
#include <cstdint>

#include "host/export.h"

namespace host {

// CRC-32 (the zip polynomial, 0xEDB88320 reflected, all ones in and out: zlib's crc32) of
// `size` bytes. On x86-64 processors with carry-less multiplies the bulk is folded with them,
// 64 or 256 bytes a step; elsewhere zlib sums it.
QRV_HOST_API std::uint32_t Crc32(const void* data, std::size_t size);

namespace detail {
// Crc32 through a chosen kernel (a narrower one where the processor lacks it), so that a test
// can check a kernel this processor is not given.
enum class Crc32Kernel { kZlib, kFold128, kFold512 };
QRV_HOST_API std::uint32_t Crc32With(Crc32Kernel kernel, const void* data, std::size_t size);
}  // namespace detail

}  // namespace host
