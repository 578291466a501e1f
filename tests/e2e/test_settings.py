#!/usr/bin/python3
"""The program keeps no settings: started twice under a fresh HOME, with its open dialog used and
confirmed each time, it creates nothing under HOME or the XDG folders, and the second start
behaves as the first: the dialog opens in the working folder, not where the last load was."""
import os
import tempfile

from client import SOURCE_MIDDLE, client_pixel
from harness import Session, run_cases, wait_for, write_bmp24

GREY, RED = (90, 90, 90), (200, 30, 30)
# A file only the other folder holds, seen in the dialog's list once it shows that folder.
MARKER = "only-here.bmp"


def tree(folder):
    """Every path under folder, hidden ones too."""
    found = []
    for top, dirs, files in os.walk(folder):
        found += [os.path.relpath(os.path.join(top, n), folder) for n in dirs + files]
    return set(found)


def changes(before, after):
    """Paths made or removed, but for the window manager's: openbox shares the HOME and XDG
    folders and writes its log there."""
    theirs = [p for p in after if "openbox" in p.split(os.sep)]
    made = {p for p in after - before
            if p not in theirs and not any(t.startswith(p + os.sep) for t in theirs)}
    return sorted(made | (before - after))


def names(acc, text):
    """Whether acc's name or text holds text."""
    return text in (acc.name or "") or text in (Session.text(acc) or "")


def load(s, colour, other, folder=None):
    """Loads pic.bmp, typed as a relative name, from the dialog's folder, or from folder after
    entering it in the dialog, which the dialog would remember as its last visited one."""
    s.click(s.find(role="push button", name="Load"))
    dialog = s.wait_window("OPEN  BMP File")
    if not folder:
        # The folder list ("Look in") names no folder of an earlier start: no history.
        s.find(name="pic.bmp", root=dialog)
        s.click(s.find_all(role="combo box", root=dialog)[0])
        s.find(role="list item", root=dialog)
        mentions = [a.name for a in s.find_all(root=s.app, pred=lambda a: names(a, other))]
        s.key("Escape")
        # A click while the list still holds the pointer would only close it.
        wait_for(lambda: not s.popup_shown(), what="Esc to close the folder list")
        assert not mentions, f"the dialog remembers {other}: {mentions}"
        s.click(s.find(role="text", root=dialog))
    if folder:
        s.type(folder)
        s.key("Return")
        s.find(name=MARKER, root=dialog)
        s.select_all()
    s.type("pic.bmp")
    s.key("Return")
    s.wait_gone(dialog)
    wait_for(lambda: client_pixel(s, SOURCE_MIDDLE) == colour,
             what=f"pic.bmp from {folder or 'the working folder'}, showing {colour}")


def one_start(home, env, other):
    with Session(home=home, env=env) as s:
        s.start()
        load(s, GREY, other)
        load(s, RED, other, other)
        code = s.close()
        assert code == 0, f"exit code {code}"


def run(case):
    with tempfile.TemporaryDirectory(prefix="brightness-settings-") as tmp:
        home = os.path.join(tmp, "home")
        os.mkdir(home)
        write_bmp24(os.path.join(home, "pic.bmp"), 9, 9, lambda x, y: GREY)
        other = os.path.join(tmp, "other")
        os.mkdir(other)
        for name in ("pic.bmp", MARKER):
            write_bmp24(os.path.join(other, name), 9, 9, lambda x, y: RED)
        env = {}
        if case["xdg_apart"]:
            for key in ("XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME"):
                env[key] = os.path.join(tmp, "xdg", key.lower())
        before = tree(tmp)
        one_start(home, env, other)
        after_first = tree(tmp)
        # The second start must behave as the first whatever the first left behind.
        one_start(home, env, other)
        for start, after in ((1, after_first), (2, tree(tmp))):
            assert not changes(before, after), f"start {start} changed {changes(before, after)}"


run_cases([
    {"name": "XDG folders in HOME", "xdg_apart": False},
    {"name": "XDG folders set apart", "xdg_apart": True},
], run)
