"""Drives the Windows build as a person does: the program under wine on the harness's private X
server (bare or under openbox), real XTEST input, the screen read back, and the windows read from a
second Win32 process in the same prefix, the project's window reader (win32/WindowReader.cpp).

    with WineSession() as s:
        s.start()
        s.click(centre(control(s.window("Form1"), text="Load")))
        s.wait_window("OPEN  BMP File")
        s.type(windows_path("/tmp/a.bmp"), "OPEN  BMP File")
        s.key("Return")
        assert s.close() == 0

Each session has a prefix of its own, copied from a template that is booted once and kept beside
the build, and one warm wineserver whose output goes to a file: a wine service that inherits a
pipe holds it open until the wineserver ends.
"""

import fcntl
import json
import os
import shutil
import struct
import subprocess
import tempfile
import zlib

from Xlib import X

import harness
from harness import PACE_MS, Session, args

WINE_ENV = {"WINEDEBUG": "-all", "WINEDLLOVERRIDES": "mscoree=;mshtml=;winemenubuilder.exe=d"}
DPI = 96
# Windows' own default, which Wine's differs from: keyboard cues hidden until the keyboard is used.
KEYBOARD_CUES = "1000028012000000"
# Each look through the window reader starts a wine process: on a loaded machine a state takes a few
# of them to be seen.
WAIT = 30


def wait_for(pred, timeout=WAIT, what="the condition"):
    """The harness's wait, with room for the window reader's pace."""
    return harness.wait_for(pred, timeout, what)


def _build_dir():
    """The build folder that holds the program (build/src/app/brightness.exe)."""
    return os.path.dirname(os.path.dirname(os.path.dirname(args().program)))


def window_reader():
    """The built window reader, beside the program's build."""
    return os.environ.get("BRIGHTNESS_WINDOW_READER") or os.path.join(
        _build_dir(), "tests", "e2e", "win32", "brightness_window_reader.exe")


def _run(argv, env, log):
    """Runs a step of wine's set-up with its output in log; a failure says what wine printed."""
    log.flush()
    start = log.tell()
    code = subprocess.run(argv, env=env, stdin=subprocess.DEVNULL, stdout=log,
                          stderr=subprocess.STDOUT, timeout=300).returncode
    if code:
        with open(log.name, "rb") as f:
            f.seek(start)
            said = f.read()[-2000:].decode(errors="replace")
        raise AssertionError(f"{argv} ended with {code}; it printed: {said!r}")


def _wine_version():
    return subprocess.run(["wine", "--version"], capture_output=True, text=True).stdout.strip()


def template():
    """A prefix as `wineboot -i` makes it, at 96 DPI with Windows' default keyboard cues, made once;
    sessions copy it."""
    path = os.environ.get("BRIGHTNESS_WINE_TEMPLATE") or os.path.join(
        _build_dir(), "tests", "e2e", "wine-template")
    stamp = f"{_wine_version()} {DPI} {KEYBOARD_CUES}\n"
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path + ".lock", "w") as lock:
        fcntl.flock(lock, fcntl.LOCK_EX)  # the scripts that ctest runs side by side wait for one
        made = os.path.join(path, "made")
        if os.path.exists(made) and open(made).read() == stamp:
            return path
        shutil.rmtree(path, ignore_errors=True)
        env = dict(os.environ, WINEPREFIX=path, **WINE_ENV)
        env.pop("DISPLAY", None)
        with open(path + ".log", "wb") as log:
            _run(["wine", "wineboot", "-i"], env, log)
            _run(["wine", "reg", "add", r"HKCU\Control Panel\Desktop", "/v", "LogPixels", "/t",
                  "REG_DWORD", "/d", str(DPI), "/f"], env, log)
            _run(["wine", "reg", "add", r"HKCU\Control Panel\Desktop", "/v", "UserPreferencesMask",
                  "/t", "REG_BINARY", "/d", KEYBOARD_CUES, "/f"], env, log)
            _run(["wineserver", "-w"], env, log)  # the registry is on disk once it has ended
        with open(made, "w") as f:
            f.write(stamp)
        return path


