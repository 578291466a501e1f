#!/usr/bin/python3
"""The mouse wheel on the Windows build's slider under wine, with X's wheel buttons: a notch up
moves it as Up does, by 1, and down as Down does, over the slider whichever control has the focus;
turned elsewhere or over the disabled slider it moves nothing. The position is read through the
window reader and the adjusted view shows each step."""
import os

from harness import write_bmp24
from wine import (OPEN, centre, load, open_dialog, parts, run_cases, slider_at, view_pixel,
                  wait_for)

SIZE = (8, 6)


def pattern(x, y):
    return (100 + 10 * x, 80 + 5 * y, 120)


def adjusted(offset):
    return lambda x, y: tuple(max(0, min(255, c + offset)) for c in pattern(x, y))


def at(s, value):
    """Waits until the slider stands at value and the adjusted view shows the picture so."""
    p = parts(slider_at(s, value))
    wait_for(lambda: all(view_pixel(s, p["right"], SIZE, x, y) == adjusted(value)(x, y)
                         for x, y in ((0, 0), (7, 5))), what=f"the adjusted view at {value:+}")
    return p


def loaded(s):
    path = os.path.join(s.home, "wheel.bmp")
    write_bmp24(path, *SIZE, pattern)
    load(s, path)
    return at(s, 0)


def wheel_follows_keys(s):
    p = loaded(s)
    # The focus is back on Load; the wheel over the slider moves it all the same.
    assert s.window("Form1")["focus"] == p["load"]["hwnd"], "Load has not the focus after Load"
    slider = centre(p["slider"])
    for notches, value in ((1, -1), (3, -4), (-1, -3), (-5, 2)):
        s.wheel(slider, notches)
        at(s, value)
    # With the focus on the slider, the keys and the wheel take turns.
    s.click(slider)
    s.wait_state("Form1", lambda t: t["focus"] == p["slider"]["hwnd"], what="the slider's focus")
    for move, value in ((lambda: s.key("Up"), 1), (lambda: s.wheel(slider, 1), 0),
                        (lambda: s.key("Down"), 1), (lambda: s.wheel(slider, -2), 3)):
        move()
        at(s, value)


def wheel_elsewhere(s):
    p = loaded(s)
    slider = centre(p["slider"])
    s.click(slider)
    s.wait_state("Form1", lambda t: t["focus"] == p["slider"]["hwnd"], what="the slider's focus")
    # Over the views and the buttons nothing moves, though the slider has the focus: the notch
    # over the slider that follows is the only one counted.
    for place in (centre(p["left"]), centre(p["right"]), centre(p["save"])):
        s.wheel(place, 2)
    s.wheel(slider, -1)
    at(s, 1)
    # A cancelled Load disables the slider where it stands; the wheel then moves it no more,
    # which the dialog opened after the notches shows.
    open_dialog(s, "load", OPEN)
    s.key("Escape")
    s.wait_gone(OPEN)
    p = parts(s.window("Form1"))
    assert not p["slider"]["enabled"], "the slider is enabled after a cancelled Load"
    s.wheel(centre(p["slider"]), 3)
    open_dialog(s, "load", OPEN)
    s.key("Escape")
    s.wait_gone(OPEN)
    position = parts(s.window("Form1"))["slider"]["trackbar"]["pos"]
    assert position == 1, f"the disabled slider moved to {position} on the wheel"


run_cases([
    {"name": "a notch moves the slider as Up and Down do, whatever has the focus",
     "steps": wheel_follows_keys},
    {"name": "the wheel elsewhere and over the disabled slider moves nothing",
     "steps": wheel_elsewhere},
], jobs=2)
