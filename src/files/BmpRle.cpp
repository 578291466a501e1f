#include "BmpRle.h"

#include <cstring>

namespace {

// Bytes read from the file at a time.
constexpr std::size_t WindowBytes = std::size_t(64) << 10;

} // namespace

TRunData::TRunData(TBmpInput& Input, const TBmpDescription& D)
    : FInput(Input), FOffset(D.PixelOffset) {
  const std::uint64_t Available = D.FileSize > D.PixelOffset ? D.FileSize - D.PixelOffset : 0;
  // Four bytes a pixel and a row end for every row cover a pixel skipped and drawn by turns.
  const std::uint64_t Sensible =
      4 * std::uint64_t(D.Width) * std::uint64_t(D.Height) + 4 * std::uint64_t(D.Height) + 4096;
  FSize = std::min(Available, Sensible);
  FWindow.resize(std::size_t(std::min<std::uint64_t>(FSize, WindowBytes)));
}

void TRunData::Fill(std::uint64_t Position) {
  const std::size_t Wanted = std::size_t(std::min<std::uint64_t>(FSize - Position, FWindow.size()));
  const std::size_t Got = FInput.ReadAt(FOffset + Position, FWindow.data(), Wanted);
  // A file that shrank since it was opened reads as zeros, which end every row.
  std::memset(FWindow.data() + Got, 0, Wanted - Got);
  FStart = Position;
  FCount = Wanted;
}
