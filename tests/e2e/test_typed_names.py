#!/usr/bin/python3
"""Typed names in the picture dialogs: a full path typed with Enter at once opens that file, load
after load, in a folder that gains a file before each; a name too long for the file system is
reported in the error box; a name typed without extension in the save dialog replaces the file
whose extension differs only in case; and opening, typing into and confirming both dialogs prints
nothing."""
import os
import tempfile

import pyatspi
from harness import Session, run_cases, views_show, wait_for, write_bmp24

OPEN = "OPEN  BMP File"
SAVE = "SAVE GRAY BMP"
LOADS = 30
RED = (200, 30, 30)
# NAME_MAX of Linux file systems is 255 bytes.
TOO_LONG = "n" * 252 + ".bmp"


def button(s, name, root=None):
    return s.find(role="push button", name=name, root=root)


def colour(i):
    """A colour of its own for each load's file."""
    return (20 + 7 * i, 230 - 6 * i, 60 + 5 * i)


def open_dialog(s, name="Load", title=OPEN):
    s.click(button(s, name))
    dialog = s.wait_window(title)
    # Keys typed before the field has the focus would go elsewhere.
    field = s.find(role="text", name="File name:", root=dialog)
    s.wait_focused(field)
    return dialog


def type_and_enter(s, dialog, text):
    """Types text and presses Enter at once, as a person sure of the name does."""
    s.key("ctrl+a", "BackSpace", pause=0)
    s.type(text)
    s.key("Return", pause=0)


def error_box_says(s, message):
    """The error box shows message, with the box's period; OK closes it."""
    box = s.wait_window("brightness")
    shown = message + "."
    s.find(pred=lambda a: a.name == shown or s.text(a) == shown, root=box)
    s.key("Return")
    s.wait_gone(box)


def closed(s, title):
    """The window title is gone, seen from the program's live windows only: asking Qt about one
    that is gone would make it print a warning of its own."""
    wait_for(lambda: all(a is None or a.name != title for a in s.top_levels()),
             what=f"the window {title!r} to close")


def no_qt_warning(s):
    printed = s.log()
    assert printed == "", f"the program printed: {printed!r}"


# -- the cases ---------------------------------------------------------------------------------


def folder_gains_a_file(s):
    # A short folder, since thirty full paths typed at a person's pace add up.
    with tempfile.TemporaryDirectory(prefix="b") as folder:
        load_each_new_file(s, folder)


def load_each_new_file(s, folder):
    stayed_open = []
    for i in range(LOADS):
        path = os.path.join(folder, f"shot {i:02}.bmp")
        write_bmp24(path, 8, 6, lambda x, y, i=i: colour(i))
        dialog = open_dialog(s)
        type_and_enter(s, dialog, path)
        try:
            s.wait_gone(dialog, timeout=5, what=f"Enter to confirm load {i + 1}")
        except AssertionError:
            field = s.find(role="text", name="File name:", root=dialog)
            stayed_open.append((i + 1, s.text(field)))
            s.key("Escape", "Escape")
            s.wait_gone(dialog)
            continue
        views_show(s, colour(i))
    assert not stayed_open, (f"{len(stayed_open)} of {LOADS} dialogs stayed open after Enter "
                             f"(load, name field): {stayed_open}")


def both_dialogs_print_nothing(s):
    picture = os.path.join(s.home, "grey.bmp")
    write_bmp24(picture, 8, 6, lambda x, y: (90, 90, 90))
    type_and_enter(s, open_dialog(s), picture)
    closed(s, OPEN)
    views_show(s, (90, 90, 90))
    saved = os.path.join(s.home, "saved.bmp")
    type_and_enter(s, open_dialog(s, "Save", SAVE), saved)
    closed(s, SAVE)
    wait_for(lambda: os.path.exists(saved), what="the saved file")
    no_qt_warning(s)


def too_long_to_open(s):
    path = os.path.join(s.home, TOO_LONG)
    dialog = open_dialog(s)
    type_and_enter(s, dialog, path)
    s.wait_gone(dialog, timeout=5, what="Enter to confirm the long name")
    error_box_says(s, f"Cannot open file {path}")


def too_long_to_save(s):
    # A folder of its own, which a window manager's files in HOME leave alone.
    folder = os.path.join(s.home, "pictures")
    os.mkdir(folder)
    picture = os.path.join(folder, "grey.bmp")
    write_bmp24(picture, 8, 6, lambda x, y: (90, 90, 90))
    dialog = open_dialog(s)
    type_and_enter(s, dialog, picture)
    s.wait_gone(dialog)
    views_show(s, (90, 90, 90))
    path = os.path.join(folder, TOO_LONG)
    dialog = open_dialog(s, "Save", SAVE)
    s.type(path)
    field = s.find(role="text", name="File name:", root=dialog)
    wait_for(lambda: s.text(field) == path, what="the long name in the field")
    accept = button(s, "Save", root=dialog)
    assert accept.getState().contains(pyatspi.STATE_ENABLED), "Save is greyed out"
    s.key("Return", pause=0)
    s.wait_gone(dialog, timeout=5, what="Enter to confirm the long name")
    error_box_says(s, f"Cannot create file {path}")
    assert os.listdir(folder) == ["grey.bmp"], os.listdir(folder)


def bmp_pixel(path):
    """(r, g, b) of the first pixel stored in a 24-bit BMP file."""
    with open(path, "rb") as f:
        data = f.read()
    b, g, r = data[int.from_bytes(data[10:14], "little"):][:3]
    return (r, g, b)


def save_finds_casey(s):
    picture = os.path.join(s.home, "grey.bmp")
    write_bmp24(picture, 8, 6, lambda x, y: (90, 90, 90))
    casey = os.path.join(s.home, "casey.bmp")
    write_bmp24(casey, 8, 6, lambda x, y: RED)
    # A second name for the file, which a save writes through in place.
    os.link(casey, os.path.join(s.tmp, "casey's other name.bmp"))
    inode = os.stat(casey).st_ino
    type_and_enter(s, open_dialog(s), picture)
    closed(s, OPEN)
    views_show(s, (90, 90, 90))
    # The save dialog opens in the program's working folder, HOME.
    dialog = open_dialog(s, "Save", SAVE)
    type_and_enter(s, dialog, "casey")
    s.wait_gone(dialog, timeout=5, what="Enter to confirm casey")
    wait_for(lambda: bmp_pixel(casey) == (90, 90, 90), what="the grey picture saved in casey.bmp")
    named = sorted(n for n in os.listdir(s.home) if n.lower().startswith("casey"))
    assert named == ["casey.bmp"], named
    assert os.stat(casey).st_ino == inode, "casey.bmp is another file now"


CASES = [
    {"name": f"a folder that gains a file before each of {LOADS} loads, Enter at once",
     "steps": folder_gains_a_file},
    {"name": "both dialogs opened, typed into and confirmed print nothing",
     "steps": both_dialogs_print_nothing},
    {"name": "a 256-byte name in the open dialog", "steps": too_long_to_open},
    {"name": "a 256-byte name in the save dialog", "steps": too_long_to_save},
    {"name": "casey in the save dialog replaces casey.bmp", "steps": save_finds_casey},
]


def run(case):
    with Session() as s:
        s.start()
        case["steps"](s)
        code = s.close()
        assert code == 0, f"exit code {code}"


# The thirty loads take the longest; the other cases run beside them.
run_cases(CASES, run, jobs=2)
