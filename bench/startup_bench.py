#!/usr/bin/python3
"""Time from process start to the first notice on screen, and peak memory (VmHWM) by then,
of the client beside a minimal Qt Widgets program, on a private Xvfb display.

Usage: bench/startup_bench.py <speedup-client> <minimal_qt_window> [runs]
Goal: the client within 1.5x of the minimal program's time and 1.35x of its peak memory."""

import os
import statistics
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests",
                                "end_to_end"))
from x_session import XSession, wait_for  # noqa: E402

NOTICE_TITLE = "提示:"
TIME_GOAL = 1.5
MEMORY_GOAL = 1.35


def peak_memory_kib(pid):
    with open(f"/proc/{pid}/status") as status:
        for line in status:
            if line.startswith("VmHWM:"):
                return int(line.split()[1])
    return 0


def measure(session, binary):
    """(seconds to the first notice, peak memory in KiB by then) of one run."""
    start = time.monotonic()
    process = subprocess.Popen([binary], env=session.env, stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL)
    try:
        wait_for(lambda: session.window_titled(NOTICE_TITLE, process.pid), 30, binary)
        elapsed = time.monotonic() - start
        return elapsed, peak_memory_kib(process.pid)
    finally:
        process.kill()
        process.wait()


def main(client, minimal, runs=10):
    results = {}
    with XSession() as session:
        for name, binary in (("minimal", minimal), ("client", client)):
            measure(session, binary)  # warm the caches once
        samples = {"minimal": [], "client": []}
        for _ in range(runs):
            for name, binary in (("minimal", minimal), ("client", client)):
                samples[name].append(measure(session, binary))
        for name, runs_of in samples.items():
            results[name] = (statistics.median(t for t, _ in runs_of),
                             statistics.median(m for _, m in runs_of))
    for name, (seconds, kib) in results.items():
        print(f"{name:8} first notice {seconds * 1000:7.1f} ms   peak memory {kib / 1024:6.1f} MiB")
    time_ratio = results["client"][0] / results["minimal"][0]
    memory_ratio = results["client"][1] / results["minimal"][1]
    print(f"client / minimal: time {time_ratio:.2f}x (goal {TIME_GOAL}x), "
          f"memory {memory_ratio:.2f}x (goal {MEMORY_GOAL}x)")
    return 0 if time_ratio <= TIME_GOAL and memory_ratio <= MEMORY_GOAL else 1


if __name__ == "__main__":
    sys.exit(main(sys.argv[1], sys.argv[2], int(sys.argv[3]) if len(sys.argv) > 3 else 10))
