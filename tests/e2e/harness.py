"""Drives the real program as a person does: a private X server, real XTEST input, the screen
read back from the server, and controls found through the accessibility tree (AT-SPI).

    with Session(wm="openbox") as s:
        s.start()
        s.click(s.find(role=Atspi.Role.PUSH_BUTTON, name="Load"))
        dialog = s.wait_window("OPEN  BMP File")
        s.type("/tmp/a.bmp")
        s.key("Return")
        s.wait_gone(dialog)
        img = s.grab(*s.extents(s.frame))
        assert s.close() == 0

Run under dbus-run-session: one session bus per test program, which the accessibility bus and
pyatspi's connection outlive Session by Session.
"""

import argparse
import atexit
import concurrent.futures
import faulthandler
import os
import select
import shlex
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time
import traceback
import zlib

import pyatspi
from gi.repository import Atspi, GLib
from Xlib import X, XK, Xatom, display as xdisplay, protocol
from Xlib.ext import xfixes, xtest

SKIP = 77
# A case that has not ended by then is stuck, whatever the machine's load: every thread's stack
# shows where it waits, and the case ends.
CASE_LIMIT = 300
STUCK_GRACE = 30  # how long a stuck case has to end its session once interrupted
PACE_MS = 70  # a key every 70 ms, a typist's pace
CLICK_MS = 60  # how long a person holds a mouse button down
DOUBLE_CLICK_GAP_MS = 120
MODIFIERS = {"ctrl": "Control_L", "control": "Control_L", "alt": "Alt_L", "shift": "Shift_L",
             "super": "Super_L"}

_args = None


def args():
    """The command line every e2e test program shares."""
    global _args
    if _args is None:
        p = argparse.ArgumentParser()
        p.add_argument("--program", required=True, help="the built brightness binary")
        p.add_argument("--suite", default="", help="the BMP Suite folder")
        p.add_argument("--wm", default="none", choices=["none", "openbox"])
        p.add_argument("-k", default="", help="run only the cases whose name holds this")
        p.add_argument("--jobs", type=int, default=None,
                       help="how many cases run side by side (default: the script's own choice)")
        p.add_argument("--screenshots", default="",
                       help="a folder where the scripts that take screenshots save them as PNG")
        p.add_argument("--case", default=None, help=argparse.SUPPRESS)
        _args = p.parse_args()
        _args.program = os.path.abspath(_args.program)
    return _args


def suite_dir():
    """The BMP Suite's folder; a test that needs it skips without it, and fails under CI."""
    path = args().suite
    if path and os.path.isdir(os.path.join(path, "g")):
        return path
    if os.environ.get("CI") == "true":
        print(f"FAIL: the BMP Suite is missing at {path!r}, which CI must have")
        sys.exit(1)
    print(f"SKIP: the BMP Suite is missing at {path!r}")
    sys.exit(SKIP)


def wait_for(pred, timeout=10.0, what="the condition", interval=0.05):
    """Polls pred until it gives a true value, which it returns; raises after timeout seconds."""
    end = time.monotonic() + timeout
    last_error = None
    value = None
    while True:
        _pump()
        try:
            value = pred()
            if value:
                return value
        except Exception as e:  # the tree changes under us while windows come and go
            last_error = e
        if time.monotonic() > end:
            extra = f" (last error: {last_error})" if last_error else f" (last value: {value!r})"
            raise AssertionError(f"timed out after {timeout} s waiting for {what}{extra}")
        time.sleep(interval)


def _pump():
    """Lets pyatspi take in the tree's change events, which keep its cache true."""
    context = GLib.MainContext.default()
    while context.pending():
        context.iteration(False)



def cursor_image(x, root):
    """The cursor the server shows now, as (serial, identity): its size, hot spot and pixels."""
    reply = x.xfixes_get_cursor_image(root)
    return reply.cursor_serial, (reply.width, reply.height, reply.xhot, reply.yhot,
                                 tuple(reply.cursor_image))


