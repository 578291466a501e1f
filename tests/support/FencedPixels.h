#pragma once

// Pixel blocks that end right before an inaccessible page, so that a write or read past a
// bitmap's last row faults at once, with or without the sanitizers. A block whose size is a whole
// number of pages also starts on a page, so that a test can protect some of its rows as well.
// The pages come from each platform's home (posix/, win32/).

#include "Bitmap.h"

#include <cstddef>
#include <cstdint>

namespace FencePages {
std::size_t PageSize();
// Count bytes of readable and writable pages, or null.
std::uint8_t* Map(std::size_t Count);
void Unmap(std::uint8_t* Start, std::size_t Count);
// Makes Count bytes of whole pages from Start on inaccessible, or accessible again.
void SetAccess(std::uint8_t* Start, std::size_t Count, bool Accessible);
} // namespace FencePages

class TFencedPixels {
public:
  TFencedPixels() { TPixelBuffer::UseStorage(&Storage); }
  ~TFencedPixels() { TPixelBuffer::UseStorage(nullptr); }
  TFencedPixels(const TFencedPixels&) = delete;
  TFencedPixels& operator=(const TFencedPixels&) = delete;

  static std::size_t PageSize() { return FencePages::PageSize(); }

  // Makes Count bytes from Data on, rounded inward to whole pages, inaccessible or accessible
  // again.
  static void Protect(const std::uint8_t* Data, std::size_t Count, bool Accessible) {
    const std::size_t Page = PageSize();
    const auto Begin = (reinterpret_cast<std::uintptr_t>(Data) + Page - 1) / Page * Page;
    const auto End = (reinterpret_cast<std::uintptr_t>(Data) + Count) / Page * Page;
    if (End > Begin)
      FencePages::SetAccess(reinterpret_cast<std::uint8_t*>(Begin), End - Begin, Accessible);
  }

private:
  static std::size_t Pages(std::size_t Size) { return (Size + PageSize() - 1) / PageSize(); }

  static std::uint8_t* Allocate(std::size_t Size) {
    const std::size_t Page = PageSize(), Body = Pages(Size) * Page;
    std::uint8_t* Start = FencePages::Map(Body + Page);
    if (!Start)
      return nullptr;
    FencePages::SetAccess(Start + Body, Page, false);
    return Start + (Body - Size);
  }

  static void Free(std::uint8_t* Data, std::size_t Size) {
    const std::size_t Body = Pages(Size) * PageSize();
    FencePages::Unmap(Data + Size - Body, Body + PageSize());
  }

  static constexpr TPixelStorage Storage{Allocate, Free};
};
