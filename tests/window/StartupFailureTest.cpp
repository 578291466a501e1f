// An error while the program starts reaches the error box, and the program still ends with 0.

#include "Program.h"
#include "WindowTestMain.h"

#include <cstdio>

namespace {

// A form description the reader refuses: the form has no such property.
const TFormDescription<TForm1> Broken{"Form1", {{"NoSuchProperty", 1}}, {}};

int Passes = 0, Failures = 0;

void Expect(bool Condition, const char* What) {
  std::printf("%s: %s\n", Condition ? "PASS" : "FAIL", What);
  (Condition ? Passes : Failures) += 1;
}

} // namespace

int main() {
  // The toolkit must exist for the box to be answered; the run below finds it already started.
  Application->Initialize();
  int Result = -1;
  const QList<TShownBox> Boxes = CaptureBoxes([&Result] { Result = RunProgram(Broken); });
  Expect(Result == 0, "the run gives 0");
  Expect(Boxes.size() == 1, "exactly one error box");
  if (!Boxes.isEmpty()) {
    Expect(Boxes[0].Title == QStringLiteral("Startupfailuretest"), "captioned with the title");
    Expect(Boxes[0].Text ==
               QStringLiteral("Error reading Form1.NoSuchProperty: Property NoSuchProperty does "
                              "not exist."),
           "the reader's message with its period");
    Expect(Boxes[0].ErrorIcon, "the error icon");
  }
  Expect(QCoreApplication::instance() == nullptr, "the toolkit is gone before the program ends");
  std::printf("%d passed, %d failed\n", Passes, Failures);
  // Returning lets static destruction run, which must not touch the toolkit again.
  return Failures == 0 ? 0 : 1;
}
