#!/usr/bin/python3
"""Long work looks busy: while a 100 MP picture loads or saves, the X server shows the busy cursor
over the window, and once the work is done the cursor it showed before; a small picture's load
never shows it. The cursor is read from the server (XFixes GetCursorImage) while the program works.
"""
import os
import subprocess
import time

import pyatspi
from Xlib import X
from harness import Session, run_cases, wait_for

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
# The watch of the X cursor font; its mask is the next glyph.
WATCH_GLYPH = 150


def cursor(s):
    """The cursor the server shows now: its size, hot spot and pixels."""
    reply = s.x.xfixes_get_cursor_image(s.root)
    return (reply.width, reply.height, reply.xhot, reply.yhot, tuple(reply.cursor_image))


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


def confirm_and_watch(s, watch, idle, seconds):
    """Presses Enter in a file dialog with the pointer over the main window, then reads the cursor
    every 20 ms until the busy cursor has shown and gone again, or the time is up; gives every
    cursor seen, in turn."""
    s.move(*over_the_window(s))
    s.key("Return", pause=0)
    seen = []
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        image = cursor(s)
        if not seen or seen[-1] != image:
            seen.append(image)
        if watch in seen and image == idle:
            break
        time.sleep(0.02)
    return seen


def load(s, path, watch, idle, expect_busy):
    s.click(s.find(role="push button", name="Load"))
    s.wait_window("OPEN  BMP File")
    s.type(path)
    seen = confirm_and_watch(s, watch, idle, 120 if expect_busy else 1.5)
    save = s.find(role="push button", name="Save", timeout=120)
    wait_for(lambda: save.getState().contains(pyatspi.STATE_ENABLED), 120, "the load to end")
    if expect_busy:
        assert watch in seen, f"the busy cursor never showed during the load ({len(seen)} seen)"
        assert seen[-1] == idle, "the cursor did not come back after the load"
    else:
        assert watch not in seen, "a load of a small picture showed the busy cursor"
        assert cursor(s) == idle


def save(s, path, watch, idle):
    s.click(s.find(role="push button", name="Save"))
    s.wait_window("SAVE GRAY BMP")
    s.type(path)
    seen = confirm_and_watch(s, watch, idle, 120)
    assert watch in seen, f"the busy cursor never showed during the save ({len(seen)} seen)"
    assert seen[-1] == idle, "the cursor did not come back after the save"
    assert os.path.getsize(path) == 54 + 30000 * 10000, "the saved file is not whole"


def run(case):
    with Session() as s:
        s.x.xfixes_query_version()
        watch = watch_cursor(s)
        s.start()
        s.move(*over_the_window(s))
        idle = wait_for(lambda: cursor(s), what="the cursor over the window")
        assert idle != watch, "the window shows the busy cursor while it waits"
        width, height = case["size"]
        picture = make_picture(s, "picture.bmp", width, height)
        load(s, picture, watch, idle, case["busy"])
        if case["busy"]:
            save(s, os.path.join(s.tmp, "saved.bmp"), watch, idle)
        code = s.close(timeout=60)
        assert code == 0, f"exit code {code}"


run_cases([
    {"name": "a 100 MP load and save show the busy cursor, then the cursor comes back",
     "size": (10000, 10000), "busy": True},
    {"name": "a small load never shows the busy cursor", "size": (40, 30), "busy": False},
], run)
