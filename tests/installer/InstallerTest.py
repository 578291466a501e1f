#!/usr/bin/env python3
"""Checks the Windows program, installer and portable zip as a user meets them, under wine on an
X server: the program's resources; a silent install that writes the program, its Start-menu
shortcut and its Uninstall entry and nothing else; the shortcut's target opening "Form1" and
ending with exit code 0 when the window is closed; a silent uninstall that leaves the prefix as it
was; and the portable program started from a folder whose name holds CJK characters and spaces.

It also runs the installer, and then the uninstaller, from a folder that holds a planted DLL
under each name an NSIS installer could look for beside itself, with wine told to prefer those to
its own as Windows' search order does: none may be opened or loaded.

Usage: InstallerTest.py PACKAGE-FACTS.JSON SHORTCUT-TARGET-EXE PLANTED-DLL
"""
import json
import os
import pathlib
import re
import shlex
import shutil
import subprocess
import sys
import tempfile
import time
import zipfile

# Upper bounds that only keep a hung wine from hanging the test; every wait ends on a state.
START_TIMEOUT = 60
END_TIMEOUT = 60

# The manifest's promises a Windows user depends on.
MANIFEST_NEEDS = {
    "comctl32 v6": 'name="Microsoft.Windows.Common-Controls" version="6.0.0.0"',
    "per-monitor v2 DPI awareness": ">PerMonitorV2<",
    "long-path awareness": ">true</longPathAware>",
    "Windows 10 and 11 supported": "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}",
}
ICON_SIZES = {16, 24, 32, 48, 64, 128, 256}
# What an NSIS 3.08 installer or uninstaller could look for beside itself: its stub's one import
# that is no KnownDLL (comctl32), the DLLs its stub loads by name (the preload list, the rich edit
# control, the shell folder and version helpers) and others Windows' libraries commonly look
# for. Not setupapi, clbcatq nor shlwapi, which are KnownDLLs, nor version, uxtheme and msimg32,
# which wine's own user32 pulls in before the stub's first instruction, where Windows' does not.
# The stub loads shfolder.dll by its full path in System32; wine's loader, told to prefer native
# DLLs, still looks at the file of that name beside the program first (it opens it and maps
# nothing), which Windows' does not: that look alone is let pass.
PROBED_BY_WINE = {"shfolder.dll"}
PLANTED_NAMES = ["comctl32", "userenv", "apphelp", "propsys", "dwmapi", "cryptbase", "oleacc",
                 "ntmarta", "shfolder", "riched20", "riched32", "winmm", "dbghelp", "wtsapi32"]

failures = []


def check(ok, what, detail=""):
    """Prints the check; a failed one also says what was found."""
    print("PASS: " + what if ok else "FAIL: %s: %s" % (what, detail), flush=True)
    if not ok:
        failures.append(what)
    return ok


def run(*args, **kwargs):
    return subprocess.run(args, check=True, stdout=subprocess.PIPE, **kwargs).stdout


def wait_for(what, state, timeout):
    deadline = time.monotonic() + timeout
    while not state():
        if time.monotonic() > deadline:
            return check(False, what, "not within %d s" % timeout)
        time.sleep(0.1)
    return check(True, what)


def version_string(exe, name):
    """A value of the version resource's string table: a UTF-16 name, its ending zero and the
    zeros that pad it to four bytes, then the value and its own zero."""
    raw = run("wrestool", "-x", "--raw", "-t", "16", exe).decode("utf-16-le", "replace")
    found = re.search(re.escape(name) + "\0+([^\0]*)\0", raw)
    return found.group(1) if found else None


