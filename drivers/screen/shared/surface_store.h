#pragma once

#include <cstdint>

#include "drivers/screen/screen_record.h"

// Allocation of surfaces and handles, shared by both layouts. Everything is allocated
// zero-filled from the library's own heap; a failed allocation leaves nothing behind.

namespace screen {

// A width x height surface of `owner`, pitch = width; null for a zero size or when memory
// runs out.
ScreenSurface* AllocateSurface(ScreenRecord* owner, std::uint32_t width, std::uint32_t height);
// Null is ignored.
void FreeSurface(ScreenSurface* surface);

SurfaceHandle* NewHandle(ScreenRecord* screen, ScreenSurface* surface, bool owned);
// Frees the handle and, when it owns one, its surface. Null is ignored.
void DeleteHandle(SurfaceHandle* handle);

// Test hooks.
// Makes the k-th surface allocation from now fail (k = 1: the next one); k <= 0 cancels.
void FailSurfaceAllocation(int k);
// Surfaces and handles alive in this library, over all records.
int LiveSurfaceCount();
int LiveHandleCount();
// Marks every surface of the record lost, as a display change would.
void SimulateDisplayChange(ScreenRecord* screen);

}  // namespace screen
