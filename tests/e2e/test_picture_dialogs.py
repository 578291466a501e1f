#!/usr/bin/python3
"""The picture dialogs do what the person typed or clicked: the name used, one Enter, the mouse,
the preview pane, Esc. Each case checks the picture on screen or the saved file's bytes."""
import os
import time

import pyatspi
from harness import (Session, centre_pixel, role_is, run_cases, views_show, wait_for,
                     write_bmp24)

OPEN = "OPEN  BMP File"
SAVE = "SAVE GRAY BMP"

# The pictures every case finds in a deep folder: names that share prefixes, as in the BMP Suite,
# each of one colour and its own size, so that the screen and the preview's label tell them apart.
PICTURES = {
    "tone1.bmp": ((200, 40, 40), 6, 5),
    "tone1bg.bmp": ((40, 200, 40), 7, 4),
    "tone8.bmp": ((40, 40, 200), 8, 3),
    "two words.bmp": ((200, 200, 40), 9, 2),
    "sub/inner.bmp": ((40, 200, 200), 5, 6),
    "圖片/亮度.bmp": ((200, 40, 200), 4, 7),
}


def colour(name):
    return PICTURES[name][0]


def make_pictures(s):
    """Writes PICTURES under a deep folder of HOME; returns the folder."""
    folder = os.path.join(s.home, "pictures", "2026", "december", "g")
    for name, (rgb, width, height) in PICTURES.items():
        path = os.path.join(folder, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        write_bmp24(path, width, height, lambda x, y, rgb=rgb: rgb)
    return folder


def enabled(acc):
    return acc.getState().contains(pyatspi.STATE_ENABLED)


def open_dialog(s, button="Load", title=OPEN):
    s.click(s.find(role="push button", name=button))
    return s.wait_window(title)


def name_field(s, dialog):
    return s.find(role="text", name="File name:", root=dialog)


def type_name(s, dialog, text, delay_ms=70, select_all=False, pause=1.0, list_opens=False):
    """Types text into the name field as a person does, then pauses; the field must hold exactly
    what was typed, and the dialog's accept button must be enabled."""
    field = name_field(s, dialog)
    if select_all:
        s.select_all(field)
    s.type(text, delay_ms=delay_ms, field=field)
    if list_opens:
        wait_for(lambda: s.popup_shown(), timeout=5, what="the completion list to open")
    # The person's pause before Enter, in which the dialog may still change the name on its own.
    time.sleep(pause)
    assert s.text(field) == text, f"the name field holds {s.text(field)!r}, not {text!r}"
    accept = s.find(role="push button", pred=lambda a: a.name in ("Open", "Save"), root=dialog)
    assert enabled(accept), f"{accept.name} is greyed out with {text!r} typed"


def enter_once(s, dialog):
    s.key("Return")
    s.wait_gone(dialog, timeout=5, what="one Enter to confirm the dialog")


def load(s, text, **typing):
    dialog = open_dialog(s)
    type_name(s, dialog, text, **typing)
    enter_once(s, dialog)


def preview_shows(s, dialog, name):
    """The preview pane shows the picture name: its size in the label, its colour in the box."""
    rgb, width, height = PICTURES[name]
    pane = s.find(name="Picture preview", root=dialog)
    label = f" ({width}x{height})"
    wait_for(lambda: s.find_all(role="label", name=label, root=pane), timeout=5,
             what=f"the preview's label to read {label!r}")
    # Holding a picture, the pane's box reads as an image.
    box = s.find(role="image", root=pane)
    wait_for(lambda: centre_pixel(s, box) == rgb, timeout=5,
             what=f"the preview to show the colour {rgb}")
    assert enabled(s.find(role="push button", name="Preview", root=pane))


def preview_empty(s, dialog):
    pane = s.find(name="Picture preview", root=dialog)
    wait_for(lambda: s.find_all(role="label", name="(None)", root=pane)
             and s.find_all(role="label", name="Picture:", root=pane), timeout=5,
             what="the preview to read (None) and Picture:")
    assert not enabled(s.find(role="push button", name="Preview", root=pane))


def file_item(s, dialog, name):
    """The entry of the file view on show, the list or the detail view, named name."""
    view = s.find(pred=lambda a: role_is(a, "list", "tree") and s.showing(a),
                  name="Files", root=dialog)
    return s.find(pred=lambda a: role_is(a, "list item", "table cell") and s.showing(a),
                  name=name, root=view)


# -- the cases ---------------------------------------------------------------------------------


def full_path_after_full_path(s, g):
    load(s, f"{g}/tone1.bmp", pause=0.2)
    views_show(s, colour("tone1.bmp"))
    load(s, f"{g}/tone8.bmp", list_opens=True)
    views_show(s, colour("tone8.bmp"))


def prefix_after_its_own_name(s, g):
    load(s, f"{g}/tone1.bmp")
    views_show(s, colour("tone1.bmp"))
    load(s, f"{g}/tone1bg.bmp", list_opens=True)
    views_show(s, colour("tone1bg.bmp"))
    load(s, f"{g}/tone1.bmp", list_opens=True)
    views_show(s, colour("tone1.bmp"))


def select_all_then_full_path(s, g, delay_ms):
    load(s, f"{g}/tone1.bmp")
    for name in ("tone8.bmp", "tone1bg.bmp"):
        load(s, f"{g}/{name}", delay_ms=delay_ms, select_all=True)
        views_show(s, colour(name))


def bare_name_over_remembered(s, g):
    load(s, f"{g}/tone8.bmp")
    dialog = open_dialog(s)
    assert s.text(name_field(s, dialog)) == "tone8.bmp", "the dialog forgot the name it confirmed"
    type_name(s, dialog, "tone1.bmp", list_opens=True)
    enter_once(s, dialog)
    views_show(s, colour("tone1.bmp"))


def names_without_remembered(s, g, typed, name):
    # The first dialog has no name to remember and opens in the program's folder, HOME.
    dialog = open_dialog(s)
    assert s.text(name_field(s, dialog)) == ""
    type_name(s, dialog, typed.replace("%g", g))
    enter_once(s, dialog)
    views_show(s, colour(name))


def relative_paths_after_a_load(s, g):
    load(s, f"{g}/tone1.bmp")
    # Each dialog opens in the folder of the name confirmed last.
    for typed, name in (("sub/inner.bmp", "sub/inner.bmp"), ("../two words.bmp", "two words.bmp"),
                        ("圖片/亮度.bmp", "圖片/亮度.bmp")):
        load(s, typed)
        views_show(s, colour(name))


def save_after_load(s, g):
    load(s, f"{g}/tone1.bmp")
    views_show(s, colour("tone1.bmp"))
    slider = s.find(role="slider", name="Brightness")
    s.click(slider)
    s.wait_focused(slider)
    s.key("End")
    wait_for(lambda: slider.queryValue().currentValue == 100, what="the slider at +100")
    dialog = open_dialog(s, "Save", SAVE)
    assert s.text(name_field(s, dialog)) == "", "the save dialog took the name that Load used"
    out = os.path.join(g, "saved copy.bmp")
    type_name(s, dialog, out)
    enter_once(s, dialog)
    wait_for(lambda: os.path.exists(out) and os.path.getsize(out) == 54 + 5 * 20, timeout=5,
             what="the saved file")
    with open(out, "rb") as f:
        data = f.read()
    # 6 x 5 pixels of (200, 40, 40) + 100, clamped: blue 140, green 140, red 255; rows of 18
    # bytes filled to 20.
    row = bytes((140, 140, 255)) * 6 + bytes(2)
    assert data[:2] == b"BM" and int.from_bytes(data[2:6], "little") == len(data)
    assert int.from_bytes(data[18:22], "little", signed=True) == 6
    assert int.from_bytes(data[22:26], "little", signed=True) == 5
    assert int.from_bytes(data[28:30], "little") == 24
    assert data[int.from_bytes(data[10:14], "little"):] == row * 5, "the pixels saved"


def mouse_picks(s, g):
    load(s, f"{g}/tone1.bmp")
    # A click on a file, then on Open.
    dialog = open_dialog(s)
    s.click(file_item(s, dialog, "tone8.bmp"))
    wait_for(lambda: s.text(name_field(s, dialog)) == "tone8.bmp",
             what="the clicked name in the name field")
    preview_shows(s, dialog, "tone8.bmp")
    s.click(s.find(role="push button", name="Open", root=dialog))
    s.wait_gone(dialog)
    views_show(s, colour("tone8.bmp"))
    # A double click on a folder enters it; one on a file there opens that file.
    dialog = open_dialog(s)
    s.click(file_item(s, dialog, "sub"), double=True)
    s.click(file_item(s, dialog, "inner.bmp"), double=True)
    s.wait_gone(dialog)
    views_show(s, colour("sub/inner.bmp"))


def preview_follows(s, g):
    load(s, f"{g}/tone1.bmp")
    dialog = open_dialog(s)
    preview_shows(s, dialog, "tone1.bmp")
    s.select_all()
    s.type("tone8.bmp")
    preview_shows(s, dialog, "tone8.bmp")
    s.type("x")
    preview_empty(s, dialog)
    s.select_all()
    s.type("sub")
    preview_empty(s, dialog)
    # The first Esc closes the completion list, which would take the next click for itself.
    wait_for(lambda: s.popup_shown(), timeout=5, what="the completion list to open")
    s.key("Escape")
    wait_for(lambda: not s.popup_shown(), timeout=5, what="Esc to close the completion list")
    assert s.showing(dialog)
    # The arrow keys in the list move the preview with them; the list is sorted by name.
    s.click(file_item(s, dialog, "tone1.bmp"))
    preview_shows(s, dialog, "tone1.bmp")
    s.key("Down")
    preview_shows(s, dialog, "tone1bg.bmp")
    assert s.text(name_field(s, dialog)) == "tone1bg.bmp"
    s.key("Down")
    preview_shows(s, dialog, "tone8.bmp")
    enter_once(s, dialog)
    views_show(s, colour("tone8.bmp"))


def folder_named(s, g):
    load(s, f"{g}/tone1.bmp")
    dialog = open_dialog(s)
    preview_shows(s, dialog, "tone1.bmp")
    # The folder's name typed over the file's: the pane lets the file go.
    s.select_all(name_field(s, dialog))
    s.type("sub", field=name_field(s, dialog))
    preview_empty(s, dialog)
    s.key("Escape")
    wait_for(lambda: not s.popup_shown(), timeout=5, what="Esc to close the completion list")
    # The folder picked in the list after a file: the pane lets the file go too.
    s.click(file_item(s, dialog, "tone8.bmp"))
    preview_shows(s, dialog, "tone8.bmp")
    s.click(file_item(s, dialog, "sub"))
    preview_empty(s, dialog)
    s.key("Escape")
    s.wait_gone(dialog)


def escape_with_the_list_open(s, g):
    load(s, f"{g}/tone1.bmp")
    slider = s.find(role="slider", name="Brightness")
    s.click(slider)
    s.wait_focused(slider)
    s.key("End")
    dialog = open_dialog(s)
    s.type(f"{g}/tone")
    wait_for(lambda: s.popup_shown(), timeout=5, what="the completion list to open")
    s.key("Escape")
    wait_for(lambda: not s.popup_shown() or not s.showing(dialog), timeout=5,
             what="Esc to close the completion list or the dialog")
    if s.showing(dialog):
        s.key("Escape")
    s.wait_gone(dialog, what="Esc to cancel the dialog")
    # A cancelled Load disables the slider and Save and leaves both pictures as they were.
    assert not enabled(s.find(role="push button", name="Save"))
    slider = s.find(role="slider", name="Brightness")
    assert not enabled(slider) and slider.queryValue().currentValue == 100
    source = s.find(role="image", name="Source picture")
    adjusted = s.find(role="image", name="Adjusted picture")
    assert centre_pixel(s, source) == colour("tone1.bmp")
    assert centre_pixel(s, adjusted) == (255, 140, 140)


def read_as_a_screen_reader(s, g):
    frame = s.top_level("Form1")
    assert role_is(frame, "frame"), f"the main window reads as {frame.getRole().value_nick!r}"
    views = {}
    for name, description in (
            ("Source picture", "The source picture, as loaded from the file"),
            ("Adjusted picture", "The adjusted picture: the source with the slider's brightness "
                                 "applied")):
        views[name] = s.find(role="image", name=name, description=description, root=frame)
    load(s, f"{g}/tone1.bmp")
    views_show(s, colour("tone1.bmp"))
    # The slider's value is read and set through the Value interface; setting it adjusts.
    slider = s.find(role="slider", name="Brightness", root=frame).queryValue()
    assert (slider.minimumValue, slider.currentValue, slider.maximumValue) == (-100, 0, 100)
    slider.currentValue = 50
    wait_for(lambda: centre_pixel(s, views["Adjusted picture"]) == (250, 90, 90),
             what="the adjusted view at +50")
    assert centre_pixel(s, views["Source picture"]) == colour("tone1.bmp")
    dialog = open_dialog(s)
    for role, name in (("text", "File name:"), ("list", "Files"), ("filler", "Picture preview")):
        s.find(role=role, name=name, root=dialog)
    s.key("Escape")
    s.wait_gone(dialog)


CASES = [
    {"name": "the window and the dialog read as a screen reader expects",
     "steps": read_as_a_screen_reader},
    {"name": "load after load in the same folder, full paths, list open",
     "steps": full_path_after_full_path},
    {"name": "a name after a name it begins with, in a deep folder",
     "steps": prefix_after_its_own_name},
    {"name": "Ctrl+A and a full path at 8 ms a key",
     "steps": lambda s, g: select_all_then_full_path(s, g, 8)},
    {"name": "Ctrl+A and a full path at 120 ms a key",
     "steps": lambda s, g: select_all_then_full_path(s, g, 120)},
    {"name": "a bare name over the remembered one", "steps": bare_name_over_remembered},
    {"name": "no remembered name: a full path",
     "steps": lambda s, g: names_without_remembered(s, g, "%g/tone1bg.bmp", "tone1bg.bmp")},
    {"name": "no remembered name: a relative path",
     "steps": lambda s, g: names_without_remembered(
         s, g, "pictures/2026/december/g/tone8.bmp", "tone8.bmp")},
    {"name": "no remembered name: a CJK folder",
     "steps": lambda s, g: names_without_remembered(s, g, "%g/圖片/亮度.bmp", "圖片/亮度.bmp")},
    {"name": "relative, spaced and CJK names after a load", "steps": relative_paths_after_a_load},
    {"name": "a save after a load", "steps": save_after_load},
    {"name": "mouse picks", "steps": mouse_picks},
    {"name": "the preview after a typed name and the arrow keys", "steps": preview_follows},
    {"name": "Esc with the completion list open", "steps": escape_with_the_list_open},
    {"name": "a folder typed or picked after a file", "steps": folder_named},
]


def run(case):
    with Session() as s:
        g = make_pictures(s)
        s.start()
        case["steps"](s, g)
        code = s.close()
        assert code == 0, f"exit code {code}"


run_cases(CASES, run, jobs=3)
