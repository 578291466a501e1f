#!/usr/bin/python3
"""The Windows build's preview pane in the open dialog under wine: a file selected in the list
shows its size label, its picture and an enabled button whose tooltip reads "Preview"; a file that
is no picture reads "Picture:" with "(None)" in the box and a greyed button; the button opens the
"Preview" window centred on the screen with the program's icon, which Esc closes."""
import os

from harness import write_bmp24
from wine import OPEN, centre, check_program_icon, control, open_dialog, run_cases, wait_for

LABEL_ID, BUTTON_ID, BOX_ID = 1101, 1102, 1103
NAME_FIELD_ID = 0x47C
SCREEN = (1280, 1024)
PICTURES = {"a.bmp": ((200, 40, 40), 6, 5), "c.bmp": ((40, 160, 40), 30, 20)}


def pane(s):
    dialog = s.window(OPEN)
    return {name: control(dialog, pred=lambda n, i=i: n["id"] == i and n["visible"])
            for name, i in (("label", LABEL_ID), ("button", BUTTON_ID), ("box", BOX_ID))}


def box_pixels(s, box):
    x0, y0, x1, y1 = box["window"]
    image = s.grab(x0 + 3, y0 + 3, x1 - x0 - 6, y1 - y0 - 6)
    return [image.pixel(x, y) for y in range(image.height) for x in range(image.width)]


def shows(s, name):
    rgb, width, height = PICTURES[name]
    label = f" ({width}x{height})"
    p = wait_for(lambda: (lambda p: p if p["label"]["text"] == label else None)(pane(s)),
                 what=f"the label to read {label!r} for {name}")
    assert p["button"]["enabled"], f"the Preview button is greyed with {name} shown"
    wait_for(lambda: box_pixels(s, pane(s)["box"]).count(rgb) >= width * height,
             what=f"the box to show {name}'s {width}x{height} pixels of {rgb}")


def shows_none(s):
    p = wait_for(lambda: (lambda p: p if p["label"]["text"] == "Picture:" else None)(pane(s)),
                 what="the label to read 'Picture:'")
    assert not p["button"]["enabled"], "the Preview button is enabled with no picture shown"
    # "(None)" is drawn text: ink in the box, and none of a picture's colours.
    pixels = box_pixels(s, p["box"])
    background = pixels[0]
    ink = sum(1 for px in pixels if sum(abs(a - b) for a, b in zip(px, background)) > 150)
    assert ink > 20, f"the box shows {ink} pixels of ink, not the text (None)"
    assert not any(px == rgb for px in pixels for rgb, _, _ in PICTURES.values())



def preview(s):
    for name, (rgb, width, height) in PICTURES.items():
        write_bmp24(os.path.join(s.home, name), width, height, lambda x, y, rgb=rgb: rgb)
    with open(os.path.join(s.home, "b.bmp"), "w") as f:
        f.write("A text file, named like a picture.\n")
    dialog = open_dialog(s, "load", OPEN)
    shows_none(s)
    # A click on the list's empty corner gives it the focus; Home selects its first file.
    listing = control(dialog, cls="SysListView32")
    s.click((listing["client"][2] - 12, listing["client"][3] - 12))
    s.wait_state(OPEN, lambda t: t["focus"] == listing["hwnd"], what="the file list's focus")
    s.key("Home")
    shows(s, "a.bmp")
    s.key("Down")
    shows_none(s)
    s.key("Down")
    shows(s, "c.bmp")
    # The button's tooltip, once the pointer rests on it.
    s.move(*centre(pane(s)["button"]))
    wait_for(lambda: [w for w in s.read_windows()["windows"]
                      if w["class"] == "tooltips_class32" and w["text"] == "Preview"],
             what="the tooltip 'Preview'")
    s.click(centre(pane(s)["button"]))
    window = s.wait_window("Preview")
    check_program_icon(s, "Preview")
    x0, y0, x1, y1 = window["window"]
    middle = ((x0 + x1) / 2, (y0 + y1) / 2)
    assert all(abs(m - c / 2) <= 1 for m, c in zip(middle, SCREEN)), \
        f"the Preview window {window['window']} is not centred on the screen"
    rgb = PICTURES["c.bmp"][0]
    wait_for(lambda: s.grab(*centre(window), 1, 1).pixel(0, 0) == rgb,
             what=f"the Preview window to show {rgb}")
    s.key("Escape")
    s.wait_gone("Preview")
    s.wait_window(OPEN)
    s.key("Escape")
    s.wait_gone(OPEN)


def type_over(s, text):
    """Selects the name field's whole text with the keys, as a person does, and types text."""
    s.key("End", "shift+Home")
    s.wait_state(OPEN, lambda t: (lambda f: tuple(f.get("selection") or ()) == (0, len(f["text"])))(
        s.focused(t)), what="the name field's text to be selected")
    s.type(text, OPEN)


def typed_names(s):
    for name, (rgb, width, height) in PICTURES.items():
        write_bmp24(os.path.join(s.home, name), width, height, lambda x, y, rgb=rgb: rgb)
    os.makedirs(os.path.join(s.home, "pics"))
    write_bmp24(os.path.join(s.home, "pics", "a.bmp"), 6, 5, lambda x, y: PICTURES["a.bmp"][0])
    dialog = open_dialog(s, "load", OPEN)
    listing = control(dialog, cls="SysListView32")
    s.click((listing["client"][2] - 12, listing["client"][3] - 12))
    s.wait_state(OPEN, lambda t: t["focus"] == listing["hwnd"], what="the file list's focus")
    s.key("End")
    shows(s, "c.bmp")
    # Back in the name field, which took the file's name: a folder's name typed over it.
    field = control(s.window(OPEN), cls="Edit", pred=lambda n: n["id"] == NAME_FIELD_ID)
    s.click(centre(field))
    s.wait_state(OPEN, lambda t: t["focus"] == field["hwnd"], what="the name field's focus")
    type_over(s, "pics")
    shows_none(s)
    type_over(s, "a.bmp")
    shows(s, "a.bmp")
    s.key("Escape")
    s.wait_gone(OPEN)


run_cases([
    {"name": "the pane follows the list, and the Preview window", "steps": preview},
    {"name": "the pane follows typed names: a folder, then a file", "steps": typed_names},
])
