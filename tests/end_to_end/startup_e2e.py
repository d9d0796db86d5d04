"""Start-up of the real client on a private X display: the two notices come first and are
closed by a key and by a click, then the main window shows centred with its skin and no
buttons, and its close button ends the process with exit code 0.

Usage: startup_e2e.py <speedup-client binary>
Run it where the service's availability reply is held back for a few seconds (see
CMakeLists.txt), so that the buttons are still hidden when the window is checked."""

import subprocess
import sys

from x_session import SCREEN_HEIGHT, SCREEN_WIDTH, XSession, wait_for

NOTICE_TITLE = "提示:"
WINDOW_SIZE = (458, 332)
# The kit's metrics: message box padding and button size; close button place in a title bar.
BOX_PADDING, BOX_BUTTON_HEIGHT = 18, 30
CLOSE_RIGHT, CLOSE_TOP, CLOSE_WIDTH, CLOSE_HEIGHT = 4, 2, 39, 20


def check(condition, message):
    if not condition:
        raise AssertionError(message)


def difference(a, b):
    return max(abs(p - q) for p, q in zip(a, b))


def main_window(session, pid):
    return session.window_sized(WINDOW_SIZE, pid)


def check_screenshot(session, left, top):
    picture = session.screenshot()

    def at(x, y):
        return picture.pixel(left + x, top + y)

    width, height = WINDOW_SIZE
    middle = height // 2
    # Frame: the outer grey line is darker than the background just inside it.
    for x, y, inside in [(0, middle, (6, middle)), (width - 1, middle, (width - 7, middle)),
                         (width // 2, height - 1, (width // 2, height - 7))]:
        check(sum(at(*inside)) - sum(at(x, y)) > 45,
              f"no frame line at ({x}, {y}): {at(x, y)} vs {at(*inside)}")
    # Background: the pale picture fills the window, also where the hidden buttons would be.
    for x, y in [(100, 150), (340, 150), (229, 100), (20, 310)]:
        check(min(at(x, y)) > 150, f"no background picture at ({x}, {y}): {at(x, y)}")
    # Buttons absent: their borders would cut sharp edges across their outlines.
    for x0, x1, y in [(4, 14, 150), (225, 236, 150), (446, 456, 150)]:
        row = [at(x, y) for x in range(x0, x1)]
        steps = [difference(a, b) for a, b in zip(row, row[1:])]
        check(max(steps) < 24, f"an edge across x {x0}..{x1} at y {y}: {row}")
    for x in (20, 120, 340):
        column = [at(x, y) for y in range(26, 38)]
        steps = [difference(a, b) for a, b in zip(column, column[1:])]
        check(max(steps) < 24, f"an edge across y 26..38 at x {x}: {column}")
    # Title bar: the icon holds a saturated blue, the title dark text.
    icon = [at(x, y) for x in range(8, 24) for y in range(4, 26)]
    check(any(b - r > 60 for r, g, b in icon), "no icon in the title bar")
    title = [at(x, y) for x in range(30, 330) for y in range(4, 26)]
    check(sum(1 for p in title if max(p) < 90) > 40, "no title text in the title bar")
    # Close button: its picture differs from the background behind it.
    close_left = width - CLOSE_RIGHT - CLOSE_WIDTH
    close = [at(x, y) for x in range(close_left, close_left + CLOSE_WIDTH)
             for y in range(CLOSE_TOP, CLOSE_TOP + CLOSE_HEIGHT)]
    check(sum(1 for p in close if difference(p, at(close_left - 8, 12)) > 40) > 20,
          "no close button")


def main(binary):
    with XSession() as session:
        client = subprocess.Popen([binary], env=session.env)
        try:
            first = wait_for(lambda: session.window_titled(NOTICE_TITLE, client.pid), 30,
                             "the first notice")
            check(main_window(session, client.pid) is None,
                  "the main window shows before the notices are closed")
            session.press_key(first, "Return")

            second = wait_for(
                lambda: next((w for w in [session.window_titled(NOTICE_TITLE, client.pid)]
                              if w is not None and w != first), None),
                30, "the second notice")
            check(main_window(session, client.pid) is None,
                  "the main window shows before the second notice is closed")
            x, y, width, height = session.geometry(second)
            session.click(x + width // 2, y + height - BOX_PADDING - BOX_BUTTON_HEIGHT // 2)

            window = wait_for(lambda: main_window(session, client.pid), 30, "the main window")
            left, top, _, _ = session.geometry(window)
            check((left, top) == ((SCREEN_WIDTH - WINDOW_SIZE[0]) // 2,
                                  (SCREEN_HEIGHT - WINDOW_SIZE[1]) // 2),
                  f"the main window is not centred: {(left, top)}")
            check(session.window_titled(NOTICE_TITLE, client.pid) is None,
                  "a notice is still shown")
            check_screenshot(session, left, top)

            session.click(left + WINDOW_SIZE[0] - CLOSE_RIGHT - CLOSE_WIDTH // 2,
                          top + CLOSE_TOP + CLOSE_HEIGHT // 2)
            code = client.wait(timeout=30)
            check(code == 0, f"exit code {code}")
        finally:
            if client.poll() is None:
                client.kill()
                client.wait()
    print("start-up end to end: ok")


if __name__ == "__main__":
    main(sys.argv[1])
