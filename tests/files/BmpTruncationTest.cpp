// Every good suite file cut at every offset: a cut before the pixels is "Stream read error" (an
// empty file is an empty picture), a cut inside them keeps the pixels read and zeros the rest.

#include "BmpTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

namespace {

using namespace BmpTest;

std::uint32_t PixelOffsetOf(const std::vector<std::uint8_t>& File) {
  return std::uint32_t(File[10]) | std::uint32_t(File[11]) << 8 | std::uint32_t(File[12]) << 16 |
         std::uint32_t(File[13]) << 24;
}

bool IsRunLength(const std::vector<std::uint8_t>& File) {
  // The 12- and 16-byte headers have no compression field.
  const bool HasCompression = File[14] >= 20;
  return HasCompression && (File[30] == 1 || File[30] == 2);
}

// Whether every index of Cut is the full decode's or the 0 that undecoded pixels hold.
bool IsPartOfDecode(const TBitmap& Cut, const TBitmap& Full) {
  const unsigned Bits = unsigned(Full.BitCount());
  for (int Y = 0; Y < Full.Height(); ++Y)
    for (unsigned Bit = 0; Bit < unsigned(Full.Width()) * Bits; Bit += Bits) {
      const unsigned Shift = 8 - Bits - Bit % 8;
      const unsigned Mask = (1u << Bits) - 1;
      const unsigned Got = Cut.ScanLine(Y)[Bit / 8] >> Shift & Mask;
      const unsigned Want = Full.ScanLine(Y)[Bit / 8] >> Shift & Mask;
      if (Got != 0 && Got != Want)
        return false;
    }
  return true;
}

class TruncationTest : public ::testing::TestWithParam<TSuiteFile> {};

TEST_P(TruncationTest, EveryCutLoadsItsPrefixOrIsReadError) {
  const TSuiteFile& F = GetParam();
  BMPTEST_REQUIRE_SUITE(F);
  const std::vector<std::uint8_t> File = ReadFileBytes(F.Path());
  const TOutcome Full = LoadBytes(File);
  ASSERT_TRUE(Full.Loaded) << Full.Message;
  const std::size_t Offset = PixelOffsetOf(File);
  const bool Rle = IsRunLength(File);
  const TBitmap& Want = Full.Bitmap;
  const std::vector<std::uint8_t> Zeros(Want.BitsSize());
  TBitmap Got;
  for (std::size_t Size = 0; Size < File.size(); ++Size) {
    std::string Message;
    try {
      LoadBmpFromMemory(File.data(), Size, Got);
    } catch (const Exception& E) {
      Message = E.Message();
    }
    if (Size == 0) {
      ASSERT_EQ(Message, "");
      ASSERT_TRUE(Got.Empty());
      continue;
    }
    if (Size < Offset) {
      ASSERT_EQ(Message, "Stream read error") << "cut at " << Size;
      continue;
    }
    ASSERT_EQ(Message, "") << "cut at " << Size;
    ASSERT_EQ(Got.Width(), Want.Width());
    ASSERT_EQ(Got.Height(), Want.Height());
    ASSERT_EQ(Got.BitCount(), Want.BitCount());
    ASSERT_EQ(Got.Palette, Want.Palette);
    ASSERT_EQ(Got.BitsSize(), Want.BitsSize());
    if (Rle) {
      ASSERT_TRUE(IsPartOfDecode(Got, Want)) << "cut at " << Size;
      continue;
    }
    const std::size_t Read = std::min(Size - Offset, Got.BitsSize());
    // Uncompressed rows are held as they lie in the file.
    ASSERT_EQ(std::memcmp(Got.Bits(), File.data() + Offset, Read), 0) << "cut at " << Size;
    ASSERT_EQ(std::memcmp(Got.Bits() + Read, Zeros.data(), Got.BitsSize() - Read), 0)
        << "cut at " << Size;
  }
}

INSTANTIATE_TEST_SUITE_P(GoodFiles, TruncationTest, ::testing::ValuesIn(SuiteRows({"g"})),
                         [](const auto& Info) { return RowName(Info.param); });

} // namespace
