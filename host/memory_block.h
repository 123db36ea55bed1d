#pragma once

#include <cstddef>

#include "host/export.h"

namespace host {

// A block of `size` zeroed, writable bytes from the system, page-aligned, kept for the rest of
// the process (the game's arena). Null when the system refuses it.
QRV_HOST_API void* MapZeroedBlock(std::size_t size);

}  // namespace host
