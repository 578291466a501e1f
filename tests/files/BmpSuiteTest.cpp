// Every file of the BMP Suite: the good ones load and match their reference PNGs, the others load
// (matching a reference where the suite has one) or are refused with the message pinned here.

#include "BmpTestSupport.h"
#include "PixelConvert.h"

#include <QImage>

#include <gtest/gtest.h>

#include <cstdlib>
#include <iostream>
#include <map>

namespace {

using namespace BmpTest;

// The suite files this reader refuses; every other one must load.
struct TRefusal {
  const char* File;
  const char* Message; // or OutOfMemory
};

const TRefusal Refusals[] = {
    {"q/pal1huffmsb.bmp", "Bitmap image is not valid"}, // Huffman 1D is not decoded
    {"q/rgb24jpeg.bmp", "Bitmap image is not valid"},   // embedded JPEG
    {"q/rgb24png.bmp", "Bitmap image is not valid"},    // embedded PNG
    {"q/rgb24rle24.bmp", "Bitmap image is not valid"},  // OS/2 RLE24 is not decoded
    {"q/rgba64.bmp", "Bitmap image is not valid"},      // 64 bits a pixel is not decoded
    {"b/badbitcount.bmp", "Bitmap image is not valid"},
    {"b/badheadersize.bmp", "Bitmap image is not valid"},
    {"b/badplanes.bmp", "Bitmap image is not valid"},
    {"b/badwidth.bmp", "Bitmap image is not valid"},
    {"b/reallybig.bmp", OutOfMemory},
    {"b/rletopdown.bmp", "Bitmap image is not valid"},
    {"x/ba-bm.bmp", "Bitmap image is not valid"}, // an OS/2 bitmap array, not a bitmap
};

// Channels stored with more than 8 bits: the references round them to 8 bits, the converter
// keeps their top 8 bits, so they may differ by one step.
const char* const RoundedWideChannels[] = {"q/rgb16-3103.bmp",   "q/rgb32-111110.bmp",
                                           "q/rgb32-7187.bmp",   "q/rgba32-1010102.bmp",
                                           "q/rgba32-61754.bmp", "q/rgba32-81284.bmp"};

std::string Key(const TSuiteFile& F) {
  return F.Set + "/" + F.Name;
}

const TRefusal* RefusalFor(const TSuiteFile& F) {
  for (const TRefusal& R : Refusals)
    if (Key(F) == R.File)
      return &R;
  return nullptr;
}

int ToleranceFor(const TSuiteFile& F) {
  for (const char* Name : RoundedWideChannels)
    if (Key(F) == Name)
      return 1;
  return 0;
}

// Counts per set, printed at the end of a whole run.
struct TTally {
  int Files = 0, Loaded = 0, Refused = 0, Matched = 0;
};
std::map<std::string, TTally>& Tallies() {
  static std::map<std::string, TTally> Map;
  return Map;
}

class TTallyPrinter : public ::testing::Environment {
public:
  void TearDown() override {
    for (const auto& [Set, T] : Tallies())
      std::cout << "BMP Suite " << Set << "/: " << T.Files << " files, " << T.Loaded << " loaded ("
                << T.Matched << " equal to a reference), " << T.Refused << " refused\n";
  }
};
[[maybe_unused]] const auto* const Printer = ::testing::AddGlobalTestEnvironment(new TTallyPrinter);

// Whether Bitmap shows the same pixels as the PNG at Reference; says where it differs when not.
bool SameAsReference(const TBitmap& Bitmap, const std::string& Reference, int Tolerance,
                     std::string& Why) {
  QImage Image(QString::fromStdString(SuiteDir() + "/" + Reference));
  if (Image.isNull()) {
    Why += Reference + ": cannot be read; ";
    return false;
  }
  Image = Image.convertToFormat(QImage::Format_ARGB32);
  if (Image.width() != Bitmap.Width() || Image.height() != Bitmap.Height()) {
    Why += Reference + ": size differs; ";
    return false;
  }
  std::vector<std::uint32_t> Row(std::size_t(Bitmap.Width()));
  for (int Y = 0; Y < Bitmap.Height(); ++Y) {
    ConvertRowToBgra(Bitmap, Y, 0, Bitmap.Width(), Row.data());
    const auto* Want = reinterpret_cast<const QRgb*>(Image.constScanLine(Y));
    for (int X = 0; X < Bitmap.Width(); ++X)
      for (int Shift = 0; Shift < 32; Shift += 8) {
        // The colour of a fully transparent pixel is invisible; the references store their own.
        if (Shift < 24 && (Row[std::size_t(X)] >> 24) == 0 && qAlpha(Want[X]) == 0)
          break;
        const int Got = int(Row[std::size_t(X)] >> Shift & 0xFF);
        const int Ref = int(Want[X] >> Shift & 0xFF);
        if (std::abs(Got - Ref) > Tolerance) {
          std::ostringstream Text;
          Text << Reference << ": pixel (" << X << "," << Y << ") is " << std::hex
               << Row[std::size_t(X)] << ", not " << Want[X] << "; ";
          Why += Text.str();
          return false;
        }
      }
  }
  return true;
}

class SuiteTest : public ::testing::TestWithParam<TSuiteFile> {};

TEST_P(SuiteTest, LoadsOrIsRefusedAsPinned) {
  const TSuiteFile& F = GetParam();
  BMPTEST_REQUIRE_SUITE(F);
  TTally& Tally = Tallies()[F.Set];
  ++Tally.Files;
  const std::vector<std::uint8_t> Bytes = ReadFileBytes(F.Path());
  ASSERT_FALSE(Bytes.empty()) << F.Path();

  // The file reader and the memory reader must agree.
  TOutcome FromFile;
  try {
    LoadBmpFromFile(F.Path(), FromFile.Bitmap);
    FromFile.Loaded = true;
  } catch (const Exception& E) {
    FromFile.Message = E.Message();
  }
  const TOutcome FromMemory = LoadBytes(Bytes);
  ASSERT_EQ(FromFile.Loaded, FromMemory.Loaded);
  EXPECT_EQ(FromFile.Message, FromMemory.Message);

  if (const TRefusal* R = RefusalFor(F)) {
    EXPECT_EQ(Gave(FromFile), R->Message) << F.Note;
    Tally.Refused += !FromFile.Loaded;
    return;
  }
  ASSERT_TRUE(FromFile.Loaded) << FromFile.Message << " -- " << F.Note;
  ++Tally.Loaded;
  const TBitmap& B = FromFile.Bitmap;
  ASSERT_EQ(B.BitsSize(), FromMemory.Bitmap.BitsSize());
  EXPECT_TRUE(std::equal(B.Bits(), B.Bits() + B.BitsSize(), FromMemory.Bitmap.Bits()));
  if (F.Set == "g") {
    ASSERT_FALSE(F.References.empty()) << "every good file has a reference";
  }
  if (F.References.empty())
    return;
  // Any of the renderings the suite accepts will do.
  std::string Why;
  bool Matched = false;
  for (const std::string& Reference : F.References)
    Matched = Matched || SameAsReference(B, Reference, ToleranceFor(F), Why);
  EXPECT_TRUE(Matched) << Why << " -- " << F.Note;
  Tally.Matched += Matched;
}

INSTANTIATE_TEST_SUITE_P(Files, SuiteTest, ::testing::ValuesIn(SuiteRows({"g", "q", "b", "x"})),
                         [](const auto& Info) { return RowName(Info.param); });

} // namespace
