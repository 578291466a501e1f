#pragma once

// A folder of a test's own under GoogleTest's temporary folder, removed with it, on any platform.

#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>

namespace TestSupport {

// The path for a UTF-8 name, which is how the program holds every name.
inline std::filesystem::path Utf8Path(const std::string& Name) {
  return std::filesystem::path(std::u8string(Name.begin(), Name.end()));
}

class TTestFolder {
public:
  explicit TTestFolder(const std::string& Prefix) {
    std::random_device Random;
    for (int Attempt = 0; Attempt < 100 && FPath.empty(); ++Attempt) {
      const std::string Name = ::testing::TempDir() + Prefix + std::to_string(Random() % 1000000);
      std::error_code Error;
      if (std::filesystem::create_directory(Utf8Path(Name), Error))
        FPath = Name + "/";
    }
    EXPECT_FALSE(FPath.empty()) << "no folder could be made in " << ::testing::TempDir();
  }
  ~TTestFolder() {
    std::error_code Error;
    if (!FPath.empty())
      std::filesystem::remove_all(Utf8Path(FPath), Error);
  }
  TTestFolder(const TTestFolder&) = delete;
  TTestFolder& operator=(const TTestFolder&) = delete;
  // The folder's name, ending in "/".
  const std::string& Path() const { return FPath; }

private:
  std::string FPath;
};

} // namespace TestSupport
