#!/usr/bin/python3
"""Long work looks busy on Windows too: while a 100 MP picture loads or saves under wine, the X
server shows the busy cursor over the window once a tenth of a second has passed, and once the work
is done the cursor it showed before; a small picture's load, and an error box closed from the
keyboard, never show it. The cursor is read from the server (XFixes GetCursorImage) while the
program works."""
import os
import subprocess
import time

import harness
from wine import OPEN, SAVE, WineSession, open_dialog, parts, wait_for, windows_path

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
BIG = (10000, 10000)


def cursor(s):
    """The cursor the server shows now: its size, hot spot and pixels."""
    reply = s.x.xfixes_get_cursor_image(s.root)
    return (reply.width, reply.height, reply.xhot, reply.yhot, tuple(reply.cursor_image))


def over_the_window(s):
    """A point inside the main window's adjusted view, where the pointer rests during each case."""
    left, top, right, bottom = parts(s.window("Form1"))["right"]["window"]
    return right - 20, bottom - 20


def make_picture(s, width, height):
    path = os.path.join(s.tmp, f"picture-{width}x{height}.bmp")
    subprocess.run(["/usr/bin/python3", os.path.join(ROOT, "scripts", "make-bmp"), str(width),
                    str(height), path], check=True)
    return path


def beside(s, rect):
    """A point of the main window's views that rect does not cover."""
    for pane in ("right", "left"):
        left, top, right, bottom = parts(s.window("Form1"))[pane]["window"]
        for x, y in ((right - 20, bottom - 20), (left + 20, bottom - 20), (right - 20, top + 20),
                     (left + 20, top + 20)):
            if not (rect[0] <= x < rect[2] and rect[1] <= y < rect[3]):
                return x, y
    raise AssertionError(f"{rect} covers both views")


def idle_cursor(s, point=None):
    """The cursor over the main window while the program waits, once wine has set it."""
    s.move(*(point or over_the_window(s)))
    return wait_for(lambda: (lambda c: c if c[0] > 1 else None)(cursor(s)),
                    what="the cursor over the window")


def confirm_and_watch(s, title, name, idle, seconds):
    """Types name into the dialog, puts the pointer back over the main window (the dialog may lie
    there), presses Enter and reads the cursor every 20 ms until the dialog's window has gone and
    the cursor is idle again after another, or has stayed idle for two seconds. Gives the time
    each other cursor showed, in seconds, in the order they first showed. The program's windows
    are not read meanwhile, since that waits for the program."""
    s.type(name, title)
    s.move(*over_the_window(s))
    s.key("Return", pause=0)
    shown = {}  # in the order first seen
    start = last = time.monotonic()
    image, gone = cursor(s), None
    while True:
        time.sleep(0.02)
        now, seen = time.monotonic(), cursor(s)
        shown[image] = shown.get(image, 0) + now - last
        if gone is None and not s.x_windows(title):
            gone = now
        if gone is not None and seen == idle and (image != idle or now - gone > 2):
            break
        image, last = seen, now
        assert now - start < seconds, f"the work did not end within {seconds} s"
    shown.pop(idle, None)
    return shown


def run(case):
    with WineSession() as s:
        s.x.xfixes_query_version()
        s.start()
        idle = idle_cursor(s)
        open_dialog(s, "load", OPEN)
        shown = confirm_and_watch(s, OPEN, windows_path(make_picture(s, *BIG)), idle, 120)
        s.wait_state("Form1", lambda t: parts(t)["save"]["enabled"], what="the load to end")
        assert shown, "no busy cursor showed during the load"
        busy = max(shown, key=shown.get)
        assert shown[busy] > 0.5, f"the busy cursor showed for {shown[busy]:.2f} s of the load"
        # For the first tenth of a second the cursor of the moment shows, as wine draws it rather
        # than as its X cursor theme does, or as Xvfb reports an animated cursor's first frame.
        assert next(iter(shown)) != busy, "the busy cursor showed at once"

        saved = os.path.join(s.tmp, "saved.bmp")
        open_dialog(s, "save", SAVE)
        shown = confirm_and_watch(s, SAVE, windows_path(saved), idle, 120)
        assert busy in shown, "the save did not show the load's busy cursor"
        assert os.path.getsize(saved) == 54 + BIG[0] * BIG[1] * 3, "the saved file is not whole"

        open_dialog(s, "load", OPEN)
        shown = confirm_and_watch(s, OPEN, windows_path(make_picture(s, 40, 30)), idle, 10)
        assert busy not in shown, "a load of a small picture showed the busy cursor"

        # An error box closed from the keyboard, the pointer resting on the main window beside
        # it: no move of the pointer puts the cursor back, so the program must.
        broken = os.path.join(s.tmp, "notes.bmp")
        with open(broken, "w") as f:
            f.write("not a picture\n")
        open_dialog(s, "load", OPEN)
        s.type(windows_path(broken), OPEN)
        s.key("Return")
        box = s.wait_window("brightness")["window"]
        s.move(*beside(s, box))
        idle_beside = idle_cursor(s, beside(s, box))
        s.key("Return")
        shown = {}
        end = time.monotonic() + 2
        while time.monotonic() < end:
            shown[cursor(s)] = True
            time.sleep(0.02)
        s.wait_gone("brightness")
        assert busy not in shown, "closing the error box showed the busy cursor"
        assert cursor(s) == idle_beside, "the cursor did not come back after the error box"
        code = s.close(timeout=60)
        assert code == 0, f"exit code {code}"


harness.run_cases([
    {"name": "a 100 MP load and save show the busy cursor, a small load and an error box do not"},
], run, accessibility=False)
