/*
 * Holds picture memory in two layers: a buffer that owns one zeroed block and remembers how to
 * give it back, and a bitmap that adds the shape and points at a buffer it may share with other
 * bitmaps. SetSize makes fresh pixels, Assign shares existing ones, and SetTransform only records
 * a change to be made later. That work falls due in OwnPixels, which the writable Bits and
 * ScanLine go through and which fills a private copy by way of CopyRows. Pixels and CopyRows read
 * through the transform and leave the sharing alone.
 */
#include "Bitmap.h"

#include "Exception.h"
#include "PixelMemory.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

namespace {

// Blocks this large come straight from the system rather than the heap.
constexpr std::size_t MapThreshold = std::size_t(1) << 20;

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
  // A block must go back the way it came, so the choice rests on what Allocate recorded, not on
  // the present TestStorage, which may have changed since. Unmapping takes the capacity, as a
  // mapped block may be larger than the size asked for.
  if (FStorage)
    FStorage->Free(FData, FCapacity);
  else if (FMapped)
    UnmapPixelBlock(FData, FCapacity);
  else
    std::free(FData);
  FData = nullptr;
  FSize = FCapacity = 0;
  FMapped = false;
  FStorage = nullptr;
}

void TPixelBuffer::Allocate(std::size_t Size) {
  // The old block goes first, so a failed or zero-size request leaves the buffer empty with null
  // data.
  Release();
  if (Size == 0)
    return;
  if (TestStorage) {
    FData = TestStorage->Allocate(Size);
    if (!FData)
      RaiseOutOfMemory();
    FSize = FCapacity = Size;
    FStorage = TestStorage;
    return;
  }
  if (Size < MapThreshold) {
    FData = static_cast<std::uint8_t*>(std::calloc(1, Size));
    if (!FData)
      RaiseOutOfMemory();
    FSize = FCapacity = Size;
    return;
  }
  const TMappedBlock Block = MapPixelBlock(Size);
  FData = Block.Data;
  FSize = Size;
  FCapacity = Block.Capacity;
  FMapped = true;
}

bool TBitmap::WithinCaps(std::int64_t Width, std::int64_t Height, unsigned BitCount) {
  // The dimension tests come first and keep the products below within 64 bits. 20000 x 20000 at 32
  // bits just passes: 400,000,000 pixels, and 80,000 bytes a row make 1,600,000,000 bytes.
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
    RaiseOutOfMemory();
  // Rows are padded to 4 bytes: 5 pixels of 24 bits take 15 bytes and give a stride of 16.
  const std::uint64_t Stride = StrideFor(std::uint64_t(Width), unsigned(BitCount));
  // The old pixels go first, so that a large picture is never held twice here.
  FPixels.reset();
  FTransform.reset();
  try {
    auto Fresh = std::make_shared<TPixelBuffer>();
    Fresh->Allocate(std::size_t(Stride) * std::size_t(Height));
    FPixels = std::move(Fresh);
  } catch (...) {
    Clear(); // the old storage is gone, so the old shape must go too
    throw;
  }
  // The shape is set only once the pixels exist. Palette, masks and resolution keep their values
  // here.
  FWidth = Width;
  FHeight = Height;
  FBitCount = BitCount;
  FTopDown = TopDown;
  FStride = std::size_t(Stride);
}

