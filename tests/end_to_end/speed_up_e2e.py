"""The speed-up roads of the real client on a private X display, against the stand-in
service (see CMakeLists.txt for each road's scenario):

  upload        both directions usable; a click on the upload button shows the success box,
                the label changes only once the box is closed; the close button ends with 0.
  neither       no direction usable: the apology box closes by itself after about 5 s and the
                process ends by itself with exit code 0.
  close-pending the window is closed while a start request waits; the result box still comes,
                and once it is closed the process ends with exit code 0.
  refuse-long   the start is refused with a message holding a 400-character address: the
                failure box stays on the screen (a screenshot of it is saved beside the log)
                and a click on its button closes it.
  timeout       the service never answers a start: three starts in a row, each clicked with
                the pointer still over the button, end in the failure box within a second of
                the request's 60 s time-out counted from the click, with the title timer
                waking every wait.

Usage: speed_up_e2e.py <road> <speedup-client binary> <stand-in request log>"""

import json
import os
import subprocess
import sys
import time

from x_session import SCREEN_HEIGHT, SCREEN_WIDTH, XSession, wait_for

NOTICE_TITLE = "提示:"
SUCCESS_TITLE = "提速成功！"
APOLOGY_TITLE = "抱歉:"
FAILURE_TITLE = "失败！"
START_TIME_OUT_S = 60
TIMED_OUT_STARTS = 3
WINDOW_SIZE = (458, 332)
UPLOAD_BUTTON_CENTRE = (8 + 222 // 2, 32 + 263 // 2)
LABEL_BOX = (8, 296, 443, 30)
CLOSE_RIGHT, CLOSE_TOP, CLOSE_WIDTH, CLOSE_HEIGHT = 4, 2, 39, 20
BOX_PADDING, BOX_BUTTON_HEIGHT = 18, 30
AVAILABILITY_PATH = "/member/ebit_speed/ajax_query/1"
UPLOAD_START_PATH = "/member/ebit_speed/speed_up_start/1"


def check(condition, message):
    if not condition:
        raise AssertionError(message)


def requested_paths(log):
    with open(log, encoding="utf-8") as f:
        return [json.loads(line)["path"] for line in f if line.strip()]


def main_window(session, pid):
    return session.window_sized(WINDOW_SIZE, pid)


def label_pixels(session, left, top):
    picture = session.screenshot()
    x0, y0, width, height = LABEL_BOX
    return [picture.pixel(left + x, top + y) for y in range(y0, y0 + height)
            for x in range(x0, x0 + width)]


def close_notices(session, pid):
    first = wait_for(lambda: session.window_titled(NOTICE_TITLE, pid), 30, "the first notice")
    session.press_key(first, "Return")
    second = wait_for(lambda: next((w for w in [session.window_titled(NOTICE_TITLE, pid)]
                                    if w is not None and w != first), None),
                      30, "the second notice")
    session.press_key(second, "Return")


def window_after_query(session, client, log):
    """Closes the notices and waits for the main window and the verdict; its top-left corner."""
    close_notices(session, client.pid)
    window = wait_for(lambda: main_window(session, client.pid), 30, "the main window")
    left, top, _, _ = session.geometry(window)
    wait_for(lambda: requested_paths(log) == [AVAILABILITY_PATH], 30, "the availability query")
    time.sleep(0.5)
    return left, top


def click_close_button(session, left, top):
    session.click(left + WINDOW_SIZE[0] - CLOSE_RIGHT - CLOSE_WIDTH // 2,
                  top + CLOSE_TOP + CLOSE_HEIGHT // 2)


def close_and_expect_exit_zero(session, client, left, top):
    click_close_button(session, left, top)
    code = client.wait(timeout=30)
    check(code == 0, f"exit code {code}")


def upload_road(session, client, log):
    left, top = window_after_query(session, client, log)
    verdict = label_pixels(session, left, top)
    check(sum(1 for p in verdict if min(p) < 150) > 40, "no verdict text in the label")

    session.click(left + UPLOAD_BUTTON_CENTRE[0], top + UPLOAD_BUTTON_CENTRE[1])
    box = wait_for(lambda: session.window_titled(SUCCESS_TITLE, client.pid), 30,
                   "the success box")
    check(requested_paths(log) == [AVAILABILITY_PATH, UPLOAD_START_PATH],
          f"requests: {requested_paths(log)}")
    check(label_pixels(session, left, top) == verdict, "the label changed before the box closed")
    session.press_key(box, "Return")
    wait_for(lambda: label_pixels(session, left, top) != verdict, 10, "the gain in the label")

    close_and_expect_exit_zero(session, client, left, top)


def neither_road(session, client, log):
    close_notices(session, client.pid)
    wait_for(lambda: session.window_titled(APOLOGY_TITLE, client.pid), 30, "the apology box")
    shown = time.monotonic()
    code = client.wait(timeout=30)
    ended = time.monotonic() - shown
    check(code == 0, f"exit code {code}")
    check(4.5 <= ended <= 8, f"the process ended {ended:.2f} s after the apology box")
    check(requested_paths(log) == [AVAILABILITY_PATH], f"requests: {requested_paths(log)}")


def close_pending_road(session, client, log):
    left, top = window_after_query(session, client, log)
    session.click(left + UPLOAD_BUTTON_CENTRE[0], top + UPLOAD_BUTTON_CENTRE[1])
    wait_for(lambda: UPLOAD_START_PATH in requested_paths(log), 30, "the start request")
    click_close_button(session, left, top)
    wait_for(lambda: main_window(session, client.pid) is None, 10, "the window to close")
    box = wait_for(lambda: session.window_titled(SUCCESS_TITLE, client.pid), 30,
                   "the success box")
    session.press_key(box, "Return")
    code = client.wait(timeout=30)
    check(code == 0, f"exit code {code}")


def refuse_long_road(session, client, log):
    left, top = window_after_query(session, client, log)
    session.click(left + UPLOAD_BUTTON_CENTRE[0], top + UPLOAD_BUTTON_CENTRE[1])
    box = wait_for(lambda: session.window_titled(FAILURE_TITLE, client.pid), 30,
                   "the failure box")
    x, y, width, height = session.geometry(box)
    check(x >= 0 and y >= 0 and x + width <= SCREEN_WIDTH and y + height <= SCREEN_HEIGHT,
          f"the failure box leaves the screen: {(x, y, width, height)}")
    shot = os.path.join(os.path.dirname(os.path.abspath(log)), "refuse-long-box.png")
    subprocess.run(["import", "-window", str(box), shot], env=session.env, check=True, timeout=30)
    print(f"failure box {width}x{height} at ({x}, {y}); screenshot {shot}")
    session.click(x + width // 2, y + height - BOX_PADDING - BOX_BUTTON_HEIGHT // 2)
    wait_for(lambda: session.window_titled(FAILURE_TITLE, client.pid) is None, 10,
             "the failure box to close by its button")
    close_and_expect_exit_zero(session, client, left, top)


def timeout_road(session, client, log):
    left, top = window_after_query(session, client, log)
    for attempt in range(1, TIMED_OUT_STARTS + 1):
        # Timed from before the click, as the user sees it: the pointer is still over the
        # button from the start before, and the click must not lag behind either.
        clicked = time.monotonic()
        session.click(left + UPLOAD_BUTTON_CENTRE[0], top + UPLOAD_BUTTON_CENTRE[1])
        wait_for(lambda: requested_paths(log).count(UPLOAD_START_PATH) == attempt, 10,
                 f"start request {attempt}")
        box = wait_for(lambda: session.window_titled(FAILURE_TITLE, client.pid),
                       START_TIME_OUT_S + 30, f"the failure box of start {attempt}")
        ended = time.monotonic() - clicked
        print(f"start {attempt} ended after {ended:.1f} s")
        check(ended <= START_TIME_OUT_S + 1, f"start {attempt} ended after {ended:.1f} s")
        session.press_key(box, "Return")
        wait_for(lambda: session.window_titled(FAILURE_TITLE, client.pid) is None, 10,
                 f"the failure box of start {attempt} to close")
    close_and_expect_exit_zero(session, client, left, top)


ROADS = {"upload": upload_road, "neither": neither_road, "close-pending": close_pending_road,
         "refuse-long": refuse_long_road, "timeout": timeout_road}


def main(road, binary, log):
    with XSession() as session:
        client = subprocess.Popen([binary], env=session.env)
        try:
            ROADS[road](session, client, log)
        finally:
            if client.poll() is None:
                client.kill()
                client.wait()
    print(f"speed-up end to end, {road}: ok")


if __name__ == "__main__":
    main(*sys.argv[1:])
