#!/usr/bin/python3
"""The nginx site that ships with marrowby-serve, run by Debian's nginx on
127.0.0.1 in front of a live marrowby-serve: a card URL is fetched from the
service once and then answered from nginx's cache, and what passes through
is what the service (and marrowby-card) would give.

    nginx_test.py SERVE CARD SITE"""
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest

import serve_fixture as fx

NGINX = "/usr/sbin/nginx"


def site_for_test(site, listen_port, upstream_port, cache_dir):
    """The shipped site with its port, upstream and cache moved into the test."""
    for pattern, replacement in (
            (r"listen 80;", f"listen 127.0.0.1:{listen_port};"),
            (r"\n\s*listen \[::\]:80;", ""),
            (r"server 127\.0\.0\.1:8080", f"server 127.0.0.1:{upstream_port}"),
            (r"/var/cache/nginx/marrowby", cache_dir)):
        site, count = re.subn(pattern, replacement, site)
        if count != 1:
            raise AssertionError(f"the site should have '{pattern}' once, has it {count} times")
    return site


class Nginx:
    def __init__(self, site_path, upstream_port):
        self.dir = tempfile.mkdtemp(prefix="marrowby-nginx-")
        self.port = fx.free_port()
        with open(site_path, encoding="utf-8") as f:
            site = site_for_test(f.read(), self.port, upstream_port, f"{self.dir}/cache")
        with open(f"{self.dir}/site.conf", "w", encoding="utf-8") as f:
            f.write(site)
        temp_paths = "".join(f"  {kind}_temp_path {self.dir}/{kind};\n"
                             for kind in ("client_body", "proxy", "fastcgi", "uwsgi", "scgi"))
        # Run by root, nginx would hand its workers to "nobody", who may not
        # write the cache in this folder.
        user = "user root;\n" if os.geteuid() == 0 else ""
        with open(f"{self.dir}/nginx.conf", "w", encoding="utf-8") as f:
            f.write(f"{user}worker_processes 1;\npid {self.dir}/nginx.pid;\n"
                    "events { worker_connections 64; }\n"
                    f"http {{\n  access_log off;\n{temp_paths}  include {self.dir}/site.conf;\n}}\n")
        self.process = subprocess.Popen(
            [NGINX, "-p", self.dir, "-c", f"{self.dir}/nginx.conf", "-e", f"{self.dir}/error.log",
             "-g", "daemon off;"], stdin=subprocess.DEVNULL)
        deadline = time.monotonic() + 10
        while True:
            if self.process.poll() is not None:
                raise RuntimeError(f"nginx exited with {self.process.returncode}: {self.errors()}")
            try:
                fx.get(self.port, "/healthz")
                break
            except OSError:
                if time.monotonic() > deadline:
                    raise RuntimeError(f"nginx did not listen within 10 s: {self.errors()}")
                time.sleep(0.05)

    def errors(self):
        try:
            with open(f"{self.dir}/error.log", encoding="utf-8", errors="replace") as f:
                return f.read()
        except OSError:
            return ""

    def stop(self):
        self.process.send_signal(signal.SIGQUIT)  # finish what is in flight
        try:
            self.process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
        shutil.rmtree(self.dir, ignore_errors=True)


class NginxCacheTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.server = fx.Server(ARGS.serve)
        try:
            cls.nginx = Nginx(ARGS.site, cls.server.port)
        except Exception:
            cls.server.stop()
            raise

    @classmethod
    def tearDownClass(cls):
        cls.nginx.stop()
        cls.server.stop()

    def test_second_request_for_a_card_comes_from_the_cache(self):
        # Chinese names, an empty one and one with a '/' must reach the
        # service as sent, or the bytes would differ.
        cases = [
            ("solo", ["Tavi_小明"], "12", ""),
            ("squad", ["夜/行者", "", "Rook", "阿狸"], "7", ""),
            ("duo", ["小明", "Rook"], "99", "&width=480"),
        ]
        seconds = 1765843200
        for mode, names, kills, query in cases:
            with self.subTest(mode=mode, names=names, query=query):
                path = f"{fx.card_path(mode, names, kills)}?time={seconds}{query}"
                first = fx.get(self.nginx.port, path)
                second = fx.get(self.nginx.port, path)
                self.assertEqual((first[0], first[1].get("x-cache-status")), (200, "MISS"))
                self.assertEqual((second[0], second[1].get("x-cache-status")), (200, "HIT"))
                self.assertEqual(second[2], first[2])
                self.assertEqual(first[2], fx.get(self.server.port, path)[2])
                if not query:
                    self.assertEqual(first[2], fx.card_bytes(ARGS.card, mode, names, kills, seconds))
                # A browser that has the card asks again with its ETag.
                etag = second[1]["etag"]
                status, headers, body = fx.get(self.nginx.port, path, {"If-None-Match": etag})
                self.assertEqual((status, headers.get("x-cache-status"), body), (304, "HIT", b""))

    def test_what_changes_is_not_cached(self):
        # Without ?time= the answer depends on the clock.
        path = fx.card_path("solo", ["Tavi"], "5")
        for _ in range(2):
            status, headers, _ = fx.get(self.nginx.port, path)
            self.assertEqual(status, 302)
            self.assertRegex(headers["location"], r"[?&]time=\d+$")
            self.assertNotEqual(headers.get("x-cache-status"), "HIT")

    def test_refusals_and_the_page_pass_through(self):
        status, headers, body = fx.get(
            self.nginx.port, f"{fx.card_path('solo', ['Tavi'], '100')}?time=1")
        self.assertEqual(status, 400)
        self.assertEqual(body.decode("utf-8"), fx.get(
            self.server.port, f"{fx.card_path('solo', ['Tavi'], '100')}?time=1")[2].decode("utf-8"))
        self.assertIn("击杀数只能小于100！", body.decode("utf-8"))

        status, headers, body = fx.get(self.nginx.port, "/")
        self.assertEqual(status, 200)
        self.assertIn("content-security-policy", headers)
        self.assertIn("Tavirosa吃鸡图生成器".encode(), body)


def main():
    global ARGS
    import argparse
    parser = argparse.ArgumentParser()
    parser.add_argument("serve")
    parser.add_argument("card")
    parser.add_argument("site")
    ARGS, rest = parser.parse_known_args()
    if not os.access(NGINX, os.X_OK):
        print(f"SKIPPED: {NGINX} is not installed (apt-get install nginx)", file=sys.stderr)
        return fx.SKIPPED
    result = unittest.main(argv=[sys.argv[0], *rest], exit=False, verbosity=2).result
    return 0 if result.wasSuccessful() else 1


if __name__ == "__main__":
    sys.exit(main())
