"""The main window's designed places, at 96 dpi, read from Form1Places.tsv beside this file: the
same table the C++ window tests read."""
import os
from typing import NamedTuple


class Place(NamedTuple):
    name: str
    parent: str
    left: int
    top: int
    width: int
    height: int
    grow_w: bool
    grow_h: bool

    def box(self):
        """(left, top, width, height)."""
        return (self.left, self.top, self.width, self.height)

    def resized(self, client_width, client_height):
        """(left, top, width, height) once the form's client area is client_width x client_height."""
        form = PLACES["Form1"]
        return (self.left, self.top,
                self.width + (client_width - form.width if self.grow_w else 0),
                self.height + (client_height - form.height if self.grow_h else 0))


def _read():
    with open(os.path.join(os.path.dirname(os.path.abspath(__file__)), "Form1Places.tsv"),
              encoding="utf-8") as table:
        rows = [line.rstrip("\n").split("\t") for line in table if not line.startswith("#")]
    header, places = rows[0], {}
    assert header[:2] == ["name", "parent"], header
    for name, parent, *figures in rows[1:]:
        left, top, width, height, grow_w, grow_h = (int(f) for f in figures)
        places[name] = Place(name, parent, left, top, width, height, bool(grow_w), bool(grow_h))
    return places


PLACES = _read()
# The form's frame place on the screen and its client area's size.
FORM_PLACE = (PLACES["Form1"].left, PLACES["Form1"].top)
CLIENT = (PLACES["Form1"].width, PLACES["Form1"].height)