class CursorWatch:
    """Every cursor the X server shows, in turn, from the server's own events: a connection of its
    own selects XFixes CursorNotify on the root window, and a thread records each change with the
    server's time and reads the image then shown, so a cursor shown for a millisecond is in the
    record even when it went too fast for its image to be read.

    A look at the record first makes a round trip through the server (a property changed on a
    window of the watch's own, whose PropertyNotify follows every earlier CursorNotify), so it
    holds every change the server made before the look."""

    def __init__(self, display_name):
        self.x = xdisplay.Display(display_name)
        self.x.xfixes_query_version()
        self.root = self.x.screen().root
        self._window = self.root.create_window(-1, -1, 1, 1, 0, X.CopyFromParent,
                                               override_redirect=True,
                                               event_mask=X.PropertyChangeMask)
        self._atom = self.x.intern_atom("BRIGHTNESS_E2E_FENCE")
        self.x.xfixes_select_cursor_input(self.root, xfixes.XFixesDisplayCursorNotifyMask)
        # python-xlib gives the event a class of its own, so it is told by its code.
        self._cursor_notify = (self.x.query_extension(xfixes.extname).first_event
                               + xfixes.XFixesCursorNotify)
        serial, image = cursor_image(self.x, self.root)
        self._changes = [(None, serial)]  # (server time in ms, cursor serial); the first's is unknown
        self._images = {serial: image}  # the identity of each serial whose image was read
        self._done = threading.Condition()
        self._asked = 0
        self._fences = {}  # fence number: (server time, changes recorded by then)
        self._failure = None
        self._stop = False
        self._wake_read, self._wake_write = os.pipe()
        self._thread = threading.Thread(target=self._listen, daemon=True)
        self._thread.start()

    def close(self):
        self._stop = True
        os.write(self._wake_write, b"x")
        self._thread.join(10)
        os.close(self._wake_read)
        os.close(self._wake_write)
        self.x.close()

    # -- the thread -----------------------------------------------------------------------------

    def _listen(self):
        try:
            sent = 0
            while not self._stop:
                with self._done:
                    asked = self._asked
                while sent < asked:
                    sent += 1
                    self._window.change_property(self._atom, Xatom.INTEGER, 32, [sent])
                self.x.flush()
                while self.x.pending_events():
                    self._take(self.x.next_event())
                ready = select.select([self.x.fileno(), self._wake_read], [], [])[0]
                if self._wake_read in ready:
                    os.read(self._wake_read, 64)
        except Exception as e:  # the session ending under the watch, or a fault of the watch
            with self._done:
                if not self._stop:
                    self._failure = e
                self._done.notify_all()

    def _take(self, event):
        if event.type == self._cursor_notify and event.sub_code == xfixes.XFixesDisplayCursorNotify:
            with self._done:
                self._changes.append((event.timestamp, event.cursor_serial))
                known = event.cursor_serial in self._images
            if not known:
                # Whatever the server shows by the time it answers, the answer names its serial.
                serial, image = cursor_image(self.x, self.root)
                with self._done:
                    self._images[serial] = image
        elif event.type == X.PropertyNotify and event.window == self._window:
            # Each fence changes the property once, and the server answers them in turn.
            with self._done:
                self._fences[len(self._fences) + 1] = (event.time, len(self._changes))
                self._done.notify_all()

    # -- looks at the record --------------------------------------------------------------------

    def _fence(self, timeout=30):
        """(server time, changes recorded) once every change the server made so far is in."""
        with self._done:
            self._asked += 1
            number = self._asked
        os.write(self._wake_write, b"f")
        with self._done:
            if not self._done.wait_for(lambda: number in self._fences or self._failure
                                       or not self._thread.is_alive(), timeout):
                raise AssertionError(f"the cursor watch did not answer within {timeout} s")
            if number not in self._fences:
                raise AssertionError(f"the cursor watch ended: {self._failure!r}")
            return self._fences[number]

    def identity(self, serial):
        """A cursor's size, hot spot and pixels, or ("unread", serial) if it went too fast."""
        with self._done:
            return self._images.get(serial, ("unread", serial))

    def mark(self):
        """A point in the record: the server's time now and the changes made by then."""
        return self._fence()

    def current(self):
        """The identity of the cursor the server shows now."""
        _, count = self._fence()
        with self._done:
            serial = self._changes[count - 1][1]
        return self.identity(serial)

    def since(self, mark):
        """Every cursor shown from mark until now, in turn, as (identity, seconds shown), the
        cursor shown at mark first."""
        start, first = mark
        end, count = self._fence()
        with self._done:
            changes = self._changes[first - 1:count]
        times = [start] + [t for t, _ in changes[1:]] + [end]
        shown = []
        for (_, serial), begin, until in zip(changes, times, times[1:]):
            identity = self.identity(serial)
            # Server times are 32-bit milliseconds.
            seconds = ((until - begin) & 0xFFFFFFFF) / 1000
            if shown and shown[-1][0] == identity:
                shown[-1] = (identity, shown[-1][1] + seconds)
            else:
                shown.append((identity, seconds))
        return shown


class Image:
    """A rectangle of the screen as the X server holds it."""

    def __init__(self, x, y, width, height, data):
        self.x, self.y, self.width, self.height, self.data = x, y, width, height, data

    def pixel(self, x, y):
        """(r, g, b) at (x, y), relative to the rectangle."""
        i = (y * self.width + x) * 4
        b, g, r = self.data[i], self.data[i + 1], self.data[i + 2]
        return (r, g, b)

    def save_png(self, path):
        """Writes the rectangle to path as an 8-bit RGB PNG."""
        rows = b"".join(b"\0" + bytes(c for x in range(self.width) for c in self.pixel(x, y))
                        for y in range(self.height))

        def chunk(kind, data):
            return (len(data).to_bytes(4, "big") + kind + data
                    + zlib.crc32(kind + data).to_bytes(4, "big"))
        header = (self.width.to_bytes(4, "big") + self.height.to_bytes(4, "big")
                  + bytes((8, 2, 0, 0, 0)))
        with open(path, "wb") as f:
            f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header)
                    + chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))


