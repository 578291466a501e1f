#!/usr/bin/python3
"""Long work looks busy on Windows too: while a 300 MP picture loads or saves under wine, the X
server shows the busy cursor over the window once a tenth of a second has passed, and once the work
is done the cursor it showed before; a small picture's load, and an error box closed from the
keyboard, never show it. Every cursor the server shows is learnt from its own events (XFixes
CursorNotify) while the program works, so that none is missed however briefly it shows; the busy
cursor is known before the program starts, over a window of the window reader's own."""
import os
import subprocess

import harness
from harness import cursor_image
from wine import (OPEN, SAVE, WineSession, open_dialog, parts, wait_for, window_reader,
                  windows_path)

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
# A 100 MP save takes hardly more than the delay on a fast machine; 300 MP take three times as long.
BIG = (20000, 15000)
# The program shows the busy cursor once its work has lasted a tenth of a second; a little less is
# allowed for the server's times, which are those of its last dispatch.
DELAY = 0.09


def cursor(s):
    """The cursor the server shows now: its size, hot spot and pixels."""
    return cursor_image(s.x, s.root)[1]


def look(identity):
    """A cursor's size and pixels: its hot spot aside, which wine takes from the frame's file
    for the frames of an animated cursor and from the cursor itself for the window reader's
    copy."""
    return identity if identity[0] == "unread" else identity[:2] + identity[4:]


