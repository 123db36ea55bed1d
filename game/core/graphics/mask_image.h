#pragma once

#include <cstddef>
#include <cstdint>

// An 8-bit plane with data of its own after it, for the scene effects. Resource: i32 width,
// i32 height, width x height bytes, then data whose form belongs to the effect that loads it.
struct MaskImage {
  // Reads the entry at the arena's mark and keeps it.
  void Load(std::int32_t fileId);
  // Refuses a header that does not fit the block.
  void Attach(void* block, std::size_t size);

  std::int32_t width = 0;
  std::int32_t height = 0;
  std::uint8_t* plane = nullptr;
  // The bytes after the first plane; users that need a plane of their own set it after loading.
  std::uint8_t* secondPlane = nullptr;
};
