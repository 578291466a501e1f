// A file is checked before anything is allocated for it: a header that asks for more than the
// caps allow, or that claims more than the file holds, is refused or read without the memory it
// asks for. Each load runs in a child process, whose peak of virtual memory shows what it took.

#include "BmpTestSupport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using namespace BmpTest;

constexpr std::uint64_t MiB = std::uint64_t(1) << 20;

// The process's peak of virtual memory in bytes.
std::uint64_t VmPeak() {
  std::ifstream Status("/proc/self/status");
  for (std::string Line; std::getline(Status, Line);)
    if (Line.rfind("VmPeak:", 0) == 0)
      return std::stoull(Line.substr(7)) * 1024;
  return 0;
}

struct TChildLoad {
  std::string Gave;
  std::uint64_t Growth = 0;
};

// Loads Data in a forked child; a fresh child's peak starts at its size when forked.
TChildLoad LoadInChild(const std::vector<std::uint8_t>& Data, std::uint64_t MaxPixelBytes) {
  int Pipe[2];
  if (::pipe(Pipe) != 0)
    return {"no pipe", 0};
  const pid_t Child = ::fork();
  if (Child < 0)
    return {"no child", 0};
  if (Child == 0) {
    ::close(Pipe[0]);
    const std::uint64_t Before = VmPeak();
    const TOutcome Out = LoadBytes(Data, MaxPixelBytes);
    const std::string Report = std::to_string(VmPeak() - Before) + "\n" + Gave(Out);
    const bool Written = ::write(Pipe[1], Report.data(), Report.size()) == ssize_t(Report.size());
    ::_exit(Written ? 0 : 1);
  }
  ::close(Pipe[1]);
  std::string Report;
  char Buffer[256];
  for (ssize_t Got; (Got = ::read(Pipe[0], Buffer, sizeof Buffer)) > 0;)
    Report.append(Buffer, std::size_t(Got));
  ::close(Pipe[0]);
  int Status = 0;
  ::waitpid(Child, &Status, 0);
  EXPECT_TRUE(WIFEXITED(Status) && WEXITSTATUS(Status) == 0) << "the child ended with " << Status;
  TChildLoad Result;
  const std::size_t Newline = Report.find('\n');
  if (Newline == std::string::npos)
    return {"no report", 0};
  Result.Growth = std::stoull(Report.substr(0, Newline));
  Result.Gave = Report.substr(Newline + 1);
  return Result;
}

std::vector<std::uint8_t> Header(std::int32_t Width, std::int32_t Height, std::uint16_t BitCount,
                                 std::uint32_t Compression = 0, std::uint32_t ColoursUsed = 0,
                                 std::optional<std::uint32_t> OffBits = {},
                                 std::vector<std::uint8_t> Pixels = {}) {
  TBmpFields F;
  F.Width = Width;
  F.Height = Height;
  F.BitCount = BitCount;
  F.Compression = Compression;
  F.ColoursUsed = ColoursUsed;
  F.Pixels = std::move(Pixels);
  std::vector<std::uint8_t> Data = BuildBmp(F);
  // Patched rather than built, so that the file does not grow to reach it.
  if (OffBits)
    PatchU32(Data, 10, *OffBits);
  return Data;
}

struct TAllocationCase {
  const char* Name;
  std::vector<std::uint8_t> Data;
  std::uint64_t MaxPixelBytes;
  std::string Gives;
  std::uint64_t Asked;    // what the header asks to allocate
  std::uint64_t AtLeast;  // the peak must grow by this much, so that the probe is seen to work
  std::uint64_t LessThan; // and by less than this
};

void PrintTo(const TAllocationCase& C, std::ostream* Out) {
  *Out << C.Name;
}

class AllocationTest : public ::testing::TestWithParam<TAllocationCase> {};

