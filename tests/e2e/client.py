"""The main window's client area on the screen, in device pixels, as the X server has it."""

# The middle of the source view, in the client area's logical pixels.
SOURCE_MIDDLE = (1 + 335 // 2, 58 + 296 // 2)


def client_origin(s):
    """Where the client area's top-left pixel lies on the screen."""
    reply = s.x_window("Form1").translate_coords(s.root, 0, 0)
    return (-reply.x, -reply.y)


def client_pixel(s, point):
    """The screen's (r, g, b) at point of the client area."""
    x, y = client_origin(s)
    return s.grab(x + point[0], y + point[1], 1, 1).pixel(0, 0)
