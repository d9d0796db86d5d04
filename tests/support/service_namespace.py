"""Helpers for tests of the private service namespace (tools/run_in_service_namespace) and of
what starts it: a place where user namespaces are refused, the processes a run started, and
the skip code for tests that need the namespace. Standard library only."""

import os
import signal
import subprocess
import sys
import tempfile
import time

RUNNER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools",
                      "run_in_service_namespace")
SKIPPED = 77


def run_where_user_namespaces_are_refused(command, **run_options):
    """subprocess.run(command, **run_options) inside a chroot whose root is not its mount
    namespace's root, where the kernel refuses new user namespaces as it does in a chroot or
    a container; where this system refuses them already, as it is."""
    if subprocess.run(["unshare", "-r", "true"], capture_output=True).returncode != 0:
        return subprocess.run(command, **run_options)
    # The bind mounts live only in the private mount namespace.
    with tempfile.TemporaryDirectory(prefix="refused-userns-") as root:
        return subprocess.run(["unshare", "-r", "-m", "sh", "-c",
                               'mount --rbind / "$0" && exec chroot "$0" "$@"', root,
                               *command], **run_options)


def skip_where_namespaces_are_refused():
    """Exits with the skip code, after the runner's line saying why, where it cannot make its
    namespace."""
    probe = subprocess.run([RUNNER, "--no-stand-in", "--", "true"], capture_output=True,
                           text=True)
    if probe.returncode == SKIPPED:
        sys.stderr.write(probe.stderr)
        sys.exit(SKIPPED)


def process_tree(pid):
    """pid and the ids of all its descendants now alive."""
    tree, pending = [], [pid]
    while pending:
        current = pending.pop()
        tree.append(current)
        try:
            with open(f"/proc/{current}/task/{current}/children") as children:
                pending.extend(int(child) for child in children.read().split())
        except (FileNotFoundError, ProcessLookupError):  # it ended meanwhile
            pass
    return tree


def process_names(pids):
    """The command names of those of pids still present."""
    names = []
    for pid in pids:
        try:
            with open(f"/proc/{pid}/comm") as comm:
                names.append(comm.read().strip())
        except (FileNotFoundError, ProcessLookupError):  # it ended meanwhile
            pass
    return names


def alive_after(pids, timeout):
    """Those of pids whose processes have not ended (zombies count as ended) within timeout
    seconds."""
    deadline = time.monotonic() + timeout
    while True:
        living = []
        for pid in pids:
            try:
                with open(f"/proc/{pid}/stat") as stat:
                    if stat.read().rsplit(")", 1)[1].split()[0] != "Z":
                        living.append(pid)
            except (FileNotFoundError, ProcessLookupError):  # it ended meanwhile
                pass
        if not living or time.monotonic() >= deadline:
            return living
        time.sleep(0.05)


def check_a_signal_ends_the_run(test, run, send, names, temp, ready=lambda: True):
    """Once processes of every name in names run under run (a Popen leading its own process
    group) and ready() gives a true value, send(run); checks that run and every process it
    started end and that the folder temp is left empty. run's exit status."""
    try:
        deadline = time.monotonic() + 60
        while True:
            started = process_tree(run.pid)
            if ((set(names) <= set(process_names(started)) and ready())
                    or run.poll() is not None or time.monotonic() >= deadline):
                break
            time.sleep(0.05)
        test.assertIsNone(run.poll(), "the run ended before the signal")
        test.assertLessEqual(set(names), set(process_names(started)))
        send(run)
        status = run.wait(timeout=30)
        test.assertEqual(alive_after(started, 5), [])
        test.assertEqual(os.listdir(temp), [])
        return status
    finally:
        if run.poll() is None:
            os.killpg(run.pid, signal.SIGKILL)
            run.wait()
