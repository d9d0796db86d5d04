"""A private X display for end-to-end tests: Xvfb on a display number no other run holds,
xdotool for real input, and screenshots read back as pixels. Standard library only."""

import contextlib
import fcntl
import os
import subprocess
import time

SCREEN_WIDTH = 1280
SCREEN_HEIGHT = 1024


# Display numbers are claimed machine-wide with a lock file, removed when the display is given
# up. Xvfb's own pick (-displayfd without a number) cannot replace it: the tests run in private
# network namespaces, where a server sees only the sockets of its own namespace, so every test's
# server would take :0, and servers of one number clash on the keymap file they compile
# (/var/lib/xkb/server-N.xkm) and on the socket file /tmp/.X11-unix/XN.
FIRST_DISPLAY = 50
LAST_DISPLAY = 250
CLAIM_FILE = "/tmp/.speedup-e2e-display-{}.lock"


def _claim(number):
    """A lock on display number for this process; None when another run holds it."""
    path = CLAIM_FILE.format(number)
    try:
        claim = os.open(path, os.O_RDONLY | os.O_CREAT | os.O_CLOEXEC, 0o644)
    except PermissionError:  # another user's file, which /tmp's protection keeps from others
        return None
    try:
        fcntl.flock(claim, fcntl.LOCK_EX | fcntl.LOCK_NB)
        # A run giving the number up removes the file before it unlocks: a lock won on a file
        # no longer under the name claims nothing.
        if os.stat(path).st_ino == os.fstat(claim).st_ino:
            return claim
    except (BlockingIOError, FileNotFoundError):
        pass
    os.close(claim)
    return None


def _release(number, claim):
    # A file left by a killed run of another user cannot be removed from /tmp; it stays free.
    with contextlib.suppress(PermissionError):
        os.unlink(CLAIM_FILE.format(number))
    os.close(claim)


def _start_server(number, socket_file):
    """Starts Xvfb on display :number; the server once it accepts clients, or None when it did
    not come up."""
    read_end, write_end = os.pipe()
    # -noreset: by default the server resets when its last client leaves, and drops a client
    # still connecting then (xdotool's short visits make that a race with every client start).
    # Without a socket file the display is reached through the abstract socket, which lives in
    # the network namespace of the server and its clients alone. The server ends with its
    # starter, so a killed test leaves none behind.
    server = subprocess.Popen(
        ["setpriv", "--pdeathsig", "TERM", "Xvfb", f":{number}", "-displayfd", str(write_end),
         "-noreset", "-nolisten", "tcp", *([] if socket_file else ["-nolisten", "unix"]),
         "-screen", "0", f"{SCREEN_WIDTH}x{SCREEN_HEIGHT}x24"],
        pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write_end)
    with os.fdopen(read_end) as ready:
        if ready.readline().strip() == str(number):
            return server
    server.kill()
    server.wait()
    return None


class XSession:
    """Starts Xvfb on a display number no other run holds and stops it on exit. With
    socket_file the display is also reached through /tmp/.X11-unix/X<n>, as a client in another
    network namespace (the demo's) needs."""

    def __init__(self, socket_file=False):
        self.socket_file = socket_file

    def __enter__(self):
        for number in range(FIRST_DISPLAY, LAST_DISPLAY):
            claim = _claim(number)
            if claim is None:
                continue
            self.server = _start_server(number, self.socket_file)
            if self.server is not None:
                self.number, self.claim = number, claim
                break
            _release(number, claim)
        else:
            raise RuntimeError("Xvfb did not start")
        self.display = f":{number}"
        self.env = dict(os.environ, DISPLAY=self.display)
        self.env.pop("WAYLAND_DISPLAY", None)
        self.env.pop("QT_QPA_PLATFORM", None)
        return self

    def __exit__(self, *exc):
        self.server.terminate()
        try:
            self.server.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.server.kill()
            self.server.wait()
        # Given up only once the server is gone and has removed its socket file.
        _release(self.number, self.claim)

    def xdotool(self, *args):
        """Runs xdotool on this display; its output lines (none when it fails)."""
        result = subprocess.run(["xdotool", *map(str, args)], env=self.env,
                                capture_output=True, text=True, timeout=20)
        return result.stdout.split() if result.returncode == 0 else []

    def visible_windows(self, pid):
        """Ids of the process's visible top-level windows."""
        return [int(w) for w in self.xdotool("search", "--onlyvisible", "--pid", pid)]

    def window_titled(self, title, pid):
        """Id of the process's visible window with exactly this title, or None."""
        for window in self.visible_windows(pid):
            if self.xdotool("getwindowname", window) == title.split():
                return window
        return None

    def window_sized(self, size, pid):
        """Id of the process's visible window of this (width, height), or None."""
        for window in self.visible_windows(pid):
            # A window may close between the listing and the look at it.
            geometry = self.geometry(window)
            if geometry is not None and geometry[2:] == size:
                return window
        return None

    def geometry(self, window):
        """(x, y, width, height) of the window on the screen; None once the window is gone."""
        values = {}
        for line in subprocess.run(["xdotool", "getwindowgeometry", "--shell", str(window)],
                                   env=self.env, capture_output=True, text=True,
                                   timeout=20).stdout.splitlines():
            key, _, value = line.partition("=")
            values[key] = int(value) if value.lstrip("-").isdigit() else value
        if not all(key in values for key in ("X", "Y", "WIDTH", "HEIGHT")):
            return None
        return values["X"], values["Y"], values["WIDTH"], values["HEIGHT"]

    def pointer(self):
        """(x, y) of the pointer on the screen, or None when it cannot be read."""
        values = dict(field.split(":", 1) for field in self.xdotool("getmouselocation")
                      if ":" in field)
        if "x" not in values or "y" not in values:
            return None
        return int(values["x"]), int(values["y"])

    def click(self, x, y):
        """A real left click at screen position (x, y)."""
        # "mousemove --sync" waits for the pointer to leave where it is; when it is already at
        # (x, y) it never does, and xdotool gives up only after about 15 s.
        if self.pointer() != (x, y):
            self.xdotool("mousemove", "--sync", x, y)
        self.xdotool("click", 1)

    def press_key(self, window, key):
        """Gives the window the keyboard focus and presses key."""
        self.xdotool("windowfocus", "--sync", window)
        self.xdotool("key", key)

    def screenshot(self):
        """The whole screen as a Picture."""
        ppm = subprocess.run(["import", "-window", "root", "-depth", "8", "ppm:-"], env=self.env,
                             capture_output=True, check=True, timeout=30).stdout
        return Picture(ppm)


class Picture:
    """An RGB picture read from binary PPM (P6, 8 bits per sample)."""

    def __init__(self, ppm):
        fields = []
        position = 0
        while len(fields) < 4:
            while ppm[position:position + 1].isspace():
                position += 1
            end = position
            while not ppm[end:end + 1].isspace():
                end += 1
            fields.append(ppm[position:end])
            position = end
        if fields[0] != b"P6" or fields[3] != b"255":
            raise ValueError("not an 8-bit binary PPM")
        self.width, self.height = int(fields[1]), int(fields[2])
        self.pixels = ppm[position + 1:]

    def pixel(self, x, y):
        offset = (y * self.width + x) * 3
        return tuple(self.pixels[offset:offset + 3])


def wait_for(condition, timeout, what):
    """Polls condition every 10 ms until it gives a true value, which it returns."""
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        value = condition()
        if value:
            return value
        time.sleep(0.01)
    raise AssertionError(f"timed out waiting for {what}")
