#!/usr/bin/python3
"""What a keyboard user meets: Return and keypad Enter press a focused button, the focus comes back
to the main window after every dialog and the error box (with the pointer away from the window),
Alt+F4 then closes it, and a name typed without extension finds its file whatever the case of
the file's extension."""
import os

import pyatspi
from client import SOURCE_MIDDLE, client_pixel
from harness import Session, run_cases, wait_for, write_bmp24

GREY, RED = (90, 90, 90), (200, 30, 30)


def away(s):
    """The pointer off the window, so that only the input focus can bring keys to it."""
    s.move(5, 5)


def focused(s, name):
    button = s.find(role="push button", name=name)
    return button.getState().contains(pyatspi.STATE_FOCUSED)


def open_dialog(s, key):
    s.key(key)
    return s.wait_window("OPEN  BMP File")


def confirm(s, dialog, text):
    s.type(text)
    s.key("Return")
    s.wait_gone(dialog)


def open_and_cancel(s):
    dialog = open_dialog(s, "Return")
    s.key("Escape")
    s.wait_gone(dialog)


def close_with_alt_f4(s):
    away(s)
    wait_for(lambda: s.frame.getState().contains(pyatspi.STATE_ACTIVE),
             what="the main window to hold the focus again")
    s.key("alt+F4")
    wait_for(lambda: s.exited() is not None, what="Alt+F4 to end the program")
    assert s.exited() == 0, f"exit code {s.exited()}"


def enter_presses_buttons(s, case):
    picture = os.path.join(s.tmp, "grey.bmp")
    write_bmp24(picture, 9, 9, lambda x, y: GREY)
    away(s)
    # Tab from Load comes back to Load: Save and the slider are still disabled.
    s.key("Tab")
    wait_for(lambda: focused(s, "Load"), what="Load to have the focus")
    confirm(s, open_dialog(s, case["load_key"]), picture)
    wait_for(lambda: client_pixel(s, SOURCE_MIDDLE) == GREY, what="the picture in the source view")
    wait_for(lambda: focused(s, "Load"), what="the focus back on Load after the dialog")
    s.key("Tab")
    wait_for(lambda: focused(s, "Save"), what="Tab to move the focus to Save")
    s.key(case["save_key"])
    target = os.path.join(s.tmp, "saved.bmp")
    confirm(s, s.wait_window("SAVE GRAY BMP"), target)
    wait_for(lambda: os.path.exists(target), what="the saved file")
    wait_for(lambda: focused(s, "Save"), what="the focus back on Save after the dialog")
    close_with_alt_f4(s)


def cancel_returns_focus(s, case):
    away(s)
    for _ in range(2):
        open_and_cancel(s)
    close_with_alt_f4(s)


def error_box_returns_focus(s, case):
    bad = os.path.join(s.tmp, "text.bmp")
    with open(bad, "w") as f:
        f.write("this is no picture at all\n")
    away(s)
    confirm(s, open_dialog(s, "Return"), bad)
    box = s.wait_window("brightness")
    s.find(role="label", name="Bitmap image is not valid.", root=box)
    s.key("Return")
    s.wait_gone(box)
    open_and_cancel(s)
    close_with_alt_f4(s)


def typed_name_finds_file(s, case):
    folder = os.path.join(s.tmp, "pictures")
    os.mkdir(folder)
    for name in case["files"]:
        write_bmp24(os.path.join(folder, name), 9, 9, lambda x, y: RED)
    away(s)
    confirm(s, open_dialog(s, "Return"), os.path.join(folder, "grad"))
    if case["loads"]:
        wait_for(lambda: client_pixel(s, SOURCE_MIDDLE) == RED, what="the picture in the view")
        wait_for(lambda: focused(s, "Load"), what="the focus back on Load after the dialog")
        # Save keeps the default extension as typed, beside the file that was found.
        s.key("Tab", "Return")
        confirm(s, s.wait_window("SAVE GRAY BMP"), os.path.join(folder, "out"))
        saved = os.path.join(folder, "out.BMP")
        wait_for(lambda: os.path.exists(saved), what="the file saved as out.BMP")
        assert sorted(os.listdir(folder)) == sorted(case["files"] + ["out.BMP"]), os.listdir(folder)
    else:
        box = s.wait_window("brightness")
        message = f"Cannot open file {os.path.join(folder, 'grad.BMP')}."
        s.find(role="label", name=message, root=box)
        s.key("Return")
        s.wait_gone(box)
    close_with_alt_f4(s)


def run(case):
    with Session() as s:
        s.start()
        case["steps"](s, case)


run_cases([
    {"name": "Return on Load, keypad Enter on Save", "steps": enter_presses_buttons,
     "load_key": "Return", "save_key": "KP_Enter"},
    {"name": "keypad Enter on Load, Return on Save", "steps": enter_presses_buttons,
     "load_key": "KP_Enter", "save_key": "Return"},
    {"name": "the focus comes back after a cancelled open dialog", "steps": cancel_returns_focus},
    {"name": "the focus comes back after the error box", "steps": error_box_returns_focus},
    {"name": "grad finds grad.bmp", "steps": typed_name_finds_file,
     "files": ["grad.bmp"], "loads": True},
    {"name": "grad finds grad.Bmp", "steps": typed_name_finds_file,
     "files": ["grad.Bmp", "other.bmp"], "loads": True},
    {"name": "grad with grad.bmp and grad.Bmp is not guessed", "steps": typed_name_finds_file,
     "files": ["grad.bmp", "grad.Bmp"], "loads": False},
], run, jobs=2)
