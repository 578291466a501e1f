#include "Unit1.h"

TForm1* Form1 = nullptr;

TForm1::TForm1(TComponent* Owner) : TForm(Owner) {}

void TForm1::Button1Click(TObject*) {
  if (OpenPictureDialog1->Execute()) {
    Image1->Picture->LoadFromFile(OpenPictureDialog1->FileName);
    TrackBar1->Enabled = true;
    // Runs TrackBar1Change first when the slider stood elsewhere; both runs give the same picture.
    TrackBar1->Position = 0;
    Button2->Enabled = true;
    AdjustBrightness();
  } else {
    TrackBar1->Enabled = false;
    Button2->Enabled = false;
  }
}

void TForm1::TrackBar1Change(TObject*) {
  AdjustBrightness();
}

void TForm1::Button2Click(TObject*) {
  if (SavePictureDialog1->Execute())
    Image2->Picture->SaveToFile(SavePictureDialog1->FileName);
}

void TForm1::AdjustBrightness() {
  ::AdjustBrightness(TrackBar1->Position, Image1->Picture->Bitmap(), Image2->Picture->Bitmap(),
                     BrightnessTable, ScanRow);
  // The adjusted view repaints once the handler has returned, showing the remapped rows.
  Image2->Picture->Changed();
}
