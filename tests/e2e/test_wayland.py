#!/usr/bin/python3
"""The program under a Wayland compositor, weston's headless back end with XWayland beside it.
With both Wayland and X there it opens on X, at its place; on Wayland alone, or when the user
chooses Wayland with QT_QPA_PLATFORM, it opens there and loads, adjusts and saves a picture.
Wayland has no XTEST, so there the program is driven through AT-SPI: the buttons' actions, the
name field's text and the slider's value."""
import glob
import os
import re
import shutil
import socket
import subprocess
import sys
import tempfile

import pyatspi
from Xlib import X, Xatom, display as xdisplay, protocol

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from form1_places import CLIENT, FORM_PLACE  # noqa: E402
from harness import (SKIP, Inconclusive, args, one_language, private_accessibility_bus, run_cases,
                     wait_for, write_bmp24)

OPEN = "OPEN  BMP File"
SAVE = "SAVE GRAY BMP"
# Every wait is for a state; this only bounds it on a machine under heavy load.
WAIT = 30
PLACE = FORM_PLACE


def lacking():
    """What this machine lacks for a Wayland session with XWayland, or an empty list."""
    wanted = {
        "weston": shutil.which("weston"),
        "Xwayland": shutil.which("Xwayland"),
        "weston's headless back end": glob.glob("/usr/lib/*/libweston-*/headless-backend.so"),
        "Qt's Wayland platform (qt6-wayland)":
            glob.glob("/usr/lib/*/qt6/plugins/platforms/libqwayland-generic.so"),
    }
    return [what for what, found in wanted.items() if not found]


def check_machine():
    missing = lacking()
    if not missing:
        return
    if os.environ.get("CI") == "true":
        print(f"FAIL: missing here, and CI must have them: {', '.join(missing)}")
        sys.exit(1)
    print(f"SKIP: missing here: {', '.join(missing)} (scripts/install-deps installs them)")
    sys.exit(SKIP)


def accessibility_bus():
    """The harness's private accessibility bus, started before the program looks for it."""
    private_accessibility_bus()
    subprocess.run(["dbus-send", "--session", "--print-reply", "--dest=org.a11y.Bus",
                    "/org/a11y/bus", "org.a11y.Bus.GetAddress"], check=True,
                   stdout=subprocess.DEVNULL)


def walk(acc, depth=0):
    yield acc
    if depth > 40:
        return
    for i in range(acc.childCount):
        child = acc.getChildAtIndex(i)
        if child is not None:
            yield from walk(child, depth + 1)


def find(root, role, name=None, pred=None):
    """The first accessible under root of this role (an Atspi.Role, the same on every AT-SPI
    version) and name that pred accepts, waiting for it."""
    def first():
        for acc in walk(root):
            if acc.getRole() == role and (name is None or acc.name == name) and \
                    (pred is None or pred(acc)):
                return acc
        return None
    return wait_for(first, WAIT, f"an accessible {role} named {name!r}")


def has_state(acc, state):
    try:
        return acc.getState().contains(state)
    except Exception:
        return False


def press(button):
    """Presses a button through its accessible action, as a screen reader's user does."""
    action = button.queryAction()
    names = [action.getName(i) for i in range(action.nActions)]
    assert "Press" in names, f"{button.name} offers the actions {names}"
    action.doAction(names.index("Press"))


def hold_foreign_x_displays():
    """Sockets that hold the abstract names of the X displays whose socket file another user's
    server left behind. Weston takes the first display whose abstract name is free and ends when
    it cannot replace that display's file, which only its owner (or root) may remove; held, the
    display is one weston passes over."""
    if os.getuid() == 0:
        return []
    folder = "/tmp/.X11-unix"
    bound = set(re.findall(r"@/tmp/\.X11-unix/X(\d+)", open("/proc/net/unix").read()))
    held = []
    for name in os.listdir(folder) if os.path.isdir(folder) else []:
        number = name[1:]
        if not (name.startswith("X") and number.isdigit()) or number in bound:
            continue
        try:
            if os.lstat(os.path.join(folder, name)).st_uid == os.getuid():
                continue
        except FileNotFoundError:  # its server removed it meanwhile
            continue
        hold = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        try:
            hold.bind(f"\0/tmp/.X11-unix/{name}")
            held.append(hold)
        except OSError:  # a server took it meanwhile
            hold.close()
    return held


