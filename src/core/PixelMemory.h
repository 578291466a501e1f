#pragma once

#include <cstddef>
#include <cstdint>

// Large pixel blocks straight from the system; each platform has its own home for them
// (posix/, win32/).
struct TMappedBlock {
  std::uint8_t* Data;
  std::size_t Capacity; // at least the size asked for; UnmapPixelBlock takes it back
};

// Gives at least Size zeroed bytes, or raises the system's error when they cannot be had.
TMappedBlock MapPixelBlock(std::size_t Size);
void UnmapPixelBlock(std::uint8_t* Data, std::size_t Capacity) noexcept;