def check_program_resources(exe, facts):
    for name, value in [("ProductName", facts["display_name"]),
                        ("ProductVersion", facts["version"]),
                        ("FileVersion", facts["version"]),
                        ("FileDescription", facts["display_name"]),
                        ("CompanyName", facts["publisher"]),
                        ("LegalCopyright", "Copyright " + facts["copyright"])]:
        got = version_string(exe, name)
        check(got == value, "version resource %s is %r" % (name, value), got)
    with tempfile.TemporaryDirectory() as folder:
        run("wrestool", "-x", "-t", "14", "-o", folder, exe)
        icons = list(pathlib.Path(folder).glob("*.ico"))
        sizes = set()
        if check(len(icons) == 1, "one icon group in the program"):
            for line in run("icotool", "-l", str(icons[0])).decode().splitlines():
                width = [w for w in line.split() if w.startswith("--width=")][0]
                sizes.add(int(width.split("=")[1]))
        check(sizes == ICON_SIZES, "icon sizes %s" % sorted(ICON_SIZES), sorted(sizes))
    manifest = run("wrestool", "-x", "--raw", "-t", "24", exe).decode("utf-8", "replace")
    for what, text in MANIFEST_NEEDS.items():
        check(text in manifest, "manifest declares " + what)


class Wine:
    """A prefix of the test's own, with one wineserver kept warm; its output goes to a file, as a
    server holding a pipe's end would keep the reader waiting."""

    def __init__(self, folder):
        self.prefix = pathlib.Path(folder) / "prefix"
        self.env = dict(os.environ, WINEPREFIX=str(self.prefix), WINEDEBUG="-all",
                        WINEDLLOVERRIDES="mscoree=;mshtml=;winemenubuilder.exe=d",
                        LC_ALL="C.UTF-8")
        self.prefix.mkdir()
        self.log = open(pathlib.Path(folder) / "wine.log", "wb")
        for command in (["wineserver", "-p"], ["wine", "cmd", "/c", "exit"]):
            subprocess.run(command, env=self.env, stdin=subprocess.DEVNULL, stdout=self.log,
                           stderr=self.log, check=True)
        self.drive_c = self.prefix / "drive_c"

    def close(self):
        subprocess.run(["wineserver", "-k"], env=self.env, stderr=self.log)
        subprocess.run(["wineserver", "-w"], env=self.env, stderr=self.log)

    def run(self, *args, timeout=None):
        return subprocess.run(["wine", *args], env=self.env, stdin=subprocess.DEVNULL,
                              stdout=subprocess.PIPE, stderr=self.log, timeout=timeout)

    def run_code(self, *args):
        """The exit code, or None for a run that hangs (a planted DLL without the functions
        asked of it stops the loader with a message box)."""
        try:
            return self.run(*args, timeout=END_TIMEOUT).returncode
        except subprocess.TimeoutExpired:
            return None

    def windows_path(self, unix_path):
        return self.run("winepath", "-w", str(unix_path)).stdout.decode().strip()

    def unix_path(self, windows_path):
        # "C:\\a\\b" under drive_c.
        return self.drive_c.joinpath(*windows_path[3:].split("\\"))

    def key_exists(self, key):
        return self.run("reg", "query", key).returncode == 0

    def key_values(self, key):
        out = self.run("reg", "query", key).stdout.decode("utf-8", "replace")
        values = {}
        for line in out.splitlines():
            parts = line.strip().split(None, 2)
            if len(parts) >= 2 and parts[1].startswith("REG_"):
                values[parts[0]] = (parts[1], parts[2] if len(parts) == 3 else "")
        return values

    def snapshot(self, folder, name):
        """Every file on drive C but the user's temporary folder's, and every registry key and
        value but Wine's own bookkeeping."""
        files = set()
        for path in self.drive_c.rglob("*"):
            relative = path.relative_to(self.drive_c)
            if "Temp" in relative.parts:
                continue
            files.add(str(relative))
        registry = set()
        for hive in ("HKEY_LOCAL_MACHINE", "HKEY_CURRENT_USER"):
            out = pathlib.Path(folder) / ("%s-%s.reg" % (name, hive))
            self.run("regedit", "/E", self.windows_path(out), hive)
            registry |= {(key, value) for key, value in read_reg(out)
                         if not any(key.startswith(own) for own in WINE_OWN_KEYS)}
        return files, registry


def read_reg(path):
    """The keys and values of a regedit export, one (key, value line) pair each, a key alone as
    (key, ""), with a value's continued lines joined."""
    key, carried = None, ""
    for line in path.read_bytes().decode("utf-16").splitlines():
        line = carried + line.strip() if carried else line
        carried = ""
        if line.endswith("\\"):
            carried = line[:-1]
        elif line.startswith("["):
            key = line[1:-1]
            yield key, ""
        elif line and key:
            yield key, line