def _alive(acc):
    try:
        acc.getRole()
        return True
    except Exception:
        return False


def role_value(role):
    """An Atspi.Role, given as one or as its constant's name in words ("push button" for
    Atspi.Role.PUSH_BUTTON): AT-SPI's own English names differ between its versions."""
    if role is None or isinstance(role, (Atspi.Role, int)):
        return role
    value = getattr(Atspi.Role, role.upper().replace(" ", "_"), None)
    if value is None:
        raise ValueError(f"no Atspi.Role is called {role!r}")
    return value


def role_is(acc, *roles):
    """Whether acc has one of these roles, compared by value."""
    return acc.getRole() in [role_value(r) for r in roles]


def _safe(pred, acc):
    try:
        return pred(acc)
    except Exception:
        return False


def _walk(acc, depth=0, limit=40):
    yield acc
    if depth >= limit:
        return
    try:
        count = acc.childCount
    except Exception:
        return
    for i in range(count):
        try:
            child = acc.getChildAtIndex(i)
        except Exception:
            continue
        if child is not None:
            yield from _walk(child, depth + 1, limit)


def _matches(acc, role, name, description, pred):
    try:
        if role is not None and acc.getRole() != role:
            return False
        if name is not None and acc.name != name:
            return False
        if description is not None and acc.description != description:
            return False
        return pred is None or pred(acc)
    except Exception:
        return False


_bus_runtime = None


def private_accessibility_bus():
    """Puts the accessibility bus of this program's session bus in a folder of its own.

    Without XDG_RUNTIME_DIR the bus launcher binds ~/.cache/at-spi/bus, which every session of
    the same user shares: a launcher left over from an earlier session, or another session's,
    takes that socket over or removes it, and the program and this test then meet on no bus.
    """
    global _bus_runtime
    if _bus_runtime or os.environ.get("BRIGHTNESS_E2E_BUS_SHARED"):
        return
    _bus_runtime = tempfile.mkdtemp(prefix="brightness-e2e-bus-")
    atexit.register(shutil.rmtree, _bus_runtime, True)
    subprocess.run(["dbus-send", "--session", "--print-reply", "--dest=org.freedesktop.DBus",
                    "/org/freedesktop/DBus", "org.freedesktop.DBus.UpdateActivationEnvironment",
                    f"dict:string:string:XDG_RUNTIME_DIR,{_bus_runtime}"], check=True,
                   stdout=subprocess.DEVNULL)


def one_language(env):
    """Sets env to the C locale's English, whose texts the scripts look for: Qt picks its texts from
    LANGUAGE before LC_ALL, LC_MESSAGES and LANG, so a tester's LANGUAGE=de would override LANG."""
    for key in [k for k in env if k.startswith("LC_")]:
        del env[key]
    env.update(LANG="C.UTF-8", LANGUAGE="C")
    return env


class _NotRegistered(Exception):
    pass


