// Loading a picture from a file: the reader chosen by the extension, the open errors (alike for a
// thumbnail), and a failed load that leaves the picture and its holder alone.

#include "Picture.h"
#include "BmpTestSupport.h"
#include "TestFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace {

using namespace BmpTest;

// A folder of its own for each test, removed afterwards.
class PictureFiles : public ::testing::Test {
protected:
  std::string Write(const std::string& Name, const std::vector<std::uint8_t>& Data) {
    std::ofstream(TestSupport::Utf8Path(Dir + Name), std::ios::binary)
        .write(reinterpret_cast<const char*>(Data.data()), std::streamsize(Data.size()));
    return Dir + Name;
  }

  // Loads Name into a picture that already holds a 1 x 1 picture; gives Loads or the error.
  std::string Load(const std::string& Path) {
    Picture.OnChange = [this] { ++Changes; };
    try {
      Picture.LoadFromFile(Path);
    } catch (const Exception& E) {
      return E.Message();
    }
    return Loads;
  }

  TestSupport::TTestFolder Folder{"picture-"};
  const std::string Dir = Folder.Path();
  TPicture Picture;
  int Changes = 0;
};

std::vector<std::uint8_t> SmallBmp() {
  TBmpFields F;
  F.BitCount = 24;
  F.Width = 2;
  F.Height = 1;
  F.Pixels = {1, 2, 3, 4, 5, 6, 0, 0};
  return BuildBmp(F);
}

// The message a thumbnail read of Path gives, or Loads.
std::string ThumbnailMessage(const std::string& Path) {
  try {
    LoadPictureThumbnail(Path, 16, 16);
  } catch (const Exception& E) {
    return E.Message();
  }
  return Loads;
}

struct TLoadCase {
  const char* Name;
  const char* File;     // written into the folder with the content below
  const char* Contents; // "bmp": a valid picture; "dir": a folder; "fifo": a named pipe; "-": none
  const char* Expected; // the message, with {} for the path; or Loads
};

void PrintTo(const TLoadCase& C, std::ostream* Out) {
  *Out << C.Name;
}

class LoadTest : public PictureFiles, public ::testing::WithParamInterface<TLoadCase> {};

TEST_P(LoadTest, ChoosesReaderByExtension) {
  const TLoadCase& C = GetParam();
  const std::string Path = Dir + C.File;
  const std::string Kind = C.Contents;
  if (Kind == "bmp")
    Write(C.File, SmallBmp());
  else if (Kind == "dir")
    ASSERT_TRUE(std::filesystem::create_directory(TestSupport::Utf8Path(Path)));
#ifndef _WIN32
  else if (Kind == "fifo")
    ASSERT_EQ(::mkfifo(Path.c_str(), 0644), 0);
#endif
  else if (Kind != "-")
    Write(C.File, std::vector<std::uint8_t>(Kind.begin(), Kind.end()));
  Picture.Bitmap().SetSize(1, 1, 8);

  std::string Expected = C.Expected;
  if (const auto At = Expected.find("{}"); At != std::string::npos)
    Expected.replace(At, 2, Path);
  EXPECT_EQ(Load(Path), Expected);
  EXPECT_EQ(ThumbnailMessage(Path), Expected) << "a preview refuses what a load refuses";
  if (Expected == Loads) {
    EXPECT_EQ(Changes, 1);
    EXPECT_NE(Picture.Bitmap().Width(), 1);
  } else {
    EXPECT_EQ(Changes, 0) << "a failed load must not tell the holder";
    EXPECT_EQ(Picture.Bitmap().Width(), 1);
    EXPECT_EQ(Picture.Bitmap().BitCount(), 8);
  }
}

const TLoadCase LoadCases[] = {
    TLoadCase{"Bmp", "a.bmp", "bmp", Loads},
    TLoadCase{"BmpInCapitals", "a.BMP", "bmp", Loads},
    TLoadCase{"BmpMixedCase", "a.bMp", "bmp", Loads},
    TLoadCase{"LastDotCounts", "a.bmp.txt", "bmp", "Unknown picture file extension (.txt)"},
    TLoadCase{"IconIsRefused", "a.ico", "bmp", "Unknown picture file extension (.ico)"},
    TLoadCase{"MetafileKeepsItsCase", "a.WMF", "bmp", "Unknown picture file extension (.WMF)"},
    TLoadCase{"EnhancedMetafile", "a.emf", "bmp", "Unknown picture file extension (.emf)"},
    TLoadCase{"NoExtension", "abmp", "bmp", "Unknown picture file extension (.)"},
    TLoadCase{"DotOnlyInFolderName", "d.bmp/a", "-", "Unknown picture file extension (.)"},
    TLoadCase{"UnknownExtensionBeforeOpening", "missing.png", "-",
              "Unknown picture file extension (.png)"},
    TLoadCase{"MissingFile", "missing.bmp", "-", "Cannot open file {}"},
    TLoadCase{"Folder", "folder.bmp", "dir", "Cannot open file {}"},
#ifndef _WIN32
    // Windows has no named pipes among its files.
    TLoadCase{"NamedPipeIsNotWaitedOn", "pipe.bmp", "fifo", "Cannot open file {}"},
#endif
    TLoadCase{"TextFile", "text.bmp", "This is not a picture at all.", NotValid},
    TLoadCase{"ShortTextFile", "short.bmp", "BM", ReadError},
};

INSTANTIATE_TEST_SUITE_P(Files, LoadTest, ::testing::ValuesIn(LoadCases),
                         [](const auto& Info) { return std::string(Info.param.Name); });

TEST_F(PictureFiles, EmptyFileGivesEmptyPicture) {
  Picture.Bitmap().SetSize(4, 4, 24);
  EXPECT_EQ(Load(Write("empty.bmp", {})), Loads);
  EXPECT_TRUE(Picture.Bitmap().Empty());
  EXPECT_EQ(Changes, 1);
}

TEST_F(PictureFiles, LoadedPixelsAreTheFiles) {
  ASSERT_EQ(Load(Write("a.bmp", SmallBmp())), Loads);
  const TBitmap& B = Picture.Bitmap();
  ASSERT_EQ(B.Width(), 2);
  ASSERT_EQ(B.BitCount(), 24);
  EXPECT_EQ(std::vector<std::uint8_t>(B.ScanLine(0), B.ScanLine(0) + 8),
            (std::vector<std::uint8_t>{1, 2, 3, 4, 5, 6, 0, 0}));
}

TEST_F(PictureFiles, SaveThenLoadThroughThePicture) {
  ASSERT_EQ(Load(Write("a.bmp", SmallBmp())), Loads);
  Picture.SaveToFile(Dir + "copy.bmp");
  TBytes Want;
  Want.U8('B').U8('M').U32(62).U32(0).U32(54);
  Want.U32(40).U32(2).U32(1).U16(1).U16(24).U32(0).U32(8).U32(2835).U32(1417).U32(0).U32(0);
  Want.Raw({1, 2, 3, 4, 5, 6, 0, 0});
  EXPECT_EQ(ReadFileBytes(Dir + "copy.bmp"), Want.Data);
}

} // namespace
