"""scripts/run: a display that is missing or that no server answers on is told in one line
before anything is installed or built; the demo says in one line that it needs user namespaces
where they are refused; a SIGTERM to scripts/run --demo or a Ctrl-C ends the client and the
stand-in and leaves nothing in the temporary folder.

Runs scripts/run in a tree of its own whose build/default is the build under test.
Usage: run_test.py <build dir> [test classes...]"""

import os
import signal
import socket
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE_DIR = os.path.join(HERE, "..", "..")
sys.path.insert(0, os.path.join(HERE, "..", "support"))
sys.path.insert(0, os.path.join(HERE, "..", "end_to_end"))
from service_namespace import (SKIPPED, check_a_signal_ends_the_run,  # noqa: E402
                               run_where_user_namespaces_are_refused,
                               skip_where_namespaces_are_refused)
from x_session import XSession  # noqa: E402

BUILD_DIR = os.path.abspath(sys.argv.pop(1))


def tree_with_scripts_run(test, built):
    """A tree holding scripts/run and tools/ of this source, and build/default (the build under
    test) when built, else a scripts/setup that only leaves a file "setup-ran" in the tree; its
    scripts/run path."""
    tree = tempfile.TemporaryDirectory(prefix="scripts-run-test-")
    test.addCleanup(tree.cleanup)
    os.mkdir(os.path.join(tree.name, "scripts"))
    os.symlink(os.path.realpath(os.path.join(SOURCE_DIR, "scripts", "run")),
               os.path.join(tree.name, "scripts", "run"))
    os.symlink(os.path.realpath(os.path.join(SOURCE_DIR, "tools")),
               os.path.join(tree.name, "tools"))
    if built:
        os.mkdir(os.path.join(tree.name, "build"))
        os.symlink(BUILD_DIR, os.path.join(tree.name, "build", "default"))
    else:
        setup = os.path.join(tree.name, "scripts", "setup")
        with open(setup, "w") as script:
            script.write('#!/bin/sh\ntouch "$(dirname "$0")/../setup-ran"\n')
        os.chmod(setup, 0o755)
    return os.path.join(tree.name, "scripts", "run")


def port_without_server():
    """A loopback TCP port nothing listens on."""
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


def socket_left_by_a_gone_server(folder, name):
    """A Unix socket file in folder that nothing listens on any more."""
    path = os.path.join(folder, name)
    with socket.socket(socket.AF_UNIX) as server:
        server.bind(path)
    return path


def without_display(**display):
    env = {k: v for k, v in os.environ.items()
           if k not in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM")}
    env.update(display)
    return env


class DisplayTest(unittest.TestCase):
    def test_a_display_missing_or_not_opened_is_one_line_and_exit_one_before_any_setup(self):
        runtime = tempfile.TemporaryDirectory(prefix="runtime-")
        self.addCleanup(runtime.cleanup)
        socket_left_by_a_gone_server(runtime.name, "wayland-gone")
        tcp_display = f"localhost:{port_without_server() - 6000}"
        cases = [
            ("none set", without_display(), "No display"),
            ("X display without a server", without_display(DISPLAY=":64999"),
             "The display :64999 cannot be opened"),
            ("X display over TCP without a server", without_display(DISPLAY=tcp_display),
             f"The display {tcp_display} cannot be opened"),
            ("Wayland display without a socket",
             without_display(WAYLAND_DISPLAY="wayland-64999", XDG_RUNTIME_DIR=runtime.name),
             "The Wayland display wayland-64999 cannot be opened"),
            ("Wayland socket of a server that is gone",
             without_display(WAYLAND_DISPLAY="wayland-gone", XDG_RUNTIME_DIR=runtime.name),
             "The Wayland display wayland-gone cannot be opened"),
        ]
        for name, env, expected in cases:
            for built, options in ((False, []), (False, ["--demo"]), (True, [])):
                with self.subTest(name, built=built, options=options):
                    run = tree_with_scripts_run(self, built)
                    result = subprocess.run([run, *options], env=env, capture_output=True,
                                            text=True, timeout=60)
                    self.assertEqual(result.returncode, 1, result.stderr)
                    self.assertEqual(result.stdout, "")
                    self.assertEqual(len(result.stderr.splitlines()), 1, result.stderr)
                    self.assertIn(expected, result.stderr)
                    tree = os.path.dirname(os.path.dirname(run))
                    self.assertFalse(os.path.exists(os.path.join(tree, "setup-ran")))


class DemoRefusedTest(unittest.TestCase):
    def test_the_demo_says_in_one_line_that_it_needs_user_namespaces(self):
        with XSession() as session:
            result = run_where_user_namespaces_are_refused(
                [tree_with_scripts_run(self, True), "--demo"], env=session.env,
                capture_output=True, text=True, timeout=60)
            self.assertEqual(result.returncode, SKIPPED, result.stderr)
            self.assertEqual(result.stdout, "")
            self.assertEqual(len(result.stderr.splitlines()), 1, result.stderr)
            self.assertIn("the demo and the service-namespace tests need unprivileged user"
                          " namespaces", result.stderr)
            self.assertEqual(session.xdotool("search", "--onlyvisible", "--name", "."), [])


class DemoSignalTest(unittest.TestCase):
    def test_a_signal_ends_the_client_and_the_stand_in_and_leaves_nothing(self):
        cases = [
            ("SIGTERM to scripts/run", lambda run: run.send_signal(signal.SIGTERM)),
            ("Ctrl-C", lambda run: os.killpg(run.pid, signal.SIGINT)),
        ]
        for name, send in cases:
            with self.subTest(name), XSession(socket_file=True) as session, \
                    tempfile.TemporaryDirectory(prefix="demo-temp-") as temp:
                run = subprocess.Popen([tree_with_scripts_run(self, True), "--demo"],
                                       env=dict(session.env, TMPDIR=temp),
                                       stdin=subprocess.DEVNULL, stderr=subprocess.PIPE,
                                       text=True, process_group=0)
                try:
                    check_a_signal_ends_the_run(
                        self, run, send, ["speedup-client", "python3"], temp,
                        ready=lambda: session.xdotool("search", "--onlyvisible", "--name", "."))
                finally:
                    sys.stderr.write(run.stderr.read())
                    run.stderr.close()


if __name__ == "__main__":
    if DemoSignalTest.__name__ in sys.argv[1:]:
        skip_where_namespaces_are_refused()
    unittest.main()
