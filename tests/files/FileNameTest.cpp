// A confirmed name with the default extension finds the file whose extension differs only in case.

#include "FileName.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// One row: Files are created in a fresh folder, then Asked is looked up there and must come back
// as Expected. All three are relative to that folder.
struct TCase {
  const char* Name;
  std::vector<std::string> Files;
  std::string Asked, Expected;
};

const TCase Cases[] = {
    {"OnlyTheLowerCaseFile", {"grad.bmp"}, "grad.BMP", "grad.bmp"},
    {"MixedCase", {"grad.Bmp"}, "grad.BMP", "grad.Bmp"},
    {"TheExactNameWins", {"grad.bmp", "grad.BMP"}, "grad.BMP", "grad.BMP"},
    {"TwoCandidatesKeepTheName", {"grad.bmp", "grad.Bmp"}, "grad.BMP", "grad.BMP"},
    {"NoCandidate", {"other.bmp"}, "grad.BMP", "grad.BMP"},
    {"TheStemsCaseMustMatch", {"GRAD.bmp"}, "grad.BMP", "grad.BMP"},
    {"AnotherExtensionIsLeftAlone", {"grad.png"}, "grad.PNG", "grad.PNG"},
    {"AFileWithoutExtension", {"grad"}, "grad.BMP", "grad.BMP"},
    {"DotsInsideTheStem", {"a.b.bmp", "a.bmp"}, "a.b.BMP", "a.b.bmp"},
    {"InASubfolder", {"sub/grad.bmp"}, "sub/grad.BMP", "sub/grad.bmp"},
    {"AMissingFolder", {}, "none/grad.BMP", "none/grad.BMP"},
};

class FileNameTest : public ::testing::TestWithParam<TCase> {
protected:
  void SetUp() override {
    // mkdtemp replaces the X's in place, so this must be a writable string; afterwards it holds
    // the real folder name.
    std::string Template = ::testing::TempDir() + "names-XXXXXX";
    ASSERT_NE(::mkdtemp(Template.data()), nullptr);
    Dir = Template + "/";
  }
  void TearDown() override { fs::remove_all(Dir); }
  std::string Dir;
};

TEST_P(FileNameTest, MatchesExtensionCase) {
  const TCase& C = GetParam();
  for (const std::string& File : C.Files) {
    // A row such as "sub/grad.bmp" needs its folder first; for a bare name this is Dir itself, and
    // an existing folder is no error.
    fs::create_directories(fs::path(Dir + File).parent_path());
    std::ofstream(Dir + File) << "x";
  }
  // The default extension is "BMP" for every row, so "grad.PNG" comes back unchanged although
  // grad.png exists.
  EXPECT_EQ(MatchExtensionCase(Dir + C.Asked, "BMP"), Dir + C.Expected);
}

// A name without a folder is looked up in the working folder.
TEST_F(FileNameTest, RelativeName) {
  const fs::path Previous = fs::current_path();
  fs::current_path(Dir);
  std::ofstream("grad.bmp") << "x";
  EXPECT_EQ(MatchExtensionCase("grad.BMP", "BMP"), "grad.bmp");
  // The working folder belongs to the whole process, so it is put back before TearDown deletes
  // Dir.
  fs::current_path(Previous);
}

// Row names become test names, so they must be unique and hold only letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(Names, FileNameTest, ::testing::ValuesIn(Cases),
                         [](const auto& Info) { return std::string(Info.param.Name); });

} // namespace