class Session:
    """One private X server (with openbox when asked), a fresh HOME, and at most one program."""

    def __init__(self, wm=None, scale=None, home=None, env=None, screen="1280x1024x24",
                 accessibility=True):
        self.wm = args().wm if wm is None else wm
        self.accessibility = accessibility  # off for a program that reads no AT-SPI bus (wine)
        self.scale = scale
        self.tmp = tempfile.mkdtemp(prefix="brightness-e2e-")
        self.home = home or os.path.join(self.tmp, "home")
        self.extra_env = env or {}
        self.screen = screen
        self.program = None
        self.app = None
        self.frame = None
        self._procs = []
        self._cursor_watch = None

    # -- the X server and the desktop around the program -------------------------------------

    def __enter__(self):
        os.makedirs(self.home, exist_ok=True)
        runtime = os.path.join(self.tmp, "run")
        os.makedirs(runtime, mode=0o700, exist_ok=True)
        read_fd, write_fd = os.pipe()
        xvfb = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_fd), "-screen", "0", self.screen, "-nolisten", "tcp",
             "-noreset"], pass_fds=(write_fd,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_fd)
        self._procs.append(xvfb)
        number = b""
        while not number.endswith(b"\n"):
            ready, _, _ = select.select([read_fd], [], [], 15)
            chunk = os.read(read_fd, 16) if ready else b""
            if not chunk:
                raise RuntimeError("Xvfb did not start")
            number += chunk
        os.close(read_fd)
        self.display_name = ":" + number.decode().strip()
        self.env = dict(os.environ)
        self.env.update({
            "DISPLAY": self.display_name,
            "HOME": self.home,
            "XDG_RUNTIME_DIR": runtime,
            "QT_QPA_PLATFORM": "xcb",
            "QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1",
        })
        one_language(self.env)
        for key in ("XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME", "QT_SCALE_FACTOR",
                    "QT_SCREEN_SCALE_FACTORS", "QT_AUTO_SCREEN_SCALE_FACTOR"):
            self.env.pop(key, None)
        if self.scale:
            self.env["QT_SCALE_FACTOR"] = str(self.scale)
        self.env.update(self.extra_env)
        self.x = xdisplay.Display(self.display_name)
        self.root = self.x.screen().root
        if self.wm == "openbox":
            # Openbox runs its startup command once it has taken over the screen and its
            # windows; a window mapped before that is taken over without the focus.
            started = os.path.join(self.tmp, "openbox-started")
            self._procs.append(subprocess.Popen(
                ["openbox", "--sm-disable", "--startup", shlex.join(["touch", started])],
                env=self.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))
            wait_for(lambda: os.path.exists(started), 60, "openbox to finish starting")
            check = self.x.intern_atom("_NET_SUPPORTING_WM_CHECK")
            wait_for(lambda: self.root.get_full_property(check, X.AnyPropertyType),
                     what="openbox to manage the screen")
        if not self.accessibility:
            return self
        private_accessibility_bus()
        # The program looks for the accessibility bus when it starts, so the bus must be up first.
        subprocess.run(["dbus-send", "--session", "--print-reply", "--dest=org.a11y.Bus",
                        "/org/a11y/bus", "org.a11y.Bus.GetAddress"], check=True,
                       stdout=subprocess.DEVNULL)
        pyatspi.Registry.getDesktop(0)
        return self

    def __exit__(self, *exc):
        if self.program and self.program.poll() is None:
            self.program.kill()
            self.program.wait()
        if self._cursor_watch:
            self._cursor_watch.close()
        for proc in reversed(self._procs):
            if proc.poll() is None:
                proc.terminate()
                try:
                    proc.wait(5)
                except subprocess.TimeoutExpired:
                    proc.kill()
        try:
            self.x.close()
        except Exception:
            pass
        shutil.rmtree(self.tmp, ignore_errors=True)
        return False

    def cursors(self):
        """The session's CursorWatch, recording from the first call on."""
        if not self._cursor_watch:
            self._cursor_watch = CursorWatch(self.display_name)
        return self._cursor_watch

    # -- the program ----------------------------------------------------------------------------

    def start(self, program=None, timeout=20):
        """Starts the program and waits until its main window is on screen, in the tree and holds
        the focus.

        On a loaded machine the toolkit's bridge now and then never registers with the
        accessibility registry; such a start is retried once, and said so.
        """
        for attempt in (1, 2):
            try:
                return self._start(program, timeout / 2 if attempt == 1 else timeout)
            except _NotRegistered as e:
                if attempt == 2:
                    raise AssertionError(str(e)) from None
                print(f"note: {e}; starting the program again", flush=True)
                self.program.kill()
                self.program.wait()

    def _start(self, program, timeout):
        self.log_path = os.path.join(self.tmp, "program.log")
        with open(self.log_path, "ab") as log:
            self.program = subprocess.Popen([program or args().program], env=self.env,
                                            cwd=self.home, stdout=log, stderr=subprocess.STDOUT)
        pid = self.program.pid

        def find_app():
            desktop = pyatspi.Registry.getDesktop(0)
            desktop.clear_cache()
            for i in range(desktop.childCount):
                app = desktop.getChildAtIndex(i)
                if app is not None and app.get_process_id() == pid and app.childCount > 0:
                    return app
            return None

        try:
            self.app = wait_for(find_app, timeout, "the program in the accessibility tree")
        except AssertionError as e:
            desktop = pyatspi.Registry.getDesktop(0)
            seen = [(a.name, a.get_process_id(), a.childCount) for a in
                    (desktop.getChildAtIndex(i) for i in range(desktop.childCount)) if a]
            raise _NotRegistered(f"{e}; program pid {pid}, exit {self.program.poll()}, "
                                 f"applications seen {seen}; it printed: {self.log()!r}") from None
        self.frame = wait_for(lambda: self.top_level("Form1"), timeout, "the main window")
        wait_for(lambda: self.showing(self.frame), timeout, "the main window to show")
        # A window manager hands the new window the focus a moment later; keys before that are lost.
        wait_for(lambda: self.x_focused("Form1"), timeout, "the main window to take the focus")
        return self.program

    def log(self):
        """What the program has printed so far."""
        with open(self.log_path, errors="replace") as f:
            return f.read()

    def exited(self):
        """The exit code once the program has ended, else None."""
        return self.program.poll()

    def close(self, timeout=10):
        """Closes the main window as a window manager's close button does; gives the exit code."""
        window = self.x_window("Form1")
        protocols = self.x.intern_atom("WM_PROTOCOLS")
        delete = self.x.intern_atom("WM_DELETE_WINDOW")
        event = protocol.event.ClientMessage(window=window, client_type=protocols,
                                             data=(32, [delete, X.CurrentTime, 0, 0, 0]))
        window.send_event(event)
        self.x.flush()
        try:
            return self.program.wait(timeout)
        except subprocess.TimeoutExpired:
            raise AssertionError("the program did not end after its window was closed")

    # -- the accessibility tree -----------------------------------------------------------------

    def top_levels(self):
        return [self.app.getChildAtIndex(i) for i in range(self.app.childCount)]

    def top_level(self, name):
        """The program's top-level window with this name (its title), or None."""
        for acc in self.top_levels():
            if acc is not None and acc.name == name and _alive(acc):
                return acc
        return None

    def _matching(self, role, name, description, pred, root):
        role = role_value(role)
        base = root if root is not None else self.app
        return (a for a in _walk(base) if _matches(a, role, name, description, pred))

    def find_all(self, role=None, name=None, description=None, pred=None, root=None):
        """Every accessible under root (default: the program) that matches; role as role_value."""
        return list(self._matching(role, name, description, pred, root))

    def find(self, role=None, name=None, description=None, pred=None, root=None, timeout=10):
        """The first accessible under root (default: the program) that matches, waiting for it;
        the walk stops at the first match."""
        what = f"an accessible role={role!r} name={name!r} description={description!r}"
        return wait_for(lambda: next(self._matching(role, name, description, pred, root), None),
                        timeout, what)

    def wait_window(self, title, timeout=10, active=True):
        """A top-level window of the program, found by its title, once it shows and, unless
        active is False, holds the focus: a window manager hands that over a moment later, and a
        key pressed before it goes to the window underneath."""
        acc = wait_for(lambda: self.top_level(title), timeout, f"the window {title!r}")
        wait_for(lambda: self.showing(acc), timeout, f"the window {title!r} to show")
        if active:
            wait_for(lambda: self.x_focused(title), timeout, f"the window {title!r} to take the focus")
        return acc

    def wait_focused(self, acc, timeout=10):
        """Waits until acc holds the keyboard focus, as keys meant for it need."""
        wait_for(lambda: acc.getState().contains(pyatspi.STATE_FOCUSED), timeout,
                 f"{acc.name or acc.getRole().value_nick!r} to take the focus")

    def wait_gone(self, acc, timeout=10, what="the window to close"):
        wait_for(lambda: not _alive(acc) or not self.showing(acc), timeout, what)

    @staticmethod
    def showing(acc):
        try:
            return acc.getState().contains(pyatspi.STATE_SHOWING)
        except Exception:
            return False

    @staticmethod
    def text(acc):
        """The text a screen reader reads for acc: its Text interface, else its name."""
        try:
            t = acc.queryText()
            return t.getText(0, t.characterCount)
        except NotImplementedError:
            return acc.name

    @staticmethod
    def extents(acc):
        """(x, y, width, height) on the screen."""
        e = acc.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        return (e.x, e.y, e.width, e.height)

    def dump(self, root=None):
        """The tree as text, for a failing test's message."""
        lines = []
        for acc in _walk(root if root is not None else self.app):
            try:
                lines.append(f"{acc.getRole().value_nick} {acc.name!r} {acc.description!r}")
            except Exception:
                pass
        return "\n".join(lines)

    # -- X input, through XTEST -----------------------------------------------------------------

    def xdotool(self, *argv):
        subprocess.run(["xdotool", *map(str, argv)], env=self.env, check=True,
                       stdout=subprocess.DEVNULL)

    def pointer(self):
        """Where the X server has the pointer, on the screen."""
        reply = self.root.query_pointer()
        return (reply.root_x, reply.root_y)

    def move(self, x, y, timeout=5):
        """Moves the pointer and waits until the server reports it there."""
        xtest.fake_input(self.x, X.MotionNotify, x=x, y=y)
        self.x.sync()
        wait_for(lambda: self.pointer() == (x, y), timeout, f"the pointer at {x},{y}",
                 interval=0.005)

    def _button(self, button):
        xtest.fake_input(self.x, X.ButtonPress, button)
        self.x.sync()
        time.sleep(CLICK_MS / 1000)
        xtest.fake_input(self.x, X.ButtonRelease, button)
        self.x.sync()

    def _centre(self, target):
        """A screen point (x, y) as given, or the centre of an accessible."""
        if isinstance(target, tuple):
            return target
        ex, ey, ew, eh = self.extents(target)
        return ex + ew // 2, ey + eh // 2

    def click(self, target, button=1, double=False, pause=0):
        """Clicks the centre of an accessible, or a screen point (x, y); pause is what the person
        then waits, in seconds."""
        self.move(*self._centre(target))
        self._button(button)
        if double:
            time.sleep(DOUBLE_CLICK_GAP_MS / 1000)
            self._button(button)
        if pause:
            time.sleep(pause)

    def wheel(self, target, notches):
        """Turns the mouse wheel over the centre of an accessible, or a screen point: notches up
        (X button 4) when positive, down (button 5) when negative, at a person's pace."""
        self.move(*self._centre(target))
        for _ in range(abs(notches)):
            self._button(4 if notches > 0 else 5)
            time.sleep(PACE_MS / 1000)

    def _keymap(self):
        if not hasattr(self, "_spare"):
            low = self.x.display.info.min_keycode
            count = self.x.display.info.max_keycode - low + 1
            mapping = self.x.get_keyboard_mapping(low, count)
            self._spare = [low + i for i, syms in enumerate(mapping) if not any(syms)]
            self._mapped = {}
        return self._spare, self._mapped

    def _keycode(self, keysym):
        """(keycode, shift) that give keysym. A keysym not on the map gets a spare keycode of its
        own for the rest of the session: taking it away again after the key, as xdotool does,
        loses the key whenever the program reads the map only after it was taken away."""
        spare, mapped = self._keymap()
        if keysym in mapped:
            return mapped[keysym], False
        for code, index in self.x.keysym_to_keycodes(keysym):
            if index in (0, 1):
                return code, index == 1
        if not spare:
            raise AssertionError(f"no spare keycode left for keysym {keysym:#x}")
        code = spare.pop(0)
        self.x.change_keyboard_mapping(code, [(keysym,) * 2])
        self.x.sync()
        mapped[keysym] = code
        return code, False

    def _tap(self, keysyms, delay_ms):
        """Presses keysyms in turn, holds them for half the pace, lets go in reverse."""
        codes = []
        for keysym in keysyms:
            code, shift = self._keycode(keysym)
            if shift:
                codes.append(self._keycode(XK.XK_Shift_L)[0])
            codes.append(code)
        for code in codes:
            xtest.fake_input(self.x, X.KeyPress, code)
        self.x.sync()
        time.sleep(delay_ms / 2000)
        for code in reversed(codes):
            xtest.fake_input(self.x, X.KeyRelease, code)
        self.x.sync()
        time.sleep(delay_ms / 2000)

    @staticmethod
    def _keysym(name):
        keysym = XK.string_to_keysym(MODIFIERS.get(name.lower(), name))
        if keysym == X.NoSymbol:
            raise ValueError(f"no keysym is called {name!r}")
        return keysym

    @staticmethod
    def _char_keysym(char):
        """The keysym that types char: Latin-1 ones are their code, others Unicode keysyms."""
        special = {"\n": XK.XK_Return, "\t": XK.XK_Tab}
        if char in special:
            return special[char]
        code = ord(char)
        return code if 0x20 <= code <= 0x7E or 0xA0 <= code <= 0xFF else 0x01000000 | code

    def focused_text(self, timeout=10):
        """The editable text that holds the keyboard focus, once one does."""
        def focused(acc):
            state = acc.getState()
            return (state.contains(pyatspi.STATE_FOCUSED) and state.contains(pyatspi.STATE_EDITABLE)
                    and acc.queryText() is not None)
        return wait_for(lambda: next((a for a in _walk(self.app) if _safe(focused, a)), None),
                        timeout, "a text field with the keyboard focus")

    def type(self, text, delay_ms=PACE_MS, field=None, timeout=10):
        """Types text at a person's pace into the focused field (or field), then reads the field
        back through AT-SPI until it holds the text typed over its selection or at its caret."""
        field = field or self.focused_text()
        t = field.queryText()
        before = t.getText(0, -1)
        if t.getNSelections() > 0:
            start, end = t.getSelection(0)
        else:
            start = end = t.caretOffset
        expected = before[:start] + text + before[end:]
        keysyms = [self._char_keysym(c) for c in text]
        for keysym in keysyms:
            self._keycode(keysym)  # every keysym on the map before the first key
        for keysym in keysyms:
            self._tap([keysym], delay_ms)
        try:
            wait_for(lambda: self.text(field) == expected, timeout, "the typed text")
        except AssertionError:
            raise AssertionError(f"typed {text!r}: the field holds {self.text(field)!r}, "
                                 f"not {expected!r}") from None

    def select_all(self, field=None, timeout=5):
        """Ctrl+A in the focused field (or field), once its whole text reads as selected."""
        field = field or self.focused_text()
        self.key("ctrl+a")

        def all_selected():
            t = field.queryText()
            count = t.characterCount
            return count == 0 or (t.getNSelections() > 0 and t.getSelection(0) == (0, count))
        wait_for(all_selected, timeout, "Ctrl+A to select the whole name")

    def key(self, *keys, delay_ms=PACE_MS, pause=0):
        """Presses each key in turn, xdotool's names: "Return", "ctrl+a", "KP_Enter"; pause is
        what the person then waits, in seconds."""
        for key in keys:
            self._tap([self._keysym(part) for part in key.split("+")], delay_ms)
        if pause:
            time.sleep(pause)

    # -- the screen -----------------------------------------------------------------------------

    def grab(self, x, y, width, height):
        """The screen's pixels in that rectangle, as the X server holds them."""
        reply = self.root.get_image(x, y, width, height, X.ZPixmap, 0xFFFFFFFF)
        return Image(x, y, width, height, reply.data)

    def popup_shown(self):
        """Whether a popup of the program is on screen (a completion list, a combo box's list):
        an override-redirect window of its process, mapped."""
        pid_atom = self.x.intern_atom("_NET_WM_PID")
        for window in self.root.query_tree().children:
            try:
                attrs = window.get_attributes()
                if attrs.map_state != X.IsViewable or not attrs.override_redirect:
                    continue
                pid = window.get_full_property(pid_atom, X.AnyPropertyType)
            except Exception:  # a window that went away meanwhile
                continue
            if pid and pid.value[0] == self.program.pid:
                return True
        return False

    def x_focused(self, name):
        """Whether the X server gives the keyboard focus to the program's window with this title."""
        return self.x.get_input_focus().focus.id in [w.id for w in self.x_windows(name)]

    def x_windows(self, name):
        """The program's top-level X windows with this title, the newest last."""
        out = subprocess.run(["xdotool", "search", "--all", "--pid", str(self.program.pid),
                              "--name", f"^{name}$"], env=self.env, capture_output=True,
                             text=True).stdout.split()
        return [self.x.create_resource_object("window", int(w)) for w in out]

    def x_window(self, name):
        """The top-level X window of the program with this title."""
        windows = self.x_windows(name)
        if not windows:
            raise AssertionError(f"no X window named {name!r}")
        return windows[-1]


