"""scripts/run: a display that is missing or cannot be opened is told in one line before any
build; the demo says in one line that it needs user namespaces where they are refused; a
SIGTERM to scripts/run --demo or a Ctrl-C ends the client and the stand-in and leaves nothing
in the temporary folder.

Runs scripts/run in a tree of its own whose build/default is the build under test.
Usage: run_test.py <build dir> [test classes...]"""

import os
import signal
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
    test) when built; its scripts/run path."""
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
    return os.path.join(tree.name, "scripts", "run")


def without_display(**display):
    env = {k: v for k, v in os.environ.items()
           if k not in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM")}
    env.update(display)
    return env


class DisplayTest(unittest.TestCase):
    def test_a_display_missing_or_not_opened_is_one_line_and_exit_one(self):
        runtime = tempfile.TemporaryDirectory(prefix="runtime-")
        self.addCleanup(runtime.cleanup)
        cases = [
            # Unbuilt: the line comes before any build step.
            ("none set", False, without_display(), "No display"),
            ("X display without a server", True, without_display(DISPLAY=":64999"),
             "The display :64999 cannot be opened"),
            ("Wayland display without a socket", True,
             without_display(WAYLAND_DISPLAY="wayland-64999", XDG_RUNTIME_DIR=runtime.name),
             "The Wayland display wayland-64999 cannot be opened"),
        ]
        for name, built, env, expected in cases:
            for options in ([], ["--demo"]):
                with self.subTest(name, options=options):
                    result = subprocess.run([tree_with_scripts_run(self, built), *options],
                                            env=env, capture_output=True, text=True, timeout=60)
                    self.assertEqual(result.returncode, 1, result.stderr)
                    self.assertEqual(result.stdout, "")
                    self.assertEqual(len(result.stderr.splitlines()), 1, result.stderr)
                    self.assertIn(expected, result.stderr)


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
