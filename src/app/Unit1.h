#pragma once

#include "Brightness.h"
#include "Classes.h"
#include "ComCtrls.h"
#include "Controls.h"
#include "ExtCtrls.h"
#include "ExtDlgs.h"
#include "Forms.h"
#include "StdCtrls.h"

#include <cstdint>

// The main window: a strip of commands above the source view and the adjusted view.
class TForm1 : public TForm {
public:
  TPanel* Panel1 = nullptr;
  TPanel* Panel2 = nullptr;
  TPanel* Panel3 = nullptr;
  TImage* Image1 = nullptr;
  TImage* Image2 = nullptr;
  TOpenPictureDialog* OpenPictureDialog1 = nullptr;
  TSavePictureDialog* SavePictureDialog1 = nullptr;
  TButton* Button1 = nullptr;
  TButton* Button2 = nullptr;
  TTrackBar* TrackBar1 = nullptr;
  TLabel* Label1 = nullptr;
  TLabel* Label2 = nullptr;
  TBrightnessTable BrightnessTable{};
  std::uint8_t* ScanRow = nullptr;

  explicit TForm1(TComponent* Owner);

  void Button1Click(TObject* Sender);
  void TrackBar1Change(TObject* Sender);
  void Button2Click(TObject* Sender);
  // Remakes Image2's picture from Image1's for the slider's position.
  void AdjustBrightness();
};

extern TForm1* Form1;

// The window's components and their settings, read when the application creates Form1.
extern const TFormDescription<TForm1> Form1Description;
