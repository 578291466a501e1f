/*
 * Makes fence pages with VirtualAlloc and switches their access with VirtualProtect.
 */
#include "FencedPixels.h"

#include <windows.h>

std::size_t FencePages::PageSize() {
  SYSTEM_INFO Info{};
  GetSystemInfo(&Info);
  return Info.dwPageSize;
}

std::uint8_t* FencePages::Map(std::size_t Count) {
  return static_cast<std::uint8_t*>(
      VirtualAlloc(nullptr, Count, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
}

void FencePages::Unmap(std::uint8_t* Start, std::size_t) {
  // MEM_RELEASE requires a size of 0 and the address VirtualAlloc returned.
  VirtualFree(Start, 0, MEM_RELEASE);
}

void FencePages::SetAccess(std::uint8_t* Start, std::size_t Count, bool Accessible) {
  // VirtualProtect fails without a place for the old protection.
  DWORD Before = 0;
  VirtualProtect(Start, Count, Accessible ? PAGE_READWRITE : PAGE_NOACCESS, &Before);
}