def busy_cursor(s):
    """How Windows' busy cursor (IDC_WAIT) looks on this server: over a window of the window
    reader's own whose cursor is a copy of it, before the program starts."""
    left, top, side = 100, 100, 80
    s.move(left + side + 50, top + side + 50)
    before = cursor(s)
    reader = subprocess.Popen(["wine", window_reader(), "--wait-cursor", str(left), str(top),
                               str(side)], env=s.env, stdin=subprocess.PIPE,
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        wait_for(lambda: s.read_windows("wait cursor")["windows"],
                 what="the window reader's window")
        s.move(left + side // 2, top + side // 2)
        return look(wait_for(lambda: (lambda c: c if c != before and c[0] > 1 else None)(
            cursor(s)), what="the cursor over the window reader's window"))
    finally:
        reader.stdin.close()
        reader.wait(60)


def showed(busy, shown):
    """Whether the busy cursor is among the cursors shown."""
    return any(look(identity) == busy for identity in shown)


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


def aside(s, title, point):
    """Moves the dialog below point, which it covers as it opens: wine sets a cursor on the window
    it last saw under the pointer, and would not yet know that a dialog just closed is gone."""
    left, top, right, bottom = s.window(title)["window"]
    if not (left <= point[0] < right and top <= point[1] < bottom):
        return
    s.read("--move", title, str(left), str(point[1] + 20))
    wait_for(lambda: s.window(title)["window"][1] == point[1] + 20, what=f"{title!r} to move")


def idle_cursor(s, point=None):
    """The cursor over the main window while the program waits, once wine has set it."""
    s.move(*(point or over_the_window(s)))
    return wait_for(lambda: (lambda c: c if c[0] > 1 else None)(cursor(s)),
                    what="the cursor over the window")


def others(watch, mark, idle):
    """The seconds each cursor other than idle showed since mark, in the order they first
    showed."""
    shown = {}
    for identity, seconds in watch.since(mark):
        if identity != idle:
            shown[identity] = shown.get(identity, 0) + seconds
    return shown


def too_soon(watch, mark, idle, busy):
    """How long the work had lasted when the busy cursor first showed since mark, if it showed
    before the delay: work starts as the cursor of the moment is replaced, and ends as the idle
    cursor comes back. A short piece of work on a loaded machine can outlast the delay, and then
    the busy cursor is right to show."""
    at, start = 0.0, None
    for identity, seconds in watch.since(mark):
        if identity == idle:
            start = None
        elif start is None:
            start = at
        if look(identity) == busy and at - start < DELAY:
            return at - start
        at += seconds
    return None


def told(shown):
    """The other cursors shown, in words for a message: their sizes and seconds."""
    return [(i[0] if i[0] == "unread" else f"{i[0]}x{i[1]}", round(t, 3)) for i, t in shown.items()]


def show(what, shown):
    """Prints what showed, with BRIGHTNESS_E2E_CURSORS set, to see the record."""
    if os.environ.get("BRIGHTNESS_E2E_CURSORS"):
        print(what, told(shown), flush=True)
    return shown


def came_back(watch, idle):
    """Whether the cursor is idle, or becomes so within a few seconds."""
    try:
        wait_for(lambda: watch.current() == idle, 10, "the cursor to come back")
        return True
    except AssertionError:
        return False


def confirm_and_watch(s, title, name, idle, busy):
    """Types name into the dialog, moves it aside and puts the pointer back over the main window,
    presses Enter and waits until the dialog's window has gone, the program is idle and
    the cursor with it. Gives the time each other cursor showed, in seconds, in the order they first
    showed, whether the idle cursor came back, and the mark in the record as Enter was pressed.
    While the busy cursor is expected the program's windows are not read until it has shown and
    gone, since the window reader's messages would wait for the work."""
    watch = s.cursors()
    s.type(name, title)
    point = over_the_window(s)
    aside(s, title, point)
    s.move(*point)
    mark = watch.mark()
    s.key("Return", pause=0)
    wait_for(lambda: not s.x_windows(title), what=f"the window {title!r} to go")
    if busy:
        try:
            wait_for(lambda: showed(busy, others(watch, mark, idle)) and watch.current() == idle,
                     120, "the busy cursor to show and go")
        except AssertionError:
            pass  # what showed is judged below
    # The window reader answers only once the program waits for the user again.
    s.wait_state("Form1", lambda t: True, 120, "the program to answer")
    back = came_back(watch, idle)
    return show(title, others(watch, mark, idle)), back, mark


def run(case):
    with WineSession() as s:
        s.x.xfixes_query_version()
        s.cursors()
        busy = busy_cursor(s)
        s.start()
        idle = idle_cursor(s)
        assert look(idle) != busy, "the window shows the busy cursor while it waits"
        open_dialog(s, "load", OPEN)
        shown, back, _ = confirm_and_watch(s, OPEN, windows_path(make_picture(s, *BIG)), idle,
                                           busy)
        s.wait_state("Form1", lambda t: parts(t)["save"]["enabled"], what="the load to end")
        assert showed(busy, shown), f"the busy cursor never showed during the load: {told(shown)}"
        # For the first tenth of a second the cursor of the moment shows, as wine draws it rather
        # than as its X cursor theme does, or as Xvfb reports an animated cursor's first frame.
        assert look(next(iter(shown))) != busy, "the busy cursor showed at once"
        assert back, "the cursor did not come back after the load"

        saved = os.path.join(s.tmp, "saved.bmp")
        open_dialog(s, "save", SAVE)
        shown, back, _ = confirm_and_watch(s, SAVE, windows_path(saved), idle, busy)
        assert showed(busy, shown), f"the busy cursor never showed during the save: {told(shown)}"
        assert back, "the cursor did not come back after the save"
        assert os.path.getsize(saved) == 54 + BIG[0] * BIG[1] * 3, "the saved file is not whole"

        open_dialog(s, "load", OPEN)
        _, back, mark = confirm_and_watch(s, OPEN, windows_path(make_picture(s, 40, 30)), idle,
                                          None)
        soon = too_soon(s.cursors(), mark, idle, busy)
        assert soon is None, \
            f"a load of a small picture showed the busy cursor (after {soon:.3f} s of work)"
        assert back, "the cursor did not come back after the small load"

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
        watch = s.cursors()
        mark = watch.mark()
        s.key("Return")
        s.wait_gone("brightness")
        # The window reader answers only once the program waits for the user again.
        s.wait_state("Form1", lambda t: True, what="the program to answer")
        back = came_back(watch, idle_beside)
        shown = show("error box", others(watch, mark, idle_beside))
        soon = too_soon(watch, mark, idle_beside, busy)
        assert soon is None, f"closing the error box showed the busy cursor (after {soon:.3f} s)"
        assert back, "the cursor did not come back after the error box"
        code = s.close(timeout=60)
        assert code == 0, f"exit code {code}"


harness.run_cases([
    {"name": "a 300 MP load and save show the busy cursor, a small load and an error box do not"},
], run, accessibility=False)