def _copy_prefix(source, target):
    """A prefix of the session's own; the system's files, which nothing writes, are hard links."""
    windows = os.path.join("drive_c", "windows")
    shutil.copytree(source, target, symlinks=True,
                    ignore=lambda d, names: ["windows"] if d == os.path.join(source, "drive_c")
                    else [])
    subprocess.run(["cp", "-al", os.path.join(source, windows), os.path.join(target, windows)],
                   check=True)


def save_png(image, path):
    """Writes a harness Image as a PNG, to look at what a case saw."""
    rows = b"".join(b"\0" + bytes(c for x in range(image.width) for c in image.pixel(x, y))
                    for y in range(image.height))

    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data
                + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n"
                + chunk(b"IHDR", struct.pack(">IIBBBBB", image.width, image.height, 8, 2, 0, 0, 0))
                + chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))


def nodes(tree):
    """A window of the window reader's answer and every window under it."""
    yield tree
    for child in tree.get("children", []):
        yield from nodes(child)


def dump(tree, depth=0):
    """The tree as text, for a failing test's message."""
    lines = [f"{'  ' * depth}{tree['class']} {tree['text']!r} id={tree['id']} "
             f"enabled={tree['enabled']} visible={tree['visible']} window={tree['window']}"]
    for child in tree.get("children", []):
        lines.append(dump(child, depth + 1))
    return "\n".join(lines)


def control(tree, cls=None, text=None, name=None, pred=None):
    """The first window under tree (tree included) of this class, text and MSAA name."""
    for node in nodes(tree):
        if ((cls is None or node["class"].lower() == cls.lower())
                and (text is None or node["text"] == text)
                and (name is None or (node["msaa"] or {}).get("name") == name)
                and (pred is None or pred(node))):
            return node
    raise AssertionError(f"no window class={cls!r} text={text!r} name={name!r} in\n{dump(tree)}")


def size(rect):
    """(width, height) of a rectangle [left, top, right, bottom]."""
    return (rect[2] - rect[0], rect[3] - rect[1])


def place(node, parent):
    """(left, top, width, height) of a window, relative to its parent's client area."""
    return (node["window"][0] - parent["client"][0], node["window"][1] - parent["client"][1],
            *size(node["window"]))