def is_boot_renames(value):
    return value.startswith('"PendingFileRenameOperations"=')


def renamed_at_boot(value):
    """The files a PendingFileRenameOperations value names, from its hex(7) UTF-16 list."""
    data = bytes.fromhex(value.split(":", 1)[1].replace(",", ""))
    return [name for name in data.decode("utf-16-le").split("\0") if name]


# Keys Wine rewrites on its own as programs start: its volatile settings, its display adapters and
# driver, and its services' counter.
WINE_OWN_KEYS = (
    "HKEY_CURRENT_USER\\Software\\Wine\\Temporary System Parameters",
    "HKEY_LOCAL_MACHINE\\System\\CurrentControlSet\\Control\\Class\\{4D36E968-E325-11CE-BFC1-08002BE10318}",
    "HKEY_LOCAL_MACHINE\\System\\CurrentControlSet\\Control\\ServiceCurrent",
    "HKEY_LOCAL_MACHINE\\System\\CurrentControlSet\\Control\\Video",
)


def start_and_close(wine, program, what):
    """Starts the program, waits for its window "Form1", closes it with Alt+F4 as a person would,
    and checks that it ends with exit code 0."""
    process = subprocess.Popen(["wine", program], env=wine.env, stdin=subprocess.DEVNULL,
                               stdout=wine.log, stderr=wine.log)
    try:
        found = subprocess.run(["xdotool", "search", "--sync", "--onlyvisible", "--name", "^Form1$"],
                               stdout=subprocess.PIPE, timeout=START_TIMEOUT)
    except subprocess.TimeoutExpired:
        process.kill()
        return check(False, what + ": opens a window captioned Form1",
                     "none within %d s, program %s" % (START_TIMEOUT, program))
    windows = found.stdout.decode().split()
    if not check(found.returncode == 0 and len(windows) > 0, what + ": opens a window captioned Form1",
                 "xdotool ended with %d and found %r" % (found.returncode, windows)):
        process.kill()
        return False
    window = windows[0]
    subprocess.run(["xdotool", "windowfocus", "--sync", window], check=True)
    subprocess.run(["xdotool", "key", "alt+F4"], check=True)
    try:
        code = process.wait(timeout=END_TIMEOUT)
    except subprocess.TimeoutExpired:
        process.kill()
        return check(False, what + ": ends when its window is closed", "still running")
    return check(code == 0, what + ": ends with exit code 0 when its window is closed", code)


class PlantedFolder:
    """A folder with a planted DLL under each of PLANTED_NAMES, watched for opens by inotify."""

    def __init__(self, place, planted_dll):
        self.place = place
        place.mkdir(parents=True)
        self.files = [place / (name + ".dll") for name in PLANTED_NAMES]
        for path in self.files:
            shutil.copyfile(planted_dll, path)
        self.log = open(place.parent / (place.name + "-opened.txt"), "w+")
        self.watch = subprocess.Popen(["inotifywait", "-m", "-e", "open", "--format", "%w",
                                       *map(str, self.files)], stdout=self.log,
                                      stderr=subprocess.PIPE, text=True)
        for line in self.watch.stderr:
            if "Watches established" in line:
                break

    def found(self):
        """The planted files opened and those whose DllMain ran, once the watch has ended."""
        self.watch.terminate()
        self.watch.wait()
        self.log.seek(0)
        opened = sorted({pathlib.Path(line.strip()).name for line in self.log if line.strip()}
                        - PROBED_BY_WINE)
        loaded = sorted(p.name for p in self.files if p.with_name(p.name + ".loaded").exists())
        return opened, loaded


