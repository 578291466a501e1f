// Loading and saving a 24 MP 24-bit BMP file, each beside its floor: a plain read of the same file
// into a fresh buffer, and a plain write (flushed to the disk, as a save is) of the same bytes.
// Qt's own BMP reader is the peer in a build with Qt.

#include "BmpWriter.h"
#include "Picture.h"

#if HAVE_QT
#include <QImage>
#include <QString>
#endif

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int Width = 6000;
constexpr int Height = 4000;

// The folder the benchmark's files live in, removed when the program ends.
class TBenchFiles {
public:
  TBenchFiles() {
    std::string Template = (std::filesystem::temp_directory_path() / "filebench-XXXXXX").string();
    if (!::mkdtemp(Template.data()))
      std::abort();
    FDir = Template;
    TBitmap B;
    B.SetSize(Width, Height, 24);
    for (std::size_t I = 0; I < B.BitsSize(); ++I)
      B.Bits()[I] = static_cast<std::uint8_t>(I * 131 + 7);
    B.XPelsPerMeter = B.YPelsPerMeter = 2835;
    SaveBmpToFile(B, Source());
  }
  ~TBenchFiles() { std::filesystem::remove_all(FDir); }
  std::string Source() const { return FDir + "/source.bmp"; }
  std::string Target() const { return FDir + "/target.bmp"; }
  std::string Plain() const { return FDir + "/plain.bmp"; }

private:
  std::string FDir;
};

const TBenchFiles& Files() {
  static const TBenchFiles Instance;
  return Instance;
}

void SetBytes(benchmark::State& State) {
  State.SetBytesProcessed(std::int64_t(State.iterations()) *
                          std::int64_t(std::filesystem::file_size(Files().Source())));
}

void Load(benchmark::State& State) {
  TPicture Picture;
  for (auto _ : State) {
    Picture.LoadFromFile(Files().Source());
    benchmark::DoNotOptimize(Picture.Bitmap().Bits());
  }
  SetBytes(State);
}

void ReadFile(benchmark::State& State) {
  for (auto _ : State) {
    const int Fd = ::open(Files().Source().c_str(), O_RDONLY | O_CLOEXEC);
    struct stat Status {};
    ::fstat(Fd, &Status);
    const auto Size = std::size_t(Status.st_size);
    std::unique_ptr<std::uint8_t[]> Buffer(new std::uint8_t[Size]);
    std::size_t Done = 0;
    while (Done < Size) {
      const ssize_t Got = ::read(Fd, Buffer.get() + Done, Size - Done);
      if (Got <= 0)
        break;
      Done += std::size_t(Got);
    }
    ::close(Fd);
    benchmark::DoNotOptimize(Buffer.get());
  }
  SetBytes(State);
}

void Save(benchmark::State& State) {
  TPicture Picture;
  Picture.LoadFromFile(Files().Source());
  for (auto _ : State)
    Picture.SaveToFile(Files().Target());
  SetBytes(State);
}

void WriteFile(benchmark::State& State) {
  TPicture Picture;
  Picture.LoadFromFile(Files().Source());
  const std::vector<std::uint8_t> Bytes = SaveBmpToMemory(Picture.Bitmap());
  for (auto _ : State) {
    // A new file each time, as a save makes one.
    ::unlink(Files().Plain().c_str());
    const int Fd = ::open(Files().Plain().c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    std::size_t Done = 0;
    while (Done < Bytes.size()) {
      const ssize_t Put = ::write(Fd, Bytes.data() + Done, Bytes.size() - Done);
      if (Put <= 0)
        break;
      Done += std::size_t(Put);
    }
    ::fsync(Fd);
    ::close(Fd);
  }
  SetBytes(State);
}

#if HAVE_QT
void QImageLoad(benchmark::State& State) {
  const QString Name = QString::fromStdString(Files().Source());
  QImage Image;
  for (auto _ : State) {
    Image.load(Name, "BMP");
    benchmark::DoNotOptimize(Image.constBits());
  }
  SetBytes(State);
}
#endif

struct TFileBenchmark {
  const char* Name;
  void (*Function)(benchmark::State&);
};
constexpr TFileBenchmark Benchmarks[] = {
    {"Load/24MP", Load},
    {"ReadFile/24MP", ReadFile},
    {"Save/24MP", Save},
    {"WriteFile/24MP", WriteFile},
#if HAVE_QT
    {"QImageLoad/24MP", QImageLoad},
#endif
};

const bool Registered = [] {
  for (const TFileBenchmark& B : Benchmarks)
    benchmark::RegisterBenchmark(B.Name, B.Function)->Unit(benchmark::kMillisecond);
  return true;
}();

} // namespace
