#pragma once

#include "Classes.h"
#include "Controls.h"

class TNativeTrackBar;

enum TTrackBarOrientation { trHorizontal, trVertical };
enum TTickMark { tmBottomRight, tmTopLeft, tmBoth };
enum TTickStyle { tsNone, tsAuto };

// A slider over Min..Max. Setting Position from the program runs OnChange only when the value
// differs; every scroll notification from the user's mouse or keys runs it, after the position has
// moved, even when it did not change.
class TTrackBar : public TWinControl {
public:
  explicit TTrackBar(TComponent* AOwner);

  int GetMin() const noexcept { return FMin; }
  void SetMin(int Value);
  int GetMax() const noexcept { return FMax; }
  void SetMax(int Value);
  int GetPosition() const noexcept { return FPosition; }
  void SetPosition(int Value);
  int GetFrequency() const noexcept { return FFrequency; }
  void SetFrequency(int Value);
  int GetLineSize() const noexcept { return FLineSize; }
  void SetLineSize(int Value);
  int GetPageSize() const noexcept { return FPageSize; }
  void SetPageSize(int Value);
  int GetSelStart() const noexcept { return FSelStart; }
  void SetSelStart(int Value);
  int GetSelEnd() const noexcept { return FSelEnd; }
  void SetSelEnd(int Value);
  TTickMark GetTickMarks() const noexcept { return FTickMarks; }
  void SetTickMarks(TTickMark Value);
  TTickStyle GetTickStyle() const noexcept { return FTickStyle; }
  void SetTickStyle(TTickStyle Value);
  TTrackBarOrientation GetOrientation() const noexcept { return FOrientation; }
  void SetOrientation(TTrackBarOrientation Value);

  TProperty<TTrackBar, int, &TTrackBar::GetMin, &TTrackBar::SetMin> Min{this};
  TProperty<TTrackBar, int, &TTrackBar::GetMax, &TTrackBar::SetMax> Max{this};
  TProperty<TTrackBar, int, &TTrackBar::GetPosition, &TTrackBar::SetPosition> Position{this};
  TProperty<TTrackBar, int, &TTrackBar::GetFrequency, &TTrackBar::SetFrequency> Frequency{this};
  TProperty<TTrackBar, int, &TTrackBar::GetLineSize, &TTrackBar::SetLineSize> LineSize{this};
  TProperty<TTrackBar, int, &TTrackBar::GetPageSize, &TTrackBar::SetPageSize> PageSize{this};
  TProperty<TTrackBar, int, &TTrackBar::GetSelStart, &TTrackBar::SetSelStart> SelStart{this};
  TProperty<TTrackBar, int, &TTrackBar::GetSelEnd, &TTrackBar::SetSelEnd> SelEnd{this};
  TProperty<TTrackBar, TTickMark, &TTrackBar::GetTickMarks, &TTrackBar::SetTickMarks> TickMarks{
      this};
  TProperty<TTrackBar, TTickStyle, &TTrackBar::GetTickStyle, &TTrackBar::SetTickStyle> TickStyle{
      this};
  TProperty<TTrackBar, TTrackBarOrientation, &TTrackBar::GetOrientation, &TTrackBar::SetOrientation>
      Orientation{this};

  bool ReadProperty(const TPropertyReader& Reader) override;

  TNotifyEvent OnChange;

private:
  friend struct TNativeEvents;
  TNativeTrackBar& Slider() const noexcept;
  // The user moved the slider: the position is the platform slider's, told to OnChange.
  void UserScrolled();
  void Changed();
  // Brings Position inside Min..Max, telling the change, and gives the platform's slider it.
  void KeepPositionInRange();
  // Gives the platform's slider its orientation, ticks and selection.
  void ApplyLook();

  int FMin = 0, FMax = 10, FPosition = 0;
  int FFrequency = 1, FLineSize = 1, FPageSize = 2;
  int FSelStart = 0, FSelEnd = 0;
  TTickMark FTickMarks = tmBottomRight;
  TTickStyle FTickStyle = tsAuto;
  TTrackBarOrientation FOrientation = trHorizontal;
};
