#pragma once

// The busy cursor of the component layer (Qt side, internal).

#include <memory>

// While the program's one thread stays away from its event loop for more than about a tenth of a
// second (a load, a save, an adjustment), the pointer shows the busy cursor over the program's
// windows, until the loop waits for the user again. The thread cannot draw anything while it
// works, so a watchdog thread of its own tells the X server through a connection of its own.
class TBusyCursor {
public:
  // None unless the application runs on an X server.
  static std::unique_ptr<TBusyCursor> ForThisDisplay();
  virtual ~TBusyCursor() = default;
  // Told by the event dispatch on each event, as it starts and as it ends.
  static void Working() noexcept;
};
