// The window as the program makes it: a slider step on a loaded 1, 24 and 100 MP picture, from the
// key press through TrackBar1Change to both views painted anew, and one repaint of the adjusted
// view holding a small and a huge picture. Each back end makes, drives and watches the window
// with its own calls (WindowDriver.h).

#include "BenchLabels.h"
#include "BenchPattern.h"
#include "BmpWriter.h"
#include "FileFloor.h"
#include "WindowDriver.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <map>
#include <string>
#include <system_error>
#include <utility>

namespace {

using WindowDriver::TPaintCounter;

struct TSize {
  const char* Name;
  int Width, Height;
};
constexpr TSize StepSizes[] = {{"1MP", 1000, 1000}, {"24MP", 6000, 4000}, {"100MP", 10000, 10000}};
constexpr TSize PaintSizes[] = {{"1MP", 1000, 1000}, {"100MP", 10000, 10000}};

// The folder of the benchmark's picture files, removed when the program ends.
class TBenchFolder {
public:
  TBenchFolder() : FDir(FileFloor::MakeFolder("windowbench-")) {}
  ~TBenchFolder() {
    // The open dialog may have left the folder the current one, which Windows does not remove.
    std::error_code Ignored;
    std::filesystem::current_path(std::filesystem::temp_directory_path(), Ignored);
    std::filesystem::remove_all(FDir, Ignored);
  }
  std::string File(const std::string& Name) const {
    return FDir + char(std::filesystem::path::preferred_separator) + Name;
  }

private:
  std::string FDir;
};

// Size's file loaded through Load, unless it is loaded already; the reason when it did not load.
std::string LoadThrough(TForm1& Form, const TSize& Size) {
  const TBitmap& Source = Form.Image1->Picture->Bitmap();
  if (Source.Width() == Size.Width && Source.Height() == Size.Height)
    return {};
  static const TBenchFolder Folder;
  const std::string FileName = Folder.File(std::string(Size.Name) + ".bmp");
  if (!std::filesystem::exists(FileName)) {
    TBitmap Picture;
    Picture.SetSize(Size.Width, Size.Height, 24);
    FillPattern(Picture);
    SaveBmpToFile(Picture, FileName);
  }
  std::string Failure = WindowDriver::ClickLoad(Form, FileName);
  if (Failure.empty() && (Source.Width() != Size.Width || Source.Height() != Size.Height))
    Failure = "the picture did not load";
  return Failure;
}

// Right and Left in turn move the slider by one each time: every step is a new position.
void SliderStep(benchmark::State& State, TSize Size) {
  TForm1& Form = WindowDriver::ShownForm();
  if (const std::string Failure = LoadThrough(Form, Size); !Failure.empty()) {
    State.SkipWithError(Failure.c_str());
    return;
  }
  TImage& Source = *Form.Image1;
  TImage& View = *Form.Image2;
  // Another benchmark may have left its own picture in the view; this step remakes the adjusted
  // one.
  WindowDriver::PressKey(Form, Form.TrackBar1->Position <= 0);
  View.Repaint();
  Source.Repaint();
  TPaintCounter SourcePaints(Source), Paints(View);
  const int Before = Form.TrackBar1->Position;
  const int First = Before <= 0 ? 1 : -1;
  bool Right = First > 0;
  for (auto _ : State) {
    WindowDriver::PressKey(Form, Right);
    Right = !Right;
    // The adjusted view first: a repaint also serves the updates pending elsewhere in the window.
    View.Repaint();
    Source.Repaint();
  }
  if (Paints.Count() != State.iterations() || SourcePaints.Count() != State.iterations())
    State.SkipWithError("the views did not paint once a step");
  if (Form.TrackBar1->Position != Before + (State.iterations() % 2 ? First : 0))
    State.SkipWithError("the slider did not follow the keys");
  State.SetLabel(RemapFormName());
  State.SetBytesProcessed(std::int64_t(State.iterations()) *
                          std::int64_t(Source.Picture->Bitmap().BitsSize()));
}

// One picture a size for the whole run, so that repetitions do not fill 300 MB afresh.
TBitmap& PictureFor(const TSize& Size) {
  static std::map<std::string, TBitmap> Pictures;
  TBitmap& B = Pictures[Size.Name];
  if (B.Empty()) {
    B.SetSize(Size.Width, Size.Height, 24);
    FillPattern(B);
  }
  return B;
}

// The adjusted view holding Size's picture, painted anew each time.
void Paint(benchmark::State& State, TSize Size) {
  TImage& View = *WindowDriver::ShownForm().Image2;
  TBitmap& Picture = PictureFor(Size);
  // Swapped in and back out, so that the view's own adjusted picture is kept for the slider step.
  std::swap(View.Picture->Bitmap(), Picture);
  View.Picture->Changed();
  View.Repaint();
  TPaintCounter Paints(View);
  for (auto _ : State)
    View.Repaint();
  if (Paints.Count() != State.iterations())
    State.SkipWithError("the adjusted view did not paint each time");
  std::swap(View.Picture->Bitmap(), Picture);
  View.Picture->Changed();
}

const bool Registered = [] {
  for (const TSize& S : StepSizes)
    benchmark::RegisterBenchmark((std::string("SliderStep/") + S.Name).c_str(), SliderStep, S)
        ->Unit(benchmark::kMillisecond);
  for (const TSize& S : PaintSizes)
    benchmark::RegisterBenchmark((std::string("Paint/") + S.Name).c_str(), Paint, S)
        ->Unit(benchmark::kMillisecond);
  return true;
}();

} // namespace
