#!/usr/bin/python3
"""Both views draw one picture pixel to one device pixel at every screen scale: every device pixel
of each view, read back from the X server, is the picture's (or its adjusted copy's) pixel placed
by truncating division in device pixels, or the pane's background around it."""
import os

from client import client_origin
from harness import Session, run_cases, wait_for, write_bmp24


def views(width, height):
    """Where the views lie in a client area of width x height logical pixels: below the 57-pixel
    strip, the source view in the 337-pixel left pane, the adjusted one in the rest, each one pixel
    inside its pane's bevel."""
    return (1, 58, 335, height - 59), (338, 58, width - 339, height - 59)

# A point of the top strip that no control covers: the panes' background colour.
BACKGROUND_POINT = (10, 10)
# The centres of Load and of the slider, where a person clicks them. Qt 6.4 gives accessible
# extents in logical pixels, so at other scales they are placed here from the layout.
LOAD_CENTRE = (77, 36)
SLIDER_CENTRE = (428, 32)


def pattern(x, y):
    """Neighbours differ in every channel, so a doubled or skipped row or column shows."""
    return ((x * 7 + y * 3) % 256, (x * 13 ^ y * 5) % 256, (x + y * 29) % 256)


def brighter(colour):
    return tuple(min(c + 100, 255) for c in colour)


def device(v, scale):
    """Qt's rounding of a logical length or position to device pixels: half away from zero."""
    return int(v * scale + 0.5)


def device_rect(view, scale):
    """Qt clips a widget to its corners rounded to the nearest device pixel."""
    x, y, w, h = view
    left, top = device(x, scale), device(y, scale)
    return (left, top, device(x + w, scale) - left, device(y + h, scale) - top)


def div0(a, b):
    """Division truncating toward zero."""
    return -(-a // b) if a < 0 else a // b


def expected_rows(width, height, pic_w, pic_h, colour, background):
    """The view's rows of BGRX bytes: the picture centred by truncating division, clipped."""
    ox, oy = div0(width - pic_w, 2), div0(height - pic_h, 2)
    bg = bytes((background[2], background[1], background[0]))
    rows = []
    for vy in range(height):
        py = vy - oy
        row = bytearray()
        for vx in range(width):
            px = vx - ox
            if 0 <= px < pic_w and 0 <= py < pic_h:
                r, g, b = colour(px, py)
                row += bytes((b, g, r))
            else:
                row += bg
        rows.append(bytes(row))
    return rows


def mismatch(s, origin, rect, rows):
    """None when the screen shows rows at rect (relative to origin), else the first difference."""
    x, y, w, h = rect
    image = s.grab(origin[0] + x, origin[1] + y, w, h)
    for vy, want in enumerate(rows):
        got = bytes(b for i in range(w) for b in image.data[(vy * w + i) * 4:(vy * w + i) * 4 + 3])
        if got != want:
            vx = next(i for i in range(w) if got[i * 3:i * 3 + 3] != want[i * 3:i * 3 + 3])
            return (f"device pixel {vx},{vy} of the view at {rect}: "
                    f"{tuple(reversed(got[vx * 3:vx * 3 + 3]))}, "
                    f"expected {tuple(reversed(want[vx * 3:vx * 3 + 3]))}")
    return None


def client_size(s, scale):
    """The client area in logical pixels; a window manager may make it a device pixel off."""
    geometry = s.x_window("Form1").get_geometry()
    return (round(geometry.width / scale), round(geometry.height / scale))


def check_views(s, scale, pic_w, pic_h):
    origin = client_origin(s)
    bx, by = (device(v, scale) for v in BACKGROUND_POINT)
    background = s.grab(origin[0] + bx, origin[1] + by, 1, 1).pixel(0, 0)
    source, adjusted = views(*client_size(s, scale))
    for view, colour, what in ((source, pattern, "source"),
                               (adjusted, lambda x, y: brighter(pattern(x, y)), "adjusted")):
        rect = device_rect(view, scale)
        rows = expected_rows(rect[2], rect[3], pic_w, pic_h, colour, background)
        last = []

        def shown():
            last[:] = [mismatch(s, origin, rect, rows)]
            return last[0] is None

        try:
            wait_for(shown, timeout=10, what=f"the {what} view at scale {scale}")
        except AssertionError:
            raise AssertionError(f"{what} view at scale {scale}: {last[0]}") from None


def click_client(s, scale, point):
    origin = client_origin(s)
    s.click((origin[0] + device(point[0], scale), origin[1] + device(point[1], scale)))


def load(s, scale, path):
    click_client(s, scale, LOAD_CENTRE)
    dialog = s.wait_window("OPEN  BMP File")
    s.type(path)
    s.key("Return")
    s.wait_gone(dialog)


def run(case):
    scale = case["scale"]
    with Session(scale=None if scale == 1 else str(scale), screen="2560x1440x24") as s:
        s.start()
        for pic_w, pic_h in ((53, 37), (800, 701)):
            path = os.path.join(s.tmp, f"pattern{pic_w}.bmp")
            write_bmp24(path, pic_w, pic_h, pattern)
            load(s, scale, path)
            click_client(s, scale, SLIDER_CENTRE)
            s.wait_focused(s.find(role="slider"))
            s.key("End")
            check_views(s, scale, pic_w, pic_h)
        code = s.close()
        assert code == 0, f"exit code {code}"


run_cases([{"name": f"scale {scale}", "scale": scale} for scale in (1, 1.25, 1.5, 2)], run,
          jobs=2)