TBitmap& TBitmap::operator=(TBitmap&& Source) noexcept {
  if (&Source != this) {
    FPixels = std::move(Source.FPixels);
    FTransform = std::move(Source.FTransform);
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

void TBitmap::CopyShape(const TBitmap& Source) {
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
  FPixels = Source.FPixels;
  FTransform = Source.FTransform;
  CopyShape(Source);
}

void TBitmap::SetTransform(std::shared_ptr<const TPixelTransform> Transform) {
  if (FBitCount < 16)
    throw Exception("Bitmap image is not valid");
  // A transform applies to the stored pixels, so an earlier one is carried out first.
  if (FTransform)
    OwnPixels();
  // A null Transform is allowed: an earlier one has then been carried out and none remains.
  FTransform = std::move(Transform);
}

void TBitmap::OwnPixels() const {
  // A sole owner without a transform already has its own pixels, so repeated calls cost no copy.
  if (!FTransform && FPixels.use_count() <= 1)
    return;
  if (!FPixels || FPixels->Size() == 0) {
    FTransform.reset();
    return;
  }
  auto Own = std::make_shared<TPixelBuffer>();
  // If this throws, the bitmap still has its old pixels and transform. CopyRows reads through
  // both, so they are replaced only afterwards; a transform left in place would be applied a
  // second time.
  Own->Allocate(FPixels->Size());
  CopyRows(0, FHeight, Own->Data());
  FPixels = std::move(Own);
  FTransform.reset();
}

std::uint8_t* TBitmap::Bits() {
  // The pointer is fit for writing only until the bitmap is next copied, since the copy then
  // shares these bytes.
  OwnPixels();
  return FPixels ? FPixels->Data() : nullptr;
}

const std::uint8_t* TBitmap::Bits() const {
  // Shared pixels may be read where they lie; transformed ones exist only once made.
  if (FTransform)
    OwnPixels();
  return FPixels ? FPixels->Data() : nullptr;
}

const std::uint8_t* TBitmap::Pixels(int Row, int X0, int Count, std::uint8_t* Buffer) const {
  const std::size_t Bytes = std::size_t(FBitCount) / 8;
  // Only the row is checked; X0 and Count are the caller's duty. At 24 bits, X0 = 10 starts 30
  // bytes into the row.
  const std::uint8_t* Stored = FPixels->Data() + RowOffset(Row) + std::size_t(X0) * Bytes;
  if (!FTransform)
    return Stored;
  FTransform->Apply(Stored, Buffer, std::size_t(Count));
  return Buffer;
}

void TBitmap::CopyRows(int First, int Count, std::uint8_t* Out) const {
  // Returns before FPixels is touched, which is null in a cleared bitmap.
  if (Count <= 0)
    return;
  const std::uint8_t* From = FPixels->Data() + std::size_t(First) * FStride;
  if (!FTransform) {
    std::memcpy(Out, From, std::size_t(Count) * FStride);
    return;
  }
  // Bytes of real pixels in a row. At 24 bits, 4 pixels fill the 12-byte stride and take the
  // single run below, while 5 use 15 of 16 and go row by row.
  const std::size_t Used = std::size_t(FWidth) * std::size_t(FBitCount) / 8;
  // Rows without padding lie end to end, so one run spares narrow pictures a call per row.
  if (Used == FStride) {
    FTransform->Apply(From, Out, std::size_t(FWidth) * std::size_t(Count));
    return;
  }
  for (int R = 0; R < Count; ++R, From += FStride, Out += FStride) {
    FTransform->Apply(From, Out, std::size_t(FWidth));
    // The transform writes whole pixels only, so the padding bytes are copied as stored.
    std::memcpy(Out + Used, From + Used, FStride - Used);
  }
}

void TBitmap::Clear() {
  FPixels.reset();
  FTransform.reset();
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
  // In a bottom-up bitmap of height 4, row 0 is stored row 3.
  const int Stored = FTopDown ? Row : FHeight - 1 - Row;
  return std::size_t(Stored) * FStride;
}

std::uint8_t* TBitmap::ScanLine(int Row) {
  // Checked before Bits, so a bad row throws without first paying for a private copy.
  const std::size_t Offset = RowOffset(Row);
  return Bits() + Offset;
}

// Shared pixels stay shared here; only a pending transform makes the bitmap take its own.
const std::uint8_t* TBitmap::ScanLine(int Row) const {
  const std::size_t Offset = RowOffset(Row);
  return Bits() + Offset;
}
