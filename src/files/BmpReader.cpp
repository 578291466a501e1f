#include "BmpReader.h"

#include "BmpFormat.h"
#include "Exception.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

// Run-length escapes: a zero count followed by one of these.
constexpr std::uint8_t RleEscape = 0;
constexpr std::uint8_t RleEndOfLine = 0;
constexpr std::uint8_t RleEndOfBitmap = 1;
constexpr std::uint8_t RleDelta = 2;

std::vector<TRGBQuad> ReadPalette(TBmpInput& Input, const TBmpDescription& D) {
  const std::size_t Bytes = std::size_t(D.PaletteEntries) * D.PaletteEntryBytes;
  std::uint8_t Raw[BmpMaxPaletteEntries * BmpPaletteEntryBytes];
  if (Input.ReadAt(D.PaletteOffset, Raw, Bytes) != Bytes)
    throw Exception(BmpMessage::ReadError);
  std::vector<TRGBQuad> Palette(D.PaletteEntries);
  for (std::size_t I = 0; I < Palette.size(); ++I) {
    const std::uint8_t* E = Raw + I * D.PaletteEntryBytes;
    Palette[I] = {E[0], E[1], E[2],
                  D.PaletteEntryBytes == BmpPaletteEntryBytes ? E[3] : std::uint8_t(0)};
  }
  // Every index a pixel can hold has an entry; those the file lacks are black.
  if (D.BitCount <= 8)
    Palette.resize(std::size_t(1) << D.BitCount);
  return Palette;
}

// Every uncompressed layout is held as it lies in the file, so its rows are one read.
void ReadRows(TBmpInput& Input, const TBmpDescription& D, TBitmap& Bitmap) {
  // Rows the file lacks keep the zeros the bitmap started with.
  Input.ReadAt(D.PixelOffset, Bitmap.Bits(), Bitmap.BitsSize());
}

// The run-length data, never more than the file holds nor than any sensible encoding needs.
std::vector<std::uint8_t> ReadRunData(TBmpInput& Input, const TBmpDescription& D) {
  const std::uint64_t Available = D.FileSize > D.PixelOffset ? D.FileSize - D.PixelOffset : 0;
  // Four bytes a pixel and a row end for every row cover a pixel skipped and drawn by turns.
  const std::uint64_t Sensible =
      4 * std::uint64_t(D.Width) * std::uint64_t(D.Height) + 4 * std::uint64_t(D.Height) + 4096;
  std::vector<std::uint8_t> Data(std::size_t(std::min(Available, Sensible)));
  Data.resize(Input.ReadAt(D.PixelOffset, Data.data(), Data.size()));
  return Data;
}

// Writes one index at (X, Y) of a bottom-up bitmap of Bits-bit pixels; X must be inside the row.
template <unsigned Bits>
void PutIndex(TBitmap& Bitmap, std::uint64_t X, std::uint64_t Y, unsigned Index) {
  std::uint8_t* Row = Bitmap.Bits() + Y * Bitmap.Stride();
  if constexpr (Bits == 8) {
    Row[X] = static_cast<std::uint8_t>(Index);
  } else {
    std::uint8_t& Byte = Row[X / 2];
    Byte = X % 2 ? static_cast<std::uint8_t>((Byte & 0xF0) | (Index & 0x0F))
                 : static_cast<std::uint8_t>((Byte & 0x0F) | (Index << 4));
  }
}

