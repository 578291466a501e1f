#include "BusyCursor.h"

#include <QAbstractEventDispatcher>
#include <QGuiApplication>
#include <QWindow>

#include <xcb/xcb.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace {

using TClock = std::chrono::steady_clock;

// How long the thread may stay away from the event loop before it looks busy.
constexpr auto BusyAfter = std::chrono::milliseconds(100);
// The watch of the X cursor font; its mask is the next glyph.
constexpr std::uint16_t WatchGlyph = 150;

class TWatchdog : public TBusyCursor {
public:
  explicit TWatchdog(xcb_connection_t* Connection) : FConnection(Connection) {
    const char Font[] = "cursor";
    const xcb_font_t Glyphs = xcb_generate_id(FConnection);
    xcb_open_font(FConnection, Glyphs, std::uint16_t(std::strlen(Font)), Font);
    FWatch = xcb_generate_id(FConnection);
    xcb_create_glyph_cursor(FConnection, FWatch, Glyphs, Glyphs, WatchGlyph, WatchGlyph + 1, 0, 0,
                            0, 0xFFFF, 0xFFFF, 0xFFFF);
    xcb_close_font(FConnection, Glyphs);
    xcb_flush(FConnection);
    FWindows = ShownWindows();
    FBlocking = QObject::connect(QAbstractEventDispatcher::instance(),
                                 &QAbstractEventDispatcher::aboutToBlock, [this] { Idle(); });
    FThread = std::thread([this] { Watch(); });
    Current.store(this, std::memory_order_release);
  }

  ~TWatchdog() override {
    Current.store(nullptr, std::memory_order_release);
    QObject::disconnect(FBlocking);
    {
      const std::lock_guard<std::mutex> Lock(FMutex);
      FStop = true;
    }
    FWake.notify_one();
    FThread.join();
    xcb_disconnect(FConnection);
  }

  static std::atomic<TWatchdog*> Current;

  // At every event: the main thread is working from now on. Other threads' events do not count.
  void Working() noexcept {
    if (std::this_thread::get_id() != FMainThread || FRestoring)
      return;
    FLastWork.store(TClock::now().time_since_epoch().count(), std::memory_order_relaxed);
    if (FBusy.load(std::memory_order_relaxed))
      return;
    {
      const std::lock_guard<std::mutex> Lock(FMutex);
      FBusy.store(true, std::memory_order_relaxed);
    }
    FWake.notify_one();
  }

private:
  // Main thread: the event loop is about to wait for the user.
  void Idle() {
    if (!FBusy.load(std::memory_order_relaxed))
      return;
    std::vector<xcb_window_t> Windows = ShownWindows();
    bool Shown = false;
    {
      const std::lock_guard<std::mutex> Lock(FMutex);
      FBusy.store(false, std::memory_order_relaxed);
      FWindows = std::move(Windows);
      Shown = std::exchange(FShown, false);
      FFired = false;
    }
    if (!Shown)
      return;
    // Qt puts back each window's own cursor when an override cursor goes; any events that this
    // sends are no work of the program's.
    FRestoring = true;
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    QGuiApplication::restoreOverrideCursor();
    FRestoring = false;
  }

  // The watchdog thread.
  void Watch() {
    std::unique_lock<std::mutex> Lock(FMutex);
    while (!FStop) {
      if (!FBusy.load(std::memory_order_relaxed) || FFired) {
        FWake.wait(Lock);
        continue;
      }
      const TClock::time_point Due =
          TClock::time_point(TClock::duration(FLastWork.load(std::memory_order_relaxed))) +
          BusyAfter;
      if (TClock::now() < Due) {
        FWake.wait_until(Lock, Due);
        continue;
      }
      FFired = true;
      if (FWindows.empty())
        continue;
      for (xcb_window_t Window : FWindows)
        xcb_change_window_attributes(FConnection, Window, XCB_CW_CURSOR, &FWatch);
      // A round trip, so that the server has the busy cursor before Idle can put Qt's back.
      std::free(xcb_get_input_focus_reply(FConnection, xcb_get_input_focus(FConnection), nullptr));
      // Windows gone since they were listed give errors, which are of no interest.
      while (xcb_generic_event_t* Event = xcb_poll_for_event(FConnection))
        std::free(Event);
      FShown = true;
    }
  }

  // Main thread: the program's windows on the screen.
  static std::vector<xcb_window_t> ShownWindows() {
    std::vector<xcb_window_t> Windows;
    for (QWindow* Window : QGuiApplication::topLevelWindows())
      if (Window->handle() && Window->isVisible())
        Windows.push_back(xcb_window_t(Window->winId()));
    return Windows;
  }

  const std::thread::id FMainThread = std::this_thread::get_id();
  xcb_connection_t* FConnection;
  xcb_cursor_t FWatch = 0;
  QMetaObject::Connection FBlocking;
  std::mutex FMutex;
  std::condition_variable FWake;
  std::atomic<bool> FBusy{false};
  std::atomic<TClock::rep> FLastWork{0};
  bool FFired = false; // this stretch of work has been seen as busy
  bool FShown = false; // and the busy cursor set
  bool FStop = false;
  bool FRestoring = false; // main thread only
  std::vector<xcb_window_t> FWindows;
  std::thread FThread;
};

std::atomic<TWatchdog*> TWatchdog::Current{nullptr};

} // namespace

std::unique_ptr<TBusyCursor> TBusyCursor::ForThisDisplay() {
  if (QGuiApplication::platformName() != QLatin1String("xcb") ||
      !QAbstractEventDispatcher::instance())
    return nullptr;
  xcb_connection_t* Connection = xcb_connect(nullptr, nullptr);
  if (xcb_connection_has_error(Connection)) {
    xcb_disconnect(Connection);
    return nullptr;
  }
  return std::make_unique<TWatchdog>(Connection);
}

void TBusyCursor::Working() noexcept {
  if (TWatchdog* Watchdog = TWatchdog::Current.load(std::memory_order_acquire))
    Watchdog->Working();
}
