/*
 * Lets ReadBmp and WriteBmp work on memory: the input copies out of a block it does not own, which
 * must outlive it, and the output appends to a growing vector.
 */
#include "MemoryBmp.h"

#include "BmpReader.h"
#include "BmpWriter.h"

#include <algorithm>
#include <cstring>
#include <utility>

std::size_t TMemoryInput::ReadAt(std::uint64_t Position, void* Buffer, std::size_t Count) {
  // Also keeps FSize - Position below from wrapping.
  if (Position >= FSize)
    return 0;
  const std::size_t Here = std::min<std::uint64_t>(Count, FSize - Position);
  if (Here > 0)
    std::memcpy(Buffer, FData + Position, Here);
  return Here;
}

void TMemoryOutput::Write(const void* Data, std::size_t Count) {
  const auto* From = static_cast<const std::uint8_t*>(Data);
  Bytes.insert(Bytes.end(), From, From + Count);
}

void LoadBmpFromMemory(const std::uint8_t* Data, std::size_t Size, TBitmap& Bitmap,
                       std::uint64_t MaxPixelBytes) {
  TMemoryInput Input(Data, Size);
  ReadBmp(Input, Bitmap, MaxPixelBytes);
}

std::vector<std::uint8_t> SaveBmpToMemory(const TBitmap& Bitmap) {
  TMemoryOutput Output;
  WriteBmp(Bitmap, Output);
  // Bytes is a member, so a plain return would copy it.
  return std::move(Output.Bytes);
}
