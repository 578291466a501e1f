// The window on Windows as the program makes it: a slider step on a 24 MP picture, from the key
// press through TrackBar1Change to both views painted anew, against a copy of the picture's bytes
// (the floor), and one repaint of the adjusted view holding a 1 MP and a 100 MP picture. Google
// Benchmark has no Windows build here, so this program times each case itself. Each pair of
// cases runs in turn, so that both meet the same load of the machine; it prints each case's
// median and the median of the pairs' ratios.

#include "BenchPattern.h"
#include "Forms.h"
#include "Unit1.h"
#include "WidgetHandle.h"

#include <commctrl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <utility>
#include <vector>

namespace {

using TClock = std::chrono::steady_clock;

double Milliseconds(const std::function<void()>& Body) {
  const auto Start = TClock::now();
  Body();
  return std::chrono::duration<double, std::milli>(TClock::now() - Start).count();
}

double MedianOf(std::vector<double> Values) {
  std::sort(Values.begin(), Values.end());
  return Values[Values.size() / 2];
}

// Runs Floor and Case in turn Runs times, after one of each to warm up, and prints their medians
// and the median of Case / Floor.
void Compare(const char* FloorName, const std::function<void()>& Floor, const char* CaseName,
             const std::function<void()>& Case, const char* Goal) {
  constexpr int Runs = 41;
  Floor();
  Case();
  std::vector<double> Floors, Cases, Ratios;
  for (int I = 0; I < Runs; ++I) {
    Floors.push_back(Milliseconds(Floor));
    Cases.push_back(Milliseconds(Case));
    Ratios.push_back(Cases.back() / Floors.back());
  }
  std::printf("%-16s %8.3f ms\n%-16s %8.3f ms\n%s / %s = %.2f (goal %s)\n", FloorName,
              MedianOf(Floors), CaseName, MedianOf(Cases), CaseName, FloorName, MedianOf(Ratios),
              Goal);
}

// Counts the paints that reach a window.
LRESULT CALLBACK CountPaints(HWND Window, UINT Msg, WPARAM WParam, LPARAM LParam, UINT_PTR,
                             DWORD_PTR Count) {
  if (Msg == WM_PAINT)
    ++*reinterpret_cast<long*>(Count);
  return DefSubclassProc(Window, Msg, WParam, LParam);
}

void PressKey(HWND Target, UINT Key) {
  SendMessageW(Target, WM_KEYDOWN, Key, 0);
  SendMessageW(Target, WM_KEYUP, Key, 0);
}

} // namespace

int main() {
  Application->Initialize();
  Application->CreateForm(Form1Description, Form1);
  Form1->Show();
  HWND Slider = WindowOf(*Form1->TrackBar1);
  long SourcePaints = 0, AdjustedPaints = 0;
  SetWindowSubclass(WindowOf(*Form1->Image1), &CountPaints, 1, DWORD_PTR(&SourcePaints));
  SetWindowSubclass(WindowOf(*Form1->Image2), &CountPaints, 1, DWORD_PTR(&AdjustedPaints));

  // The source picture as Load leaves it: 6000 x 4000, 24 bits, the slider enabled at 0.
  TBitmap& Source = Form1->Image1->Picture->Bitmap();
  Source.SetSize(6000, 4000, 24);
  FillPattern(Source);
  Form1->Image1->Picture->Changed();
  Form1->TrackBar1->Enabled = true;
  Form1->AdjustBrightness();
  SetFocus(Slider);

  const std::size_t Bytes = Source.BitsSize();
  std::vector<std::uint8_t> Copy(Bytes, 1);
  const std::uint8_t* Rows = Source.ScanLine(Source.Height() - 1);
  bool Right = true;
  long Steps = 0;
  const long PaintsBefore = AdjustedPaints;
  Compare(
      "Memcpy/24MP", [&] { std::memcpy(Copy.data(), Rows, Bytes); }, "SliderStep/24MP",
      [&] {
        PressKey(Slider, Right ? VK_RIGHT : VK_LEFT);
        Right = !Right;
        ++Steps;
        Form1->Image2->Repaint();
        Form1->Image1->Repaint();
      },
      "<= 2");
  if (AdjustedPaints - PaintsBefore != Steps || Form1->TrackBar1->Position.Get() != Steps % 2)
    std::printf("SliderStep: the views did not paint once a step, or the slider did not move\n");

  // The adjusted view holding each picture in turn, painted anew.
  TBitmap Small, Huge;
  Small.SetSize(1000, 1000, 24);
  Huge.SetSize(10000, 10000, 24);
  FillPattern(Small);
  FillPattern(Huge);
  const auto PaintWith = [&](TBitmap& Picture) {
    return [&] {
      std::swap(Form1->Image2->Picture->Bitmap(), Picture);
      Form1->Image2->Repaint();
      std::swap(Form1->Image2->Picture->Bitmap(), Picture);
    };
  };
  Compare("Paint/1MP", PaintWith(Small), "Paint/100MP", PaintWith(Huge), "<= 1.3");
  Application->Finalize();
  return 0;
}
