#!/usr/bin/python3
"""The Windows build's window as a person meets it under wine: its caption, place and size, the
three bands and the controls in them with their states, the panels' bevels and the labels' two
glyphs, the program's own icon, the strip and the left pane keeping their sizes when the window is
maximized, and the figures at 144 DPI with a picture still one pixel to one device pixel and the
icon at that DPI's sizes; 細明體, which Wine has not, drawn in a face that has the labels'
characters, or in the face the prefix maps it to."""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from form1_places import CLIENT, FORM_PLACE, PLACES  # noqa: E402
from harness import write_bmp24
from wine import (WineSession, check_program_icon, control, dump, load, parts, place, run_cases,
                  size, wait_for)

WS_THICKFRAME, WS_SYSMENU, WS_MINIMIZEBOX, WS_MAXIMIZEBOX = 0x40000, 0x80000, 0x20000, 0x10000
WS_MAXIMIZE = 0x1000000
TBS_VERT, TBS_TOP, TBS_BOTH, TBS_NOTICKS, TBS_AUTOTICKS = 0x2, 0x4, 0x8, 0x10, 0x1


def panels(form):
    """The top strip, the left pane and the right pane: the window's child windows, by place."""
    children = sorted(form["children"], key=lambda c: (c["window"][1], c["window"][0]))
    assert len(children) == 3, f"the window holds {len(children)} windows, not 3:\n{dump(form)}"
    return children


def check_figures(s):
    answer = s.read_windows("Form1")
    form = answer["windows"][0]
    assert answer["foreground"] == form["hwnd"], "the window is not the foreground window"
    assert form["text"] == "Form1"
    assert tuple(form["window"][:2]) == FORM_PLACE, f"the window opens at {form['window'][:2]}"
    assert size(form["client"]) == CLIENT, f"the client area is {size(form['client'])}"
    for bit, what in ((WS_THICKFRAME, "resizable frame"), (WS_SYSMENU, "system menu"),
                      (WS_MINIMIZEBOX, "minimize box"), (WS_MAXIMIZEBOX, "maximize box")):
        assert form["style"] & bit, f"the window has no {what} (style {form['style']:#x})"
    strip, left, right = panels(form)
    assert place(strip, form) == PLACES["Panel1"].box(), place(strip, form)
    assert place(left, form) == PLACES["Panel2"].box(), place(left, form)
    assert place(right, form) == PLACES["Panel3"].box(), place(right, form)
    controls = {
        "Load": (PLACES["Button1"].box(), True), "Save": (PLACES["Button2"].box(), False),
        "暗": (PLACES["Label1"].box(), True), "亮": (PLACES["Label2"].box(), True),
    }
    for text, (figures, enabled) in controls.items():
        node = control(strip, text=text)
        assert place(node, strip) == figures, f"{text!r} lies at {place(node, strip)}"
        assert node["enabled"] == enabled, f"{text!r} enabled: {node['enabled']}"
    for text in ("Load", "Save"):
        assert control(strip, text=text)["class"].lower() == "button"
    slider = control(strip, cls="msctls_trackbar32")
    assert place(slider, strip) == PLACES["TrackBar1"].box(), place(slider, strip)
    assert not slider["enabled"], "the slider starts enabled"
    bar = slider["trackbar"]
    assert (bar["pos"], bar["min"], bar["max"]) == (0, -100, 100), bar
    assert (bar["selstart"], bar["selend"], bar["line"], bar["page"]) == (0, 0, 1, 2), bar
    assert bar["tics"] == 201, f"{bar['tics']} ticks, not one at every unit"
    style = slider["style"]
    assert style & TBS_AUTOTICKS and not style & (TBS_VERT | TBS_TOP | TBS_BOTH | TBS_NOTICKS), \
        f"the slider's style {style:#x} is not horizontal with ticks below"
    # The names a screen reader reads, as on Linux.
    assert slider["msaa"]["name"] == "Brightness", slider["msaa"]
    for name, pane in (("Source picture", left), ("Adjusted picture", right)):
        view = control(pane, name=name)
        assert place(view, pane) == (1, 1, *[n - 2 for n in size(pane["window"])]), \
            f"the view {name!r} lies at {place(view, pane)} in its pane"
    assert form["focus"] == control(strip, text="Load")["hwnd"], "Load has not the focus"
    check_program_icon(s, "Form1")
    # Each panel's one-pixel raised bevel: light at its top-left edge, dark at its bottom-right.
    for pane in (strip, left, right):
        x0, y0, x1, y1 = pane["window"]
        light = s.grab(x0, y0, 1, 1).pixel(0, 0)
        dark = s.grab(x1 - 1, y1 - 1, 1, 1).pixel(0, 0)
        inside = s.grab(x0 + 3, y1 - 3, 1, 1).pixel(0, 0)
        assert sum(light) > sum(inside) > sum(dark), \
            f"no raised bevel at {pane['window']}: {light} {inside} {dark}"
    # Wine has no 細明體, and the prefix maps it to no face: a face that has both stands in.
    label_images(s, strip)