def centre(node):
    """The screen point in the middle of a window's client area."""
    left, top, right, bottom = node["client"]
    return ((left + right) // 2, (top + bottom) // 2)


def windows_path(path):
    """How a Windows program names a file of this machine: drive Z: is the root."""
    return "Z:" + os.path.abspath(path).replace("/", "\\")


class WineSession(Session):
    """A harness session whose program runs under wine in a prefix and wineserver of its own."""

    def __init__(self, dpi=None, typed="", ming=None, **kwargs):
        """typed: the characters off the keyboard map that the case will type; ming: a face of
        the host's that Wine's font replacements give for 細明體, which Wine has not."""
        super().__init__(accessibility=False, **kwargs)
        self.dpi = dpi
        self.typed = typed
        self.ming = ming

    def __enter__(self):
        super().__enter__()
        try:
            # Wine reads the keyboard map when it starts and misses keys while it takes in a
            # change, so spare keycodes for the case's characters are given out before.
            for char in self.typed:
                self._keycode(self._char_keysym(char))
            self._start_wine()
        except BaseException:
            self.__exit__(None, None, None)
            raise
        return self

    def _start_wine(self):
        prefix = os.path.join(self.tmp, "prefix")
        _copy_prefix(template(), prefix)
        self.env.update(WINE_ENV, WINEPREFIX=prefix)
        self.wine_log = os.path.join(self.tmp, "wine.log")
        with open(self.wine_log, "ab") as log:
            # Warm while the session lasts, and gone half a minute after its last program ends,
            # should the session itself be killed.
            _run(["wineserver", "-p30"], self.env, log)
            self._wineserver = True
            if self.dpi:
                _run(["wine", "reg", "add", r"HKCU\Control Panel\Desktop", "/v", "LogPixels",
                      "/t", "REG_DWORD", "/d", str(self.dpi), "/f"], self.env, log)
            if self.ming:
                _run(["wine", "reg", "add", r"HKCU\Software\Wine\Fonts\Replacements", "/v",
                      "細明體", "/t", "REG_SZ", "/d", self.ming, "/f"], self.env, log)
        # The first start brings up wine's services, which takes its time.
        self.read(timeout=300)

    def __exit__(self, *exc):
        shots = os.environ.get("BRIGHTNESS_E2E_SHOTS")
        if exc[0] and shots and getattr(self, "x", None):
            os.makedirs(shots, exist_ok=True)
            width, height = (int(n) for n in self.screen.split("x")[:2])
            save_png(self.grab(0, 0, width, height),
                     os.path.join(shots, os.path.basename(self.tmp) + ".png"))
        if self.program and self.program.poll() is None:
            self.program.kill()
            self.program.wait()
        if getattr(self, "_wineserver", False):
            with open(self.wine_log, "ab") as log:
                subprocess.run(["wineserver", "-k"], env=self.env, stdout=log, stderr=log)
                subprocess.run(["wineserver", "-w"], env=self.env, stdout=log, stderr=log)
        return super().__exit__(*exc)

    # -- the program ----------------------------------------------------------------------------

    def start(self, program=None, timeout=WAIT):
        """Starts the program under wine and waits until its window shows and holds the focus."""
        self.log_path = os.path.join(self.tmp, "program.log")
        with open(self.log_path, "ab") as log:
            self.program = subprocess.Popen(["wine", program or args().program], env=self.env,
                                            cwd=self.home, stdin=subprocess.DEVNULL, stdout=log,
                                            stderr=subprocess.STDOUT)
        self.wait_window("Form1", timeout)
        return self.program

    # -- the windows, read through the window reader -------------------------------------------

    def read(self, *argv, timeout=60):
        """What the window reader prints for argv. Now and then, on a loaded machine, wine ends at
        once with 1 before the reader runs, with no word from wine; a second start then goes
        through. Its output goes to files, which wine's services may keep open."""
        command = ["wine", window_reader(), *argv]
        for attempt in (1, 2):
            with tempfile.TemporaryFile(dir=self.tmp) as out, \
                    tempfile.TemporaryFile(dir=self.tmp) as err:
                code = subprocess.run(command, env=self.env, stdin=subprocess.DEVNULL, stdout=out,
                                      stderr=err, timeout=timeout).returncode
                out.seek(0)
                err.seek(0)
                said, complained = out.read(), err.read()
            if code == 0:
                return said
            if said or complained or attempt == 2:
                raise AssertionError(f"{command} ended with {code}; it printed {said[-2000:]!r} "
                                     f"and, as errors, {complained[-2000:]!r}")
            print(f"note: {command} ended with {code} at once, saying nothing; wine starts it "
                  "once more", flush=True)

    def read_windows(self, title=None):
        """The window reader's answer: every top-level window captioned title, with its tree, or
        every visible top-level window without title."""
        return json.loads(self.read(*([title] if title else [])))

    def keeps_ui_state(self):
        """Whether the system keeps the keyboard cues' state (WM_QUERYUISTATE) at all."""
        return json.loads(self.read("--keeps-uistate"))["keeps_uistate"]

    def window(self, title):
        """The visible top-level window captioned title, with its tree, or None."""
        shown = [w for w in self.read_windows(title)["windows"] if w["visible"]]
        return shown[-1] if shown else None

    def wait_window(self, title, timeout=WAIT, active=True):
        """The program's top-level window captioned title, once it shows and, unless active is
        False, is the active window in Win32 and gets the keyboard on the X server."""
        wait_for(lambda: self.x_windows(title), timeout, f"the X window {title!r}")
        tree = wait_for(lambda: self._active(title, active), timeout, f"the window {title!r}")
        if active and self.wm == "none" and not self.x_focused(title):
            # With no window manager the keyboard goes where the pointer is, as a person knows.
            self.move(*centre(tree))
        if active:
            wait_for(lambda: self.x_focused(title), timeout,
                     f"the window {title!r} to take the focus")
        return tree

    def _active(self, title, active):
        tree = self.window(title)
        return tree if tree and (not active or tree["active"] == tree["hwnd"]) else None

    def x_focused(self, name):
        """Whether keys reach the program's window with this title: it has the X focus, or, with
        no window manager to give the focus, the pointer lies on it."""
        focus = self.x.get_input_focus().focus
        ids = [w.id for w in self.x_windows(name)]
        if isinstance(focus, int):  # PointerRoot
            child = self.root.query_pointer().child
            return focus == X.PointerRoot and bool(child) and child.id in ids
        return focus.id in ids

    def wait_gone(self, title, timeout=WAIT):
        wait_for(lambda: self.window(title) is None, timeout, f"the window {title!r} to close")

    def wait_state(self, title, pred, timeout=WAIT, what="the state"):
        """The window's tree once pred(tree) holds."""
        return wait_for(lambda: (lambda t: t if t and pred(t) else None)(self.window(title)),
                        timeout, what)

    @staticmethod
    def focused(tree):
        """The window that holds the keyboard focus in this tree's thread."""
        return control(tree, pred=lambda n: n["hwnd"] == tree["focus"])

    # -- typing, read back through the window reader --------------------------------------------

    def type(self, text, title, delay_ms=PACE_MS, timeout=WAIT):
        """Types text at a person's pace into the focused field of the window captioned title,
        then reads the field back until it holds the text typed over its selection."""
        field = self.focused(self.window(title))
        before = field["text"]
        start, end = field.get("selection") or (len(before), len(before))
        expected = before[:start] + text + before[end:]
        keysyms = [self._char_keysym(c) for c in text]
        _, mapped = self._keymap()
        off_map = [c for c, k in zip(text, keysyms) if k not in mapped and
                   not any(index in (0, 1) for _, index in self.x.keysym_to_keycodes(k))]
        assert not off_map, f"{''.join(off_map)!r} is not on the keyboard map: give it to typed="
        for keysym in keysyms:
            self._tap([keysym], delay_ms)
        try:
            wait_for(lambda: self.focused(self.window(title))["text"] == expected, timeout,
                     "the typed text")
        except AssertionError:
            got = self.focused(self.window(title))["text"]
            raise AssertionError(
                f"typed {text!r}: the field holds {got!r}, not {expected!r}") from None


def run_cases(cases, jobs=1, **session):
    """Runs each case's steps(s) with the program started in a WineSession of its own (made with
    session and the case's own "session" arguments), and expects exit code 0 once its window
    closes; jobs as the harness's run_cases."""
    def run(case):
        with WineSession(**session, **case.get("session", {})) as s:
            s.start()
            case["steps"](s)
            code = s.close()
            assert code == 0, f"exit code {code}"
    harness.run_cases(cases, run, jobs=jobs, accessibility=False)


# -- the program's window ---------------------------------------------------------------------

OPEN = "OPEN  BMP File"
SAVE = "SAVE GRAY BMP"


def parts(tree):
    """The main window's parts by their place: its three panels, then the controls."""
    panes = sorted(tree["children"], key=lambda c: (c["window"][1], c["window"][0]))
    assert len(panes) == 3, f"the window holds {len(panes)} windows, not 3:\n{dump(tree)}"
    strip = panes[0]
    return {"strip": strip, "left": panes[1], "right": panes[2],
            "load": control(strip, text="Load"), "save": control(strip, text="Save"),
            "slider": control(strip, cls="msctls_trackbar32")}


def view_pixel(s, pane, picture_size, x, y):
    """The screen colour of pixel (x, y) of a picture of picture_size centred in a pane's view,
    which fills the pane inside its one-pixel bevel."""
    left, top, right, bottom = pane["window"]
    width, height = right - left - 2, bottom - top - 2
    return s.grab(left + 1 + (width - picture_size[0]) // 2 + x,
                  top + 1 + (height - picture_size[1]) // 2 + y, 1, 1).pixel(0, 0)


def open_dialog(s, button, title):
    """Clicks Load or Save and gives the dialog once it holds the focus."""
    s.click(centre(parts(s.window("Form1"))[button]))
    return s.wait_window(title)


def confirm(s, title, name):
    """Types name into the dialog's name field and presses Enter once; the dialog must close."""
    s.type(name, title)
    s.key("Return")
    s.wait_gone(title)


def load(s, path):
    open_dialog(s, "load", OPEN)
    confirm(s, OPEN, windows_path(path))


def message_text(box):
    """The text of a message box: its static of id 0xFFFF."""
    return control(box, cls="Static", pred=lambda n: n["id"] == 0xFFFF)["text"]


def slider_at(s, value):
    """The main window's tree once the slider stands at value."""
    return s.wait_state("Form1", lambda t: parts(t)["slider"]["trackbar"]["pos"] == value,
                        what=f"the slider at {value}")


# -- the windows' icon --------------------------------------------------------------------------

def _icon_image(words, size):
    """Pixels as (r, g, b) over black, from 0xAARRGGBB words."""
    return [tuple(((w >> shift) & 0xFF) * (w >> 24) // 255 for shift in (16, 8, 0))
            for w in words[:size * size]]


def _difference(a, b):
    """The mean difference of two images' channels, 0 to 255."""
    return sum(abs(x - y) for p, q in zip(a, b) for x, y in zip(p, q)) / (3 * len(a))


def check_program_icon(s, title, sizes=(32, 16)):
    """The program's window captioned title shows the program's own icon at each size, big and
    small, as the X server gets it from wine (_NET_WM_ICON): the icon the exe holds, and not
    Windows' generic program icon nor wine's logo, which wine shows for a window without one.
    A second process cannot read a window's icon through Win32 under wine: WM_GETICON reaches
    no other process there, so the window reader draws the icons to compare with."""
    window = s.x_window(title)
    words = window.get_full_property(s.x.intern_atom("_NET_WM_ICON"), X.AnyPropertyType)
    shown = {}
    values = list(words.value) if words else []
    while len(values) >= 2:
        width, height = values[0], values[1]
        shown[(width, height)] = [v & 0xFFFFFFFF for v in values[2:2 + width * height]]
        values = values[2 + width * height:]
    program = s.program.args[1]
    if not program.startswith("Z:"):
        program = windows_path(program)
    for size in sizes:
        assert (size, size) in shown, \
            f"the window {title!r} shows no {size}x{size} icon: it has {sorted(shown)}"
        out = s.read("--icons", program, str(size))
        drawn = {name: _icon_image([int(hexes[i:i + 8], 16) for i in range(0, len(hexes), 8)],
                                   size)
                 for name, hexes in json.loads(out).items() if hexes}
        assert "program" in drawn, "the window reader cannot draw the program's own icon"
        image = _icon_image(shown[(size, size)], size)
        apart = {name: _difference(image, other) for name, other in drawn.items()}
        assert apart["program"] < 8 and all(apart["program"] * 4 < d for name, d in apart.items()
                                            if name != "program"), \
            f"the window {title!r} shows a {size}x{size} icon that is not the program's: its " \
            f"mean difference to each icon (0 to 255) is {apart}"
