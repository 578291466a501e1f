#include "Bitmap.h"

#include "Exception.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>
#include <sys/mman.h>
#include <utility>

namespace {

// Blocks this large are mapped on 2 MiB boundaries so that huge pages can back them.
constexpr std::size_t MapThreshold = std::size_t(1) << 20;
constexpr std::size_t HugePage = std::size_t(2) << 20;

std::size_t RoundUp(std::size_t Value, std::size_t Unit) {
  return (Value + Unit - 1) / Unit * Unit;
}

const TPixelStorage* TestStorage = nullptr;

} // namespace

TPixelBuffer::TPixelBuffer(TPixelBuffer&& Other) noexcept
    : FData(std::exchange(Other.FData, nullptr)), FSize(std::exchange(Other.FSize, 0)),
      FCapacity(std::exchange(Other.FCapacity, 0)), FMapped(std::exchange(Other.FMapped, false)),
      FStorage(std::exchange(Other.FStorage, nullptr)) {}

TPixelBuffer& TPixelBuffer::operator=(TPixelBuffer&& Other) noexcept {
  if (this != &Other) {
    Release();
    FData = std::exchange(Other.FData, nullptr);
    FSize = std::exchange(Other.FSize, 0);
    FCapacity = std::exchange(Other.FCapacity, 0);
    FMapped = std::exchange(Other.FMapped, false);
    FStorage = std::exchange(Other.FStorage, nullptr);
  }
  return *this;
}

TPixelBuffer::~TPixelBuffer() {
  Release();
}

void TPixelBuffer::UseStorage(const TPixelStorage* Storage) noexcept {
  TestStorage = Storage;
}

void TPixelBuffer::Release() noexcept {
  if (FStorage)
    FStorage->Free(FData, FCapacity);
  else if (FMapped)
    munmap(FData, FCapacity);
  else
    std::free(FData);
  FData = nullptr;
  FSize = FCapacity = 0;
  FMapped = false;
  FStorage = nullptr;
}

void TPixelBuffer::Allocate(std::size_t Size) {
  Release();
  if (Size == 0)
    return;
  if (TestStorage) {
    FData = TestStorage->Allocate(Size);
    if (!FData)
      RaiseLastOSError(ENOMEM);
    FSize = FCapacity = Size;
    FStorage = TestStorage;
    return;
  }
  if (Size < MapThreshold) {
    FData = static_cast<std::uint8_t*>(std::calloc(1, Size));
    if (!FData)
      RaiseLastOSError(ENOMEM);
    FSize = FCapacity = Size;
    return;
  }
  // Map one huge page more than needed, then trim both ends to an aligned block.
  const std::size_t Capacity = RoundUp(Size, HugePage);
  void* Raw = mmap(nullptr, Capacity + HugePage, PROT_READ | PROT_WRITE,
                   MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (Raw == MAP_FAILED)
    RaiseLastOSError(errno);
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
  FData = Aligned;
  FSize = Size;
  FCapacity = Capacity;
  FMapped = true;
}

void TPixelBuffer::Reserve(std::size_t Size) {
  // A block more than twice too big is given back rather than held for a small picture.
  if (FData && Size <= FCapacity && Size > 0 && Size >= FCapacity / 2) {
    FSize = Size;
    return;
  }
  Allocate(Size);
}

bool TBitmap::WithinCaps(std::int64_t Width, std::int64_t Height, unsigned BitCount) {
  return Width >= 0 && Height >= 0 && Width <= MaxDimension && Height <= MaxDimension &&
         std::uint64_t(Width) * std::uint64_t(Height) <= MaxPixels &&
         StrideFor(std::uint64_t(Width), BitCount) * std::uint64_t(Height) <= MaxPixelBytes;
}

void TBitmap::SetSize(int Width, int Height, int BitCount, bool TopDown) {
  if (!IsSupportedBitCount(BitCount))
    throw Exception("Bitmap image is not valid");
  if (Width < 0 || Height < 0)
    throw Exception("Bitmap image is not valid");
  // Refused before anything is allocated, the way the system refuses a bitmap it cannot make.
  if (!WithinCaps(Width, Height, unsigned(BitCount)))
    RaiseLastOSError(ENOMEM);
  const std::uint64_t Stride = StrideFor(std::uint64_t(Width), unsigned(BitCount));
  try {
    FPixels.Allocate(std::size_t(Stride) * std::size_t(Height));
  } catch (...) {
    Clear(); // the old storage is gone, so the old shape must go too
    throw;
  }
  FWidth = Width;
  FHeight = Height;
  FBitCount = BitCount;
  FTopDown = TopDown;
  FStride = std::size_t(Stride);
}

TBitmap& TBitmap::operator=(TBitmap&& Source) noexcept {
  if (&Source != this) {
    FPixels = std::move(Source.FPixels);
    FWidth = std::exchange(Source.FWidth, 0);
    FHeight = std::exchange(Source.FHeight, 0);
    FBitCount = std::exchange(Source.FBitCount, 24);
    FTopDown = std::exchange(Source.FTopDown, false);
    FStride = std::exchange(Source.FStride, 0);
    Palette = std::exchange(Source.Palette, {});
    BitFields = std::exchange(Source.BitFields, {});
    XPelsPerMeter = std::exchange(Source.XPelsPerMeter, 0);
    YPelsPerMeter = std::exchange(Source.YPelsPerMeter, 0);
  }
  return *this;
}

void TBitmap::SetShapeOf(const TBitmap& Source) {
  if (&Source == this)
    return;
  try {
    FPixels.Reserve(Source.BitsSize());
  } catch (...) {
    Clear();
    throw;
  }
  FWidth = Source.FWidth;
  FHeight = Source.FHeight;
  FBitCount = Source.FBitCount;
  FTopDown = Source.FTopDown;
  FStride = Source.FStride;
  Palette = Source.Palette;
  BitFields = Source.BitFields;
  XPelsPerMeter = Source.XPelsPerMeter;
  YPelsPerMeter = Source.YPelsPerMeter;
}

void TBitmap::Assign(const TBitmap& Source) {
  if (&Source == this)
    return;
  SetShapeOf(Source);
  if (Source.BitsSize() > 0)
    std::memcpy(FPixels.Data(), Source.Bits(), Source.BitsSize());
}

void TBitmap::Clear() {
  FPixels.Release();
  FWidth = FHeight = 0;
  FBitCount = 24;
  FTopDown = false;
  FStride = 0;
  Palette.clear();
  BitFields = {};
  XPelsPerMeter = YPelsPerMeter = 0;
}

std::size_t TBitmap::RowOffset(int Row) const {
  if (Row < 0 || Row >= FHeight)
    throw EInvalidOperation("Scan line index out of range");
  const int Stored = FTopDown ? Row : FHeight - 1 - Row;
  return std::size_t(Stored) * FStride;
}

std::uint8_t* TBitmap::ScanLine(int Row) {
  return FPixels.Data() + RowOffset(Row);
}

const std::uint8_t* TBitmap::ScanLine(int Row) const {
  return FPixels.Data() + RowOffset(Row);
}