def _share_accessibility_bus():
    """Starts the accessibility bus once for every case process of this session bus: each
    setting its own folder for it would pull the socket away from the others."""
    private_accessibility_bus()
    subprocess.run(["dbus-send", "--session", "--print-reply", "--dest=org.a11y.Bus",
                    "/org/a11y/bus", "org.a11y.Bus.GetAddress"], check=True,
                   stdout=subprocess.DEVNULL)
    os.environ["BRIGHTNESS_E2E_BUS_SHARED"] = "1"


def _run_apart(names, jobs, accessibility):
    """Runs each case in a process of its own, jobs at a time; gives the exit code.

    A case still running after CASE_LIMIT seconds waits on something that never comes: its stacks
    are printed, it and every process it started are ended, and it runs once more on a server and
    in a process of its own. A case that fails is not run again."""
    if accessibility:
        # A second's work: stuck, it shows its stacks and ends the script long before ctest would.
        faulthandler.dump_traceback_later(60, exit=True)
        _share_accessibility_bus()
        faulthandler.cancel_dump_traceback_later()

    def attempt(name):
        case = subprocess.Popen([sys.executable, os.path.abspath(sys.argv[0]), *sys.argv[1:],
                                 "--case", name], stdout=subprocess.PIPE,
                                stderr=subprocess.STDOUT, start_new_session=True)
        output = bytearray()

        def read_to_end(seconds):
            """Takes in what the case prints until it closes its output; False after seconds."""
            deadline = time.monotonic() + seconds
            while True:
                left = max(0, deadline - time.monotonic())
                ready, _, _ = select.select([case.stdout], [], [], left)
                if not ready:
                    return False
                chunk = os.read(case.stdout.fileno(), 65536)
                if not chunk:
                    return True
                output.extend(chunk)

        stuck = not read_to_end(CASE_LIMIT)
        if stuck:
            print(f"STUCK {os.path.basename(sys.argv[0])} {name} (wm={args().wm}): still running "
                  f"after {CASE_LIMIT} s; its stacks follow its output", flush=True)
            # The stacks come from the case's C-level handler, which needs no free interpreter;
            # then an interrupt lets its session end its server.
            case.send_signal(signal.SIGUSR1)
            time.sleep(1)
            case.send_signal(signal.SIGINT)
            read_to_end(STUCK_GRACE)
            # Not reaped yet, the case keeps its group's number from going to another process.
            # What it left running gets a terminate first: a killed X server leaves its socket
            # file behind, which another user's server cannot take over.
            for ending in (signal.SIGTERM, signal.SIGKILL):
                try:
                    os.killpg(case.pid, ending)
                except ProcessLookupError:
                    break
                time.sleep(2)
        output.extend(case.stdout.read())
        case.stdout.close()
        case.wait()
        return stuck, case.returncode, output.decode(errors="replace")

    def one(name):
        stuck, code, output = attempt(name)
        if stuck:
            _, code, again = attempt(name)
            output += f"\nnote: {name} was stuck; it ran once more:\n{again}"
        return name, code, output

    codes = {}
    with concurrent.futures.ThreadPoolExecutor(jobs) as pool:
        for future in concurrent.futures.as_completed([pool.submit(one, n) for n in names]):
            name, code, output = future.result()
            codes[name] = code
            print(output, end="" if output.endswith("\n") else "\n", flush=True)
    failed = [n for n in names if codes[n] not in (0, SKIP)]
    if failed:
        print(f"{len(failed)} case(s) failed: {', '.join(failed)}")
        return 1
    return SKIP if all(codes[n] == SKIP for n in names) else 0


