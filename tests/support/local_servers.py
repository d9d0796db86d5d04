#!/usr/bin/python3
"""Starts real HTTP peers for tests (nginx, tinyproxy, a scripted Python server) on free loopback ports.

Use from a shell or a C++ test (tests/support/local_servers.h):
    python3 local_servers.py '<config JSON>'
prints "port NAME PORT" per server, "dir TEMPDIR", then "ready"; runs until its stdin closes
(or SIGTERM), then stops every server and removes TEMPDIR. Use from Python:
    with LocalServers(config) as servers: servers.port("web")

Config: {"servers": [SERVER, ...]} where SERVER is one of
  {"name": N, "kind": "nginx", "files": {PATH: TEXT}, "sized_files": {PATH: BYTES},
   "server": "directives inside the server block",       root is TEMPDIR/N/www
   "http": "more directives inside the http block"}     e.g. server blocks on fixed ports
  {"name": N, "kind": "tinyproxy"}                        forward proxy, loopback clients only
  {"name": N, "kind": "scripted"}                         Python server, paths below
Scripted paths (query parameters in brackets):
  /echo                 200, body = the request head exactly as received, then the request body
  /reply[status,h,body] reply with that status, each h ("Name: value") as a header line, the body
  /cookies[count]       200 with count Set-Cookie lines "cI=vI; Path=/"
  /slow[delay_ms]       waits, then 200 "slow"
  /stall[bytes]         promises 2*bytes, sends bytes, then sends nothing more
  /close[bytes]         promises 2*bytes, sends bytes, then closes the connection
  /endless              200 without a length, then bytes as fast as the peer takes them
  /drip[every_ms]       promises 1000000 bytes, then sends one byte every every_ms
  /announce[length,bytes] promises length bytes, sends bytes of them, then closes
Endless and dripping bodies stop when the peer goes away, at the latest after two minutes.
"""

import json
import os
import shutil
import signal
import socket
import socketserver
import subprocess
import sys
import tempfile
import threading
import time
import urllib.parse


def _free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def _wait_listening(port, process, seconds=10.0):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        if process is not None and process.poll() is not None:
            return False
        try:
            with socket.create_connection(("127.0.0.1", port), timeout=0.5):
                return True
        except OSError:
            time.sleep(0.05)
    return False


class _ScriptedHandler(socketserver.BaseRequestHandler):
    def handle(self):
        conn = self.request
        head = b""
        while b"\r\n\r\n" not in head:
            chunk = conn.recv(65536)
            if not chunk:
                return
            head += chunk
        head, _, body = head.partition(b"\r\n\r\n")
        head += b"\r\n\r\n"
        lines = head.decode("latin-1").split("\r\n")
        length = 0
        for line in lines[1:]:
            name, _, value = line.partition(":")
            if name.strip().lower() == "content-length":
                length = int(value.strip() or 0)
        while len(body) < length:
            chunk = conn.recv(65536)
            if not chunk:
                break
            body += chunk
        target = lines[0].split(" ")[1] if len(lines[0].split(" ")) > 1 else "/"
        url = urllib.parse.urlsplit(target)
        query = urllib.parse.parse_qs(url.query, keep_blank_values=True)
        getone = lambda key, default: query.get(key, [default])[0]
        path = url.path
        if path == "/echo":
            self._reply(200, [], head + body)
        elif path == "/reply":
            self._reply(int(getone("status", "200")), query.get("h", []),
                        getone("body", "").encode("latin-1"))
        elif path == "/cookies":
            count = int(getone("count", "1"))
            self._reply(200, ["Set-Cookie: c%d=v%d; Path=/" % (i, i) for i in range(count)], b"cookies")
        elif path == "/slow":
            time.sleep(int(getone("delay_ms", "1000")) / 1000.0)
            self._reply(200, [], b"slow")
        elif path in ("/stall", "/close"):
            count = int(getone("bytes", "1000"))
            conn.sendall(b"HTTP/1.1 200 OK\r\nContent-Length: %d\r\n\r\n" % (2 * count) + b"x" * count)
            if path == "/stall":
                conn.settimeout(120)
                try:
                    while conn.recv(65536):
                        pass
                except OSError:
                    pass
        elif path == "/endless":
            # A body without a length, sent as fast as the peer takes it, until it goes away
            # (at most two minutes).
            conn.sendall(b"HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n")
            self._send_until(time.monotonic() + 120, b"x" * (1 << 20), 0)
        elif path == "/drip":
            # One byte of a long announced body every every_ms, until the peer goes away (at
            # most two minutes).
            conn.sendall(b"HTTP/1.1 200 OK\r\nContent-Length: 1000000\r\n\r\n")
            self._send_until(time.monotonic() + 120, b"x",
                             int(getone("every_ms", "20000")) / 1000.0)
        elif path == "/announce":
            # Announces length bytes, sends bytes of them and closes.
            length, count = int(getone("length", "0")), int(getone("bytes", "0"))
            conn.sendall(b"HTTP/1.1 200 OK\r\nContent-Length: %d\r\n\r\n" % length + b"x" * count)
        else:
            self._reply(404, [], b"not found")

    def _send_until(self, deadline, piece, pause):
        try:
            while time.monotonic() < deadline:
                self.request.sendall(piece)
                time.sleep(pause)
        except OSError:
            pass

    def _reply(self, status, headers, body):
        head = "HTTP/1.1 %d X\r\n" % status
        head += "".join(h + "\r\n" for h in headers)
        head += "Content-Length: %d\r\nConnection: close\r\n\r\n" % len(body)
        self.request.sendall(head.encode("latin-1") + body)


