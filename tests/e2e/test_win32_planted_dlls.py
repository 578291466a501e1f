#!/usr/bin/python3
"""The Windows build takes no DLL from its own folder: the program is copied into a folder that
also holds a planted DLL under the name of every DLL it imports that Windows does not map from
System32 alone (the KnownDLLs), of each DLL it loads itself, and of the DLLs that Windows' own
libraries commonly look for; wine is told to prefer a DLL beside the program to its own, as
Windows' search order does. The program starts, loads a picture, saves it and is closed, and no
planted file may have been opened (inotify) nor loaded (the planted DLL writes a mark when it is)."""
import os
import shutil
import subprocess

from harness import args, write_bmp24
from wine import (OPEN, SAVE, WINE_ENV, WineSession, confirm, load, open_dialog, wait_for,
                  windows_path)

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
# The DLLs the program loads itself, where it first needs them.
LOADED = {"oleacc.dll"}
# Names that Windows' own libraries and common controls look for, as installers' preload lists
# name them. Not version.dll, uxtheme.dll nor msimg32.dll: before the program's first instruction
# wine's own user32 imports the first and loads the second, whose wine build imports the third,
# where Windows' user32 does none of it; a planted one would be wine's hole, not the program's.
COMMON = {"userenv.dll", "apphelp.dll", "propsys.dll", "dwmapi.dll",
          "cryptbase.dll", "ntmarta.dll", "shfolder.dll", "winmm.dll",
          "comctl32.dll", "dbghelp.dll", "wtsapi32.dll", "riched20.dll"}


def known_dlls():
    with open(os.path.join(ROOT, "packaging", "windows", "known-dlls.txt")) as f:
        return {line.strip() for line in f if line.strip() and not line.startswith("#")}


def imports(exe):
    out = subprocess.run(["x86_64-w64-mingw32-objdump", "-p", exe], capture_output=True,
                         text=True, check=True).stdout
    return {line.split(":", 1)[1].strip().lower() for line in out.splitlines()
            if line.strip().startswith("DLL Name:")}


def planted_names(exe):
    known = known_dlls()
    return sorted(name for name in imports(exe) | LOADED | COMMON
                  if name not in known and not name.startswith(("api-ms-win-", "ext-ms-win-")))


def main():
    with WineSession() as s:
        folder = os.path.join(s.tmp, "Downloads")
        os.makedirs(folder)
        program = os.path.join(folder, "brightness.exe")
        shutil.copyfile(args().program, program)
        names = planted_names(program)
        planted = [os.path.join(folder, name) for name in names]
        for path in planted:
            shutil.copyfile(os.environ["BRIGHTNESS_PLANTED_DLL"], path)
        # A DLL beside the program first, then wine's own: Windows' order for a name that is no
        # KnownDLL.
        s.env["WINEDLLOVERRIDES"] = (WINE_ENV["WINEDLLOVERRIDES"] + ";"
                                     + ",".join(n[:-4] for n in names) + "=n,b")
        opened_log = os.path.join(s.tmp, "opened.txt")
        with open(opened_log, "w") as out:
            watch = subprocess.Popen(["inotifywait", "-m", "-e", "open", "--format", "%w",
                                      *planted], stdout=out, stderr=subprocess.PIPE, text=True)
        failure = None
        try:
            for line in watch.stderr:
                if "Watches established" in line:
                    break
            picture = os.path.join(s.home, "picture.bmp")
            write_bmp24(picture, 6, 5, lambda x, y: (200, 90, 30))
            s.start(windows_path(program))
            load(s, picture)
            open_dialog(s, "save", SAVE)
            target = os.path.join(s.home, "gray.bmp")
            confirm(s, SAVE, windows_path(target))
            wait_for(lambda: os.path.exists(target), what="the saved picture")
            code = s.close()
            if code != 0:
                failure = f"exit code {code}"
        except AssertionError as e:
            failure = str(e)
        finally:
            watch.terminate()
            watch.wait()
        opened = sorted({os.path.basename(line.strip()) for line in open(opened_log)
                         if line.strip()})
        loaded = sorted(name for name in names
                        if os.path.exists(os.path.join(folder, name + ".loaded")))
        assert not opened and not loaded and not failure, \
            (f"planted beside the program: {names}; opened: {opened}; loaded: {loaded}"
             + (f"; the run: {failure}" if failure else ""))
        print(f"PASS: none of {len(names)} planted DLLs opened or loaded: {', '.join(names)}")


main()
