#pragma once

// What the window benchmarks do to the window, each back end with its own calls (qt/, win32/):
// make it as the program does, answer its open dialog, press the slider's keys, count paints.

#include "Unit1.h"

#include <cstdint>
#include <memory>
#include <string>

namespace WindowDriver {

// Form1 made as the program makes it and shown, for the whole run.
TForm1& ShownForm();

// A click on Load whose open dialog is confirmed with FileName; the text of the error box that
// showed instead, or empty.
std::string ClickLoad(TForm1& Form, const std::string& FileName);

// A Right or a Left key press as the keyboard sends it to the slider.
void PressKey(TForm1& Form, bool Right);

// Counts the paints that reach a control's window while it lives.
class TPaintCounter {
public:
  explicit TPaintCounter(TControl& Control);
  TPaintCounter(const TPaintCounter&) = delete;
  TPaintCounter& operator=(const TPaintCounter&) = delete;
  std::int64_t Count() const noexcept { return FCount; }

private:
  std::int64_t FCount = 0;
  // The back end's watch on the window, given up before the count.
  std::shared_ptr<void> FWatch;
};

} // namespace WindowDriver