class _StuckCase:
    """Once a case that runs in this process has run for CASE_LIMIT seconds: prints every
    thread's stack and interrupts the case, so that its session still ends its processes; half a
    minute on, ends the script."""

    def __init__(self, name):
        self._timers = [threading.Timer(CASE_LIMIT, self._interrupt, (name,)),
                        threading.Timer(CASE_LIMIT + 30, os._exit, (1,))]
        for timer in self._timers:
            timer.daemon = True
            timer.start()

    @staticmethod
    def _interrupt(name):
        print(f"STUCK {name}: still running after {CASE_LIMIT} s; the stacks:", flush=True)
        faulthandler.dump_traceback(file=sys.stdout, all_threads=True)
        sys.stdout.flush()
        # A signal, unlike a flag, also wakes a wait in the system: KeyboardInterrupt follows.
        os.kill(os.getpid(), signal.SIGINT)

    def cancel(self):
        for timer in self._timers:
            timer.cancel()


class Inconclusive(Exception):
    """Raised by a case whose run proved nothing either way, through a race outside the program;
    its message says what happened, and the case runs again."""


def _run_to_a_conclusion(run, case, runs):
    for attempt in range(1, runs + 1):
        try:
            return run(case)
        except Inconclusive as e:
            if attempt == runs:
                raise AssertionError(f"{e}, {runs} times") from None
            print(f"note: {e}; the case runs once more", flush=True)


