#!/usr/bin/python3
"""Failures a person meets are shown truthfully: a picture whose adjusted copy cannot be had
leaves no stale copy on screen, and the error box says why."""
import os
import resource

import pyatspi
from harness import Session, run_cases, wait_for, write_bmp24

# Where the views lie in the main window's client area: the 57-pixel strip, then the two panes.
SOURCE_VIEW = (1, 58, 335, 296)
ADJUSTED_VIEW = (338, 58, 347, 296)
W, H = 20, 10
OUT_OF_MEMORY = "System Error.  Code: 12.\nCannot allocate memory."


def pattern(x, y):
    return (40 + x, 60 + y, 200)


def view_image(s, view):
    fx, fy, _, _ = s.extents(s.frame)
    vx, vy, vw, vh = view
    return s.grab(fx + vx, fy + vy, vw, vh)


def view_pixel(s, view, x, y):
    """The screen colour of pixel (x, y) of the W x H picture centred in view."""
    _, _, vw, vh = view
    return view_image(s, view).pixel((vw - W) // 2 + x, (vh - H) // 2 + y)


def blank(s, view):
    """Whether the view shows nothing but its background: every pixel the colour of its corner."""
    img = view_image(s, view)
    corner = img.pixel(0, 0)
    return all(img.pixel(x, y) == corner for y in range(img.height) for x in range(img.width))


def enabled(acc):
    return acc.getState().contains(pyatspi.STATE_ENABLED)


def open_file(s, path):
    s.click(s.find(role="push button", name="Load"))
    dialog = s.wait_window("OPEN  BMP File")
    s.type(path)
    s.key("Return")
    s.wait_gone(dialog)


def mapped_bytes(pid):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmSize:"):
                return int(line.split()[1]) * 1024
    raise AssertionError("no VmSize for the program")


def copy_cannot_be_had(s, loaded_before):
    slider = s.find(role="slider")
    save = s.find(role="push button", name="Save")
    if loaded_before:
        path = os.path.join(s.tmp, "pattern.bmp")
        write_bmp24(path, W, H, pattern)
        open_file(s, path)
        wait_for(lambda: view_pixel(s, SOURCE_VIEW, 3, 4) == pattern(3, 4),
                 what="the source view to show the picture")
        s.click(slider)
        s.key("End")
        wait_for(lambda: view_pixel(s, ADJUSTED_VIEW, 3, 4) == (143, 164, 255),
                 what="the adjusted view to show the picture at +100")
    # 20000 x 20000 pixels of 24 bits, 1.2 GB, from a file of headers only: the picture fits in
    # the room left to the program, its copy does not.
    huge = os.path.join(s.tmp, "huge.bmp")
    stride, rows = 60000, 20000
    with open(huge, "wb") as f:
        f.write(b"BM" + (54 + stride * rows).to_bytes(4, "little") + bytes(4)
                + (54).to_bytes(4, "little") + (40).to_bytes(4, "little")
                + (20000).to_bytes(4, "little") + (20000).to_bytes(4, "little")
                + (1).to_bytes(2, "little") + (24).to_bytes(2, "little") + bytes(24))
    pid = s.program.pid
    room = 1600 << 20
    resource.prlimit(pid, resource.RLIMIT_AS, (mapped_bytes(pid) + room, resource.RLIM_INFINITY))
    open_file(s, huge)
    box = s.wait_window("brightness")
    texts = [s.text(a) for a in s.find_all(role="label", root=box)]
    assert OUT_OF_MEMORY in texts, f"the box reads {texts!r}"
    s.key("Return")
    s.wait_gone(box)
    resource.prlimit(pid, resource.RLIMIT_AS, (resource.RLIM_INFINITY, resource.RLIM_INFINITY))
    # The window as it starts: both views empty, Save and the slider disabled, the slider at 0.
    wait_for(lambda: blank(s, ADJUSTED_VIEW), what="the adjusted view to show nothing")
    wait_for(lambda: blank(s, SOURCE_VIEW), what="the source view to show nothing")
    assert not enabled(save), "Save is enabled"
    assert not enabled(slider), "the slider is enabled"
    assert slider.queryValue().currentValue == 0, "the slider is not at 0"
    assert s.exited() is None, "the program ended"


def run(case):
    with Session() as s:
        s.start()
        case["steps"](s)
        code = s.close()
        assert code == 0, f"exit code {code}"


run_cases([
    {"name": "a copy that cannot be had, over a picture at +100",
     "steps": lambda s: copy_cannot_be_had(s, True)},
    {"name": "a copy that cannot be had, nothing loaded before",
     "steps": lambda s: copy_cannot_be_had(s, False)},
], run)
