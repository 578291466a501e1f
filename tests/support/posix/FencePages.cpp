/*
 * Makes fence pages with mmap and turns their access off and on with mprotect.
 */
#include "FencedPixels.h"

#include <sys/mman.h>
#include <unistd.h>

std::size_t FencePages::PageSize() {
  return std::size_t(::sysconf(_SC_PAGESIZE));
}

std::uint8_t* FencePages::Map(std::size_t Count) {
  void* Raw = ::mmap(nullptr, Count, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  // mmap reports failure as MAP_FAILED, which is not null, whereas callers of Map test for null.
  return Raw == MAP_FAILED ? nullptr : static_cast<std::uint8_t*>(Raw);
}

void FencePages::Unmap(std::uint8_t* Start, std::size_t Count) {
  ::munmap(Start, Count);
}

void FencePages::SetAccess(std::uint8_t* Start, std::size_t Count, bool Accessible) {
  ::mprotect(Start, Count, Accessible ? PROT_READ | PROT_WRITE : PROT_NONE);
}
