#!/usr/bin/python3
"""Names typed into the Windows build's dialogs under wine: a full path into another folder, a
name without its extension, CJK names, names with no folder in the folder the dialog shows, each
dialog's own last name, and names the file system refuses (256 bytes, a missing folder, a device
name), which the error box reports in Open and in Save."""
import os

from harness import PACE_MS, write_bmp24
from wine import (OPEN, SAVE, confirm, control, load, message_text, open_dialog, parts, run_cases,
                  view_pixel, wait_for, windows_path)

SIZE = (6, 5)
# 256 bytes to the file system, 88 characters to Windows: a name of 256 characters would make a
# path longer than MAX_PATH, which crashes wine 8's file dialog inside the program.
LONG_NAME = "圖" * 84 + ".bmp"
assert len(LONG_NAME.encode()) == 256
# The explorer dialog's folder list ("Look in") and its name field: class and id.
LOOK_IN, NAME_FIELD = ("ComboBox", 0x471), ("Edit", 0x47C)


def colour(rgb):
    return lambda x, y: rgb


def view_shows(s, pane_name, rgb):
    wait_for(lambda: view_pixel(s, parts(s.window("Form1"))[pane_name], SIZE, 2, 2) == rgb,
             what=f"the {pane_name} view to show {rgb}")


def picture(path, rgb):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    write_bmp24(path, *SIZE, colour(rgb))
    return path


def field(tree, part):
    cls, ident = part
    return control(tree, cls=cls, pred=lambda n: n["id"] == ident)["text"]


def move_to(s, title, folder):
    """Types a folder's full path into the dialog, which then shows that folder."""
    s.type(windows_path(folder), title)
    s.key("Return")
    s.wait_state(title, lambda t: field(t, LOOK_IN) == os.path.basename(folder),
                 what=f"the dialog to show {folder}")


def saved_as(s, folder, typed, rgb, move=False):
    """Saves under the typed name, with the dialog first moved into folder if move; gives the
    one file the folder gained, which must hold rgb."""
    before = set(os.listdir(folder))
    open_dialog(s, "save", SAVE)
    if move:
        move_to(s, SAVE, folder)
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


def refused(typed, shown, delay_ms=PACE_MS, buttons=("load", "save")):
    """Steps that type a name the file system refuses into Open, then into Save (of buttons),
    and expect each to be reported with shown, the name as the program resolves it at home."""
    def steps(s):
        picture(os.path.join(s.home, "small.bmp"), (90, 90, 90))
        open_dialog(s, "load", OPEN)
        confirm(s, OPEN, "small.bmp")
        view_shows(s, "left", (90, 90, 90))
        full = windows_path(os.path.join(s.home, shown))
        for button, title, message in [d for d in (("load", OPEN, "Cannot open file"),
                                                    ("save", SAVE, "Cannot create file"))
                                       if d[0] in buttons]:
            open_dialog(s, button, title)
            s.type(typed, title, delay_ms=delay_ms)
            s.key("Return")
            box = s.wait_window("brightness")
            text = message_text(box)
            # The period rule: a period unless the text ends in a character below it.
            expected = f"{message} {full}" + ("." if full[-1] > "." else "")
            assert text == expected, f"the box reads {text!r}, not {expected!r}"
            s.key("Return")
            s.wait_gone("brightness")
            p = parts(s.wait_state("Form1", lambda t: t["enabled"], what="the window again"))
            assert p["save"]["enabled"] and p["slider"]["enabled"], \
                "a refused name changed the state"
        view_shows(s, "left", (90, 90, 90))
    return steps


def in_dialog_folder(button, typed):
    """Steps that move the dialog into another folder and type a name with no folder there:
    Load must show that folder's picture, not the one of the same name at home; Save must write
    there, with the extension added where none is typed, and nothing at home."""
    def steps(s):
        other = os.path.join(s.home, "other")
        picture(os.path.join(s.home, "pic.bmp"), (200, 200, 40))
        picture(os.path.join(other, "pic.bmp"), (40, 200, 200))
        if button == "load":
            open_dialog(s, "load", OPEN)
            move_to(s, OPEN, other)
            confirm(s, OPEN, typed)
            view_shows(s, "left", (40, 200, 200))
        else:
            open_dialog(s, "load", OPEN)
            confirm(s, OPEN, "pic.bmp")
            view_shows(s, "left", (200, 200, 40))
            home = set(os.listdir(s.home))
            name = saved_as(s, other, typed, (200, 200, 40), move=True)
            expected = os.path.splitext(typed)[0] + ".bmp"
            assert name.lower() == expected, f"saving {typed!r} made {name!r}"
            assert set(os.listdir(s.home)) == home, "Save wrote into the home folder"
    return steps


def own_names(s):
    """Load's and Save's name fields: each the name last confirmed in it, never the other's."""
    picture(os.path.join(s.home, "first.bmp"), (30, 60, 90))

    def opened_with(button, title, name):
        tree = open_dialog(s, button, title)
        got = field(tree, NAME_FIELD)
        assert got == name, f"{title!r} opens with {got!r}, not {name!r}"
    opened_with("load", OPEN, "")
    confirm(s, OPEN, "first.bmp")
    view_shows(s, "left", (30, 60, 90))
    opened_with("save", SAVE, "")
    confirm(s, SAVE, "second")
    wait_for(lambda: os.path.exists(os.path.join(s.home, "second.bmp")), what="second.bmp")
    opened_with("load", OPEN, "first.bmp")
    s.key("Return")  # Load's own name, confirmed again
    s.wait_gone(OPEN)
    view_shows(s, "left", (30, 60, 90))
    opened_with("save", SAVE, "second.bmp")
    s.key("Escape")
    s.wait_gone(SAVE)


run_cases([
    {"name": "a full path into another folder",
     "steps": full_paths(lambda s: os.path.join(s.tmp, "elsewhere", "deeper"), "red.bmp",
                         "out.bmp", (200, 40, 40))},
    {"name": "a name without its extension", "steps": without_extension},
    {"name": "CJK names",
     "steps": full_paths(lambda s: os.path.join(s.home, "圖片"), "亮度.bmp", "暗度.bmp",
                         (40, 40, 200))},
    {"name": "a 256-byte name in Open and in Save",
     "steps": refused(LONG_NAME, LONG_NAME, delay_ms=20)},
    {"name": "a folder that does not exist", "steps": refused(r"nofolder\x.bmp", "nofolder/x.bmp")},
    {"name": "a device name", "steps": refused("CON.bmp", "CON.bmp")},
    {"name": "a device name without its extension", "steps": refused("nul", "nul.bmp")},
    # Open refuses that extension before it looks for the file.
    {"name": "a missing folder and a name ending below the period in Save: no period",
     "steps": refused(r"nofolder\x.b-", "nofolder/x.b-", buttons=("save",))},
    {"name": "Load: a name with no folder, in the dialog's folder",
     "steps": in_dialog_folder("load", "pic.bmp")},
    {"name": "Load: a name with no folder and no extension, in the dialog's folder",
     "steps": in_dialog_folder("load", "pic")},
    {"name": "Save: a name with no folder, in the dialog's folder",
     "steps": in_dialog_folder("save", "out.bmp")},
    {"name": "Save: a name with no folder and no extension gets .bmp, in the dialog's folder",
     "steps": in_dialog_folder("save", "out")},
    {"name": "each dialog opens with its own last name", "steps": own_names},
], jobs=2, typed="圖片亮度暗")
