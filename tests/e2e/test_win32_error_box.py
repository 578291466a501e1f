#!/usr/bin/python3
"""The Windows build's error box under wine: the system's message box, modal to the window,
captioned "brightness" for brightness.exe, with the error icon, one OK button and the whole
message with its period where the rule gives one; the program goes on afterwards."""
import os

from wine import (OPEN, confirm, control, dump, message_text, open_dialog, parts, run_cases,
                  wait_for, windows_path)

SS_TYPEMASK, SS_ICON = 0x1F, 0x3


def redness(s, node):
    """How many pixels of the window are clearly red: the error icon's colour."""
    x0, y0, x1, y1 = node["window"]
    image = s.grab(x0, y0, x1 - x0, y1 - y0)
    return sum(1 for y in range(image.height) for x in range(image.width)
               if (lambda r, g, b: r > 150 and g < 100 and b < 100)(*image.pixel(x, y)))


def check_box(s, expected):
    box = s.wait_window("brightness")
    form = s.window("Form1")
    assert box["owner"] == form["hwnd"], "the box is not owned by the window"
    assert not form["enabled"], "the window takes input while the box shows"
    text = message_text(box)
    assert text == expected, f"the box reads {text!r}, not {expected!r}"
    buttons = [n for n in box["children"] if n["class"] == "Button" and n["visible"]]
    assert [b["text"] for b in buttons] == ["OK"], f"the box's buttons: {dump(box)}"
    icon = control(box, cls="Static", pred=lambda n: n["style"] & SS_TYPEMASK == SS_ICON)
    wait_for(lambda: redness(s, icon) > 30, what="the error icon, red, to show")
    s.key("Return")
    s.wait_gone("brightness")
    form = s.wait_state("Form1", lambda t: t["enabled"], what="the window to take input again")
    assert not parts(form)["save"]["enabled"], "a failed Load enabled Save"


def missing(s):
    path = os.path.join(s.home, "gone.bmp")
    return "gone.bmp", f"Cannot open file {windows_path(path)}."


def not_a_bitmap(s):
    with open(os.path.join(s.home, "notes.bmp"), "w") as f:
        f.write("These are notes, not a picture.\n")
    return "notes.bmp", "Bitmap image is not valid."


def unknown_extension(s):
    # The message ends in ")", which sorts below ".": no period.
    return "picture.txt", "Unknown picture file extension (.txt)"


def box_after_load(make):
    """Steps that type the name make(s) gives into Open and expect the box with its text."""
    def steps(s):
        name, expected = make(s)
        open_dialog(s, "load", OPEN)
        confirm(s, OPEN, name)
        check_box(s, expected)
    return steps


run_cases([
    {"name": "a missing file: its name and a period", "steps": box_after_load(missing)},
    {"name": "not a bitmap: the message and a period", "steps": box_after_load(not_a_bitmap)},
    {"name": "an unknown extension: no period after the parenthesis",
     "steps": box_after_load(unknown_extension)},
], jobs=2)
