#pragma once

#include <cstdint>

#include "drivers/contracts/screen_records.h"
#include "drivers/screen/screen_record.h"
#include "host/device3d/device3d.h"

namespace screen {

// Walks the device's texture formats; the last one with 16 bits, the RGB and alpha flags and
// exactly these masks is written to *out. False when none matches.
bool FindTextureFormat(const ScreenRecord* screen, host::TextureFormat* out, std::uint32_t red,
                       std::uint32_t green, std::uint32_t blue, std::uint32_t alpha);

// Hands the list's render states to the record's device, in order.
void SetPrimitiveState(ScreenRecord* screen, const PrimitiveList* list);

}  // namespace screen
