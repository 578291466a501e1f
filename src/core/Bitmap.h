#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

// One colour table entry, in file order.
struct TRGBQuad {
  std::uint8_t Blue = 0, Green = 0, Red = 0, Reserved = 0;
  bool operator==(const TRGBQuad&) const = default;
};

// Where each channel lies in a 16- or 32-bit pixel; all zero means the format's default layout.
struct TBitFields {
  std::uint32_t Red = 0, Green = 0, Blue = 0, Alpha = 0;
  bool operator==(const TBitFields&) const = default;
};

// Where pixel blocks come from in a test that fences them; the program never sets one.
// Allocate gives Size zeroed bytes or null; Free takes back a block it gave, with its size.
struct TPixelStorage {
  std::uint8_t* (*Allocate)(std::size_t Size);
  void (*Free)(std::uint8_t* Data, std::size_t Size);
};

// Pixel storage that starts zeroed; large blocks come straight from the kernel.
class TPixelBuffer {
public:
  // A seam for fenced tests: later blocks come from Storage (the system's when null).
  static void UseStorage(const TPixelStorage* Storage) noexcept;

  TPixelBuffer() = default;
  TPixelBuffer(const TPixelBuffer&) = delete;
  TPixelBuffer& operator=(const TPixelBuffer&) = delete;
  TPixelBuffer(TPixelBuffer&& Other) noexcept;
  TPixelBuffer& operator=(TPixelBuffer&& Other) noexcept;
  ~TPixelBuffer();

  // Gives Size zeroed bytes; throws the system's out-of-memory error when they cannot be had.
  void Allocate(std::size_t Size);
  void Release() noexcept;

  std::uint8_t* Data() noexcept { return FData; }
  const std::uint8_t* Data() const noexcept { return FData; }
  std::size_t Size() const noexcept { return FSize; }

private:
  std::uint8_t* FData = nullptr;
  std::size_t FSize = 0;
  std::size_t FCapacity = 0;
  bool FMapped = false;
  const TPixelStorage* FStorage = nullptr; // the test storage that gave FData, if any
};

// How a bitmap's pixels follow from the stored pixels it shares with another bitmap.
class TPixelTransform {
public:
  virtual ~TPixelTransform() = default;
  // Writes Count whole pixels that From's Count stored pixels stand for to To (not overlapping).
  virtual void Apply(const std::uint8_t* From, std::uint8_t* To, std::size_t Count) const = 0;
};

// A device-independent bitmap held at the depth it was read with.
// Rows lie in memory in the order of the file they came from; ScanLine(0) is always the top row.
// Copies share their pixels until one of them is asked for writable rows (copy on write). A
// bitmap of 16, 24 or 32 bits may also hold its pixels as another's put through a transform;
// asking it for rows (ScanLine, Bits) makes them its own first, while Pixels and CopyRows read
// them through the transform.
class TBitmap {
public:
  // No picture may hold more pixels or pixel bytes than these (a 24-bit 20000 x 20000 picture
  // fits).
  static constexpr std::int64_t MaxDimension = 65535;
  static constexpr std::uint64_t MaxPixels = 400'000'000;
  static constexpr std::uint64_t MaxPixelBytes = 1'600'000'000;

  // The depths a bitmap holds: 1, 2, 4 and 8 bits of colour table index, 16, 24 and 32 of colour.
  static constexpr bool IsSupportedBitCount(int BitCount) {
    switch (BitCount) {
    case 1:
    case 2:
    case 4:
    case 8:
    case 16:
    case 24:
    case 32:
      return true;
    default:
      return false;
    }
  }

  TBitmap() = default;
  TBitmap(const TBitmap& Source) { Assign(Source); }
  TBitmap& operator=(const TBitmap& Source) {
    Assign(Source);
    return *this;
  }
  // Takes Source's pixels without copying them; Source is left an empty bitmap.
  TBitmap(TBitmap&& Source) noexcept { *this = std::move(Source); }
  TBitmap& operator=(TBitmap&& Source) noexcept;

  int Width() const noexcept { return FWidth; }
  int Height() const noexcept { return FHeight; }
  int BitCount() const noexcept { return FBitCount; }
  bool TopDown() const noexcept { return FTopDown; }
  bool Empty() const noexcept { return FWidth == 0 || FHeight == 0; }
  // Bytes from one row to the next: ((Width * BitCount + 31) / 32) * 4.
  std::size_t Stride() const noexcept { return FStride; }
  static std::uint64_t StrideFor(std::uint64_t Width, unsigned BitCount) {
    return (Width * BitCount + 31) / 32 * 4;
  }

  // Whether a bitmap of this shape stays inside the caps above.
  static bool WithinCaps(std::int64_t Width, std::int64_t Height, unsigned BitCount);

  // Sets the shape and gives zeroed pixels; sizes over the caps get the out-of-memory system
  // error. A refused shape leaves the bitmap as it was; storage that cannot be had leaves it empty.
  void SetSize(int Width, int Height, int BitCount, bool TopDown = false);
  // Becomes a copy of Source: shape, colour table, masks, resolution and every byte. The pixels
  // are shared until either side is written, so the copy costs nothing of the picture's size.
  void Assign(const TBitmap& Source);
  void Clear();

  // From now on the pixels are the present ones put through Transform (16, 24 and 32 bits only;
  // padding stays as it is). Costs nothing of the picture's size.
  void SetTransform(std::shared_ptr<const TPixelTransform> Transform);
  bool Transformed() const noexcept { return bool(FTransform); }

  // Row Row counted from the top; refuses rows outside 0..Height-1. Gives the bitmap pixels of
  // its own first, so that writing through the row changes no other bitmap.
  std::uint8_t* ScanLine(int Row);
  const std::uint8_t* ScanLine(int Row) const;

  // All rows in file order, Height() * Stride() bytes; the bitmap's own, as for ScanLine.
  std::uint8_t* Bits();
  const std::uint8_t* Bits() const;
  std::size_t BitsSize() const noexcept { return FPixels ? FPixels->Size() : 0; }

  // Count pixels of row Row from column X0 (8 bits a pixel or more): their bytes where they are
  // stored, or, for a transformed bitmap, put through the transform into Buffer, which must hold
  // them. X0 + Count must not pass the width.
  const std::uint8_t* Pixels(int Row, int X0, int Count, std::uint8_t* Buffer) const;
  // Copies Count rows from the First in file order, padding included, into Out.
  void CopyRows(int First, int Count, std::uint8_t* Out) const;

  std::vector<TRGBQuad> Palette;
  TBitFields BitFields;
  std::int32_t XPelsPerMeter = 0;
  std::int32_t YPelsPerMeter = 0;

private:
  std::size_t RowOffset(int Row) const;
  // Takes everything of Source but its pixels.
  void CopyShape(const TBitmap& Source);
  // Ends sharing and transform: the pixels become this bitmap's own.
  void OwnPixels() const;

  int FWidth = 0;
  int FHeight = 0;
  int FBitCount = 24;
  bool FTopDown = false;
  std::size_t FStride = 0;
  // Mutable, since reading rows of a shared or transformed bitmap first makes them its own.
  mutable std::shared_ptr<TPixelBuffer> FPixels;
  mutable std::shared_ptr<const TPixelTransform> FTransform;
};