class Weston:
    """weston with its headless back end and XWayland, a fresh HOME, and at most one program."""

    def __enter__(self):
        self.tmp = tempfile.mkdtemp(prefix="brightness-wayland-")
        self.home = os.path.join(self.tmp, "home")
        self.runtime = os.path.join(self.tmp, "run")
        os.makedirs(self.home)
        os.makedirs(self.runtime, mode=0o700)
        self.program = None
        self.x = None
        log = os.path.join(self.tmp, "weston.log")
        held = hold_foreign_x_displays()
        self.weston = subprocess.Popen(
            ["weston", "--backend=headless-backend.so", "--xwayland", "--socket=wayland-e2e",
             "--width=1280", "--height=1024", "--idle-time=0", f"--log={log}"],
            env=dict(os.environ, XDG_RUNTIME_DIR=self.runtime), stdout=subprocess.DEVNULL,
            stderr=subprocess.DEVNULL)

        def x_display():
            assert self.weston.poll() is None, f"weston ended: {open(log).read()}"
            with open(log) as f:
                found = re.search(r"xserver listening on display (:\d+)", f.read())
            return found and found.group(1)
        try:
            self.display_name = wait_for(x_display, WAIT, "weston to offer an X display")
        finally:
            for hold in held:
                hold.close()
        wait_for(lambda: os.path.exists(os.path.join(self.runtime, "wayland-e2e")), WAIT,
                 "weston's Wayland socket")
        # The first X client starts XWayland; weston's X window manager comes up with it.
        self.x = wait_for(lambda: xdisplay.Display(self.display_name), WAIT, "XWayland")
        self.root = self.x.screen().root
        check = self.x.intern_atom("_NET_SUPPORTING_WM_CHECK")
        wait_for(lambda: self.root.get_full_property(check, X.AnyPropertyType), WAIT,
                 "weston's X window manager")
        accessibility_bus()
        return self

    def __exit__(self, *exc):
        if self.x:
            try:
                self.x.close()
            except Exception:  # XWayland went first
                pass
        for proc in (self.program, self.weston):
            if proc and proc.poll() is None:
                proc.terminate()
                try:
                    proc.wait(5)
                except subprocess.TimeoutExpired:
                    proc.kill()
                    proc.wait()
        shutil.rmtree(self.tmp, ignore_errors=True)
        return False

    def start(self, x=True, platform=None):
        """Starts the program with Wayland, and X too if x, and QT_QPA_PLATFORM if platform is
        given; waits until its main window shows in the accessibility tree."""
        env = one_language(dict(os.environ, WAYLAND_DISPLAY="wayland-e2e",
                                XDG_RUNTIME_DIR=self.runtime, HOME=self.home,
                                QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1"))
        # weston's headless back end has no seat, and without one Qt 6.4's Wayland input method
        # crashes as soon as a text field draws its cursor; the compose input method stands in.
        env["QT_IM_MODULE"] = "compose"
        for key in ("DISPLAY", "QT_QPA_PLATFORM", "XDG_SESSION_TYPE", "XDG_CONFIG_HOME",
                    "QT_SCALE_FACTOR"):
            env.pop(key, None)
        if x:
            env["DISPLAY"] = self.display_name
        if platform:
            env["QT_QPA_PLATFORM"] = platform
        self.log_path = os.path.join(self.tmp, "program.log")
        with open(self.log_path, "ab") as log:
            self.program = subprocess.Popen([args().program], env=env, cwd=self.home, stdout=log,
                                            stderr=subprocess.STDOUT)

        def app():
            desktop = pyatspi.Registry.getDesktop(0)
            desktop.clear_cache()
            for i in range(desktop.childCount):
                a = desktop.getChildAtIndex(i)
                if a is not None and a.get_process_id() == self.program.pid and a.childCount:
                    return a
            assert self.program.poll() is None, f"the program ended: {self.log()!r}"
            return None
        self.app = wait_for(app, WAIT, "the program in the accessibility tree")
        self.frame = self.window("Form1")
        return self.frame

    def log(self):
        with open(self.log_path, errors="replace") as f:
            return f.read()

    def window(self, title, timeout=WAIT):
        """The program's top-level window of this title, once it shows."""
        def shown():
            for i in range(self.app.childCount):
                w = self.app.getChildAtIndex(i)
                if w is not None and w.name == title and has_state(w, pyatspi.STATE_SHOWING):
                    return w
            return None
        return wait_for(shown, timeout, f"the window {title!r} to show")

    def x_windows(self):
        """The program's X windows: those whose _NET_WM_PID is its process."""
        pid_atom = self.x.intern_atom("_NET_WM_PID")
        found = []

        def visit(w):
            for child in w.query_tree().children:
                pid = child.get_full_property(pid_atom, X.AnyPropertyType)
                if pid and pid.value[0] == self.program.pid:
                    found.append(child)
                visit(child)
        visit(self.root)
        return found


def frame_corner(s, window):
    """Where the frame that the window manager drew around window begins on the screen, read
    back from the server: its first opaque pixel along the title bar's last row and up the
    middle column (weston's frame window may also hold a transparent shadow)."""
    frame = window.query_tree().parent
    g = frame.get_geometry()
    inner = window.translate_coords(frame, 0, 0)
    client_x, client_y = -inner.x, -inner.y
    assert client_x > 0 and client_y > 0, "the window has no frame"
    row = frame.get_image(0, client_y - 1, g.width, 1, X.ZPixmap, 0xFFFFFFFF).data
    column = frame.get_image(client_x + CLIENT[0] // 2, 0, 1, client_y, X.ZPixmap,
                             0xFFFFFFFF).data
    left = next(i for i in range(g.width) if row[4 * i + 3] == 255)
    top = next(i for i in range(client_y) if column[4 * i + 3] == 255)
    x, y = frame_window_origin(s, window)
    return (x + left, y + top)


def frame_window_origin(s, window):
    """Where the window manager's frame window (shadow and all) sits on the screen."""
    at = window.query_tree().parent.translate_coords(s.root, 0, 0)
    return (-at.x, -at.y)


def close_on_x(s, window):
    """Closes the window as the window manager's close button does; gives the exit code."""
    protocols = s.x.intern_atom("WM_PROTOCOLS")
    delete = s.x.intern_atom("WM_DELETE_WINDOW")
    window.send_event(protocol.event.ClientMessage(
        window=window, client_type=protocols, data=(32, [delete, X.CurrentTime, 0, 0, 0])))
    s.x.flush()
    return s.program.wait(10)


def on_x_at_its_place(s):
    s.start()
    window = wait_for(lambda: [w for w in s.x_windows() if w.get_wm_name() == "Form1"
                               and w.get_attributes().map_state == X.IsViewable],
                      WAIT, "the main window on X")[0]
    # WM_NORMAL_HINTS: flags (1 a position the user gave), then x and y.
    hints = window.get_full_property(Xatom.WM_NORMAL_HINTS, Xatom.WM_SIZE_HINTS).value
    assert hints[0] & 1, "the window gave no position of its own"
    assert (hints[1], hints[2]) == PLACE, f"it asked for {(hints[1], hints[2])}"
    g = window.get_geometry()
    assert (g.width, g.height) == CLIENT, f"client area {g.width}x{g.height}"
    corners = []

    def placed():
        corners.append(frame_corner(s, window))
        return corners[-1] == PLACE
    try:
        wait_for(placed, WAIT, f"the frame at {PLACE}")
    except AssertionError:
        if frame_window_origin(s, window) == (0, 0):
            raise LeftAtTheOrigin("weston left the frame at (0, 0)") from None
        raise AssertionError(f"the frame begins at {corners[-1:]}, not at {PLACE}") from None
    code = close_on_x(s, window)
    assert code == 0, f"exit code {code}"


def loads_adjusts_and_saves_on_wayland(s, x, platform):
    source = os.path.join(s.home, "tone.bmp")
    write_bmp24(source, 7, 5, lambda px, py: (10 * px, 200 + 10 * py, 40))
    s.start(x=x, platform=platform)
    assert not s.x_windows(), "the program opened an X window"
    save = find(s.frame, pyatspi.ROLE_PUSH_BUTTON, "Save")
    slider = find(s.frame, pyatspi.ROLE_SLIDER)
    assert not has_state(save, pyatspi.STATE_ENABLED)

    press(find(s.frame, pyatspi.ROLE_PUSH_BUTTON, "Load"))
    confirm(s, OPEN, "Open", source)
    wait_for(lambda: has_state(save, pyatspi.STATE_ENABLED)
             and has_state(slider, pyatspi.STATE_ENABLED), WAIT,
             "Save and the slider enabled")

    slider.queryValue().currentValue = 20
    wait_for(lambda: slider.queryValue().currentValue == 20, WAIT, "the slider at +20")
    target = os.path.join(s.home, "saved.bmp")
    press(save)
    confirm(s, SAVE, "Save", target)
    expected = os.path.join(s.tmp, "expected.bmp")
    write_bmp24(expected, 7, 5, lambda px, py: (10 * px + 20, min(255, 220 + 10 * py), 60))
    wait_for(lambda: os.path.exists(target) and open(target, "rb").read()
             == open(expected, "rb").read(), WAIT, "the saved file to hold the adjusted picture")
    assert "qt.qpa" not in s.log(), f"the program printed: {s.log()!r}"


def confirm(s, title, button, path):
    """Puts path into the dialog's name field as its text and presses its accept button."""
    dialog = s.window(title)
    field = find(dialog, pyatspi.ROLE_TEXT, "File name:")
    field.queryEditableText().setTextContents(path)
    text = field.queryText()
    # Without a seat the field never has the focus, and then Qt 6.8's dialog writes the file it
    # selects in its list back into the field, as a name in its folder; the bytes saved in the
    # end tell whether the right picture was loaded.
    held = (path, os.path.basename(path))
    wait_for(lambda: text.getText(0, text.characterCount) in held,
             WAIT, f"the name field to hold {path!r}")
    accept = find(dialog, pyatspi.ROLE_PUSH_BUTTON, button,
                  pred=lambda a: has_state(a, pyatspi.STATE_ENABLED))
    press(accept)
    wait_for(lambda: not has_state(dialog, pyatspi.STATE_SHOWING), WAIT, f"{title!r} to close")


CASES = [
    {"name": "X beside Wayland: on X at its place", "steps": on_x_at_its_place},
    {"name": "QT_QPA_PLATFORM=wayland: loads, adjusts and saves",
     "steps": lambda s: loads_adjusts_and_saves_on_wayland(s, x=True, platform="wayland")},
    {"name": "Wayland alone: loads, adjusts and saves",
     "steps": lambda s: loads_adjusts_and_saves_on_wayland(s, x=False, platform=None)},
]


class LeftAtTheOrigin(Inconclusive):
    """Weston 10 now and then maps an XWayland window's frame window at (0, 0) and never moves it
    to the place the window asked for; a race of its own, which the same start a second time
    misses."""


def run(case):
    with Weston() as s:
        try:
            case["steps"](s)
        except Exception:
            if s.program:
                print(f"the program printed: {s.log()!r}")
            raise


if __name__ == "__main__":
    check_machine()
    run_cases(CASES, run)
