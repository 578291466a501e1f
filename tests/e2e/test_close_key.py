#!/usr/bin/python3
"""Alt+F4 closes the window on top, with or without a window manager: the open and save dialogs
cancel as Esc does, the Preview window and the error box close as Esc and OK do, and the main
window then closes and the program ends with 0."""
import os

import pyatspi
from client import SOURCE_MIDDLE, client_pixel
from harness import Session, run_cases, wait_for, write_bmp24


def find(s, role, **match):
    """The first accessible of this role, an Atspi.Role value, which AT-SPI's renames of role
    names (such as "push button" to "button") leave alone."""
    pred = match.pop("pred", None)
    return s.find(pred=lambda a: a.getRole() == role and (pred is None or pred(a)), **match)

OPEN, SAVE = "OPEN  BMP File", "SAVE GRAY BMP"
RED = (200, 30, 30)
BUTTON = pyatspi.ROLE_PUSH_BUTTON
# The dialog's file list or detail view, and their entries.
VIEWS = (pyatspi.ROLE_LIST, pyatspi.ROLE_TREE)
ITEMS = (pyatspi.ROLE_LIST_ITEM, pyatspi.ROLE_TABLE_CELL)


def away(s):
    """The pointer off every window, so that only the input focus brings the keys."""
    pointer = s.root.query_pointer()
    # xdotool's synchronous move waits for a motion that a move to the same place never makes.
    if (pointer.root_x, pointer.root_y) != (5, 5):
        s.move(5, 5)


def enabled(acc):
    return acc.getState().contains(pyatspi.STATE_ENABLED)


def alt_f4_closes(s, window, what):
    away(s)
    s.key("alt+F4")
    s.wait_gone(window, what=f"Alt+F4 to close {what}")
    assert s.exited() is None, f"the program ended (exit code {s.exited()}) on closing {what}"


def picture(s):
    path = os.path.join(s.tmp, "red.bmp")
    write_bmp24(path, 9, 9, lambda x, y: RED)
    return path


def settled(s, acc):
    """acc, once the main window is where the program takes it to be, as the X server has it: a
    window manager may still be placing the window just after it showed, and a click where the
    program last saw its button would miss it."""
    def placed():
        window = s.x_window("Form1")
        origin = s.root.translate_coords(window, 0, 0)
        size = window.get_geometry()
        return s.extents(s.frame) == (origin.x, origin.y, size.width, size.height)

    wait_for(placed, what="the window to stay in its place")
    return acc


def open_dialog(s):
    s.click(settled(s, find(s, BUTTON, name="Load")))
    return s.wait_window(OPEN)


def load(s, path):
    dialog = open_dialog(s)
    s.type(path)
    s.key("Return")
    s.wait_gone(dialog)
    wait_for(lambda: client_pixel(s, SOURCE_MIDDLE) == RED, what="the picture in the source view")


def open_dialog_cancels(s):
    path = picture(s)
    dialog = open_dialog(s)
    s.type(path)
    alt_f4_closes(s, dialog, "the open dialog")
    # Cancelled, not confirmed: nothing loaded, Save still disabled.
    wait_for(lambda: find(s, BUTTON, name="Load").getState().contains(
        pyatspi.STATE_FOCUSED), what="the focus back on Load")
    assert client_pixel(s, SOURCE_MIDDLE) != RED, "the typed file was loaded"
    assert not enabled(find(s, BUTTON, name="Save")), "Save is enabled"


def save_dialog_cancels(s):
    load(s, picture(s))
    s.click(find(s, BUTTON, name="Save"))
    dialog = s.wait_window(SAVE)
    target = os.path.join(s.tmp, "saved.bmp")
    s.type(target)
    alt_f4_closes(s, dialog, "the save dialog")
    wait_for(lambda: find(s, BUTTON, name="Save").getState().contains(
        pyatspi.STATE_FOCUSED), what="the focus back on Save")
    assert not os.path.exists(target), "the save dialog confirmed the typed name"


def preview_window_closes(s):
    # In the folder the dialog opens in, picked in its list as a person does.
    write_bmp24(os.path.join(s.home, "red.bmp"), 9, 9, lambda x, y: RED)
    dialog = open_dialog(s)
    # The list or the detail view, whichever shows.
    files = s.find(name="Files", root=dialog,
                   pred=lambda a: a.getRole() in VIEWS and s.showing(a))
    s.click(s.find(name="red.bmp", root=files,
                   pred=lambda a: a.getRole() in ITEMS and s.showing(a)))
    pane = s.find(name="Picture preview", root=dialog)
    button = find(s, BUTTON, name="Preview", root=pane)
    wait_for(lambda: enabled(button), what="the Preview button to be enabled")
    s.click(button)
    preview = s.wait_window("Preview")
    alt_f4_closes(s, preview, "the Preview window")
    assert s.showing(dialog), "the open dialog closed with the Preview window"
    alt_f4_closes(s, dialog, "the open dialog")
    assert client_pixel(s, SOURCE_MIDDLE) != RED, "the typed file was loaded"


def error_box_closes(s):
    dialog = open_dialog(s)
    s.type(os.path.join(s.tmp, "missing.bmp"))
    s.key("Return")
    s.wait_gone(dialog)
    box = s.wait_window("brightness")
    alt_f4_closes(s, box, "the error box")
    # The window answers again: Load opens its dialog.
    dialog = open_dialog(s)
    s.key("Escape")
    s.wait_gone(dialog)


def run(case):
    with Session() as s:
        s.start()
        case["steps"](s)
        away(s)
        s.key("alt+F4")
        wait_for(lambda: s.exited() is not None, what="Alt+F4 to end the program")
        assert s.exited() == 0, f"exit code {s.exited()}"


run_cases([
    {"name": "Alt+F4 cancels the open dialog", "steps": open_dialog_cancels},
    {"name": "Alt+F4 cancels the save dialog", "steps": save_dialog_cancels},
    {"name": "Alt+F4 closes the Preview window", "steps": preview_window_closes},
    {"name": "Alt+F4 closes the error box", "steps": error_box_closes},
], run)
