#pragma once

// Run-length decoding of RLE8 and RLE4 pixel data, in one pass, one row at a time.

#include "BmpFormat.h"
#include "BmpStream.h"

#include <algorithm>
#include <cstdint>
#include <vector>

// The run-length data of a file, read forward through a small window.
class TRunData {
public:
  TRunData(TBmpInput& Input, const TBmpDescription& D);
  // Never more than the file holds nor than any sensible encoding of the picture needs.
  std::uint64_t Size() const noexcept { return FSize; }
  // The byte at Position, below Size(); positions never go back before the last one read.
  std::uint8_t operator[](std::uint64_t Position) {
    if (Position - FStart >= FCount)
      Fill(Position);
    return FWindow[std::size_t(Position - FStart)];
  }

private:
  void Fill(std::uint64_t Position);

  TBmpInput& FInput;
  std::uint64_t FOffset;
  std::uint64_t FSize;
  std::uint64_t FStart = 0;
  std::uint64_t FCount = 0;
  std::vector<std::uint8_t> FWindow;
};

namespace BmpRle {

// Escapes: a zero count followed by one of these.
inline constexpr unsigned Escape = 0;
inline constexpr unsigned EndOfLine = 0;
inline constexpr unsigned EndOfBitmap = 1;
inline constexpr unsigned Delta = 2;

// Writes one index at column X of a row of Bits-bit pixels; X must be inside the row.
template <unsigned Bits> void PutIndex(std::uint8_t* Row, std::uint64_t X, unsigned Index) {
  if constexpr (Bits == 8) {
    Row[X] = static_cast<std::uint8_t>(Index);
  } else {
    std::uint8_t& Byte = Row[X / 2];
    Byte = X % 2 ? static_cast<std::uint8_t>((Byte & 0xF0) | (Index & 0x0F))
                 : static_cast<std::uint8_t>((Byte & 0x0F) | (Index << 4));
  }
}

} // namespace BmpRle

// Decodes RLE8 or RLE4 data for a Width x Height picture. Rows.Start(Y) gives row Y, counted from
// the bottom as the data runs, zeroed, to write indices into; Rows.Finish(Y) tells that the data
// has left it. Rows the data skips are never started. Runs and deltas that leave the picture are
// clipped; decoding ends after the last row.
template <unsigned Bits, class TRows>
void DecodeRle(TRunData& Data, std::uint64_t Width, std::uint64_t Height, TRows& Rows) {
  using namespace BmpRle;
  const std::uint64_t N = Data.Size();
  std::uint64_t X = 0, Y = 0, P = 0;
  std::uint8_t* Row = Rows.Start(0);
  const auto MoveTo = [&](std::uint64_t To) {
    Rows.Finish(Y);
    Y = To;
    if (Y < Height)
      Row = Rows.Start(Y);
  };
  bool Ended = false;
  while (!Ended && Y < Height && P + 2 <= N) {
    const unsigned Count = Data[P];
    const unsigned Value = Data[P + 1];
    P += 2;
    if (Count != Escape) {
      // A run: RLE4 alternates the byte's two indices, high one first.
      const std::uint64_t End = std::min(Width, X + Count);
      for (unsigned I = 0; X < End; ++I, ++X)
        PutIndex<Bits>(Row, X, Bits == 8 ? Value : I % 2 ? Value & 0x0F : Value >> 4);
      continue;
    }
    if (Value == EndOfLine) {
      X = 0;
      MoveTo(Y + 1);
    } else if (Value == EndOfBitmap) {
      Ended = true;
    } else if (Value == Delta) {
      if (P + 2 > N)
        break;
      X = std::min(Width, X + Data[P]);
      const unsigned Down = Data[P + 1];
      P += 2;
      if (Down > 0)
        MoveTo(Y + Down);
    } else {
      // Absolute mode: Value indices packed in whole bytes, padded to a 16-bit boundary.
      const std::uint64_t Bytes = Bits == 8 ? Value : (Value + 1) / 2;
      const std::uint64_t Present = std::min(Bytes, N - P);
      const std::uint64_t End = std::min(Width, X + Value);
      for (unsigned I = 0; !Ended && X < End; ++I, ++X) {
        const std::uint64_t At = Bits == 8 ? I : I / 2;
        if (At >= Present) {
          Ended = true;
          break;
        }
        const unsigned Byte = Data[P + At];
        PutIndex<Bits>(Row, X, Bits == 8 ? Byte : I % 2 ? Byte & 0x0F : Byte >> 4);
      }
      P += Bytes + Bytes % 2;
    }
  }
  if (Y < Height)
    Rows.Finish(Y);
}
