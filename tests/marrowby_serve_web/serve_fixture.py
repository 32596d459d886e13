"""A live marrowby-serve on 127.0.0.1 for the web tests, and the same card
from marrowby-card to compare its bytes with."""
import http.client
import os
import signal
import socket
import subprocess
import time
import urllib.parse

# The exit status ctest reads as "skipped" (SKIP_RETURN_CODE).
SKIPPED = 77


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def port_is_free(port):
    with socket.socket() as s:
        try:
            s.bind(("127.0.0.1", port))
            return True
        except OSError:
            return False


def card_path(mode, names, kills, suffix=".jpg"):
    """The API's path for a request: one percent-encoded segment per name."""
    segments = [mode, *names, kills]
    return "/card/" + "/".join(urllib.parse.quote(s, safe="") for s in segments) + suffix


def get(port, path, headers=None, method="GET"):
    """(status, headers, body) of one request; headers as a dict, lower-case keys."""
    connection = http.client.HTTPConnection("127.0.0.1", port, timeout=30)
    try:
        connection.request(method, path, headers=headers or {})
        response = connection.getresponse()
        body = response.read()
        return response.status, {k.lower(): v for k, v in response.getheaders()}, body
    finally:
        connection.close()


class Server:
    """marrowby-serve on a free port; stopped with SIGTERM, which must end it
    with status 0."""

    def __init__(self, program, extra_args=(), port=None):
        self.port = port or free_port()
        self.process = subprocess.Popen(
            [program, "--listen", f"127.0.0.1:{self.port}", *extra_args],
            stdin=subprocess.DEVNULL)
        deadline = time.monotonic() + 30
        while True:
            if self.process.poll() is not None:
                raise RuntimeError(f"{program} exited with {self.process.returncode} at start")
            try:
                if get(self.port, "/healthz")[0] == 200:
                    break
            except OSError:
                pass
            if time.monotonic() > deadline:
                self.stop()
                raise RuntimeError(f"{program} did not answer /healthz within 30 s")
            time.sleep(0.1)

    @property
    def origin(self):
        return f"http://127.0.0.1:{self.port}"

    def stop(self):
        if self.process.poll() is None:
            self.process.send_signal(signal.SIGTERM)
            try:
                self.process.wait(timeout=20)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
                raise RuntimeError("marrowby-serve did not stop within 20 s of SIGTERM")
        return self.process.returncode

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.stop()


def card_bytes(card_program, mode, names, kills, seconds):
    """What marrowby-card writes for the request at that second."""
    args = [card_program, "--mode", mode, "--kills", kills, "--time", str(seconds),
            "--output", "-"]
    for name in names:
        args += ["--name", name]
    return subprocess.run(args, check=True, stdout=subprocess.PIPE,
                          stderr=subprocess.DEVNULL, env={**os.environ, "LC_ALL": "C.UTF-8"}).stdout
