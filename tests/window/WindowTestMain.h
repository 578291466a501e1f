#pragma once

// Runs a Qt Test class inside the real program: the application and Form1 made as the program
// makes them, the tests served by its event loop, and the window closed at the end.

#include "ErrorBox.h"
#include "Forms.h"
#include "Unit1.h"
#include "QtWindow.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QMessageBox>
#include <QPushButton>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTest>
#include <QTimer>

#include <utility>

inline QWidget* FormWidget() {
  return WidgetOf(*Form1);
}

template <class T = QWidget> T* FindWidget(const char* Name) {
  T* W = FormWidget()->findChild<T*>(QString::fromLatin1(Name));
  if (!W)
    qFatal("no widget named %s", Name);
  return W;
}

// The centre of a slider's handle, where a user grabs it.
inline QPoint SliderHandleCentre(QSlider* Slider) {
  QStyleOptionSlider Option;
  Option.initFrom(Slider);
  Option.orientation = Slider->orientation();
  Option.minimum = Slider->minimum();
  Option.maximum = Slider->maximum();
  Option.sliderPosition = Slider->sliderPosition();
  Option.sliderValue = Slider->value();
  Option.tickPosition = Slider->tickPosition();
  Option.tickInterval = Slider->tickInterval();
  return Slider->style()
      ->subControlRect(QStyle::CC_Slider, &Option, QStyle::SC_SliderHandle, Slider)
      .center();
}

// Whether the box shows the icon that Qt's own message box shows for an error.
inline bool ShowsErrorIcon(const TErrorBox& Box) {
  QMessageBox Reference;
  Reference.setIcon(QMessageBox::Critical);
  return !Box.Icon().isNull() && Box.Icon().toImage() == Reference.iconPixmap().toImage();
}

struct TShownBox {
  QString Title, Text;
  bool ErrorIcon = false;
  QDialogButtonBox::StandardButtons Buttons;
  int ButtonCount = 0;
  Qt::WindowModality Modality = Qt::NonModal;
};

// Runs Action and answers every error box it opens with a click on its OK button.
template <class F> QList<TShownBox> CaptureBoxes(F&& Action) {
  QList<TShownBox> Boxes;
  QTimer Poll;
  Poll.setInterval(5);
  QObject::connect(&Poll, &QTimer::timeout, [&Boxes] {
    auto* Box = dynamic_cast<TErrorBox*>(QApplication::activeModalWidget());
    if (!Box || !Box->isVisible())
      return;
    Boxes.append({Box->windowTitle(), Box->Message(), ShowsErrorIcon(*Box),
                  Box->ButtonBox()->standardButtons(), int(Box->ButtonBox()->buttons().size()),
                  Box->windowModality()});
    QAbstractButton* Ok = Box->ButtonBox()->button(QDialogButtonBox::Ok);
    if (Ok)
      QTest::mouseClick(Ok, Qt::LeftButton);
    else
      Box->done(0);
  });
  Poll.start();
  std::forward<F>(Action)();
  Poll.stop();
  return Boxes;
}

#define BRIGHTNESS_WINDOW_TEST_MAIN(TestClass)                                                     \
  int main(int argc, char** argv) {                                                                \
    Application->Initialize();                                                                     \
    Application->CreateForm(Form1Description, Form1);                                              \
    int Result = 1;                                                                                \
    QTimer::singleShot(0, [&] {                                                                    \
      TestClass Test;                                                                              \
      Result = QTest::qExec(&Test, argc, argv);                                                    \
      Form1->Close();                                                                              \
    });                                                                                            \
    Application->Run();                                                                            \
    return Result;                                                                                 \
  }
