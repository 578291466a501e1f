#!/usr/bin/python3
"""The error box lays its message out as text is read: as wide as its longest line up to the
screen, broken between words, and inside a word only when that word is wider than the screen,
all of it inside the box with no scroll bar. The messages come from loads a person makes: a text
file named .bmp, a file cut short, a missing file in folders with spaces in their names, a
missing file of a 230-character name, and one under a 1630-byte path."""
import os
import random
import shutil
import string
import tempfile

import pyatspi
from harness import Session, args, run_cases, wait_for
from Xlib import X, Xatom, protocol

SCREEN = (1280, 1024)


def deep_folder(length):
    """A folder whose path is length bytes long, of components of 200 bytes or less. Its top's
    name is unique in digits alone, all as wide, so that the lines break alike in every run; where
    they do with DejaVu Sans, one line ends before an "ff" on Qt 6.8."""
    while True:
        top = os.path.join(tempfile.gettempdir(), "brightness-e2e-deep-" +
                           "".join(random.choices(string.digits, k=15)))
        try:
            os.mkdir(top, 0o700)
            break
        except FileExistsError:
            pass
    path = top
    while len(path) < length:
        part = min(200, length - len(path) - 1)
        path = os.path.join(path, chr(ord("a") + len(path) % 26) * part)
    os.makedirs(path)
    return top, path


def inside(inner, outer, empty_ok=False):
    ix, iy, iw, ih = inner
    ox, oy, ow, oh = outer
    return ((iw > 0 or empty_ok and iw == 0) and ih > 0 and ox <= ix and oy <= iy
            and ix + iw <= ox + ow and iy + ih <= oy + oh)


def has_ink(s, rect, background):
    """Whether the screen holds some pixel far from the background inside rect."""
    image = s.grab(*rect)
    return any(sum(abs(a - b) for a, b in zip(image.pixel(x, y), background)) > 150
               for y in range(image.height) for x in range(image.width))


def words(text):
    """(start, end) of every run of characters between spaces."""
    runs, start = [], None
    for i, c in enumerate(text + " "):
        if not c.isspace() and start is None:
            start = i
        elif c.isspace() and start is not None:
            runs.append((start, i))
            start = None
    return runs


def frame_of(s, window):
    """A window with the window manager's frame around it, on the screen, and the frame's
    title bar height."""
    geometry = window.get_geometry()
    origin = window.translate_coords(s.root, 0, 0)
    x, y, w, h = -origin.x, -origin.y, geometry.width, geometry.height
    extents = window.get_full_property(s.x.intern_atom("_NET_FRAME_EXTENTS"), 0)
    top = 0
    if extents:
        left, right, top, bottom = extents.value
        x, y, w, h = x - left, y - top, w + left + right, h + top + bottom
    return (x, y, w, h), top


def title_bar(s, window, background):
    """Each column of a window's title bar as a number whose bits are its rows that differ from
    the bar's own colour there, given as one column of it."""
    (x, y, w, _), top = frame_of(s, window)
    image = s.grab(x, y, w, top)
    return [sum(1 << row for row in range(top)
                if sum(abs(a - b) for a, b in zip(image.pixel(col, row), background[row])) > 90)
            for col in range(w)]


