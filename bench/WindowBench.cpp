// The window as the program makes it: a slider step on a loaded 1, 24 and 100 MP picture, from the
// key press through TrackBar1Change to both views painted anew, and one repaint of the adjusted
// view holding a small and a huge picture. Qt draws into memory unless the caller picked a
// platform.

#include "BenchPattern.h"
#include "BmpWriter.h"
#include "ErrorBox.h"
#include "Forms.h"
#include "Unit1.h"

#include <QApplication>
#include <QFileDialog>
#include <QKeyEvent>
#include <QPushButton>
#include <QSlider>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace {

struct TSize {
  const char* Name;
  int Width, Height;
};
constexpr TSize StepSizes[] = {{"1MP", 1000, 1000}, {"24MP", 6000, 4000}, {"100MP", 10000, 10000}};
constexpr TSize PaintSizes[] = {{"1MP", 1000, 1000}, {"100MP", 10000, 10000}};

// Counts the paint events that reach one widget.
class TPaintCounter : public QObject {
public:
  explicit TPaintCounter(QWidget* Target) { Target->installEventFilter(this); }
  bool eventFilter(QObject*, QEvent* Event) override {
    if (Event->type() == QEvent::Paint)
      ++Count;
    return false;
  }
  std::int64_t Count = 0;
};

// The folder of the benchmark's picture file, removed when the program ends.
class TBenchFolder {
public:
  TBenchFolder() {
    std::string Template = (std::filesystem::temp_directory_path() / "windowbench-XXXXXX").string();
    if (!::mkdtemp(Template.data()))
      std::abort();
    FDir = Template;
  }
  ~TBenchFolder() { std::filesystem::remove_all(FDir); }
  std::string File(const char* Name) const { return FDir + "/" + Name; }

private:
  std::string FDir;
};

struct TWindow {
  TForm1* Form = nullptr;
  QWidget* SourceView = nullptr;
  QWidget* AdjustedView = nullptr;
  QSlider* Slider = nullptr;
  std::string Failure;
};

QWidget* FormWidget() {
  for (QWidget* W : QApplication::topLevelWidgets())
    if (W->findChild<QWidget*>(QStringLiteral("Image2")))
      return W;
  return nullptr;
}

// Answers the open dialog as a user who confirms the name it opened with; any other modal window
// (an error box) is noted and closed.
void ClickLoad(TWindow& Window, const std::string& FileName) {
  Window.Form->OpenPictureDialog1->FileName = FileName;
  QTimer Answer;
  QObject::connect(&Answer, &QTimer::timeout, [&Window] {
    QWidget* Modal = QApplication::activeModalWidget();
    if (!Modal || !Modal->isVisible())
      return;
    if (auto* Dialog = qobject_cast<QFileDialog*>(Modal)) {
      // The dialog's own check of the name runs, as on the Open button.
      static_cast<QDialog*>(Dialog)->accept();
      return;
    }
    if (auto* Box = dynamic_cast<TErrorBox*>(Modal))
      Window.Failure = Box->Message().toStdString();
    Modal->close();
  });
  Answer.start(10);
  FormWidget()->findChild<QPushButton*>(QStringLiteral("Button1"))->click();
}

// Ends the application as the program does before its entry function returns. Thread-local, so
// that at exit it runs before the main thread's own Qt data is torn down.
struct TApplicationEnd {
  ~TApplicationEnd() { Application->Finalize(); }
};

// Form1 made as the program makes it, shown.
TWindow& Window() {
  static TWindow Window = [] {
    TWindow W;
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    Application->Initialize();
    static thread_local TApplicationEnd End;
    Application->CreateForm(Form1Description, Form1);
    W.Form = Form1;
    W.Form->Show();
    QCoreApplication::processEvents();
    QWidget* Form = FormWidget();
    W.SourceView = Form->findChild<QWidget*>(QStringLiteral("Image1"));
    W.AdjustedView = Form->findChild<QWidget*>(QStringLiteral("Image2"));
    W.Slider = Form->findChild<QSlider*>(QStringLiteral("TrackBar1"));
    return W;
  }();
  return Window;
}

// Size's file loaded through Load, unless it is loaded already; false, with the reason noted,
// when it did not load.
bool LoadThrough(TWindow& W, const TSize& Size) {
  const TBitmap& Source = W.Form->Image1->Picture->Bitmap();
  if (Source.Width() == Size.Width && Source.Height() == Size.Height)
    return true;
  static const TBenchFolder Folder;
  const std::string FileName = Folder.File((std::string(Size.Name) + ".bmp").c_str());
  if (!std::filesystem::exists(FileName)) {
    TBitmap Picture;
    Picture.SetSize(Size.Width, Size.Height, 24);
    FillPattern(Picture);
    SaveBmpToFile(Picture, FileName);
  }
  ClickLoad(W, FileName);
  QCoreApplication::processEvents();
  if (W.Failure.empty() && (Source.Width() != Size.Width || Source.Height() != Size.Height))
    W.Failure = "the picture did not load";
  return W.Failure.empty();
}

// A key press as the keyboard sends it to the slider that has the focus.
void PressKey(QWidget* Target, int Key) {
  QKeyEvent Press(QEvent::KeyPress, Key, Qt::NoModifier);
  QCoreApplication::sendEvent(Target, &Press);
  QKeyEvent Release(QEvent::KeyRelease, Key, Qt::NoModifier);
  QCoreApplication::sendEvent(Target, &Release);
}

// Right and Left in turn move the slider by one each time: every step is a new position.
void SliderStep(benchmark::State& State, TSize Size) {
  TWindow& W = Window();
  if (!LoadThrough(W, Size)) {
    State.SkipWithError(W.Failure.c_str());
    return;
  }
  TImage& Source = *W.Form->Image1;
  TImage& View = *W.Form->Image2;
  // Another benchmark may have left its own picture in the view; this step remakes the adjusted
  // one.
  PressKey(W.Slider, W.Form->TrackBar1->Position > 0 ? Qt::Key_Left : Qt::Key_Right);
  View.Repaint();
  Source.Repaint();
  TPaintCounter SourcePaints(W.SourceView), Paints(W.AdjustedView);
  const int Before = W.Form->TrackBar1->Position;
  const int First = Before <= 0 ? 1 : -1;
  bool Right = First > 0;
  for (auto _ : State) {
    PressKey(W.Slider, Right ? Qt::Key_Right : Qt::Key_Left);
    Right = !Right;
    // The adjusted view first: a repaint also serves the updates pending elsewhere in the window.
    View.Repaint();
    Source.Repaint();
  }
  if (Paints.Count != State.iterations() || SourcePaints.Count != State.iterations())
    State.SkipWithError("the views did not paint once a step");
  if (W.Form->TrackBar1->Position != Before + (State.iterations() % 2 ? First : 0))
    State.SkipWithError("the slider did not follow the keys");
  State.SetBytesProcessed(std::int64_t(State.iterations()) *
                          std::int64_t(W.Form->Image1->Picture->Bitmap().BitsSize()));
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
  TWindow& W = Window();
  TImage& View = *W.Form->Image2;
  TBitmap& Picture = PictureFor(Size);
  // Swapped in and back out, so that the view's own adjusted picture is kept for the slider step.
  std::swap(View.Picture->Bitmap(), Picture);
  View.Picture->Changed();
  View.Repaint();
  TPaintCounter Paints(W.AdjustedView);
  for (auto _ : State)
    View.Repaint();
  if (Paints.Count != State.iterations())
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