def check_planted(folder, facts, planted_dll):
    """The installer in Downloads beside planted DLLs, then the uninstaller, copied there and run
    in place on the installed folder as its own temporary copy runs."""
    wine = Wine(folder)
    try:
        wine.env["WINEDLLOVERRIDES"] += ";" + ",".join(PLANTED_NAMES) + "=n,b"
        downloads = PlantedFolder(pathlib.Path(folder) / "Downloads", planted_dll)
        setup = downloads.place / pathlib.Path(facts["setup"]).name
        shutil.copyfile(facts["setup"], setup)
        code = wine.run_code(str(setup), "/S")
        opened, loaded = downloads.found()
        check(code == 0 and not opened and not loaded,
              "the installer opens none of the DLLs planted beside it",
              "exit code %s, opened %s, loaded %s" % (code, opened, loaded))
        install_dir = "C:\\Program Files\\" + facts["package_name"]
        beside = PlantedFolder(pathlib.Path(folder) / "Uninstaller", planted_dll)
        uninstaller = beside.place / "uninstall.exe"
        installed = wine.unix_path(install_dir + "\\uninstall.exe")
        code = -1
        if check(installed.exists(), "the install beside planted DLLs writes the uninstaller"):
            shutil.copyfile(installed, uninstaller)
            # "_?=" takes the rest of the command line unquoted: the folder's short name, as
            # "dir /x" gives it, has no space that wine would quote.
            listing = wine.run("cmd", "/c", "dir", "/x", "C:\\").stdout.decode(errors="replace")
            short = next((line.split()[-3] for line in listing.splitlines()
                          if line.rstrip().endswith(" Program Files")), "Program Files")
            code = wine.run_code(str(uninstaller), "/S",
                                 "_?=C:\\%s\\%s" % (short, facts["package_name"]))
        opened, loaded = beside.found()
        left = wine.unix_path(install_dir + "\\" + facts["program_name"]).exists()
        check(code == 0 and not opened and not loaded and not left,
              "the uninstaller removes the program and opens none of the DLLs planted beside it",
              "exit code %s, opened %s, loaded %s, program left %s, Uninstall key left %s"
              % (code, opened, loaded, left, wine.key_exists(
                  "HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\"
                  + facts["package_name"])))
    finally:
        wine.close()


def main():
    facts = json.loads(pathlib.Path(sys.argv[1]).read_text())
    shortcut_target = sys.argv[2]
    planted_dll = sys.argv[3]
    program = pathlib.Path(facts["program"]).read_bytes()
    licence = pathlib.Path(facts["licence_text"]).read_bytes()

    check_program_resources(facts["program"], facts)

    with zipfile.ZipFile(facts["zip"]) as portable:
        names = sorted(portable.namelist())
        check(names == sorted([facts["program_name"], facts["licence_name"]]),
              "the zip holds the program and its licence text alone", names)
        check(portable.read(facts["program_name"]) == program, "the zip's program is the built one")
        check(portable.read(facts["licence_name"]) == licence, "the zip's licence text is the built one")

    with tempfile.TemporaryDirectory() as folder:
        wine = Wine(folder)
        try:
            check_installer(wine, folder, facts, program, shortcut_target)
            # A folder as a user might name it, with CJK characters and spaces.
            place = pathlib.Path(folder) / "写真 ツール" / "明るさ 1.0"
            with zipfile.ZipFile(facts["zip"]) as portable:
                portable.extractall(place)
            start_and_close(wine, wine.windows_path(place / facts["program_name"]),
                            "the portable program in 写真 ツール\\明るさ 1.0")
        finally:
            wine.close()
    with tempfile.TemporaryDirectory() as folder:
        check_planted(folder, facts, planted_dll)

    if failures:
        print("%d check(s) failed" % len(failures))
        return 1
    return 0