def reference_title(s, title):
    """How the window manager writes title in an active window's title bar, with room to spare:
    (its columns, as title_bar gives them, the bar's colour) from a wide window of its own."""
    window = s.root.create_window(0, 0, 1000, 40, 0, X.CopyFromParent,
                                  event_mask=X.StructureNotifyMask)
    window.set_wm_name(title)
    window.change_property(s.x.intern_atom("_NET_WM_NAME"), s.x.intern_atom("UTF8_STRING"), 8,
                           title.encode())
    window.map()
    s.x.sync()
    wait_for(lambda: frame_of(s, window)[1] > 0, what="the reference window's frame")
    # Asked as a pager asks: a window manager need not hand a new window the focus by itself.
    active = s.x.intern_atom("_NET_ACTIVE_WINDOW")
    s.root.send_event(protocol.event.ClientMessage(window=window, client_type=active,
                                                   data=(32, [2, X.CurrentTime, 0, 0, 0])),
                      event_mask=X.SubstructureRedirectMask | X.SubstructureNotifyMask)
    s.x.sync()

    def is_active():
        prop = s.root.get_full_property(active, Xatom.WINDOW)
        return prop and prop.value[0] == window.id
    wait_for(is_active, what="the window manager to activate the reference window")
    (x, y, w, _), top = frame_of(s, window)
    # A quarter of the way in, between the icon and the centred title.
    strip = s.grab(x + w // 4, y, 1, top)
    background = [strip.pixel(0, row) for row in range(top)]
    columns = title_bar(s, window, background)
    window.destroy()
    s.x.sync()
    middle = [c for c in range(w // 4, 3 * w // 4) if columns[c]]
    assert middle, f"no title drawn in the reference window's bar: {columns}"
    return columns[middle[0]:middle[-1] + 1], background


def device_ratio(s):
    """Device pixels to an accessible's pixel: Qt 6.4 gives extents in logical pixels."""
    return s.x_window("Form1").get_geometry().width / s.extents(s.frame)[2]


def on_device(rect, ratio):
    return tuple(round(v * ratio) for v in rect)


def check_caption(s, reference):
    """The box's title bar shows its whole title, drawn as in a window with room to spare."""
    text, background = reference
    window = s.x_window("brightness")

    def shown():
        columns = title_bar(s, window, background)
        return any(columns[i:i + len(text)] == text for i in range(len(columns) - len(text) + 1))
    wait_for(shown, what=f"the box's title bar, {frame_of(s, window)[0]}, to show its whole title")


def check_layout(s, expected, lines_expected, name):
    ratio = device_ratio(s)
    screen = tuple(round(d / ratio) for d in SCREEN)
    box = s.wait_window("brightness")
    text = s.find(role="label", root=box, pred=lambda a: a.name == expected)
    assert s.text(text) == expected, f"its text reads {s.text(text)!r}, not {expected!r}"
    frame, area = s.extents(box), s.extents(text)
    assert inside(frame, (0, 0) + screen), f"the box {frame} is not inside the screen"
    chars = text.queryText()
    assert chars.characterCount == len(expected), \
        f"{chars.characterCount} characters, not {len(expected)}"
    rects = [tuple(chars.getCharacterExtents(i, pyatspi.DESKTOP_COORDS))
             for i in range(len(expected))]

    # Every character lies inside the box and the text's visible area, none cut off or scrolled
    # away; a space where a line breaks takes no room.
    for i, rect in enumerate(rects):
        assert inside(rect, frame, expected[i].isspace()) and \
            inside(rect, area, expected[i].isspace()), \
            f"character {i} ({expected[i]!r}) lies at {rect}, outside the box {frame} or the " \
            f"text's area {area}"
    starts = [0] + [i for i in range(1, len(rects)) if rects[i][1] > rects[i - 1][1]]
    assert lines_expected is None or len(starts) == lines_expected, \
        f"{len(starts)} lines, not {lines_expected}: " \
        f"{[expected[a:b] for a, b in zip(starts, starts[1:] + [len(expected)])]}"

    # A line breaks after a space, or inside a word wider than the screen; and only where what
    # follows would not fit: the space and the next word, or inside such a word its next two
    # characters (a ligature may hold two together). The text's area ends with the caret's column;
    # the extents are whole pixels, cut, so what reaches that column did not fit before it.
    def span(a, b):
        if rects[a][1] == rects[b - 1][1]:
            return rects[b - 1][0] + rects[b - 1][2] - rects[a][0]
        return sum(r[2] for r in rects[a:b])  # across lines
    runs = words(expected)
    space = max((r[2] for i, r in enumerate(rects) if expected[i] == " "), default=0)
    right = area[0] + area[2] - 1
    for start in starts[1:]:
        line_end = max(r[0] + r[2] for r in rects[:start] if r[1] == rects[start - 1][1])
        if expected[start - 1].isspace():
            follows = space + span(*next(w for w in runs if w[0] == start))
        else:
            run = next(w for w in runs if w[0] < start < w[1])
            assert span(*run) > screen[0], \
                f"line broken at {start} inside {expected[run[0]:run[1]]!r}, " \
                f"{span(*run)} pixels wide, which the screen holds"
            follows = span(start, min(start + 2, run[1]))
        assert line_end + follows >= right, \
            f"line broken at {start} before {expected[start:start + 20]!r}, which fits after " \
            f"{line_end} in the text's area {area}"

    # As wide as the longest line: the area leaves no column of its own beyond the caret's.
    longest = max(r[0] + r[2] for r in rects) - area[0]
    assert area[2] - longest <= 2, f"the text's area {area} is wider than its longest line"

    # No scroll bar shows.
    bars = [b for b in s.find_all(role="scroll bar", root=box) if s.showing(b)]
    assert not bars, f"a scroll bar shows at {[s.extents(b) for b in bars]}"

    # The last letter, before the period, shows on the screen.
    last = on_device(rects[-2], ratio)
    x, y, w, h = on_device(frame, ratio)
    background = s.grab(x + 3, y + h - 3, 1, 1).pixel(0, 0)
    wait_for(lambda: has_ink(s, last, background),
             what=f"the last letter {expected[-2]!r} to be drawn at {last}")
    if args().screenshots:
        shot = os.path.join(args().screenshots, f"error-box-{name}-{args().wm}.png")
        s.grab(*frame_of(s, s.x_window("brightness"))[0]).save_png(shot)
        print(f"screenshot: {shot}")
    s.key("Return")
    s.wait_gone(box)


def load(s, typed):
    """Clicks Load, types a name into the open dialog and presses Enter."""
    x, y, w, h = on_device(s.extents(s.find(role="push button", name="Load")), device_ratio(s))
    s.click((x + w // 2, y + h // 2))
    dialog = s.wait_window("OPEN  BMP File")
    s.type(typed, delay_ms=20 if len(typed) > 100 else 70)
    s.key("Return")
    s.wait_gone(dialog)


def text_file_named_bmp(s):
    with open(os.path.join(s.home, "notes.bmp"), "w") as f:
        f.write("Buy milk and bread.\nCall the dentist about Tuesday.\nWater the plants.\n")
    return "notes.bmp", "Bitmap image is not valid."


def file_cut_short(s):
    with open(os.path.join(s.home, "cut.bmp"), "wb") as f:
        f.write(b"BM\x36\x10")
    return "cut.bmp", "Stream read error."


def missing_in_folders_with_spaces(s):
    os.makedirs(os.path.join(s.home, "my photos", "summer 2026"))
    name = os.path.join("my photos", "summer 2026", "the-missing-one.bmp")
    message = f"Cannot open file {os.path.join(s.home, name)}."
    assert 85 <= len(message) <= 100, f"{len(message)} characters: {message!r}"
    return name, message


def missing_long_name(s):
    name = "n" * 225 + "w.bmp"
    return name, f"Cannot open file {os.path.join(s.home, name)}."


def missing_in_deep_folder(s):
    path = os.path.join(s.home, "missing.bmp")
    assert len(path) == 1630, len(path)
    return "missing.bmp", f"Cannot open file {path}."


def run(case):
    top, home = None, None
    if case.get("deep"):
        top, home = deep_folder(1630 - len("/missing.bmp"))
    try:
        with Session(home=home, scale=case.get("scale")) as s:
            typed, message = case["make"](s)
            s.start()
            # Once the program's window is managed, so that the window manager is sure to be up.
            reference = reference_title(s, "brightness") if s.wm == "openbox" else None
            load(s, typed)
            s.wait_window("brightness")
            if reference:
                check_caption(s, reference)
            check_layout(s, message, case["lines"], case["shot"])
            code = s.close()
            assert code == 0, f"exit code {code}"
    finally:
        if top:
            shutil.rmtree(top, ignore_errors=True)


run_cases([
    {"name": "a text file named notes.bmp: one line", "make": text_file_named_bmp, "lines": 1,
     "shot": "short"},
    {"name": "a file cut short, the shortest message: one line", "make": file_cut_short,
     "lines": 1, "shot": "shortest"},
    {"name": "a missing file in folders with spaces: one line",
     "make": missing_in_folders_with_spaces, "lines": 1, "shot": "middle"},
    {"name": "a missing file in folders with spaces at scale 2: two lines",
     "make": missing_in_folders_with_spaces, "lines": 2, "scale": 2, "shot": "middle-scale2"},
    {"name": "a missing file of a 230-character name: its path broken twice",
     "make": missing_long_name, "lines": 3, "shot": "long"},
    {"name": "a missing file under a 1630-byte path", "make": missing_in_deep_folder,
     "lines": None, "deep": True, "shot": "deep"},
], run, jobs=2)
