#pragma once

// Pixel blocks that end right before an inaccessible page, so that a write or read past a
// bitmap's last row faults at once, with or without the sanitizers. A block whose size is a whole
// number of pages also starts on a page, so that a test can protect some of its rows as well.

#include "Bitmap.h"

#include <cstddef>
#include <cstdint>
#include <sys/mman.h>
#include <unistd.h>

class TFencedPixels {
public:
  TFencedPixels() { TPixelBuffer::UseStorage(&Storage); }
  ~TFencedPixels() { TPixelBuffer::UseStorage(nullptr); }
  TFencedPixels(const TFencedPixels&) = delete;
  TFencedPixels& operator=(const TFencedPixels&) = delete;

  static std::size_t PageSize() { return std::size_t(::sysconf(_SC_PAGESIZE)); }

  // Makes Count bytes from Data on, rounded inward to whole pages, inaccessible or accessible
  // again.
  static void Protect(const std::uint8_t* Data, std::size_t Count, bool Accessible) {
    const std::size_t Page = PageSize();
    const auto Begin = (reinterpret_cast<std::uintptr_t>(Data) + Page - 1) / Page * Page;
    const auto End = (reinterpret_cast<std::uintptr_t>(Data) + Count) / Page * Page;
    if (End > Begin)
      ::mprotect(reinterpret_cast<void*>(Begin), End - Begin,
                 Accessible ? PROT_READ | PROT_WRITE : PROT_NONE);
  }

private:
  static std::size_t Pages(std::size_t Size) { return (Size + PageSize() - 1) / PageSize(); }

  static std::uint8_t* Allocate(std::size_t Size) {
    const std::size_t Page = PageSize(), Body = Pages(Size) * Page;
    void* Raw =
        ::mmap(nullptr, Body + Page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (Raw == MAP_FAILED)
      return nullptr;
    auto* Start = static_cast<std::uint8_t*>(Raw);
    ::mprotect(Start + Body, Page, PROT_NONE);
    return Start + (Body - Size);
  }

  static void Free(std::uint8_t* Data, std::size_t Size) {
    const std::size_t Body = Pages(Size) * PageSize();
    ::munmap(Data + Size - Body, Body + PageSize());
  }

  static constexpr TPixelStorage Storage{Allocate, Free};
};
