#!/usr/bin/python3
"""The program meets a person: it opens, loads a typed file, adjusts on a key and on the wheel,
and closes with 0."""
import os

import pyatspi
from harness import Session, run_cases, wait_for, write_bmp24

# Where the views lie in the main window's client area: the 57-pixel strip, then the two panes.
SOURCE_VIEW = (1, 58, 335, 296)
ADJUSTED_VIEW = (338, 58, 347, 296)
W, H = 20, 10


def pattern(x, y):
    return (40 + x, 60 + y, 200)


def view_pixel(s, view, x, y):
    """The screen colour of pixel (x, y) of the W x H picture centred in view."""
    fx, fy, _, _ = s.extents(s.frame)
    vx, vy, vw, vh = view
    return s.grab(fx + vx + (vw - W) // 2 + x, fy + vy + (vh - H) // 2 + y, 1, 1).pixel(0, 0)


def nothing(s):
    pass


def cancel_open(s):
    s.click(s.find(role="push button", name="Load"))
    dialog = s.wait_window("OPEN  BMP File")
    s.key("Escape")
    s.wait_gone(dialog)
    save = s.find(role="push button", name="Save")
    assert not save.getState().contains(pyatspi.STATE_ENABLED), "Save is enabled after a cancel"


def load_pattern(s):
    path = os.path.join(s.tmp, "pattern.bmp")
    write_bmp24(path, W, H, pattern)
    s.click(s.find(role="push button", name="Load"))
    dialog = s.wait_window("OPEN  BMP File")
    s.type(path)
    s.key("Return")
    s.wait_gone(dialog)


def load_and_adjust(s):
    load_pattern(s)
    wait_for(lambda: view_pixel(s, SOURCE_VIEW, 3, 4) == pattern(3, 4),
             what="the source view to show the picture")
    assert view_pixel(s, ADJUSTED_VIEW, 3, 4) == pattern(3, 4)
    slider = s.find(role="slider")
    s.click(slider)
    s.wait_focused(slider)
    s.key("End")
    wait_for(lambda: view_pixel(s, ADJUSTED_VIEW, 3, 4) == (143, 164, 255),
             what="the adjusted view to show the picture at +100")
    assert view_pixel(s, SOURCE_VIEW, 3, 4) == pattern(3, 4)


def wheel_follows_keys(s):
    load_pattern(s)
    slider = s.find(role="slider")
    wait_for(lambda: slider.getState().contains(pyatspi.STATE_ENABLED), what="the slider enabled")
    value = slider.queryValue()
    s.click(slider)
    s.wait_focused(slider)
    # Up lowers the value, as on Windows; a notch of the wheel up must move it the same way.
    start = value.currentValue
    for move, expected in ((lambda: s.key("Up"), -1), (lambda: s.wheel(slider, 1), -2),
                           (lambda: s.wheel(slider, 3), -5), (lambda: s.key("Down"), -4),
                           (lambda: s.wheel(slider, -1), -3), (lambda: s.wheel(slider, -4), 1)):
        move()
        wait_for(lambda: value.currentValue == start + expected,
                 what=f"the slider at {start + expected:+.0f}")


def run(case):
    with Session() as s:
        s.start()
        case["steps"](s)
        code = s.close()
        assert code == 0, f"exit code {code}"


run_cases([
    {"name": "closes at once", "steps": nothing},
    {"name": "Esc cancels the open dialog", "steps": cancel_open},
    {"name": "a typed path loads, End adjusts by +100", "steps": load_and_adjust},
    {"name": "the wheel moves the slider as Up and Down do, 1 a notch", "steps": wheel_follows_keys},
], run)
