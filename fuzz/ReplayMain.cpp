// Replays files through the fuzz target without libFuzzer: each argument is a file or a folder,
// whose regular files are all replayed. A missing argument skips (exit 77) unless CI=true.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

// The target aborts on a failed check, so a return from it means the input passed and the replay
// can go on to the next file.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size);

namespace {

void Replay(const std::filesystem::path& File) {
  std::ifstream In(File, std::ios::binary);
  const std::vector<std::uint8_t> Data{std::istreambuf_iterator<char>(In),
                                       std::istreambuf_iterator<char>()};
  LLVMFuzzerTestOneInput(Data.data(), Data.size());
}

} // namespace

int main(int Count, char** Arguments) {
  namespace fs = std::filesystem;
  const char* Ci = std::getenv("CI");
  const bool InCi = Ci && std::strcmp(Ci, "true") == 0;
  bool Missing = false;
  int Replayed = 0;
  for (int I = 1; I < Count; ++I) {
    const fs::path Path = Arguments[I];
    std::error_code Error;
    // The overload with an error code does not throw: a path that cannot be examined gives false
    // and counts as missing.
    if (!fs::exists(Path, Error)) {
      std::fprintf(stderr, "missing, not replayed: %s\n", Arguments[I]);
      Missing = true;
      continue;
    }
    std::vector<fs::path> Files;
    if (fs::is_directory(Path)) {
      for (const auto& Entry : fs::recursive_directory_iterator(Path))
        if (Entry.is_regular_file())
          Files.push_back(Entry.path());
    } else {
      Files.push_back(Path);
    }
    // Folder iteration has no fixed order, so sorting makes each argument's files replay in the
    // same order every time.
    std::sort(Files.begin(), Files.end());
    for (const fs::path& File : Files) {
      Replay(File);
      ++Replayed;
    }
  }
  std::printf("replayed %d files\n", Replayed);
  // Decided only after the other arguments have run: with one missing path and one present, the
  // present one is still replayed before the exit code is 1 or 77.
  if (Missing)
    return InCi ? 1 : 77;
  return 0;
}
