#pragma once

// BMP files read from and written to memory, for the tests, the fuzzer and the benchmarks.

#include "Bitmap.h"
#include "BmpStream.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// A file image already in memory.
class TMemoryInput : public TBmpInput {
public:
  TMemoryInput(const std::uint8_t* Data, std::size_t Size) : FData(Data), FSize(Size) {}
  std::uint64_t Size() const override { return FSize; }
  std::size_t ReadAt(std::uint64_t Position, void* Buffer, std::size_t Count) override;

private:
  const std::uint8_t* FData;
  std::size_t FSize;
};

class TMemoryOutput : public TBmpOutput {
public:
  void Write(const void* Data, std::size_t Count) override;
  std::vector<std::uint8_t> Bytes;
};

void LoadBmpFromMemory(const std::uint8_t* Data, std::size_t Size, TBitmap& Bitmap,
                       std::uint64_t MaxPixelBytes = TBitmap::MaxPixelBytes);

std::vector<std::uint8_t> SaveBmpToMemory(const TBitmap& Bitmap);
