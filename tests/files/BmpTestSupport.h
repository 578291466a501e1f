#pragma once

// Shared by the BMP tests: a byte builder for fixtures, outcomes of a load, and the BMP Suite.

#include "Bitmap.h"
#include "BmpReader.h"
#include "Exception.h"
#include "MemoryBmp.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace BmpTest {

// Little-endian bytes, appended or patched in place.
class TBytes {
public:
  TBytes& U8(unsigned V) {
    Data.push_back(static_cast<std::uint8_t>(V));
    return *this;
  }
  TBytes& U16(unsigned V) { return U8(V & 0xFF).U8(V >> 8 & 0xFF); }
  TBytes& U32(std::uint32_t V) { return U16(V & 0xFFFF).U16(V >> 16); }
  TBytes& Raw(const std::vector<std::uint8_t>& Bytes) {
    Data.insert(Data.end(), Bytes.begin(), Bytes.end());
    return *this;
  }
  TBytes& Zeros(std::size_t Count) {
    Data.resize(Data.size() + Count);
    return *this;
  }
  std::vector<std::uint8_t> Data;
};

inline void PatchU32(std::vector<std::uint8_t>& Data, std::size_t At, std::uint32_t V) {
  for (int I = 0; I < 4; ++I)
    Data.at(At + I) = static_cast<std::uint8_t>(V >> (8 * I));
}

inline void PatchU16(std::vector<std::uint8_t>& Data, std::size_t At, unsigned V) {
  Data.at(At) = static_cast<std::uint8_t>(V);
  Data.at(At + 1) = static_cast<std::uint8_t>(V >> 8);
}

// The fields of a BMP file; BuildBmp lays them out as the header size asks.
struct TBmpFields {
  std::uint16_t Signature = 0x4D42;
  std::uint32_t HeaderSize = 40;
  std::int32_t Width = 3;
  std::int32_t Height = 2;
  std::uint16_t Planes = 1;
  std::uint16_t BitCount = 8;
  std::uint32_t Compression = 0;
  std::uint32_t ColoursUsed = 0;
  std::int32_t XPelsPerMeter = 2835;
  std::int32_t YPelsPerMeter = 1417;
  std::vector<std::uint32_t> Masks;     // inside a header of 52 bytes or more, else after it
  std::vector<std::uint8_t> Palette;    // raw entries
  std::optional<std::uint32_t> OffBits; // else just after the palette
  std::vector<std::uint8_t> Pixels;
};

inline std::vector<std::uint8_t> BuildBmp(const TBmpFields& F) {
  TBytes Info;
  Info.U32(F.HeaderSize);
  if (F.HeaderSize == 12) {
    Info.U16(std::uint32_t(F.Width)).U16(std::uint32_t(F.Height)).U16(F.Planes).U16(F.BitCount);
  } else {
    Info.U32(std::uint32_t(F.Width)).U32(std::uint32_t(F.Height)).U16(F.Planes).U16(F.BitCount);
    Info.U32(F.Compression).U32(0).U32(std::uint32_t(F.XPelsPerMeter));
    Info.U32(std::uint32_t(F.YPelsPerMeter)).U32(F.ColoursUsed).U32(0);
    const bool Inside = F.HeaderSize >= 52 && F.HeaderSize != 64;
    if (Inside)
      for (std::uint32_t M : F.Masks)
        Info.U32(M);
    Info.Data.resize(F.HeaderSize);
    if (!Inside)
      for (std::uint32_t M : F.Masks)
        Info.U32(M);
  }
  const auto Headers = static_cast<std::uint32_t>(14 + Info.Data.size() + F.Palette.size());
  const std::uint32_t OffBits = F.OffBits.value_or(Headers);
  TBytes File;
  File.U16(F.Signature).U32(std::uint32_t(OffBits + F.Pixels.size())).U32(0).U32(OffBits);
  File.Raw(Info.Data).Raw(F.Palette);
  if (OffBits > File.Data.size())
    File.Zeros(OffBits - File.Data.size());
  File.Raw(F.Pixels);
  return File.Data;
}

// A palette of Count entries whose colours differ from entry to entry.
inline std::vector<std::uint8_t> PaletteOf(unsigned Count) {
  TBytes P;
  for (unsigned I = 0; I < Count; ++I)
    P.U8(I * 3 + 1).U8(I * 5 + 2).U8(I * 7 + 3).U8(0);
  return P.Data;
}

// What a load gave: the bitmap, or the message it was refused with.
struct TOutcome {
  bool Loaded = false;
  std::string Message;
  TBitmap Bitmap;
};