class _ThreadingServer(socketserver.ThreadingTCPServer):
    daemon_threads = True
    allow_reuse_address = True


class LocalServers:
    """Starts the configured servers; stop() (or leaving the with-block) ends them."""

    def __init__(self, config):
        self.dir = tempfile.mkdtemp(prefix="local-servers-")
        self.ports = {}
        self._processes = []
        self._scripted = []
        try:
            for server in config.get("servers", []):
                getattr(self, "_start_" + server["kind"])(server)
        except Exception:
            self.stop()
            raise

    def port(self, name):
        return self.ports[name]

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.stop()

    def stop(self):
        for process in self._processes:
            if process.poll() is None:
                process.terminate()
                try:
                    process.wait(timeout=5)
                except subprocess.TimeoutExpired:
                    process.kill()
                    process.wait()
        for server in self._scripted:
            server.shutdown()
            server.server_close()
        self._processes, self._scripted = [], []
        shutil.rmtree(self.dir, ignore_errors=True)

    def _launch(self, name, make_command):
        """Runs make_command(port) on fresh free ports until the server listens."""
        for _ in range(5):
            port = _free_port()
            process = subprocess.Popen(make_command(port), stdin=subprocess.DEVNULL,
                                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            if _wait_listening(port, process):
                self._processes.append(process)
                self.ports[name] = port
                return
            if process.poll() is None:
                process.kill()
            process.wait()
        raise RuntimeError("server %s did not start" % name)

    def _start_nginx(self, server):
        base = os.path.join(self.dir, server["name"])
        www = os.path.join(base, "www")
        os.makedirs(www)
        for path, text in server.get("files", {}).items():
            full = os.path.join(www, path)
            os.makedirs(os.path.dirname(full), exist_ok=True)
            with open(full, "w", encoding="latin-1") as f:
                f.write(text)
        for path, size in server.get("sized_files", {}).items():
            with open(os.path.join(www, path), "wb") as f:
                f.truncate(size)

        def command(port):
            conf = os.path.join(base, "nginx.conf")
            temp = lambda kind: "%s_temp_path %s/%s;" % (kind, base, kind)
            # As root (a private user namespace's too) nginx hands its paths to the worker's
            # user, "nobody" unless told; there that user may not exist.
            user = "user %s %s;" % (_user_name(), _group_name()) if os.getuid() == 0 else ""
            with open(conf, "w") as f:
                f.write("""daemon off; master_process off; worker_processes 1; %(user)s
pid %(base)s/nginx.pid; error_log %(base)s/error.log;
events { worker_connections 256; }
http {
  access_log %(base)s/access.log; default_type application/octet-stream;
  %(temps)s
  %(http)s
  server {
    listen 127.0.0.1:%(port)d; root %(www)s;
    %(extra)s
  }
}
""" % {"base": base, "www": www, "port": port, "user": user, "http": server.get("http", ""),
       "extra": server.get("server", ""),
       "temps": " ".join(temp(k) for k in ("client_body", "proxy", "fastcgi", "uwsgi", "scgi"))})
            return ["nginx", "-p", base, "-c", conf, "-e", os.path.join(base, "error.log")]

        self._launch(server["name"], command)

    def _start_tinyproxy(self, server):
        base = os.path.join(self.dir, server["name"])
        os.makedirs(base)
        user = "User %s\nGroup %s\n" % (_user_name(), _group_name()) if os.getuid() == 0 else ""

        def command(port):
            conf = os.path.join(base, "tinyproxy.conf")
            with open(conf, "w") as f:
                f.write("%sPort %d\nListen 127.0.0.1\nTimeout 120\nMaxClients 64\nAllow 127.0.0.1\n"
                        "LogFile \"%s/tinyproxy.log\"\nLogLevel Info\n" % (user, port, base))
            return ["tinyproxy", "-d", "-c", conf]

        self._launch(server["name"], command)

    def _start_scripted(self, server):
        httpd = _ThreadingServer(("127.0.0.1", 0), _ScriptedHandler)
        threading.Thread(target=httpd.serve_forever, daemon=True).start()
        self._scripted.append(httpd)
        self.ports[server["name"]] = httpd.server_address[1]


def _user_name():
    import pwd
    return pwd.getpwuid(os.getuid()).pw_name


def _group_name():
    import grp
    return grp.getgrgid(os.getgid()).gr_name


def main():
    servers = LocalServers(json.loads(sys.argv[1], strict=False))
    signal.signal(signal.SIGTERM, lambda *_: sys.stdin.close())
    try:
        for name, port in servers.ports.items():
            print("port %s %d" % (name, port))
        print("dir %s" % servers.dir)
        print("ready", flush=True)
        try:
            sys.stdin.read()
        except (OSError, ValueError):
            pass
    finally:
        servers.stop()


if __name__ == "__main__":
    main()
