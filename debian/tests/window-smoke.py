#!/usr/bin/python3
"""Starts the game on $DISPLAY, waits for its window and its first picture, then asks the
window to close as a window manager does (WM_DELETE_WINDOW) and expects exit status 0.

Talks to the X server through libX11 with ctypes, so the test needs nothing beyond python3
and the libraries the game itself depends on."""

import ctypes
import ctypes.util
import os
import subprocess
import sys
import tempfile
import time

TITLE = b"marule"
WIDTH, HEIGHT = 480, 360
# The title screen's curtain: its outer left column is this grey from top to bottom.
CURTAIN_EDGE = 0x828282

Window = ctypes.c_ulong
Atom = ctypes.c_ulong


class XWindowAttributes(ctypes.Structure):
    _fields_ = [
        ("x", ctypes.c_int), ("y", ctypes.c_int),
        ("width", ctypes.c_int), ("height", ctypes.c_int),
        ("border_width", ctypes.c_int), ("depth", ctypes.c_int),
        ("visual", ctypes.c_void_p), ("root", Window),
        ("c_class", ctypes.c_int), ("bit_gravity", ctypes.c_int),
        ("win_gravity", ctypes.c_int), ("backing_store", ctypes.c_int),
        ("backing_planes", ctypes.c_ulong), ("backing_pixel", ctypes.c_ulong),
        ("save_under", ctypes.c_int), ("colormap", ctypes.c_ulong),
        ("map_installed", ctypes.c_int), ("map_state", ctypes.c_int),
        ("all_event_masks", ctypes.c_long), ("your_event_mask", ctypes.c_long),
        ("do_not_propagate_mask", ctypes.c_long), ("override_redirect", ctypes.c_int),
        ("screen", ctypes.c_void_p),
    ]


class XClientMessageEvent(ctypes.Structure):
    _fields_ = [
        ("type", ctypes.c_int), ("serial", ctypes.c_ulong),
        ("send_event", ctypes.c_int), ("display", ctypes.c_void_p),
        ("window", Window), ("message_type", Atom),
        ("format", ctypes.c_int), ("data", ctypes.c_long * 5),
    ]


class XEvent(ctypes.Union):
    _fields_ = [("xclient", XClientMessageEvent), ("pad", ctypes.c_long * 24)]


CLIENT_MESSAGE = 33
IS_VIEWABLE = 2
Z_PIXMAP = 2
ALL_PLANES = ctypes.c_ulong(~0 & 0xFFFFFFFFFFFFFFFF)

x11 = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
x11.XOpenDisplay.restype = ctypes.c_void_p
x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
x11.XDefaultRootWindow.restype = Window
x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
x11.XFetchName.argtypes = [ctypes.c_void_p, Window, ctypes.POINTER(ctypes.c_char_p)]
x11.XFree.argtypes = [ctypes.c_void_p]
x11.XQueryTree.argtypes = [ctypes.c_void_p, Window, ctypes.POINTER(Window),
                           ctypes.POINTER(Window), ctypes.POINTER(ctypes.POINTER(Window)),
                           ctypes.POINTER(ctypes.c_uint)]
x11.XGetWindowAttributes.argtypes = [ctypes.c_void_p, Window,
                                     ctypes.POINTER(XWindowAttributes)]
x11.XInternAtom.restype = Atom
x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
x11.XSendEvent.argtypes = [ctypes.c_void_p, Window, ctypes.c_int, ctypes.c_long,
                           ctypes.POINTER(XEvent)]
x11.XFlush.argtypes = [ctypes.c_void_p]
x11.XGetImage.restype = ctypes.c_void_p
x11.XGetImage.argtypes = [ctypes.c_void_p, Window, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                          ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
x11.XGetPixel.restype = ctypes.c_ulong
x11.XGetPixel.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int]
x11.XDestroyImage.argtypes = [ctypes.c_void_p]
x11.XCloseDisplay.argtypes = [ctypes.c_void_p]

