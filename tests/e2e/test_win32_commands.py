#!/usr/bin/python3
"""The Windows build's commands as a person gives them under wine: Load, a cancelled Load and a
second Load; the slider's keys and a drag, read through the window reader and seen in the adjusted
view; Tab, Space and Enter on the controls; Save and the bytes it writes; exit code 0 each time."""
import os

from Xlib import X
from Xlib.ext import xtest

from harness import write_bmp24
from wine import (OPEN, SAVE, centre, confirm, load, open_dialog, parts, run_cases, slider_at,
                  view_pixel, wait_for, windows_path)

SIZE = (20, 10)


def first(x, y):
    return (40 + x, 60 + y, 200)


def second(x, y):
    return (200, 30 + 2 * x, 90 + y)


def adjusted(pattern, offset):
    return lambda x, y: tuple(max(0, min(255, c + offset)) for c in pattern(x, y))


def shows(s, pane, pattern, what, points=((0, 0), (3, 4), (19, 9))):
    """Waits until the pane's view shows pattern at a few of its pixels, corners included."""
    wait_for(lambda: all(view_pixel(s, pane, SIZE, x, y) == pattern(x, y) for x, y in points),
             what=what)


def picture(s, name, pattern):
    path = os.path.join(s.home, name)
    write_bmp24(path, *SIZE, pattern)
    return path


def views_show(s, source, offset):
    p = parts(slider_at(s, offset))
    shows(s, p["left"], source, "the source view to show the picture as loaded")
    shows(s, p["right"], adjusted(source, offset), f"the adjusted view to show it at {offset:+}")


def state(s, save, slider):
    p = parts(s.window("Form1"))
    assert p["load"]["enabled"], "Load is disabled"
    assert p["save"]["enabled"] == save, f"Save enabled: {p['save']['enabled']}, not {save}"
    assert p["slider"]["enabled"] == slider, f"the slider enabled: {p['slider']['enabled']}"


def cancel(s):
    open_dialog(s, "load", OPEN)
    s.key("Escape")
    s.wait_gone(OPEN)


def load_cancel_load(s):
    cancel(s)
    state(s, save=False, slider=False)
    load(s, picture(s, "first.bmp", first))
    views_show(s, first, 0)
    state(s, save=True, slider=True)
    s.click(centre(parts(s.window("Form1"))["slider"]))
    s.key("Right", "Right", "Right")
    views_show(s, first, 3)
    # A cancelled Load keeps both pictures and the slider's place, and disables Save and the slider.
    cancel(s)
    state(s, save=False, slider=False)
    views_show(s, first, 3)
    # A second Load shows the new picture unchanged, with the slider back at 0.
    load(s, picture(s, "second.bmp", second))
    views_show(s, second, 0)
    state(s, save=True, slider=True)


def slider_keys(s):
    load(s, picture(s, "first.bmp", first))
    p = parts(s.window("Form1"))
    s.click(centre(p["slider"]))
    s.wait_state("Form1", lambda t: t["focus"] == p["slider"]["hwnd"], what="the slider's focus")
    # Windows' trackbar: Right and Down by one, Left and Up back; Page Down by the page of 2.
    for key, value in (("Right", 1), ("Down", 2), ("Next", 4), ("Up", 3), ("Left", 2),
                       ("Prior", 0), ("Prior", -2), ("End", 100), ("Home", -100)):
        s.key(key)
        views_show(s, first, value)


def position(s):
    return parts(s.window("Form1"))["slider"]["trackbar"]["pos"]


def slider_drag(s):
    load(s, picture(s, "first.bmp", first))
    slider = parts(s.window("Form1"))["slider"]
    left, top = slider["client"][:2]
    thumb = slider["trackbar"]["thumb"]
    x, y = left + (thumb[0] + thumb[2]) // 2, top + (thumb[1] + thumb[3]) // 2
    s.move(x, y)
    xtest.fake_input(s.x, X.ButtonPress, 1)
    s.x.sync()
    # The adjusted view follows the thumb while the button is still down.
    for step in range(1, 11):
        s.move(x + 6 * step, y)
    wait_for(lambda: position(s) > 0, what="the thumb to move while held")
    held = position(s)
    shows(s, parts(s.window("Form1"))["right"], adjusted(first, held),
          f"the adjusted view to follow the held thumb to {held:+}")
    xtest.fake_input(s.x, X.ButtonRelease, 1)
    s.x.sync()
    assert 0 < held < 100, f"a drag of 60 pixels moved the slider to {held}"
    views_show(s, first, held)


def bmp_parts(data):
    """The fields of a 24-bit BMP that the writer fixes, and its pixel bytes."""
    fields = (data[0:2], int.from_bytes(data[2:6], "little"), data[6:10],
              int.from_bytes(data[10:14], "little"), data[14:30], data[46:54])
    return fields, data[54:]


def save_bytes(s):
    load(s, picture(s, "first.bmp", first))
    s.click(centre(parts(s.window("Form1"))["slider"]))
    s.key("End")
    views_show(s, first, 100)
    target = os.path.join(s.home, "saved.bmp")
    open_dialog(s, "save", SAVE)
    confirm(s, SAVE, windows_path(target))
    expected_path = os.path.join(s.tmp, "expected.bmp")
    write_bmp24(expected_path, *SIZE, adjusted(first, 100))
    expected = bmp_parts(open(expected_path, "rb").read())
    wait_for(lambda: os.path.exists(target) and os.path.getsize(target) == 54 + 60 * 10,
             what="the saved file")
    got = bmp_parts(open(target, "rb").read())
    assert got == expected, f"the saved file's fields {got[0]} are not {expected[0]}" \
        if got[0] != expected[0] else "the saved pixels are not the adjusted picture's"


def keys_only(s):
    """Tab goes Load, Save, slider; Space on a focused button presses it, and Enter confirms."""
    tree = s.window("Form1")
    assert tree["focus"] == parts(tree)["load"]["hwnd"], "Load has not the focus at start"
    s.key("space")
    s.wait_window(OPEN)
    confirm(s, OPEN, windows_path(picture(s, "first.bmp", first)))
    views_show(s, first, 0)
    p = parts(s.window("Form1"))
    for key, focused in (("Tab", "save"), ("Tab", "slider"), ("Tab", "load"),
                         ("shift+Tab", "slider"), ("shift+Tab", "save")):
        s.key(key)
        s.wait_state("Form1", lambda t, f=focused: t["focus"] == p[f]["hwnd"],
                     what=f"{key} to give {focused} the focus")
    s.key("Return")
    s.wait_window(SAVE)
    s.key("Escape")
    s.wait_gone(SAVE)


run_cases([
    {"name": "closes at once with exit code 0", "steps": lambda s: None},
    {"name": "Load, a cancelled Load, a second Load", "steps": load_cancel_load},
    {"name": "the slider's keys", "steps": slider_keys},
    {"name": "a drag of the slider's thumb", "steps": slider_drag},
    {"name": "Save writes the adjusted picture", "steps": save_bytes},
    {"name": "Tab, Space and Enter", "steps": keys_only},
], jobs=2)