TEST_P(AllocationTest, TakesOnlyWhatTheChecksAllow) {
  const TAllocationCase& C = GetParam();
  const TChildLoad Load = LoadInChild(C.Data, C.MaxPixelBytes);
  EXPECT_EQ(Load.Gave, C.Gives);
  RecordProperty("PeakGrowthBytes", std::to_string(Load.Growth));
  EXPECT_GE(Load.Growth, C.AtLeast) << "the header asks for " << C.Asked << " bytes";
  EXPECT_LT(Load.Growth, C.LessThan) << "the header asks for " << C.Asked << " bytes";
}

// 1 bit a pixel keeps the picture over the pixel cap inside the byte cap.
constexpr std::uint64_t OverPixelCapBytes = 8192 * 65535;
constexpr std::uint64_t AtPixelCapBytes = 2500 * 20000;
constexpr std::uint64_t Bytes24 = 12000 * 4000;
constexpr std::uint64_t Rle8Bytes = 8000 * 8000;
// An 8000 x 6000 picture stored as absolute runs: about a byte of the file for each pixel.
std::vector<std::uint8_t> Rle8AbsoluteRuns() {
  constexpr int Width = 8000, Height = 6000, Run = 250;
  std::vector<std::uint8_t> Row;
  for (int X = 0; X < Width; X += Run) {
    Row.insert(Row.end(), {0, std::uint8_t(Run)});
    Row.insert(Row.end(), Run, 7);
  }
  Row.insert(Row.end(), {0, 0});
  std::vector<std::uint8_t> Runs;
  Runs.reserve(Row.size() * Height + 2);
  for (int Y = 0; Y < Height; ++Y)
    Runs.insert(Runs.end(), Row.begin(), Row.end());
  Runs.insert(Runs.end(), {0, 1});
  return Header(Width, Height, 8, 1, 0, {}, std::move(Runs));
}
constexpr std::uint64_t Rle8RunsBytes = 8000 * 6000;
// A colour table that would end 256 MiB into a file of a few bytes.
constexpr std::uint32_t FarOffBits = 256 * MiB;

INSTANTIATE_TEST_SUITE_P(
    Headers, AllocationTest,
    ::testing::Values(
        TAllocationCase{"OverThePixelCap", Header(65535, 65535, 1), TBitmap::MaxPixelBytes,
                        OutOfMemory, OverPixelCapBytes, 0, OverPixelCapBytes / 8},
        TAllocationCase{"AtThePixelCapIsAllocated", Header(20000, 20000, 1), TBitmap::MaxPixelBytes,
                        Loads, AtPixelCapBytes, AtPixelCapBytes, AtPixelCapBytes + 16 * MiB},
        TAllocationCase{"OverTheByteCap", Header(4000, 4000, 24), Bytes24 - 1, OutOfMemory, Bytes24,
                        0, Bytes24 / 8},
        TAllocationCase{"AtTheByteCapIsAllocated", Header(4000, 4000, 24), Bytes24, Loads, Bytes24,
                        Bytes24, Bytes24 + 16 * MiB},
        // The run data is read only as far as the file goes, not as far as the picture could need.
        TAllocationCase{"Rle8FarShorterThanItsPicture", Header(8000, 8000, 8, 1, 0, {}, {0, 1}),
                        TBitmap::MaxPixelBytes, Loads, Rle8Bytes * 5, Rle8Bytes,
                        Rle8Bytes + 16 * MiB},
        // Long run data is read through a window, never whole.
        TAllocationCase{"Rle8RunDataAsLongAsItsPicture", Rle8AbsoluteRuns(), TBitmap::MaxPixelBytes,
                        Loads, Rle8RunsBytes, Rle8RunsBytes, Rle8RunsBytes + 16 * MiB},
        TAllocationCase{"ColourCountPastTheFile", Header(2, 2, 24, 0, 0xFFFFFFFF, FarOffBits),
                        TBitmap::MaxPixelBytes, ReadError, FarOffBits, 0, 16 * MiB},
        TAllocationCase{"Rle8ColourCountPastTheFile", Header(2, 2, 8, 1, 0xFFFFFFFF, FarOffBits),
                        TBitmap::MaxPixelBytes, ReadError, FarOffBits, 0, 16 * MiB}),
    [](const auto& Info) { return std::string(Info.param.Name); });

} // namespace
