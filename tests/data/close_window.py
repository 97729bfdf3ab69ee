"""Asks an X window to close the way a window manager does: a WM_DELETE_WINDOW client message.

Usage: /usr/bin/python3 close_window.py WINDOW_ID
"""
import sys

from Xlib import X, display, protocol


def main() -> int:
    connection = display.Display()
    window = connection.create_resource_object("window", int(sys.argv[1]))
    protocols = connection.intern_atom("WM_PROTOCOLS")
    delete = connection.intern_atom("WM_DELETE_WINDOW")
    message = protocol.event.ClientMessage(
        window=window, client_type=protocols, data=(32, [delete, X.CurrentTime, 0, 0, 0]))
    window.send_event(message, event_mask=X.NoEventMask)
    # A round trip: the server has handled the message before the connection closes (a bare
    # flush followed by close sometimes loses it).
    connection.sync()
    connection.close()
    return 0


if __name__ == "__main__":
    sys.exit(main())
