#include "Remap.h"
#include "Brightness.h"
#include "EagerAdjustment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace {

using TTable = std::uint8_t[256];

struct TColumn {
  TTable Entry;
};

// The 201 brightness tables, then one table with no order at all.
std::vector<TColumn> AllTables() {
  std::vector<TColumn> Tables;
  TBrightnessTable Table;
  for (int Offset = -100; Offset <= 100; ++Offset) {
    FillBrightnessTable(Table, Offset);
    TColumn& Column = Tables.emplace_back();
    for (int I = 0; I < 256; ++I)
      Column.Entry[I] = Table[I][0];
  }
  std::mt19937 Random(12345);
  TColumn& Shuffled = Tables.emplace_back();
  for (std::uint8_t& V : Shuffled.Entry)
    V = static_cast<std::uint8_t>(Random());
  return Tables;
}

// Random bytes, which reach every value and every bit pattern of the index.
std::vector<std::uint8_t> RandomBytes(std::size_t Count, unsigned Seed) {
  std::mt19937 Random(Seed);
  std::vector<std::uint8_t> Bytes(Count);
  for (std::uint8_t& B : Bytes)
    B = static_cast<std::uint8_t>(Random());
  return Bytes;
}

// Count bytes out of one random pool, starting at a place Seed picks.
std::vector<std::uint8_t> PoolBytes(std::size_t Count, std::size_t Seed) {
  static const std::vector<std::uint8_t> Pool = RandomBytes(8192, 777);
  const std::size_t At = Seed * 61 % (Pool.size() - Count);
  return {Pool.begin() + std::ptrdiff_t(At), Pool.begin() + std::ptrdiff_t(At + Count)};
}

constexpr std::size_t MaxLength = 300;
constexpr std::size_t Guard = 70;
constexpr std::uint8_t GuardByte = 0xA5;

struct TLayout {
  const char* Name;
  std::size_t SourceOffset, DestOffset;
  bool InPlace;
};

const TLayout Layouts[] = {
    {"Aligned", 0, 0, false},  {"SourceOdd", 1, 0, false},     {"DestOdd", 0, 3, false},
    {"BothOdd", 5, 63, false}, {"InPlaceAligned", 0, 0, true}, {"InPlaceOdd", 7, 7, true},
};

// A destination buffer and where the remapped bytes start in it.
struct TRun {
  std::vector<std::uint8_t> Dest;
  std::size_t At;
};

// Remaps Input laid out as Layout says; the source ends where its allocation ends, so that a
// sanitizer sees any read past it, and the destination sits between guard bytes.
template <class TRemap>
TRun RemapInto(TRemap Remap, const TTable& Table, const std::vector<std::uint8_t>& Input,
               const TLayout& Layout) {
  const std::size_t Length = Input.size();
  TRun R{std::vector<std::uint8_t>(Guard + Layout.DestOffset + Length + Guard, GuardByte),
         Guard + Layout.DestOffset};
  if (Layout.InPlace) {
    std::copy(Input.begin(), Input.end(), R.Dest.begin() + std::ptrdiff_t(R.At));
    Remap(Table, R.Dest.data() + R.At, R.Dest.data() + R.At, Length);
  } else {
    std::vector<std::uint8_t> Source(Layout.SourceOffset + Length, 0x5A);
    std::copy(Input.begin(), Input.end(), Source.begin() + std::ptrdiff_t(Layout.SourceOffset));
    Remap(Table, Source.data() + Layout.SourceOffset, R.Dest.data() + R.At, Length);
    EXPECT_TRUE(std::equal(Input.begin(), Input.end(),
                           Source.begin() + std::ptrdiff_t(Layout.SourceOffset)))
        << "the source was written to";
  }
  return R;
}

// The reference itself is held to the definition: each byte is its table entry.
TEST(RemapScalarTest, EveryByteIsItsTableEntry) {
  const auto Tables = AllTables();
  for (const auto& Column : Tables)
    for (const TLayout& Layout : Layouts)
      for (std::size_t Length = 0; Length <= MaxLength; ++Length) {
        const auto Input = PoolBytes(Length, Length);
        const TRun R = RemapInto(RemapBytesScalar, Column.Entry, Input, Layout);
        for (std::size_t I = 0; I < R.Dest.size(); ++I) {
          const bool Inside = I >= R.At && I < R.At + Length;
          const std::uint8_t Want = Inside ? Column.Entry[Input[I - R.At]] : GuardByte;
          ASSERT_EQ(R.Dest[I], Want) << Layout.Name << " length " << Length << " byte " << I;
        }
      }
}

struct TRemapForm {
  const char* Name;
  TRemapPath Path;
};

void PrintTo(const TRemapForm& F, std::ostream* Out) {
  *Out << F.Name;
}

