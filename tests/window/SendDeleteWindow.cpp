// Asks an X window to close the way a window manager's close button does: with a WM_DELETE_WINDOW
// message of the WM_PROTOCOLS kind. Usage: SendDeleteWindow WINDOW-ID

#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: SendDeleteWindow WINDOW-ID\n");
    return 2;
  }
  Display* Server = XOpenDisplay(nullptr);
  if (!Server) {
    std::fprintf(stderr, "SendDeleteWindow: cannot open the display\n");
    return 2;
  }
  const Window Target = std::strtoul(argv[1], nullptr, 0);
  XEvent Message{};
  Message.xclient.type = ClientMessage;
  Message.xclient.window = Target;
  Message.xclient.message_type = XInternAtom(Server, "WM_PROTOCOLS", False);
  Message.xclient.format = 32;
  Message.xclient.data.l[0] = long(XInternAtom(Server, "WM_DELETE_WINDOW", False));
  Message.xclient.data.l[1] = CurrentTime;
  const Status Sent = XSendEvent(Server, Target, False, NoEventMask, &Message);
  XCloseDisplay(Server);
  return Sent ? 0 : 1;
}