// Decodes RLE8 or RLE4 data into a bottom-up bitmap whose pixels start at index 0.
// Runs and deltas that leave the picture are clipped; decoding ends after the last row.
template <unsigned Bits> void DecodeRle(const std::vector<std::uint8_t>& Data, TBitmap& Bitmap) {
  const std::uint64_t W = std::uint64_t(Bitmap.Width());
  const std::uint64_t H = std::uint64_t(Bitmap.Height());
  const std::size_t N = Data.size();
  std::uint64_t X = 0, Y = 0;
  std::size_t P = 0;
  while (Y < H && P + 2 <= N) {
    const unsigned Count = Data[P];
    const unsigned Value = Data[P + 1];
    P += 2;
    if (Count != RleEscape) {
      // A run: RLE4 alternates the byte's two indices, high one first.
      const std::uint64_t End = std::min(W, X + Count);
      for (unsigned I = 0; X < End; ++I, ++X)
        PutIndex<Bits>(Bitmap, X, Y, Bits == 8 ? Value : I % 2 ? Value & 0x0F : Value >> 4);
      continue;
    }
    if (Value == RleEndOfLine) {
      X = 0;
      ++Y;
    } else if (Value == RleEndOfBitmap) {
      return;
    } else if (Value == RleDelta) {
      if (P + 2 > N)
        return;
      X = std::min(W, X + Data[P]);
      Y += Data[P + 1];
      P += 2;
    } else {
      // Absolute mode: Value indices packed in whole bytes, padded to a 16-bit boundary.
      const std::size_t Bytes = Bits == 8 ? Value : (Value + 1) / 2;
      const std::size_t Present = std::min(Bytes, N - P);
      const std::uint64_t End = std::min(W, X + Value);
      for (unsigned I = 0; X < End; ++I, ++X) {
        const std::size_t At = Bits == 8 ? I : I / 2;
        if (At >= Present)
          return;
        const unsigned Byte = Data[P + At];
        PutIndex<Bits>(Bitmap, X, Y, Bits == 8 ? Byte : I % 2 ? Byte & 0x0F : Byte >> 4);
      }
      P += Bytes + Bytes % 2;
    }
  }
}

// Closes a descriptor when the reader is done with it.
class TDescriptor {
public:
  explicit TDescriptor(int Value) : FValue(Value) {}
  TDescriptor(const TDescriptor&) = delete;
  TDescriptor& operator=(const TDescriptor&) = delete;
  ~TDescriptor() { ::close(FValue); }
  int Value() const { return FValue; }

private:
  int FValue;
};

} // namespace

void ReadBmp(TBmpInput& Input, TBitmap& Bitmap, std::uint64_t MaxPixelBytes) {
  const TBmpDescription D = ParseBmpHeaders(Input);
  TBitmap Fresh;
  if (!D.Empty) {
    std::vector<TRGBQuad> Palette = ReadPalette(Input, D);
    if (D.PixelBytes > MaxPixelBytes)
      RaiseLastOSError(ENOMEM);
    Fresh.SetSize(D.Width, D.Height, int(D.BitCount), D.TopDown);
    Fresh.Palette = std::move(Palette);
    Fresh.BitFields = D.Masks;
    Fresh.XPelsPerMeter = D.XPelsPerMeter;
    Fresh.YPelsPerMeter = D.YPelsPerMeter;
    switch (D.Layout) {
    case TBmpLayout::Indexed:
    case TBmpLayout::BitFields:
    case TBmpLayout::Direct:
      ReadRows(Input, D, Fresh);
      break;
    case TBmpLayout::Rle4:
      DecodeRle<4>(ReadRunData(Input, D), Fresh);
      break;
    case TBmpLayout::Rle8:
      DecodeRle<8>(ReadRunData(Input, D), Fresh);
      break;
    }
  }
  Bitmap = std::move(Fresh);
}

void LoadBmpFromMemory(const std::uint8_t* Data, std::size_t Size, TBitmap& Bitmap,
                       std::uint64_t MaxPixelBytes) {
  TMemoryInput Input(Data, Size);
  ReadBmp(Input, Bitmap, MaxPixelBytes);
}

void LoadBmpFromFile(const std::string& FileName, TBitmap& Bitmap) {
  // Non-blocking, so that a named pipe is refused rather than waited on.
  const int Fd = ::open(FileName.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (Fd < 0)
    throw Exception("Cannot open file " + FileName);
  const TDescriptor Guard(Fd);
  struct stat Status {};
  if (::fstat(Fd, &Status) != 0 || !S_ISREG(Status.st_mode))
    throw Exception("Cannot open file " + FileName);
  TFileInput Input(Fd, std::uint64_t(Status.st_size));
  ReadBmp(Input, Bitmap);
}
