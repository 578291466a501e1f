// The kept fuzz inputs each reach the path they are named after: every file in the folder is
// listed in its README, and gives what the list says.

#include "BmpTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>

namespace {

using namespace BmpTest;

const std::string Folder = FUZZ_REGRESSIONS_DIR;

struct TKeptFile {
  std::string Name, Gives; // in the words of Gave
};

void PrintTo(const TKeptFile& F, std::ostream* Out) {
  *Out << F.Name;
}

// The rows "| `name` | gives |" of the README's table.
std::vector<TKeptFile> Listed() {
  std::ifstream In(Folder + "/README.md");
  std::vector<TKeptFile> Files;
  for (std::string Line; std::getline(In, Line);) {
    if (Line.rfind("| `", 0) != 0)
      continue;
    const std::size_t NameEnd = Line.find('`', 3), Bar = Line.find("| ", NameEnd);
    const std::size_t End = Line.rfind(" |");
    if (NameEnd == std::string::npos || Bar == std::string::npos || End <= Bar)
      continue;
    Files.push_back({Line.substr(3, NameEnd - 3), Line.substr(Bar + 2, End - Bar - 2)});
  }
  return Files;
}

TEST(KeptFiles, EveryFileIsListed) {
  std::set<std::string> Names;
  for (const TKeptFile& F : Listed())
    Names.insert(F.Name);
  ASSERT_FALSE(Names.empty()) << "no rows in " << Folder << "/README.md";
  for (const auto& Entry : std::filesystem::directory_iterator(Folder)) {
    const std::string Name = Entry.path().filename().string();
    EXPECT_TRUE(Name == "README.md" || Names.count(Name)) << Name << " is not listed in the README";
  }
}

class KeptFileTest : public ::testing::TestWithParam<TKeptFile> {};

TEST_P(KeptFileTest, GivesWhatItIsListedWith) {
  const TKeptFile& F = GetParam();
  const std::vector<std::uint8_t> Data = ReadFileBytes(Folder + "/" + F.Name);
  ASSERT_FALSE(Data.empty()) << F.Name << " is missing or empty";
  const TOutcome Out = LoadBytes(Data);
  EXPECT_EQ(Gave(Out), F.Gives);
}

INSTANTIATE_TEST_SUITE_P(Folder, KeptFileTest, ::testing::ValuesIn(Listed()), [](const auto& Info) {
  std::string Name = Info.param.Name.substr(0, Info.param.Name.rfind('.'));
  for (char& C : Name)
    if (!std::isalnum(static_cast<unsigned char>(C)))
      C = '_';
  return Name;
});

} // namespace
