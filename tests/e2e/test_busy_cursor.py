#!/usr/bin/python3
"""Long work looks busy: while a 300 MP picture loads or saves, the X server shows the busy cursor
over the window, and once the work is done the cursor it showed before; a small picture's load
never shows it. Every cursor the server shows is learnt from its own events (XFixes CursorNotify)
while the program works, so that none is missed however briefly it shows.
"""
import os
import subprocess

import pyatspi
from Xlib import X
from harness import Session, cursor_image, run_cases, wait_for

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
# The watch of the X cursor font; its mask is the next glyph.
WATCH_GLYPH = 150
# The program shows the busy cursor once its work has lasted a tenth of a second; a little less is
# allowed for the server's times, which are those of its last dispatch.
DELAY = 0.095


def cursor(s):
    """The cursor the server shows now: its size, hot spot and pixels."""
    return cursor_image(s.x, s.root)[1]


def watch_cursor(s):
    """The X cursor font's watch as this server shows it, seen over a window of the test's own."""
    font = s.x.open_font("cursor")
    watch = font.create_glyph_cursor(font, WATCH_GLYPH, WATCH_GLYPH + 1, (0, 0, 0),
                                     (65535, 65535, 65535))
    window = s.root.create_window(0, 0, 60, 60, 0, X.CopyFromParent, override_redirect=True,
                                  cursor=watch)
    window.map()
    s.x.sync()
    s.move(30, 30)
    before = cursor(s)
    image = wait_for(lambda: cursor(s), what="the watch over the test's window")
    window.destroy()
    font.close()
    s.x.sync()
    assert image == before, "the cursor over the test's window changed by itself"
    return image


def make_picture(s, name, width, height):
    path = os.path.join(s.tmp, name)
    subprocess.run(["/usr/bin/python3", os.path.join(ROOT, "scripts", "make-bmp"), str(width),
                    str(height), path], check=True)
    return path


def over_the_window(s):
    """A point inside the main window, in its adjusted view, away from where dialogs open."""
    x, y, w, h = s.extents(s.frame)
    return x + w - 20, y + h - 20


def confirm_and_watch(s, watch, idle, done, what):
    """Presses Enter in a file dialog with the pointer over the main window, waits until done()
    holds and the cursor is idle again; gives every cursor shown meanwhile, in turn, with the
    seconds it showed, and whether the idle cursor came back."""
    cursors = s.cursors()
    s.move(*over_the_window(s))
    mark = cursors.mark()
    s.key("Return", pause=0)
    wait_for(done, 120, what)
    try:
        wait_for(lambda: cursors.current() == idle, 10, "the cursor to come back")
        back = True
    except AssertionError:
        back = False
    shown = cursors.since(mark)
    if os.environ.get("BRIGHTNESS_E2E_CURSORS"):
        print(what, record(shown, idle, watch), flush=True)
    return shown, back


def record(shown, idle, watch=None):
    """The cursors shown, in turn, in words for a message: "idle 0.10 s, watch 8.96 s"."""
    def name(identity):
        if identity == idle:
            return "idle"
        if identity == watch:
            return "watch"
        if identity[0] == "unread":
            return f"cursor {identity[1]} (too brief to read)"
        return f"{identity[0]}x{identity[1]} cursor"
    return ", ".join(f"{name(i)} {seconds:.3f} s" for i, seconds in shown)


def first_showed(shown, watch):
    """Seconds from Enter until the watch first showed, or None."""
    at = 0.0
    for identity, seconds in shown:
        if identity == watch:
            return at
        at += seconds
    return None


def load(s, path, watch, idle, expect_busy):
    s.click(s.find(role="push button", name="Load"))
    s.wait_window("OPEN  BMP File")
    s.type(path)
    save = s.find(role="push button", name="Save")
    cursors = s.cursors()
    mark = cursors.mark()

    def ended():
        # Save read as enabled once within a tenth of a second of Enter, before the large load
        # could have run, so a large load has ended only once the watch has shown too.
        return save.getState().contains(pyatspi.STATE_ENABLED) and (
            not expect_busy or watch in [i for i, _ in cursors.since(mark)])
    try:
        shown, back = confirm_and_watch(s, watch, idle, ended, "the load to end")
    except AssertionError:
        if not expect_busy:
            raise
        shown, back = cursors.since(mark), False
    seen = [identity for identity, _ in shown]
    told = record(shown, idle, watch)
    if expect_busy:
        assert watch in seen, \
            f"the busy cursor never showed during the load ({len(seen)} seen: {told})"
        assert back, f"the cursor did not come back after the load ({told})"
    else:
        # Work starts no sooner than Enter; on a loaded machine even a small load can outlast
        # the delay, and then the busy cursor is right to show.
        soon = first_showed(shown, watch)
        assert soon is None or soon >= DELAY, \
            f"a load of a small picture showed the busy cursor {soon:.3f} s after Enter ({told})"
        assert back, f"the cursor is not the idle one after the small load ({told})"


def save(s, path, watch, idle, width, height):
    s.click(s.find(role="push button", name="Save"))
    s.wait_window("SAVE GRAY BMP")
    s.type(path)
    size = 54 + (width * 3 + 3) // 4 * 4 * height

    # The file takes its name whole, as the save ends.
    shown, back = confirm_and_watch(s, watch, idle,
                                    lambda: os.path.exists(path) and os.path.getsize(path) == size,
                                    "the save to end")
    seen = [identity for identity, _ in shown]
    told = record(shown, idle, watch)
    assert watch in seen, f"the busy cursor never showed during the save ({len(seen)} seen: {told})"
    assert back, f"the cursor did not come back after the save ({told})"
    assert os.path.getsize(path) == size, "the saved file is not whole"


def run(case):
    with Session() as s:
        s.x.xfixes_query_version()
        s.cursors()
        watch = watch_cursor(s)
        s.start()
        s.move(*over_the_window(s))
        idle = wait_for(lambda: cursor(s), what="the cursor over the window")
        assert idle != watch, "the window shows the busy cursor while it waits"
        width, height = case["size"]
        picture = make_picture(s, "picture.bmp", width, height)
        load(s, picture, watch, idle, case["busy"])
        if case["busy"]:
            save(s, os.path.join(s.tmp, "saved.bmp"), watch, idle, width, height)
        code = s.close(timeout=60)
        assert code == 0, f"exit code {code}"


run_cases([
    # A 100 MP save takes hardly more than the delay on a fast machine; 300 MP take three times
    # as long.
    {"name": "a 300 MP load and save show the busy cursor, then the cursor comes back",
     "size": (20000, 15000), "busy": True},
    {"name": "a small load never shows the busy cursor", "size": (40, 30), "busy": False},
], run)
