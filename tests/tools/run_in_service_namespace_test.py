"""tools/run_in_service_namespace: where user namespaces are refused it says so in one line and
gives the skip code, and every test run through it takes that code as "skipped"; a run passes
input, output and exit status through and leaves nothing behind, giving what the command left
running a TERM to clean up first; a failed step of making the local certificate authority stops
the run with its reason; TERM, INT, HUP or Ctrl-C end the command and the stand-in.

Usage: run_in_service_namespace_test.py <build dir> [test classes...]"""

import json
import os
import signal
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from service_namespace import (RUNNER, SKIPPED, check_a_signal_ends_the_run,  # noqa: E402
                               run_where_user_namespaces_are_refused,
                               skip_where_namespaces_are_refused)

BUILD_DIR = sys.argv.pop(1)


def private_temp_env(test, **extra):
    """The environment with a temporary folder of the test's own, and that folder."""
    temp = tempfile.TemporaryDirectory(prefix="runner-test-")
    test.addCleanup(temp.cleanup)
    env = dict(os.environ, TMPDIR=temp.name, **extra)
    return env, temp.name


class RefusedNamespacesTest(unittest.TestCase):
    def test_one_line_and_the_skip_code_and_nothing_runs(self):
        env, temp = private_temp_env(self)
        marker = os.path.join(temp, "ran")
        result = run_where_user_namespaces_are_refused(
            [RUNNER, "--availability", "both", "--", "touch", marker],
            env=env, capture_output=True, text=True, timeout=60)
        self.assertEqual(result.returncode, SKIPPED)
        self.assertEqual(result.stdout, "")
        lines = result.stderr.splitlines()
        self.assertEqual(len(lines), 1, result.stderr)
        self.assertIn("the demo and the service-namespace tests need unprivileged user namespaces",
                      lines[0])
        self.assertEqual(os.listdir(temp), [])

    def test_every_test_run_through_the_runner_is_skipped_on_its_code(self):
        listing = json.loads(subprocess.run(
            ["ctest", "--test-dir", BUILD_DIR, "--show-only=json-v1"], capture_output=True,
            text=True, check=True, timeout=60).stdout)
        runner = os.path.realpath(RUNNER)
        wrapped = [test for test in listing["tests"]
                   if runner in map(os.path.realpath, test.get("command", []))]
        self.assertTrue(wrapped)
        for test in wrapped:
            properties = {p["name"]: p["value"] for p in test.get("properties", [])}
            with self.subTest(test["name"]):
                self.assertEqual(properties.get("SKIP_RETURN_CODE"), SKIPPED)


class RunTest(unittest.TestCase):
    def test_input_output_and_status_pass_through_and_nothing_is_left(self):
        inner = 'cat; stat -c "%a %U" "$XDG_RUNTIME_DIR"; echo "$XDG_RUNTIME_DIR"; exit 3'
        cases = [
            ("no runtime folder given", None),
            ("runtime folder given", "/run/given-by-the-session"),
        ]
        for name, given in cases:
            with self.subTest(name):
                env, temp = private_temp_env(self)
                env.pop("XDG_RUNTIME_DIR", None)
                if given:
                    env["XDG_RUNTIME_DIR"] = given
                result = subprocess.run([RUNNER, "--", "sh", "-c", inner], input="typed\n",
                                        env=env, capture_output=True, text=True, timeout=60)
                self.assertEqual(result.returncode, 3, result.stderr)
                lines = result.stdout.splitlines()
                self.assertEqual(lines[0], "typed")
                if given:
                    self.assertEqual(lines[-1], given)
                else:
                    self.assertEqual(lines[1], "700 root")
                    self.assertTrue(lines[2].startswith(temp + "/"), lines[2])
                self.assertEqual(os.listdir(temp), [])

    def test_a_process_left_behind_gets_a_term_to_clean_up_after_itself(self):
        env, temp = private_temp_env(self)
        # The command ends once what it left running has made its file, which a TERM removes.
        left_behind = ('trap \'rm "$TMPDIR/left"; exit\' TERM; touch "$TMPDIR/left"; '
                       'while :; do sleep 0.1; done')
        command = 'sh -c "$1" & until [ -e "$TMPDIR/left" ]; do sleep 0.05; done'
        result = subprocess.run([RUNNER, "--no-stand-in", "--", "sh", "-c", command, "sh",
                                 left_behind], env=env, capture_output=True, text=True,
                                timeout=60)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(os.listdir(temp), [])


class LocalCaTest(unittest.TestCase):
    def test_a_failed_step_stops_the_run_with_the_step_and_the_message_of_openssl(self):
        # An openssl earlier on PATH fails in one of its commands and runs the others for real.
        stub = """#!/bin/sh
if [ "$1" = "$FAILING_COMMAND" ]; then echo "openssl: $1 has no entropy" >&2; exit 1; fi
exec /usr/bin/openssl "$@"
"""
        cases = [
            ("the authority's certificate", "req", "openssl req (the authority's certificate)"),
            ("a mapped name's certificate", "x509", "openssl x509 (the certificate of a.test)"),
            ("the trusted folder's hashes", "rehash", "openssl rehash (the trusted folder)"),
        ]
        for name, failing, step in cases:
            with self.subTest(name):
                env, temp = private_temp_env(self, FAILING_COMMAND=failing)
                with tempfile.TemporaryDirectory(prefix="openssl-stub-") as stub_dir:
                    with open(os.path.join(stub_dir, "openssl"), "w") as script:
                        script.write(stub)
                    os.chmod(os.path.join(stub_dir, "openssl"), 0o755)
                    env["PATH"] = stub_dir + os.pathsep + env["PATH"]
                    marker = os.path.join(temp, "ran")
                    result = subprocess.run(
                        [RUNNER, "--no-stand-in", "--local-ca", "--map", "a.test", "--",
                         "touch", marker], env=env, capture_output=True, text=True, timeout=60)
                self.assertEqual(result.returncode, 2, result.stderr)
                self.assertIn("the local certificate authority could not be made: "
                              f"{step} failed: openssl: {failing} has no entropy",
                              result.stderr)
                self.assertEqual(os.listdir(temp), [])


class SignalTest(unittest.TestCase):
    def test_a_signal_ends_the_command_and_the_stand_in(self):
        cases = [
            ("TERM to its process", lambda runner: runner.send_signal(signal.SIGTERM)),
            ("INT to its process", lambda runner: runner.send_signal(signal.SIGINT)),
            ("HUP to its process", lambda runner: runner.send_signal(signal.SIGHUP)),
            ("Ctrl-C to its process group", lambda runner: os.killpg(runner.pid, signal.SIGINT)),
        ]
        for name, send in cases:
            with self.subTest(name):
                env, temp = private_temp_env(self)
                runner = subprocess.Popen(
                    [RUNNER, "--availability", "both", "--", "sleep", "300"], env=env,
                    stdout=subprocess.DEVNULL, process_group=0)
                status = check_a_signal_ends_the_run(self, runner, send, ["sleep", "python3"],
                                                     temp)
                self.assertEqual(status, 128 + signal.SIGTERM)

NEED_NAMESPACES = {RunTest.__name__, LocalCaTest.__name__, SignalTest.__name__}

if __name__ == "__main__":
    if NEED_NAMESPACES & set(sys.argv[1:]):
        skip_where_namespaces_are_refused()
    unittest.main()
