#!/usr/bin/python3
"""A local stand-in of the speed-up service for tests and the demo.

Answers the three service paths with replies chosen per run, and logs every request as a
JSON line (time, path, headers) so that a test can check which paths were asked, in which
order and when.

Replies are chosen by a scenario: a JSON object that maps a path to one reply or to a list of
replies (successive requests take successive entries, the last one repeats). A reply is one of
  {"availability": "both" | "upload" | "download" | "neither", "message": "..."}
  {"start": "success", "before": [up, down], "after": [up, down], "endtime": "..."}
  {"start": "refuse", "message": "..."}
  {"body": "..."}            literal body, sent as UTF-8 ("\\u0000" gives a zero byte)
  {"drop": true}             close the connection without any reply
and may add "delay" (seconds before the reply), "status" (HTTP status, default 200) and "drip"
(seconds between single bytes: the whole reply, status line first, goes out one byte at a time).
Messages are sent the way the service sends them: non-ASCII characters as backslash-u escapes.

Examples:
  service_stand_in.py --port 0 --ready-file /tmp/ready --availability upload
  service_stand_in.py --port 80 --scenario-json '{"/member/ebit_speed/ajax_query/1": {"body": ""}}'
"""

import argparse
import http.server
import json
import os
import signal
import sys
import threading
import time

AVAILABILITY_PATH = "/member/ebit_speed/ajax_query/1"
UPLOAD_START_PATH = "/member/ebit_speed/speed_up_start/1"
DOWNLOAD_START_PATH = "/member/ebit_speed/speed_up_start/2"

DEFAULT_REFUSAL = "您的线路今天已经提速过了"
DEFAULT_ENDTIME = "2026-12-14 18:00:00"


def compact_json(value):
    # ensure_ascii gives the backslash-u escapes the service uses for non-ASCII text.
    return json.dumps(value, ensure_ascii=True, separators=(",", ":"))


def availability_body(mode, message):
    up_ok = mode in ("both", "upload")
    down_ok = mode in ("both", "download")

    def direction(ok, name):
        if ok:
            return {"error": 0, "data": name + "可以提速"}
        return {"error": 1, "data": message or name + "不能提速"}

    return compact_json({"up": direction(up_ok, "上行"), "down": direction(down_ok, "下行")})


def start_body(reply):
    if reply["start"] == "success":
        return compact_json({
            "error": 0,
            "data": "提速成功",
            "before": list(reply.get("before", [1024, 2048])),
            "after": list(reply.get("after", [4096, 8192])),
            "endtime": reply.get("endtime", DEFAULT_ENDTIME),
        })
    return compact_json({"error": 1, "data": reply.get("message", DEFAULT_REFUSAL)})


def body_of(reply):
    if "body" in reply:
        return reply["body"].encode("utf-8")
    if "availability" in reply:
        return availability_body(reply["availability"], reply.get("message")).encode("ascii")
    if "start" in reply:
        return start_body(reply).encode("ascii")
    raise ValueError("reply without body, availability or start: %r" % (reply,))


class Scenario:
    """The replies of one run; safe to use from the server's request threads."""

    def __init__(self, replies_by_path):
        self._replies = {path: r if isinstance(r, list) else [r]
                         for path, r in replies_by_path.items()}
        for replies in self._replies.values():
            for reply in replies:
                if not reply.get("drop"):
                    body_of(reply)  # reject a malformed scenario at start, not mid-test
        self._served = {}
        self._lock = threading.Lock()

    def next_reply(self, path):
        with self._lock:
            replies = self._replies.get(path)
            if not replies:
                return None
            count = self._served.get(path, 0)
            self._served[path] = count + 1
            return replies[min(count, len(replies) - 1)]


class RequestLog:
    def __init__(self, path):
        self._file = open(path, "w", encoding="utf-8") if path else None
        self._lock = threading.Lock()

    def write(self, path, headers):
        if not self._file:
            return
        line = json.dumps({"time": time.time(), "path": path, "headers": headers},
                          ensure_ascii=False)
        with self._lock:
            self._file.write(line + "\n")
            self._file.flush()


