#!/usr/bin/python3
"""The error box shows the whole message: a long file name or path wraps inside the box, its text
reads whole to a screen reader, and its last character is drawn inside the box."""
import os
import shutil
import tempfile

import pyatspi
from harness import Session, run_cases, wait_for


def find(s, role, **match):
    """The first accessible of this role, an Atspi.Role value, which AT-SPI's renames of role
    names (such as "push button" to "button") leave alone."""
    pred = match.pop("pred", None)
    return s.find(pred=lambda a: a.getRole() == role and (pred is None or pred(a)), **match)

SCREEN = (1280, 1024)


def deep_folder(length):
    """A folder whose path is length bytes long, of components of 200 bytes or less."""
    top = tempfile.mkdtemp(prefix="brightness-e2e-deep-")
    path = top
    while len(path) < length:
        part = min(200, length - len(path) - 1)
        path = os.path.join(path, chr(ord("a") + len(path) % 26) * part)
    os.makedirs(path)
    return top, path


def inside(inner, outer):
    ix, iy, iw, ih = inner
    ox, oy, ow, oh = outer
    return iw > 0 and ih > 0 and ox <= ix and oy <= iy and ix + iw <= ox + ow and iy + ih <= oy + oh


def has_ink(s, rect, background):
    """Whether the screen holds some pixel far from the background inside rect."""
    image = s.grab(*rect)
    return any(sum(abs(a - b) for a, b in zip(image.pixel(x, y), background)) > 150
               for y in range(image.height) for x in range(image.width))


def check_box(s, expected):
    box = s.wait_window("brightness")
    text = find(s, pyatspi.ROLE_LABEL, root=box,
                pred=lambda a: a.name.startswith("Cannot open file"))
    assert text.name == expected, f"the box's text reads {text.name!r}, not {expected!r}"
    assert s.text(text) == expected, f"its text reads {s.text(text)!r}"
    frame = s.extents(box)
    assert inside(frame, (0, 0) + SCREEN), f"the box {frame} is not inside the screen"
    chars = text.queryText()
    count = chars.characterCount
    assert count == len(expected), f"{count} characters, not {len(expected)}"
    # Every character lies inside the box, none cut off at its edge or scrolled out of it.
    for offset in range(count):
        e = chars.getCharacterExtents(offset, 0)  # desktop coordinates
        assert inside((e[0], e[1], e[2], e[3]), frame), \
            f"character {offset} ({expected[offset]!r}) lies at {tuple(e)}, outside the box {frame}"
    # And the last line is drawn: its last letter, before the period, shows on the screen.
    e = chars.getCharacterExtents(count - 2, 0)
    background = s.grab(frame[0] + 3, frame[1] + frame[3] - 3, 1, 1).pixel(0, 0)
    wait_for(lambda: has_ink(s, (e[0], e[1], e[2], e[3]), background),
             what=f"the last letter {expected[-2]!r} to be drawn at {tuple(e)}")
    s.key("Return")
    s.wait_gone(box)


def missing_long_name(s):
    # A name of 255 bytes, the most the file system allows, in the folder the dialog opens in.
    name = "n" * 250 + "w.bmp"
    s.start()
    s.click(find(s, pyatspi.ROLE_PUSH_BUTTON, name="Load"))
    dialog = s.wait_window("OPEN  BMP File")
    s.type(name, delay_ms=20)
    s.key("Return")
    s.wait_gone(dialog)
    check_box(s, f"Cannot open file {os.path.join(s.home, name)}.")


def missing_in_deep_folder(s):
    s.start()
    s.click(find(s, pyatspi.ROLE_PUSH_BUTTON, name="Load"))
    dialog = s.wait_window("OPEN  BMP File")
    s.type("missing.bmp")
    s.key("Return")
    s.wait_gone(dialog)
    path = os.path.join(s.home, "missing.bmp")
    assert len(path) == 1630, len(path)
    check_box(s, f"Cannot open file {path}.")


def run(case):
    top, home = None, None
    if case.get("deep"):
        top, home = deep_folder(1630 - len("/missing.bmp"))
    try:
        with Session(home=home) as s:
            case["steps"](s)
            code = s.close()
            assert code == 0, f"exit code {code}"
    finally:
        if top:
            shutil.rmtree(top, ignore_errors=True)


run_cases([
    {"name": "a missing file of a 255-byte name", "steps": missing_long_name},
    {"name": "a missing file under a 1630-byte path", "steps": missing_in_deep_folder,
     "deep": True},
], run)