# Xlib's default handler ends this process on any protocol error, say a window that went
# away between two requests; ignore them and look again.
ERROR_HANDLER = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)(lambda d, e: 0)
x11.XSetErrorHandler(ERROR_HANDLER)


def find_window(display, window):
    """The viewable window named TITLE at or below `window`, or 0."""
    name = ctypes.c_char_p()
    if x11.XFetchName(display, window, ctypes.byref(name)) and name.value is not None:
        match = name.value == TITLE
        x11.XFree(name)
        attributes = XWindowAttributes()
        if (match and x11.XGetWindowAttributes(display, window, ctypes.byref(attributes))
                and attributes.map_state == IS_VIEWABLE):
            return window
    root, parent = Window(), Window()
    children = ctypes.POINTER(Window)()
    count = ctypes.c_uint()
    found = 0
    if x11.XQueryTree(display, window, ctypes.byref(root), ctypes.byref(parent),
                      ctypes.byref(children), ctypes.byref(count)):
        for i in range(count.value):
            found = find_window(display, children[i])
            if found:
                break
        if children:
            x11.XFree(children)
    return found


def left_column(display, window):
    """The colours of the window's leftmost column, top to bottom, or None."""
    image = x11.XGetImage(display, window, 0, 0, 1, HEIGHT, ALL_PLANES, Z_PIXMAP)
    if not image:
        return None
    colours = [x11.XGetPixel(image, 0, y) & 0xFFFFFF for y in range(HEIGHT)]
    x11.XDestroyImage(image)
    return colours


def wait_for(what, timeout, probe, game):
    """The first true answer of probe(), within timeout seconds while the game runs."""
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        if game.poll() is not None:
            sys.exit(f"smoke: the game ended with {game.returncode} before {what} appeared")
        result = probe()
        if result:
            return result
        time.sleep(0.05)
    sys.exit(f"smoke: {what} did not appear within {timeout} s")


def main():
    command = sys.argv[1:] or ["marule"]
    display = x11.XOpenDisplay(None)
    if not display:
        sys.exit("smoke: cannot open the display " + os.environ.get("DISPLAY", "(none)"))
    # No sound card is needed; the game's own errors are collected and shown below.
    env = dict(os.environ, SDL_AUDIODRIVER="dummy")
    with tempfile.TemporaryFile() as errors:
        game = subprocess.Popen(command, env=env, stderr=errors)
        try:
            code = play(display, game)
        finally:
            if game.poll() is None:
                game.kill()
                game.wait()
            x11.XCloseDisplay(display)
            errors.seek(0)
            said = errors.read().decode(errors="replace")
            if said:
                print("smoke: the game said on standard error:\n" + said, end="")
    print(f"smoke: exit status {code}")
    if code != 0:
        sys.exit(1)


def play(display, game):
    """Sees the window and its first picture, closes it; the game's exit status."""
    root = x11.XDefaultRootWindow(display)
    window = wait_for("its window", 20, lambda: find_window(display, root), game)
    attributes = XWindowAttributes()
    x11.XGetWindowAttributes(display, window, ctypes.byref(attributes))
    print(f"smoke: window {window:#x}, {attributes.width} x {attributes.height}")
    if (attributes.width, attributes.height) != (WIDTH, HEIGHT):
        sys.exit(f"smoke: the window is not {WIDTH} x {HEIGHT}")
    wait_for("its title picture", 10,
             lambda: left_column(display, window) == [CURTAIN_EDGE] * HEIGHT, game)
    print("smoke: the title picture is shown")

    close = XEvent()
    close.xclient.type = CLIENT_MESSAGE
    close.xclient.window = window
    close.xclient.message_type = x11.XInternAtom(display, b"WM_PROTOCOLS", 0)
    close.xclient.format = 32
    close.xclient.data[0] = x11.XInternAtom(display, b"WM_DELETE_WINDOW", 0)
    x11.XSendEvent(display, window, 0, 0, ctypes.byref(close))
    x11.XFlush(display)
    try:
        return game.wait(timeout=10)
    except subprocess.TimeoutExpired:
        return "none: the game did not end after the close request"

if __name__ == "__main__":
    main()
