#pragma once

// The busy cursor of the component layer (Win32 side, internal).

// The layer's own names first: windows.h defines some of them as macros.
#include "Graphics.h"

#include <windows.h>

// When the program's one thread works on after a dialog or message box closes (a load, a save),
// the pointer over its windows shows the busy cursor once a tenth of a second has passed, until
// the thread waits for the user again. The thread cannot act while it works, so as the work
// starts it sets an animated cursor that the system plays by itself: the cursor of the moment for
// a tenth of a second, then the busy one.
class TBusyCursor {
public:
  // A dialog or message box has closed: what the thread does from here on may take long.
  static void Working() noexcept;
  // The thread waits for the user again: the pointer gets back the cursor it had.
  static void Waiting() noexcept;
};

// Waits for the user for its life, as a dialog or message box does; the work after may be long.
class TUserWait {
public:
  TUserWait() noexcept { TBusyCursor::Waiting(); }
  ~TUserWait() { TBusyCursor::Working(); }
  TUserWait(const TUserWait&) = delete;
  TUserWait& operator=(const TUserWait&) = delete;
};

// An animated cursor that shows First for a tenth of a second, then the system's busy cursor;
// null if either cannot be read.
HCURSOR DelayedBusyCursor(HCURSOR First);
