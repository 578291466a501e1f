#include "PixelMemory.h"

#include "Exception.h"

#include <cerrno>
#include <sys/mman.h>

namespace {

// Blocks are mapped on 2 MiB boundaries so that huge pages can back them.
constexpr std::size_t HugePage = std::size_t(2) << 20;

std::size_t RoundUp(std::size_t Value, std::size_t Unit) {
  return (Value + Unit - 1) / Unit * Unit;
}

} // namespace

TMappedBlock MapPixelBlock(std::size_t Size) {
  // Map one huge page more than needed, then trim both ends to an aligned block.
  const std::size_t Capacity = RoundUp(Size, HugePage);
  void* Raw = mmap(nullptr, Capacity + HugePage, PROT_READ | PROT_WRITE,
                   MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (Raw == MAP_FAILED)
    RaiseOSError(errno);
  auto* Start = static_cast<std::uint8_t*>(Raw);
  auto* Aligned =
      reinterpret_cast<std::uint8_t*>(RoundUp(reinterpret_cast<std::uintptr_t>(Start), HugePage));
  if (Aligned > Start)
    munmap(Start, static_cast<std::size_t>(Aligned - Start));
  const std::size_t Tail =
      static_cast<std::size_t>(Start + Capacity + HugePage - (Aligned + Capacity));
  if (Tail > 0)
    munmap(Aligned + Capacity, Tail);
  madvise(Aligned, Capacity, MADV_HUGEPAGE);
  // Faulting the whole block in at once beats a fault a page on first touch; a kernel before 5.14
  // refuses it, and the pages then come on first touch as before.
  madvise(Aligned, Capacity, MADV_POPULATE_WRITE);
  return {Aligned, Capacity};
}

void UnmapPixelBlock(std::uint8_t* Data, std::size_t Capacity) noexcept {
  munmap(Data, Capacity);
}
