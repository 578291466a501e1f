#!/usr/bin/python3
"""The Windows build's keyboard cues under wine, as Windows shows them: the window opens with the
focus rectangle and the access keys hidden on every control (WM_QUERYUISTATE, read from a second
process), and no focus rectangle on the focused Load button on the screen; a Tab through XTEST
shows the focus rectangle there. Wine 8 keeps no such state, so there the script says so and
skips."""
import os
import sys

from harness import SKIP
from wine import WineSession, nodes, parts, save_png, wait_for

UISF_HIDEFOCUS, UISF_HIDEACCEL = 1, 2


def dotted(s, button):
    """Pixels of a dotted focus rectangle's colour inside the button, away from its edges."""
    x0, y0, x1, y1 = button["client"]
    image = s.grab(x0 + 2, y0 + 2, x1 - x0 - 4, y1 - y0 - 4)
    shots = os.environ.get("BRIGHTNESS_E2E_SHOTS")
    if shots:
        os.makedirs(shots, exist_ok=True)
        save_png(image, os.path.join(shots, f"focus-cues-{s.wm}-{dotted.shot}.png"))
        dotted.shot += 1
    # The rectangle runs along the inside of the border; the text lies in the middle rows.
    rows = (0, 1, 2, image.height - 3, image.height - 2, image.height - 1)
    return sum(1 for y in rows for x in range(image.width) if sum(image.pixel(x, y)) < 200)


dotted.shot = 0


def controls(tree):
    return [n for n in nodes(tree) if n["hwnd"] != tree["hwnd"]]


def cues_after_a_key(s):
    tree = s.window("Form1")
    load = parts(tree)["load"]
    assert tree["focus"] == load["hwnd"], "Load has not the focus at start"
    hidden = UISF_HIDEFOCUS | UISF_HIDEACCEL
    shown = [n["class"] for n in controls(tree) if n["uistate"] & hidden != hidden]
    assert not shown, f"cues shown at start on {shown}"
    assert dotted(s, load) == 0, "a focus rectangle shows on Load before any key"
    # Tab keeps the focus on Load, the only control enabled, and shows its rectangle.
    s.key("Tab")
    tree = s.wait_state("Form1", lambda t: all(not n["uistate"] & UISF_HIDEFOCUS
                                              for n in controls(t)),
                        what="the focus cue shown on every control after Tab")
    wait_for(lambda: dotted(s, parts(s.window("Form1"))["load"]) > 10,
             what="a focus rectangle on Load after Tab")


def main():
    with WineSession() as s:
        if not s.keeps_ui_state():
            print(f"SKIP: this system ({os.popen('wine --version').read().strip()}) keeps no "
                  "keyboard cues' state: WM_QUERYUISTATE answers 0 after UIS_SET")
            sys.exit(SKIP)
        s.start()
        cues_after_a_key(s)
        code = s.close()
        assert code == 0, f"exit code {code}"


main()