def label_images(s, strip):
    """The two labels' pixels, as (暗, 亮): each with ink, and not the same glyph."""
    images = []
    for text in ("暗", "亮"):
        x0, y0, x1, y1 = control(strip, text=text)["window"]
        image = s.grab(x0, y0, x1 - x0, y1 - y0)
        background = image.pixel(0, 0)
        ink = sum(1 for y in range(image.height) for x in range(image.width)
                  if sum(abs(a - b) for a, b in zip(image.pixel(x, y), background)) > 150)
        assert ink > 20, f"the label {text!r} shows {ink} dark pixels"
        images.append(image.data)
    # A face without the characters draws the same empty box for both.
    assert images[0] != images[1], "the labels 暗 and 亮 show the same glyph"
    return images


MAPPED = ("AR PL UKai TW", "AR PL UMing TW")


def mapped_face(s):
    """細明體 mapped to a face of the host's: the labels are drawn in that face, so that another
    face mapped gives other pixels."""
    drawn = label_images(s, parts(s.window("Form1"))["strip"])
    with WineSession(wm=s.wm, ming=MAPPED[1]) as other:
        other.start()
        again = label_images(other, parts(other.window("Form1"))["strip"])
        assert other.close() == 0
    for text, first, second in zip(("暗", "亮"), drawn, again):
        assert first != second, f"{text!r} looks the same in {MAPPED[0]!r} and {MAPPED[1]!r}"


def maximized(s):
    if s.wm == "openbox":
        # A double click on the title bar at the top of the manager's frame.
        frame = s.x_window("Form1")
        while frame.query_tree().parent.id != s.root.id:
            frame = frame.query_tree().parent
        g = frame.get_geometry()
        s.click((g.x + g.width // 2, g.y + 8), double=True)
    else:
        # Wine's own system menu, from the keyboard.
        s.key("alt+space")
        wait_for(lambda: [w for w in s.read_windows()["windows"] if w["class"] == "#32768"],
                 what="the system menu")
        s.key("x")
    form = wait_for(lambda: (lambda f: f if f and f["style"] & WS_MAXIMIZE else None)(
        s.window("Form1")), what="the window to be maximized")
    assert size(form["client"])[0] > CLIENT[0], \
        f"maximized, the client area is {size(form['client'])}"
    strip, left, right = panels(form)
    width, height = size(form["client"])
    for node, name in ((strip, "Panel1"), (left, "Panel2"), (right, "Panel3")):
        assert place(node, form) == PLACES[name].resized(width, height), (name, place(node, form))


def scaled(n):
    """A 96 DPI figure at 144 DPI, rounded as MulDiv rounds."""
    return (n * 144 + 48) // 96


def at_144_dpi(s):
    form = s.window("Form1")
    assert form["dpi"] == 144, f"the window reads {form['dpi']} DPI"
    width, height = size(form["client"])
    assert (width, height) == (scaled(CLIENT[0]), scaled(CLIENT[1])), \
        f"the client area is {(width, height)}"
    strip, left, right = panels(form)
    strip_height, left_width = scaled(PLACES["Panel1"].height), scaled(PLACES["Panel2"].width)
    assert place(strip, form) == (0, 0, width, strip_height), place(strip, form)
    assert place(left, form) == (0, strip_height, left_width, height - strip_height), \
        place(left, form)
    assert place(right, form)[2] == width - left_width, place(right, form)
    label_images(s, strip)
    check_program_icon(s, "Form1", sizes=(scaled(32), scaled(16)))
    # One picture pixel to one device pixel in both views.
    rgb = (200, 90, 30)
    path = os.path.join(s.home, "six.bmp")
    write_bmp24(path, 6, 5, lambda x, y: rgb)
    load(s, path)
    for pane in (left, right):
        x0, y0, x1, y1 = pane["window"]
        wait_for(lambda: (lambda i: sum(1 for y in range(i.height) for x in range(i.width)
                                        if i.pixel(x, y) == rgb))(
            s.grab(x0, y0, x1 - x0, y1 - y0)) == 30, what="30 pixels of the 6 x 5 picture")


run_cases([
    {"name": "the window's figures, states and names", "steps": check_figures},
    {"name": "maximized, the strip keeps its height and the left pane its width",
     "steps": maximized},
    {"name": "at 144 DPI", "steps": at_144_dpi, "session": {"dpi": 144}},
    {"name": "細明體 mapped to a face", "steps": mapped_face, "session": {"ming": MAPPED[0]}},
])
