#!/usr/bin/python3
"""Names typed into the Windows build's dialogs under wine: a full path into another folder, a
name without its extension, CJK names, and a name of 256 bytes, which the file system refuses and
the error box reports, in Open and in Save."""
import os

from harness import write_bmp24
from wine import (OPEN, SAVE, confirm, load, message_text, open_dialog, parts, run_cases,
                  view_pixel, wait_for, windows_path)

SIZE = (6, 5)


def colour(rgb):
    return lambda x, y: rgb


def view_shows(s, pane_name, rgb):
    wait_for(lambda: view_pixel(s, parts(s.window("Form1"))[pane_name], SIZE, 2, 2) == rgb,
             what=f"the {pane_name} view to show {rgb}")


def picture(path, rgb):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    write_bmp24(path, *SIZE, colour(rgb))
    return path


def saved_as(s, folder, typed, rgb):
    """Saves under the typed name; gives the one file the folder gained, which must hold rgb."""
    before = set(os.listdir(folder))
    open_dialog(s, "save", SAVE)
    confirm(s, SAVE, typed)
    new = wait_for(lambda: set(os.listdir(folder)) - before, what=f"{typed!r} to be saved")
    assert len(new) == 1, f"saving {typed!r} made {sorted(new)}"
    path = os.path.join(folder, new.pop())
    expected = os.path.join(s.tmp, "expected.bmp")
    write_bmp24(expected, *SIZE, colour(rgb))
    wait_for(lambda: open(path, "rb").read()[54:] == open(expected, "rb").read()[54:],
             what=f"{path} to hold the adjusted picture")
    return os.path.basename(path)


def full_paths(folder, name, saved, rgb):
    """Steps that load folder/name and save folder/saved, both typed as full paths."""
    def steps(s):
        path = picture(os.path.join(folder(s), name), rgb)
        load(s, path)
        view_shows(s, "left", rgb)
        target = saved_as(s, os.path.dirname(path),
                          windows_path(os.path.join(os.path.dirname(path), saved)), rgb)
        assert target == saved, target
    return steps


def without_extension(s):
    picture(os.path.join(s.home, "casey.bmp"), (40, 200, 40))
    open_dialog(s, "load", OPEN)
    confirm(s, OPEN, "casey")
    view_shows(s, "right", (40, 200, 40))
    # The dialog adds the default extension: one file, whatever its case.
    name = saved_as(s, s.home, "kept", (40, 200, 40))
    assert name.lower() == "kept.bmp", name


def too_long(s):
    picture(os.path.join(s.home, "small.bmp"), (90, 90, 90))
    open_dialog(s, "load", OPEN)
    confirm(s, OPEN, "small.bmp")
    view_shows(s, "left", (90, 90, 90))
    # 256 bytes to the file system, 88 characters to Windows: a name of 256 characters would make
    # a path longer than MAX_PATH, which crashes wine 8's file dialog inside the program.
    name = "圖" * 84 + ".bmp"
    assert len(name.encode()) == 256
    full = windows_path(os.path.join(s.home, name))
    for button, title, message in (("load", OPEN, "Cannot open file"),
                                   ("save", SAVE, "Cannot create file")):
        open_dialog(s, button, title)
        s.type(name, title, delay_ms=20)
        s.key("Return")
        box = s.wait_window("brightness")
        text = message_text(box)
        assert text == f"{message} {full}.", f"the box reads {text!r}"
        s.key("Return")
        s.wait_gone("brightness")
        p = parts(s.wait_state("Form1", lambda t: t["enabled"], what="the window again"))
        assert p["save"]["enabled"] and p["slider"]["enabled"], "a refused name changed the state"
    view_shows(s, "left", (90, 90, 90))


run_cases([
    {"name": "a full path into another folder",
     "steps": full_paths(lambda s: os.path.join(s.tmp, "elsewhere", "deeper"), "red.bmp",
                         "out.bmp", (200, 40, 40))},
    {"name": "a name without its extension", "steps": without_extension},
    {"name": "CJK names",
     "steps": full_paths(lambda s: os.path.join(s.home, "圖片"), "亮度.bmp", "暗度.bmp",
                         (40, 40, 200))},
    {"name": "a 256-byte name in Open and in Save", "steps": too_long},
], jobs=2, typed="圖片亮度暗")