def run_cases(cases, run, jobs=1, accessibility=True, runs=2):
    """Runs run(case) for every case of a table (each with a "name"); exits 1 if any failed.
    With jobs above 1 (or --jobs), that many cases run side by side, each in a process of its
    own with its own X server, for scripts whose cases take their time at a person's pace;
    accessibility=False for programs that read no accessibility bus. A case that raises
    Inconclusive runs again, up to runs times in all."""
    chosen = [c for c in cases if (not args().k or args().k in c["name"])
              and (args().case is None or args().case == c["name"])]
    jobs = args().jobs or jobs
    if args().case is None and jobs > 1 and len(chosen) > 1:
        sys.exit(_run_apart([c["name"] for c in chosen], jobs, accessibility))
    if args().case is not None:
        # The process that started this case watches its time and asks for its stacks.
        faulthandler.register(signal.SIGUSR1, file=sys.stdout, all_threads=True)
    failed = []
    for case in chosen:
        name = case["name"]
        started = time.monotonic()
        stuck = _StuckCase(name) if args().case is None else None
        try:
            _run_to_a_conclusion(run, case, runs)
            print(f"PASS {name} ({time.monotonic() - started:.1f} s, wm={args().wm})", flush=True)
        except Exception:
            failed.append(name)
            print(f"FAIL {name} (wm={args().wm})", flush=True)
            traceback.print_exc()
        finally:
            if stuck:
                stuck.cancel()
    if failed:
        print(f"{len(failed)} case(s) failed: {', '.join(failed)}")
        sys.exit(1)


