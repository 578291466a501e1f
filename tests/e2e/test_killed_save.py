#!/usr/bin/python3
"""A save that ends with the program leaves the folder as it was: a 100 MP picture is saved over
term.bmp, and 0.3 s after the Enter in the save dialog the program gets SIGTERM (as at a logout),
SIGHUP (its terminal gone) or SIGKILL. Afterwards term.bmp holds its old bytes and is the only
name in its folder.
"""
import atexit
import os
import shutil
import signal
import subprocess
import tempfile
import time

import pyatspi
from harness import Session, run_cases, wait_for, write_bmp24

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
WIDTH, HEIGHT = 10000, 10000
DELAY = 0.3  # from the Enter to the signal, in seconds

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
    reads as the folder's "#inode (deleted)")."""
    names = []
    fd_dir = f"/proc/{pid}/fd"
    for fd in os.listdir(fd_dir):
        try:
            target = os.readlink(os.path.join(fd_dir, fd))
        except OSError:
            continue
        if target.startswith(folder + "/"):
            names.append(target)
    return names


def load(s, path):
    s.click(s.find(role="push button", name="Load"))
    s.wait_window("OPEN  BMP File")
    s.type(path)
    s.key("Return")
    save = s.find(role="push button", name="Save", timeout=120)
    wait_for(lambda: save.getState().contains(pyatspi.STATE_ENABLED), 120, "the load to end")
    return save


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
        s.key("Return", pause=0)
        entered = time.monotonic()
        time.sleep(DELAY)
        pid = s.program.pid
        # The signal must find the save under way: the new file open in the folder.
        writing = files_open_in(pid, folder)
        if not writing:
            writing = wait_for(lambda: files_open_in(pid, folder), 60, "the save to start")
            print(f"note: the save started {time.monotonic() - entered:.2f} s after the Enter")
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
], run)
