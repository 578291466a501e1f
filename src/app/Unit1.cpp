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
  try {
    ::AdjustBrightness(TrackBar1->Position, Image1->Picture->Bitmap(), Image2->Picture->Bitmap(),
                       BrightnessTable, ScanRow);
  } catch (...) {
    // A picture without its adjusted copy could be neither shown nor saved, so the window goes
    // back to how it starts rather than show a copy that no longer matches the slider.
    for (TImage* Image : {Image1, Image2}) {
      Image->Picture->Bitmap().Clear();
      Image->Picture->Changed();
    }
    TrackBar1->Enabled = false;
    Button2->Enabled = false;
    TrackBar1->Position = 0;
    throw;
  }
  // The adjusted view repaints once the handler has returned, reading the rows through the table.
  Image2->Picture->Changed();
}
