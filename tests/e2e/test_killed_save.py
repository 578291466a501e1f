#!/usr/bin/python3
"""A save that ends with the program leaves the folder as it was: a 100 MP picture is saved over
term.bmp, and once the new file in the folder holds a quarter of its bytes the program gets SIGTERM
(as at a logout), SIGHUP (its terminal gone) or SIGKILL. Afterwards term.bmp holds its old bytes and
is the only name in its folder.
"""
import atexit
import os
import shutil
import signal
import subprocess
import tempfile
import time

import pyatspi
from harness import Inconclusive, Session, run_cases, wait_for, write_bmp24

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
WIDTH, HEIGHT = 10000, 10000
PART = WIDTH * HEIGHT * 3 // 4  # a quarter of the picture: the new file holds this at the signal

_picture = None

# The program must meet the signals as it does by default, even where this test was started with
# them ignored (nohup ignores SIGHUP); an ignored disposition would pass to it.
for _signal in (signal.SIGTERM, signal.SIGHUP):
    signal.signal(_signal, signal.SIG_DFL)


def picture():
    """The 100 MP picture every case loads, made once a run."""
    global _picture
    if _picture is None:
        folder = tempfile.mkdtemp(prefix="brightness-killed-save-")
        atexit.register(shutil.rmtree, folder, True)
        _picture = os.path.join(folder, "picture.bmp")
        subprocess.run(["/usr/bin/python3", os.path.join(ROOT, "scripts", "make-bmp"), str(WIDTH),
                        str(HEIGHT), _picture], check=True)
    return _picture


def files_open_in(pid, folder):
    """The files under folder that the process holds open, as /proc names them (an unnamed file
    reads as the folder's "#inode (deleted)"), with the bytes each holds."""
    files = {}
    fd_dir = f"/proc/{pid}/fd"
    for fd in os.listdir(fd_dir):
        try:
            link = os.path.join(fd_dir, fd)
            target = os.readlink(link)
            if target.startswith(folder + "/"):
                files[target] = os.stat(link).st_size
        except OSError:  # closed meanwhile
            continue
    return files


class Outran(Inconclusive):
    """The save ended before the watch saw it part written, so no signal could find it under way:
    the case proved nothing and runs again."""


def wait_for_writing(pid, folder, target, old, timeout=60):
    """Waits, watching closely, until a file the process holds open under folder holds PART
    bytes, and gives what it holds; raises Outran once target is no longer the inode old."""
    end = time.monotonic() + timeout
    while True:
        files = files_open_in(pid, folder)
        if any(size >= PART for size in files.values()):
            return files
        if os.stat(target).st_ino != old:
            raise Outran(f"the save ended before its new file was seen holding {PART} bytes")
        assert time.monotonic() < end, \
            f"timed out after {timeout} s waiting for {PART} bytes of the save (open: {files})"
        time.sleep(0.001)


def load(s, path):
    s.click(s.find(role="push button", name="Load"))
    s.wait_window("OPEN  BMP File")
    s.type(path)
    s.key("Return")
    save = s.find(role="push button", name="Save", timeout=120)
    wait_for(lambda: save.getState().contains(pyatspi.STATE_ENABLED), 120, "the load to end")
    return save


def save_dialog_state(s):
    """What a failed wait for the save says: whether the dialog still shows and what its name
    field holds, the program's windows and threads, and what its working folder holds."""
    dialog = s.top_level("SAVE GRAY BMP")
    if dialog is None or not s.showing(dialog):
        shown = "the save dialog is closed"
    else:
        field = s.find(role="text", name="File name:", root=dialog)
        shown = f"the save dialog still shows, its name field holding {s.text(field)!r}"
    windows = [a.name for a in s.top_levels() if a is not None and s.showing(a)]
    threads = []
    task = f"/proc/{s.program.pid}/task"
    for tid in sorted(os.listdir(task), key=int):
        with open(f"{task}/{tid}/stat") as f:
            fields = f.read().rsplit(")", 1)[1].split()
        with open(f"{task}/{tid}/wchan") as f:
            threads.append(f"{fields[0]} {f.read() or '-'} cpu {int(fields[11]) + int(fields[12])}")
    return (f"{shown}; the program shows {windows}; its threads (state, kernel wait, cpu ticks): "
            f"{threads}; HOME holds {sorted(os.listdir(s.home))}, the picture's folder "
            f"{sorted(os.listdir(os.path.dirname(picture())))}; the program printed {s.log()!r}")


def run(case):
    with Session() as s:
        folder = os.path.join(s.tmp, "saves")
        os.mkdir(folder)
        target = os.path.join(folder, "term.bmp")
        write_bmp24(target, 4, 3, lambda x, y: (10 * x, 20 * y, 30))
        with open(target, "rb") as f:
            old = f.read()

        s.start()
        save = load(s, picture())
        s.click(save)
        s.wait_window("SAVE GRAY BMP")
        s.type(target)
        # Taken before Enter: a save on a fast disk can be over before this script looks again.
        inode = os.stat(target).st_ino
        s.key("Return", pause=0)
        pid = s.program.pid
        # The signal must find the save under way, part written.
        try:
            writing = wait_for_writing(pid, folder, target, inode)
        except AssertionError as e:
            raise AssertionError(f"{e}; {save_dialog_state(s)}") from None
        os.kill(pid, case["signal"])
        code = s.program.wait(60)

        assert code == -case["signal"], f"the program ended with {code}, not by the signal"
        assert os.listdir(folder) == ["term.bmp"], f"the folder holds {sorted(os.listdir(folder))}"
        with open(target, "rb") as f:
            assert f.read() == old, "term.bmp lost its old bytes"
        print(f"note: the program held {writing} when the signal came")


run_cases([
    {"name": "SIGTERM during a save leaves the folder as it was", "signal": signal.SIGTERM},
    {"name": "SIGHUP during a save leaves the folder as it was", "signal": signal.SIGHUP},
    {"name": "SIGKILL during a save leaves the folder as it was", "signal": signal.SIGKILL},
], run, runs=3)