def centre_pixel(s, acc):
    """The screen colour at the centre of an accessible."""
    x, y, w, h = s.extents(acc)
    return s.grab(x + w // 2, y + h // 2, 1, 1).pixel(0, 0)


def views_show(s, rgb, timeout=10):
    """Waits until both of the main window's views show a picture of colour rgb."""
    views = [s.find(role="image", name=n) for n in ("Source picture", "Adjusted picture")]
    wait_for(lambda: all(centre_pixel(s, v) == rgb for v in views), timeout=timeout,
             what=f"both views to show the colour {rgb}")


def write_bmp24(path, width, height, pixel):
    """Writes a bottom-up 24-bit BMP whose pixel (x, y), y from the top, is pixel(x, y) = (r, g, b)."""
    stride = (width * 3 + 3) // 4 * 4
    rows = []
    for y in reversed(range(height)):
        row = bytearray()
        for x in range(width):
            r, g, b = pixel(x, y)
            row += bytes((b, g, r))
        rows.append(bytes(row) + bytes(stride - len(row)))
    data = b"".join(rows)
    header = (b"BM" + (54 + len(data)).to_bytes(4, "little") + bytes(4) + (54).to_bytes(4, "little")
              + (40).to_bytes(4, "little") + width.to_bytes(4, "little", signed=True)
              + height.to_bytes(4, "little", signed=True) + (1).to_bytes(2, "little")
              + (24).to_bytes(2, "little") + bytes(4) + len(data).to_bytes(4, "little") + bytes(16))
    with open(path, "wb") as f:
        f.write(header + data)