def check_installer(wine, folder, facts, program, shortcut_target):
    name = facts["package_name"]
    key = "HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\" + name
    install_dir = "C:\\Program Files\\" + name
    installed_program = install_dir + "\\" + facts["program_name"]
    link = "C:\\ProgramData\\Microsoft\\Windows\\Start Menu\\Programs\\%s.lnk" % facts["display_name"]

    files_before, registry_before = wine.snapshot(folder, "before")
    setup = wine.run(facts["setup"], "/S")
    check(setup.returncode == 0, "the silent install ends with exit code 0", setup.returncode)

    files_after, registry_after = wine.snapshot(folder, "installed")
    expected_files = {"Program Files/" + name + suffix for suffix in
                      ("", "/" + facts["program_name"], "/uninstall.exe", "/" + facts["licence_name"])}
    expected_files.add(link[3:].replace("\\", "/"))
    check(files_after - files_before == expected_files and files_before <= files_after,
          "the install writes the program, its licence, its uninstaller and the shortcut, and no "
          "other file", "added %s, removed %s"
          % (sorted(files_after - files_before), sorted(files_before - files_after)))
    elsewhere = sorted(entry for entry in registry_after - registry_before if entry[0] != key)
    check(any(k == key for k, _ in registry_after - registry_before) and not elsewhere
          and registry_before <= registry_after,
          "the install writes its Uninstall key and nothing else in the registry",
          "added elsewhere %s, removed %s" % (elsewhere, sorted(registry_before - registry_after)))

    installed = wine.unix_path(installed_program)
    check(installed.exists() and installed.read_bytes() == program,
          "the installed program is the built one")

    values = wine.key_values(key)
    uninstaller = '"%s\\uninstall.exe"' % install_dir
    for value, expected in [("DisplayName", ("REG_SZ", facts["display_name"])),
                            ("DisplayVersion", ("REG_SZ", facts["version"])),
                            ("Publisher", ("REG_SZ", facts["publisher"])),
                            ("DisplayIcon", ("REG_SZ", installed_program + ",0")),
                            ("UninstallString", ("REG_SZ", uninstaller)),
                            ("QuietUninstallString", ("REG_SZ", uninstaller + " /S"))]:
        check(values.get(value) == expected, "Uninstall %s is %s" % (value, expected), values.get(value))
    # Windows reads EstimatedSize in KiB: at least the program, at most an uninstaller more.
    kind, size = values.get("EstimatedSize", ("", "0"))
    kib = int(size, 16) if kind == "REG_DWORD" else 0
    check(len(program) // 1024 <= kib <= len(program) // 1024 + 1024,
          "Uninstall EstimatedSize is the installed size in KiB",
          "%s %s, program %d KiB" % (kind, size, len(program) // 1024))

    target = subprocess.run(["wine", shortcut_target, link], env=wine.env,
                            stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=wine.log)
    target_path = target.stdout.decode("utf-8", "replace").strip()
    check(target.returncode == 0 and target_path == installed_program,
          "the Start-menu shortcut starts the installed program",
          "exit code %d, target %r" % (target.returncode, target_path))
    start_and_close(wine, target_path, "the installed program started from the shortcut's target")

    # As Windows' list of apps does: the quiet command, as registered.
    command = values.get("QuietUninstallString", ("", ""))[1]
    uninstall = wine.run(*[part.strip('"') for part in shlex.split(command, posix=False)])
    check(uninstall.returncode == 0, "the silent uninstall starts", uninstall.returncode)
    # The uninstaller runs on from a copy in the temporary folder; removing its key is its last step.
    wait_for("the silent uninstall removes its Uninstall key", lambda: not wine.key_exists(key),
             END_TIMEOUT)
    left = wine.unix_path(install_dir)
    check(not left.exists(), "no file is left in Program Files\\" + name,
          sorted(p.name for p in left.iterdir()) if left.exists() else [])

    files_gone, registry_gone = wine.snapshot(folder, "uninstalled")
    # The uninstaller's copy of itself in the temporary folder goes at the next start of Windows:
    # a value naming only that copy is the one trace it may leave.
    temp = "\\??\\" + wine.run("cmd", "/c", "echo %TEMP%").stdout.decode().strip() + "\\"
    renames = [file for _, value in registry_gone - registry_before if is_boot_renames(value)
               for file in renamed_at_boot(value)]
    check(all(file.startswith(temp) for file in renames),
          "the uninstall marks nothing but its temporary copy for removal at boot", renames)
    registry_gone = {entry for entry in registry_gone if not is_boot_renames(entry[1])}
    registry_before = {entry for entry in registry_before if not is_boot_renames(entry[1])}
    check(files_gone == files_before and registry_gone == registry_before,
          "the uninstall leaves the prefix as it was before the install",
          "files %s, registry %s" % (sorted(files_gone ^ files_before),
                                     sorted(registry_gone ^ registry_before)))


if __name__ == "__main__":
    sys.exit(main())