def make_handler(scenario, log):
    class Handler(http.server.BaseHTTPRequestHandler):
        server_version = "SpeedUpStandIn/1"

        def do_GET(self):
            log.write(self.path, [[name, value] for name, value in self.headers.items()])
            reply = scenario.next_reply(self.path)
            if reply is None:
                self._send(404, b"not found", "text/plain")
                return
            time.sleep(float(reply.get("delay", 0)))
            if reply.get("drop"):
                self.close_connection = True
                return
            if reply.get("drip"):
                self._drip(int(reply.get("status", 200)), body_of(reply), float(reply["drip"]))
                return
            self._send(int(reply.get("status", 200)), body_of(reply),
                       "application/json; charset=utf-8")

        def _send(self, status, body, content_type):
            try:
                self.send_response(status)
                self.send_header("Content-Type", content_type)
                self.send_header("Content-Length", str(len(body)))
                self.end_headers()
                self.wfile.write(body)
            except (BrokenPipeError, ConnectionResetError):
                pass  # the client gave up (its time-out); nothing to tell it

        def _drip(self, status, body, pause):
            self.close_connection = True
            head = ("HTTP/1.1 %d X\r\nContent-Type: application/json; charset=utf-8\r\n"
                    "Content-Length: %d\r\n\r\n" % (status, len(body))).encode("ascii")
            try:
                for byte in head + body:
                    self.wfile.write(bytes([byte]))
                    self.wfile.flush()
                    time.sleep(pause)
            except (BrokenPipeError, ConnectionResetError):
                pass  # the client gave up

        def log_message(self, format, *args):
            pass  # the JSON request log is the record; keep stderr for errors

    return Handler


def scenario_from_options(options):
    replies = {}
    if options.scenario:
        with open(options.scenario, encoding="utf-8") as f:
            replies.update(json.load(f))
    if options.scenario_json:
        replies.update(json.loads(options.scenario_json))
    if options.availability:
        replies.setdefault(AVAILABILITY_PATH, {"availability": options.availability})
    for path, mode in ((UPLOAD_START_PATH, options.upload_start),
                       (DOWNLOAD_START_PATH, options.download_start)):
        if mode == "success":
            replies.setdefault(path, {"start": "success", "before": options.before,
                                      "after": options.after, "endtime": options.endtime})
        elif mode == "refuse":
            replies.setdefault(path, {"start": "refuse", "message": options.message})
    if options.delay:
        for path in replies:
            entries = replies[path] if isinstance(replies[path], list) else [replies[path]]
            for entry in entries:
                entry.setdefault("delay", options.delay)
    return Scenario(replies)


def exit_with_parent(parent):
    # A starter that ends without stopping the service (a test whose process exits at once)
    # must not leave it holding the port.
    while os.getppid() == parent:
        time.sleep(0.2)
    os.kill(os.getpid(), signal.SIGTERM)


def speed_pair(text):
    up, down = text.split(",")
    return [int(up), int(down)]


def main():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--bind", default="127.0.0.1", help="address to listen on")
    parser.add_argument("--port", type=int, default=0, help="port; 0 picks a free one")
    parser.add_argument("--ready-file",
                        help="written (with the port) once the service accepts connections")
    parser.add_argument("--log",
                        help="write one JSON line per request to this file (emptied at start)")
    parser.add_argument("--scenario", help="JSON scenario file")
    parser.add_argument("--scenario-json", help="JSON scenario given inline")
    parser.add_argument("--availability", choices=["both", "upload", "download", "neither"])
    parser.add_argument("--upload-start", choices=["success", "refuse"])
    parser.add_argument("--download-start", choices=["success", "refuse"])
    parser.add_argument("--before", type=speed_pair, default=[1024, 2048],
                        help="speeds before a successful start, as UP,DOWN")
    parser.add_argument("--after", type=speed_pair, default=[4096, 8192],
                        help="speeds after a successful start, as UP,DOWN")
    parser.add_argument("--endtime", default=DEFAULT_ENDTIME)
    parser.add_argument("--message", default=DEFAULT_REFUSAL, help="refusal message")
    parser.add_argument("--delay", type=float, default=0.0,
                        help="seconds before every reply that sets no delay of its own")
    parser.add_argument("--exit-with-parent", action="store_true",
                        help="end when the process that started it ends")
    options = parser.parse_args()

    try:
        scenario = scenario_from_options(options)
    except (ValueError, KeyError, OSError) as error:
        parser.error("bad scenario: %s" % error)

    http.server.ThreadingHTTPServer.daemon_threads = True
    server = http.server.ThreadingHTTPServer((options.bind, options.port),
                                             make_handler(scenario, RequestLog(options.log)))

    def stop(signum, frame):
        raise SystemExit(0)

    signal.signal(signal.SIGTERM, stop)
    signal.signal(signal.SIGINT, stop)
    if options.exit_with_parent:
        threading.Thread(target=exit_with_parent, args=(os.getppid(),), daemon=True).start()
    if options.ready_file:
        temporary = options.ready_file + ".part"
        with open(temporary, "w") as f:
            f.write("%d\n" % server.server_address[1])
        os.replace(temporary, options.ready_file)
    try:
        server.serve_forever(poll_interval=0.2)
    finally:
        server.server_close()


if __name__ == "__main__":
    sys.exit(main())
