"""Drives X programs as a user would, through the XTest extension.

Finds top-level windows by their caption, clicks at points of a window's client area, types
text, presses and releases named keys, and reads back pixels. Every event is synced with the
server before the call returns; a key event comes with the monotonic clock (time.monotonic_ns,
in ms) read just before its request and just after the server confirmed it, so the server had
the event between the two readings.

There is no window manager under Xvfb: the keyboard focus follows the pointer unless the
program sets it, so callers move the pointer onto the window that should get the keys.
"""

import struct
import time
import zlib

from Xlib import X, XK, display
from Xlib.ext import xtest
from Xlib.protocol import event

# Keys are named as X names their keysyms ("Return", "Left", "z"), plus these short names.
KEY_ALIASES = {"Shift": "Shift_L"}


class DriverError(Exception):
    pass


def now_ms():
    return time.monotonic_ns() / 1e6


class XDriver:
    def __init__(self, display_name=None):
        self.d = display.Display(display_name)
        if not self.d.query_extension("XTEST").present:
            raise DriverError("the X server has no XTEST extension")
        self.root = self.d.screen().root
        self._net_wm_name = self.d.intern_atom("_NET_WM_NAME")
        self._shift = self._keycode_of(XK.string_to_keysym("Shift_L"))

    # --- windows --------------------------------------------------------------------------

    def title(self, window):
        """The caption: _NET_WM_NAME (UTF-8) when set, else WM_NAME."""
        try:
            prop = window.get_property(self._net_wm_name, X.AnyPropertyType, 0, 4096)
            if prop is not None and prop.value:
                return bytes(prop.value).decode("utf-8", "replace")
            name = window.get_wm_name()
        except Exception:  # the window went away meanwhile
            return None
        if isinstance(name, bytes):
            name = name.decode("latin-1")
        return name

    def top_level_windows(self):
        """(window, caption) of every mapped child of the root window."""
        found = []
        for window in self.root.query_tree().children:
            try:
                if window.get_attributes().map_state != X.IsViewable:
                    continue
            except Exception:
                continue
            found.append((window, self.title(window)))
        return found

    def find_window(self, title, timeout=30.0):
        """The mapped top-level window whose caption is `title`."""
        deadline = time.monotonic() + timeout
        while True:
            for window, caption in self.top_level_windows():
                if caption == title:
                    return window
            if time.monotonic() > deadline:
                seen = [caption for _, caption in self.top_level_windows()]
                raise DriverError(f"no window {title!r} within {timeout} s; mapped: {seen}")
            time.sleep(0.05)

    def wait_gone(self, window, timeout=30.0):
        """Waits until `window` is no longer mapped (closed or hidden)."""
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            if all(w.id != window.id for w, _ in self.top_level_windows()):
                return
            time.sleep(0.05)
        raise DriverError(f"window {self.title(window)!r} still shown after {timeout} s")

    def client_geometry(self, window):
        """(x, y, width, height) of the window's client area in root coordinates."""
        geometry = window.get_geometry()
        origin = window.translate_coords(self.root, 0, 0)
        return -origin.x, -origin.y, geometry.width, geometry.height

    def close_window(self, window):
        """Asks the window to close the way a window manager does (WM_DELETE_WINDOW)."""
        protocols = self.d.intern_atom("WM_PROTOCOLS")
        delete = self.d.intern_atom("WM_DELETE_WINDOW")
        message = event.ClientMessage(
            window=window, client_type=protocols, data=(32, [delete, X.CurrentTime, 0, 0, 0])
        )
        window.send_event(message, event_mask=0)
        self.d.sync()

    # --- pointer --------------------------------------------------------------------------

    def move_to(self, x, y):
        xtest.fake_input(self.d, X.MotionNotify, x=int(x), y=int(y))
        self.d.sync()

    def click_at(self, x, y, button=1):
        """Clicks at a point of the screen. Returns the clock just before the release was sent
        (buttons act on the release), in ms."""
        self.move_to(x, y)
        xtest.fake_input(self.d, X.ButtonPress, button)
        self.d.sync()
        time.sleep(0.03)
        released = now_ms()
        xtest.fake_input(self.d, X.ButtonRelease, button)
        self.d.sync()
        return released

    def click(self, window, x, y, button=1):
        """Clicks at (x, y) of the window's client area; returns click_at's time."""
        left, top, _, _ = self.client_geometry(window)
        return self.click_at(left + x, top + y, button)

    def click_hovered(self, window, x, y, region, timeout=30.0):
        """Clicks at (x, y) of the client area once the control in `region` (left, top,
        width, height) shows that the pointer is over it.

        Events that reach a Qt program while it still unwinds from a modal dialog can go to
        the button that opened the dialog, so a click sent right after a dialog closes may be
        lost. A control that has drawn its hover look has handled the pointer's arrival in the
        main event loop, and the click that follows reaches it."""
        left, top, _, _ = self.client_geometry(window)
        before = self.grab_raw(window, *region)[0]
        deadline = time.monotonic() + timeout
        nudge = 0
        self.move_to(left + x, top + y)
        while self.grab_raw(window, *region)[0] == before:
            if time.monotonic() > deadline:
                raise DriverError(f"the control at {region} never showed the pointer over it")
            time.sleep(0.05)
            nudge = 1 - nudge  # a fresh motion event, in case the last one went astray
            self.move_to(left + x + nudge, top + y)
        return self.click_at(left + x, top + y)

    # --- keyboard -------------------------------------------------------------------------

    def _keycode_of(self, keysym):
        code = self.d.keysym_to_keycode(keysym)
        if code == 0:
            raise DriverError(f"no key for keysym {keysym:#x}")
        return code

    def _key_for_char(self, char):
        """(keycode, needs Shift) for a printable ASCII character."""
        keysym = ord(char)  # the Latin-1 keysyms are the characters' codes
        for code, index in self.d.keysym_to_keycodes(keysym):
            if index in (0, 1):
                return code, index == 1
        raise DriverError(f"no key types {char!r}")

    def _send_key(self, code, down):
        """Sends a key event. Returns (before, after): the clock just before the request and
        just after the server confirmed it, so the server had the event between the two."""
        before = now_ms()
        xtest.fake_input(self.d, X.KeyPress if down else X.KeyRelease, code)
        self.d.sync()
        return before, now_ms()

    def key_down(self, name):
        """Presses a named key; returns the (before, after) times of _send_key, in ms."""
        return self._send_key(self._named(name), True)

    def key_up(self, name):
        return self._send_key(self._named(name), False)

    def tap(self, name, hold=0.03):
        """Presses and releases a named key; returns the press's (before, after) times."""
        pressed = self.key_down(name)
        time.sleep(hold)
        self.key_up(name)
        return pressed

    def watch_keys(self, window):
        """From now on records the keys going down in `window` (see key_stamps); the program
        that owns the window gets them as before."""
        window.change_attributes(event_mask=X.KeyPressMask)
        self.d.sync()
        while self.d.pending_events():  # from windows watched before
            self.d.next_event()

    def key_stamps(self, window, count, timeout=5.0):
        """When the X server stamped the next `count` keys recorded in `window`: each the
        middle of its stamp's millisecond on the monotonic clock (ms), as a program reading the
        stamp takes it. Fewer when they do not come within `timeout` seconds."""
        stamps = []
        deadline = time.monotonic() + timeout
        while len(stamps) < count and time.monotonic() < deadline:
            while len(stamps) < count and self.d.pending_events():
                e = self.d.next_event()
                if e.type == X.KeyPress and e.window.id == window.id:
                    now = int(now_ms())
                    # The stamp is the server's millisecond on the same clock, cut to 32 bits.
                    stamps.append(now - ((now - e.time) & 0xFFFFFFFF) + 0.5)
            time.sleep(0.01)
        return stamps

    def _named(self, name):
        keysym = XK.string_to_keysym(KEY_ALIASES.get(name, name))
        if keysym == X.NoSymbol:
            raise DriverError(f"unknown key name {name!r}")
        return self._keycode_of(keysym)

    def type_text(self, text, pause=0.005):
        """Types printable ASCII text, holding Shift for the characters that need it."""
        for char in text:
            code, shifted = self._key_for_char(char)
            if shifted:
                self._send_key(self._shift, True)
            self._send_key(code, True)
            self._send_key(code, False)
            if shifted:
                self._send_key(self._shift, False)
            time.sleep(pause)

    # --- pixels ---------------------------------------------------------------------------

    def grab_raw(self, window, x, y, width, height):
        """The rectangle's raw ZPixmap bytes (B, G, R, pad per pixel) and the row stride."""
        image = window.get_image(x, y, width, height, X.ZPixmap, 0xFFFFFFFF)
        return image.data, len(image.data) // height

    def save_png(self, window, path):
        """Writes the window's client area to a PNG file (for a failure's record)."""
        _, _, width, height = self.client_geometry(window)
        data, stride = self.grab_raw(window, 0, 0, width, height)
        rows = []
        for row in range(height):
            line = data[row * stride : row * stride + 4 * width]
            rgb = bytearray(3 * width)
            rgb[0::3], rgb[1::3], rgb[2::3] = line[2::4], line[1::4], line[0::4]
            rows.append(b"\0" + bytes(rgb))

        def chunk(kind, body):
            crc = zlib.crc32(kind + body) & 0xFFFFFFFF
            return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", crc)

        header = struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)
        with open(path, "wb") as f:
            f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header)
                    + chunk(b"IDAT", zlib.compress(b"".join(rows))) + chunk(b"IEND", b""))

    # --- waiting for the program ----------------------------------------------------------

    def mapped_ids(self):
        return {window.id for window, _ in self.top_level_windows()}

    def wait_new_window(self, before, timeout=30.0):
        """The first window mapped that is not among the ids in `before`, once it has the
        keyboard focus (the program gives it to a dialog it opens)."""
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            for window, caption in self.top_level_windows():
                if window.id not in before and self.has_focus(window):
                    return window, caption
            time.sleep(0.02)
        seen = [caption for _, caption in self.top_level_windows()]
        raise DriverError(f"no new window took the focus within {timeout} s; mapped: {seen}")

    def has_focus(self, window):
        """Whether keys go to the window: it holds the input focus, or (with no window manager
        to give it, the focus then following the pointer) the pointer is over it."""
        focus = self.d.get_input_focus().focus
        if isinstance(focus, int):
            child = self.d.screen().root.query_pointer().child
            return focus == X.PointerRoot and getattr(child, "id", child) == window.id
        return focus.id == window.id
