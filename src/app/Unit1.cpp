#include "Unit1.h"

TForm1* Form1 = nullptr;

TForm1::TForm1(TComponent* Owner) : TForm(Owner) {}

void TForm1::Button1Click(TObject*) {}

void TForm1::TrackBar1Change(TObject*) {}

void TForm1::Button2Click(TObject*) {}

void TForm1::AdjustBrightness() {
  ::AdjustBrightness(TrackBar1->Position, Image1->Picture->Bitmap(), Image2->Picture->Bitmap(),
                     BrightnessTable, ScanRow);
  // The adjusted view repaints once the handler has returned, showing the remapped rows.
  Image2->Picture->Changed();
}
