#include "PixelMemory.h"

#include "Exception.h"

#include <windows.h>

TMappedBlock MapPixelBlock(std::size_t Size) {
  // Committed pages come zeroed; the system rounds the block up to whole pages.
  void* Data = VirtualAlloc(nullptr, Size, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
  if (!Data)
    RaiseOSError(int(GetLastError()));
  return {static_cast<std::uint8_t*>(Data), Size};
}

void UnmapPixelBlock(std::uint8_t* Data, std::size_t) noexcept {
  VirtualFree(Data, 0, MEM_RELEASE);
}