// Forces a form for one test and puts the one before it back. Each form says whether it was
// proved on this processor, in the test's properties and in a line that the test log keeps.
class TForcedForm : public ::testing::TestWithParam<TRemapForm> {
protected:
  void SetUp() override {
    Previous = ActiveRemapPath();
    if (!ForceRemapPath(GetParam().Path)) {
      Report("not run, this processor lacks it");
      GTEST_SKIP() << "this processor cannot run the " << GetParam().Name << " form";
    }
    ASSERT_EQ(ActiveRemapPath(), GetParam().Path);
  }
  void TearDown() override {
    ForceRemapPath(Previous);
    if (!IsSkipped())
      Report(HasFailure() ? "FAILED" : "proved byte for byte against the plain loop");
  }
  void Report(const std::string& Outcome) {
    const std::string Name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    RecordProperty("RemapForm", std::string(GetParam().Name) + ": " + Outcome);
    std::printf("remap form %s in %s: %s\n", GetParam().Name, Name.c_str(), Outcome.c_str());
  }
  TRemapPath Previous = TRemapPath::Scalar;
};

class RemapFormTest : public TForcedForm {};
class AdjustFormTest : public TForcedForm {};

TEST_P(RemapFormTest, GivesTheScalarBytesForEveryTableLengthAndLayout) {
  const auto Tables = AllTables();
  for (std::size_t T = 0; T < Tables.size(); ++T)
    for (const TLayout& Layout : Layouts)
      for (std::size_t Length = 0; Length <= MaxLength; ++Length) {
        const auto Input = PoolBytes(Length, T * 1000 + Length);
        const TRun Want = RemapInto(RemapBytesScalar, Tables[T].Entry, Input, Layout);
        const TRun Got = RemapInto(RemapBytes, Tables[T].Entry, Input, Layout);
        ASSERT_EQ(Got.Dest, Want.Dest)
            << "table " << T << " ("
            << (T < 201 ? "offset " + std::to_string(int(T) - 100) : std::string("random")) << "), "
            << Layout.Name << ", length " << Length;
      }
}

struct TPictureCase {
  const char* Name;
  int Width, Height;
  bool TopDown;
};

const TPictureCase Pictures[] = {
    {"Width1", 1, 7, false},          {"Width5", 5, 9, true},
    {"Width21", 21, 4, false},        {"Width22", 22, 3, false},
    {"Width23", 23, 5, true},         {"Width86", 86, 3, false},
    {"Width301", 301, 2, false},      {"Width64NoPadding", 64, 5, false},
    {"Width4NoPadding", 4, 33, true},
};

// The whole adjustment under the form matches the per-byte, per-column adjustment,
// padding included, for several offsets on one reused adjusted picture.
TEST_P(AdjustFormTest, MatchesTheEagerAdjustment) {
  for (const TPictureCase& C : Pictures) {
    TBitmap Source;
    Source.SetSize(C.Width, C.Height, 24, C.TopDown);
    const auto Bytes = RandomBytes(Source.BitsSize(), unsigned(C.Width));
    std::copy(Bytes.begin(), Bytes.end(), Source.Bits());
    TBitmap Adjusted, Want;
    TBrightnessTable Table, WantTable;
    std::uint8_t* ScanRow = nullptr;
    std::uint8_t* WantRow = nullptr;
    for (int Offset : {-100, -37, 0, 1, 99, 100}) {
      AdjustBrightness(Offset, Source, Adjusted, Table, ScanRow);
      AdjustBrightnessEagerly(Offset, Source, Want, WantTable, WantRow);
      ASSERT_EQ(Adjusted.BitsSize(), Want.BitsSize()) << C.Name;
      ASSERT_TRUE(std::equal(Adjusted.Bits(), Adjusted.Bits() + Adjusted.BitsSize(), Want.Bits()))
          << C.Name << " offset " << Offset;
      EXPECT_EQ(ScanRow, nullptr) << C.Name << ": no row is remapped in place";
      EXPECT_EQ(WantRow, Want.ScanLine(C.Height - 1)) << C.Name;
    }
    EXPECT_TRUE(std::equal(Bytes.begin(), Bytes.end(), Source.Bits())) << C.Name;
  }
}

const auto FormName = [](const auto& Info) { return std::string(Info.param.Name); };

INSTANTIATE_TEST_SUITE_P(Simd, RemapFormTest,
                         ::testing::Values(TRemapForm{"Avx2", TRemapPath::Avx2},
                                           TRemapForm{"Avx512Vbmi", TRemapPath::Avx512Vbmi}),
                         FormName);

INSTANTIATE_TEST_SUITE_P(All, AdjustFormTest,
                         ::testing::Values(TRemapForm{"Scalar", TRemapPath::Scalar},
                                           TRemapForm{"Avx2", TRemapPath::Avx2},
                                           TRemapForm{"Avx512Vbmi", TRemapPath::Avx512Vbmi}),
                         FormName);

} // namespace
