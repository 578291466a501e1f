#!/usr/bin/python3
"""Qt's own texts follow the desktop's language, and the program's own texts stay as they are.

The locales are made in a private folder with localedef and reached through LOCPATH, so the test
needs no root and changes nothing on the machine."""
import os
import shutil
import subprocess
import sys
import tempfile

import pyatspi
from harness import Session, run_cases, SKIP


def find(s, role, **match):
    """The first accessible of this role, an Atspi.Role value, which AT-SPI's renames of role
    names (such as "push button" to "button") leave alone."""
    pred = match.pop("pred", None)
    return s.find(pred=lambda a: a.getRole() == role and (pred is None or pred(a)), **match)

OPEN = "OPEN  BMP File"
BUTTON, LABEL = pyatspi.ROLE_PUSH_BUTTON, pyatspi.ROLE_LABEL


def skip_or_fail(reason):
    if os.environ.get("CI") == "true":
        print(f"FAIL: {reason}, which CI must have")
        sys.exit(1)
    print(f"SKIP: {reason}")
    sys.exit(SKIP)


def make_locales(folder, names):
    """Compiles each locale, such as de_DE.UTF-8, into folder; gives the environment to use it."""
    for name in names:
        source = name.split(".")[0]
        if not os.path.exists(os.path.join("/usr/share/i18n/locales", source)):
            skip_or_fail(f"the locale source {source} is missing (Debian's locales package)")
        done = subprocess.run(["localedef", "-i", source, "-f", "UTF-8",
                               os.path.join(folder, name)], capture_output=True, text=True)
        # localedef warns about the locale's own data on exit code 1, yet writes it.
        if done.returncode > 1 or not os.path.isdir(os.path.join(folder, name)):
            raise AssertionError(f"localedef {name} failed: {done.stderr}")


def check_locale(env, case):
    """The C library takes the locale from the private folder: its currency is the locale's."""
    currency = subprocess.run(["locale", "int_curr_symbol"], env=env, capture_output=True,
                              text=True).stdout.strip()
    assert currency == case["currency"], f"{case['locale']} has the currency {currency!r}"


def program_texts_stay(s, case):
    for role, name in ((BUTTON, "Load"), (BUTTON, "Save"), (LABEL, "暗"), (LABEL, "亮")):
        find(s, role, name=name, root=s.frame)
    s.click(find(s, BUTTON, name="Load"))
    dialog = s.wait_window(OPEN)
    # Qt's own buttons in the desktop's language, and no longer in English.
    for name in case["buttons"]:
        find(s, BUTTON, name=name, root=dialog)
    english = [a.name for a in s.find_all(pred=lambda a: a.getRole() == BUTTON, root=dialog)
               if a.name in ("Open", "Cancel")]
    assert not english, f"{english} still read in English: {s.dump(dialog)}"
    find(s, pyatspi.ROLE_COMBO_BOX, name="Bitmaps (*.bmp)", root=dialog)
    pane = s.find(name="Picture preview", root=dialog)
    for role, name in ((LABEL, "Picture:"), (LABEL, "(None)"), (BUTTON, "Preview")):
        find(s, role, name=name, root=pane)
    missing = os.path.join(s.tmp, "missing.bmp")
    s.type(missing)
    s.key("Return")
    s.wait_gone(dialog)
    box = s.wait_window("brightness")
    find(s, LABEL, name=f"Cannot open file {missing}.", root=box)
    s.key("Return")
    s.wait_gone(box)


def run(case):
    folder = tempfile.mkdtemp(prefix="brightness-e2e-locale-")
    try:
        make_locales(folder, [case["locale"]])
        env = {"LOCPATH": folder, "LANG": case["locale"], "LC_ALL": case["locale"],
               "LANGUAGE": case["locale"].split(".")[0]}
        check_locale(dict(os.environ, **env), case)
        with Session(env=env) as s:
            s.start()
            program_texts_stay(s, case)
            code = s.close()
            assert code == 0, f"exit code {code}"
    finally:
        shutil.rmtree(folder, ignore_errors=True)


def translations_folder():
    """Where Qt keeps its translations, as QLibraryInfo gives it to the program."""
    for tool in ("qtpaths6", "/usr/lib/qt6/bin/qtpaths6"):
        if shutil.which(tool):
            return subprocess.run([tool, "--query", "QT_INSTALL_TRANSLATIONS"],
                                  capture_output=True, text=True).stdout.strip()
    return "/usr/share/qt6/translations"


for language in ("de", "zh_TW"):
    if not os.path.exists(os.path.join(translations_folder(), f"qtbase_{language}.qm")):
        skip_or_fail(f"Qt's {language} translation is missing (Debian's qt6-translations-l10n)")
if not shutil.which("localedef"):
    skip_or_fail("localedef is missing")

run_cases([
    {"name": "German", "locale": "de_DE.UTF-8", "currency": "EUR",
     "buttons": ["Öffnen", "Abbrechen"]},
    {"name": "Traditional Chinese", "locale": "zh_TW.UTF-8", "currency": "TWD",
     # Qt's Chinese texts name the mnemonic after the word, as "開啟(&O)".
     "buttons": ["開啟(O)", "取消"]},
], run)