inline TOutcome LoadBytes(const std::vector<std::uint8_t>& Data,
                          std::uint64_t MaxPixelBytes = TBitmap::MaxPixelBytes) {
  TOutcome Out;
  try {
    LoadBmpFromMemory(Data.data(), Data.size(), Out.Bitmap, MaxPixelBytes);
    Out.Loaded = true;
  } catch (const Exception& E) {
    Out.Message = E.Message();
  }
  return Out;
}

inline std::vector<std::uint8_t> ReadFileBytes(const std::string& Path) {
  std::ifstream In(std::filesystem::path(std::u8string(Path.begin(), Path.end())), std::ios::binary);
  return {std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>()};
}

inline std::string SuiteDir() {
  return BMPSUITE_DIR;
}

// One row of the suite's MANIFEST.tsv.
struct TSuiteFile {
  std::string Set;                     // g, q, b or x
  std::string Name;                    // file name inside the set's folder
  std::vector<std::string> References; // PNG files under the suite folder; empty when none
  std::string Note;
  std::string Path() const { return SuiteDir() + "/" + Set + "/" + Name; }
};

inline void PrintTo(const TSuiteFile& F, std::ostream* Out) {
  *Out << (F.Set.empty() ? "SuiteMissing" : F.Set + "/" + F.Name);
}

// The manifest's rows, or none when the suite is not there.
inline std::vector<TSuiteFile> ReadManifest() {
  std::ifstream In(SuiteDir() + "/MANIFEST.tsv");
  std::vector<TSuiteFile> Files;
  std::string Line;
  std::getline(In, Line); // the column names
  while (std::getline(In, Line)) {
    std::vector<std::string> Cells;
    std::stringstream Row(Line);
    for (std::string Cell; std::getline(Row, Cell, '\t');)
      Cells.push_back(Cell);
    if (Cells.size() < 12)
      continue;
    TSuiteFile F{Cells[0], Cells[1], {}, Cells[10]};
    std::stringstream Refs(Cells[11]);
    for (std::string Ref; std::getline(Refs, Ref, ',');)
      if (Ref != "-" && Ref.size() > 4 && Ref.substr(Ref.size() - 4) == ".png")
        F.References.push_back(Ref);
    Files.push_back(F);
  }
  return Files;
}

inline bool InCi() {
  const char* Ci = std::getenv("CI");
  return Ci && std::string(Ci) == "true";
}

// The manifest's rows of the given sets; one empty row stands for a missing suite.
inline std::vector<TSuiteFile> SuiteRows(const std::vector<std::string>& Sets) {
  std::vector<TSuiteFile> Rows;
  for (const TSuiteFile& F : ReadManifest())
    for (const std::string& Set : Sets)
      if (F.Set == Set)
        Rows.push_back(F);
  if (Rows.empty())
    Rows.push_back({});
  return Rows;
}

// Ends a test whose row stands for a missing suite: a skip, or a failure on CI.
#define BMPTEST_REQUIRE_SUITE(Row)                                                                 \
  do {                                                                                             \
    if ((Row).Set.empty()) {                                                                       \
      if (::BmpTest::InCi())                                                                       \
        FAIL() << "The BMP Suite is missing at " << ::BmpTest::SuiteDir() << " and CI=true";       \
      GTEST_SKIP() << "The BMP Suite is missing at " << ::BmpTest::SuiteDir();                     \
    }                                                                                              \
  } while (false)

// The words the tests' tables give a load's outcome in: Loads, OutOfMemory for the system's
// out-of-memory message, or the message itself.
inline constexpr const char* Loads = "loads";
inline constexpr const char* OutOfMemory = "out of memory";
inline constexpr const char* NotValid = "Bitmap image is not valid";
inline constexpr const char* ReadError = "Stream read error";

// What a load gave, in those words.
inline std::string Gave(const TOutcome& Out) {
  if (Out.Loaded)
    return Loads;
  return Out.Message == OutOfMemoryMessage() ? OutOfMemory : Out.Message;
}

// Names usable as GoogleTest parameter names.
inline std::string RowName(const TSuiteFile& F) {
  if (F.Set.empty())
    return "SuiteMissing";
  std::string Name = F.Set + "_" + F.Name.substr(0, F.Name.rfind('.'));
  for (char& C : Name)
    if (!std::isalnum(static_cast<unsigned char>(C)))
      C = '_';
  return Name;
}

} // namespace BmpTest
