// Loading and saving a 24 MP 24-bit BMP file, each beside its floor: a plain read of the same file
// into a fresh buffer of the kind a load reads into, and a plain write of the same bytes, ending
// with the flush a save ends with. A save of a 400 MP picture beside its plain write. A first
// load of a 400 MP file into fresh memory beside a read of it into a freshly mapped buffer of the
// same kind. Qt's own BMP reader is the peer in a build with Qt.

#include "BenchLabels.h"
#include "BmpWriter.h"
#include "Brightness.h"
#include "MemoryBmp.h"
#include "Picture.h"
#include "Remap.h"

#if HAVE_QT
#include <QImage>
#include <QString>
#endif

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

struct TFileSize {
  int Width, Height;
};
constexpr TFileSize Size24MP{6000, 4000};
constexpr TFileSize Size400MP{20000, 20000};

// The folder the benchmark's files live in, removed when the program ends.
class TBenchFiles {
public:
  TBenchFiles() {
    std::string Template = (std::filesystem::temp_directory_path() / "filebench-XXXXXX").string();
    if (!::mkdtemp(Template.data()))
      std::abort();
    FDir = Template;
  }
  ~TBenchFiles() { std::filesystem::remove_all(FDir); }
  // A 24-bit file of Size, written on first use.
  std::string Source(const TFileSize& Size) const {
    const std::string Name =
        FDir + "/source-" + std::to_string(Size.Width) + "x" + std::to_string(Size.Height) + ".bmp";
    if (!std::filesystem::exists(Name)) {
      TBitmap B;
      B.SetSize(Size.Width, Size.Height, 24);
      for (std::size_t I = 0; I < B.BitsSize(); ++I)
        B.Bits()[I] = static_cast<std::uint8_t>(I * 131 + 7);
      B.XPelsPerMeter = B.YPelsPerMeter = 2835;
      SaveBmpToFile(B, Name);
    }
    return Name;
  }
  std::string Target() const { return FDir + "/target.bmp"; }
  std::string Plain() const { return FDir + "/plain.bmp"; }

private:
  std::string FDir;
};

const TBenchFiles& Files() {
  static const TBenchFiles Instance;
  return Instance;
}

void SetBytes(benchmark::State& State, const TFileSize& Size) {
  State.SetBytesProcessed(std::int64_t(State.iterations()) *
                          std::int64_t(std::filesystem::file_size(Files().Source(Size))));
}

// Each load reads into a fresh bitmap, and the picture gives up the one before.
void Load(benchmark::State& State) {
  const std::string Name = Files().Source(Size24MP);
  TPicture Picture;
  for (auto _ : State) {
    Picture.LoadFromFile(Name);
    benchmark::DoNotOptimize(Picture.Bitmap().Bits());
  }
  SetBytes(State, Size24MP);
}

// The whole file into a fresh buffer of the kind a bitmap holds its pixels in.
void ReadInto(const std::string& Name, TPixelBuffer& Buffer) {
  const int Fd = ::open(Name.c_str(), O_RDONLY | O_CLOEXEC);
  struct stat Status {};
  ::fstat(Fd, &Status);
  const auto Size = std::size_t(Status.st_size);
  Buffer.Allocate(Size);
  std::size_t Done = 0;
  while (Done < Size) {
    const ssize_t Got = ::read(Fd, Buffer.Data() + Done, Size - Done);
    if (Got <= 0)
      break;
    Done += std::size_t(Got);
  }
  ::close(Fd);
  benchmark::DoNotOptimize(Buffer.Data());
}

// Fresh like Load: each read goes into a new buffer, and the one before is given up after it.
void ReadFile(benchmark::State& State) {
  const std::string Name = Files().Source(Size24MP);
  TPixelBuffer Held;
  for (auto _ : State) {
    TPixelBuffer Fresh;
    ReadInto(Name, Fresh);
    Held = std::move(Fresh);
  }
  SetBytes(State, Size24MP);
}

// A first load: the picture and its memory are made and given back within each iteration.
void LoadFresh(benchmark::State& State) {
  const std::string Name = Files().Source(Size400MP);
  for (auto _ : State) {
    TPicture Picture;
    Picture.LoadFromFile(Name);
    benchmark::DoNotOptimize(Picture.Bitmap().Bits());
  }
  SetBytes(State, Size400MP);
}

void ReadFresh(benchmark::State& State) {
  const std::string Name = Files().Source(Size400MP);
  for (auto _ : State) {
    TPixelBuffer Fresh;
    ReadInto(Name, Fresh);
  }
  SetBytes(State, Size400MP);
}

// The flush every save ends with: the file's bytes, then the folder that names it.
void FlushLikeSave(int Fd, const std::string& Name) {
  ::fsync(Fd);
  ::close(Fd);
  const int Dir = ::open(std::filesystem::path(Name).parent_path().c_str(), O_RDONLY | O_CLOEXEC);
  ::fsync(Dir);
  ::close(Dir);
}

// The adjusted picture as the window holds it, its rows put through the table as they are saved.
void Save(benchmark::State& State, TFileSize Size) {
  TPicture Source, Adjusted;
  Source.LoadFromFile(Files().Source(Size));
  TBrightnessTable Table;
  std::uint8_t* ScanRow = nullptr;
  AdjustBrightness(37, Source.Bitmap(), Adjusted.Bitmap(), Table, ScanRow);
  for (auto _ : State)
    Adjusted.SaveToFile(Files().Target());
  State.SetLabel(RemapFormName());
  SetBytes(State, Size);
  std::filesystem::remove(Files().Target());
}

// The same bytes as a save of the picture, headers then rows, into a new file each time.
void WriteFile(benchmark::State& State, TFileSize Size) {
  const std::string Name = Files().Source(Size);
  TPicture Picture;
  Picture.LoadFromFile(Name);
  const TBitmap& Bitmap = Picture.Bitmap();
  const std::size_t HeadBytes = std::filesystem::file_size(Name) - Bitmap.BitsSize();
  std::vector<std::uint8_t> Head(HeadBytes);
  const int In = ::open(Name.c_str(), O_RDONLY | O_CLOEXEC);
  if (::read(In, Head.data(), HeadBytes) != ssize_t(HeadBytes))
    State.SkipWithError("the source file cannot be read");
  ::close(In);
  const auto WriteAll = [](int Fd, const std::uint8_t* Data, std::size_t Count) {
    for (std::size_t Done = 0; Done < Count;) {
      const ssize_t Put = ::write(Fd, Data + Done, Count - Done);
      if (Put <= 0)
        return;
      Done += std::size_t(Put);
    }
  };
  for (auto _ : State) {
    ::unlink(Files().Plain().c_str());
    const int Fd = ::open(Files().Plain().c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    WriteAll(Fd, Head.data(), Head.size());
    WriteAll(Fd, Bitmap.Bits(), Bitmap.BitsSize());
    FlushLikeSave(Fd, Files().Plain());
  }
  SetBytes(State, Size);
  std::filesystem::remove(Files().Plain());
}

#if HAVE_QT
// Alike with Load: each load reads into a fresh image, ready to draw, and gives up the one before.
void QImageLoad(benchmark::State& State) {
  const QString Name = QString::fromStdString(Files().Source(Size24MP));
  QImage Image;
  for (auto _ : State) {
    Image.load(Name, "BMP");
    benchmark::DoNotOptimize(Image.constBits());
  }
  SetBytes(State, Size24MP);
}
#endif

struct TFileBenchmark {
  const char* Name;
  void (*Function)(benchmark::State&);
};
constexpr TFileBenchmark Benchmarks[] = {
    {"Load/24MP", Load},
    {"ReadFile/24MP", ReadFile},
    {"LoadFresh/400MP", LoadFresh},
    {"ReadFresh/400MP", ReadFresh},
#if HAVE_QT
    {"QImageLoad/24MP", QImageLoad},
#endif
};

struct TSizedBenchmark {
  const char* Name;
  void (*Function)(benchmark::State&, TFileSize);
  TFileSize Size;
};
constexpr TSizedBenchmark SizedBenchmarks[] = {
    {"Save/24MP", Save, Size24MP},
    {"WriteFile/24MP", WriteFile, Size24MP},
    {"Save/400MP", Save, Size400MP},
    {"WriteFile/400MP", WriteFile, Size400MP},
};

const bool Registered = [] {
  for (const TFileBenchmark& B : Benchmarks)
    benchmark::RegisterBenchmark(B.Name, B.Function)->Unit(benchmark::kMillisecond);
  for (const TSizedBenchmark& B : SizedBenchmarks)
    benchmark::RegisterBenchmark(B.Name, B.Function, B.Size)->Unit(benchmark::kMillisecond);
  return true;
}();

} // namespace
