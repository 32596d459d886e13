#!/usr/bin/python3
"""marrowby-serve as `cmake --install` leaves it in a scratch prefix: the
program serves its page from inside itself, the systemd unit starts the
installed program and passes systemd-analyze (where systemd is there), and
the nginx site and the deployment notes are in place.

    install_test.py BUILD_DIR SOURCE_DIR"""
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

import serve_fixture as fx

UNIT = "lib/systemd/system/marrowby-serve.service"
SITE = "share/marrowby/nginx/marrowby-serve.conf"
PAGE_TYPES = {".html": "text/html", ".css": "text/css", ".js": "text/javascript",
              ".png": "image/png"}


class InstallTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.prefix = tempfile.mkdtemp(prefix="marrowby-install-")
        subprocess.run(["cmake", "--install", ARGS.build, "--prefix", cls.prefix],
                       check=True, stdout=subprocess.DEVNULL)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.prefix, ignore_errors=True)

    def installed(self, path):
        return os.path.join(self.prefix, path)

    def test_files_in_place(self):
        for path in ("bin/marrowby-serve", UNIT, SITE, "share/doc/marrowby/docs/serve-deploy.md"):
            with self.subTest(path=path):
                self.assertTrue(os.path.isfile(self.installed(path)))

    def test_installed_program_serves_its_page(self):
        page_dir = os.path.join(ARGS.source, "serve", "page")
        with fx.Server(self.installed("bin/marrowby-serve")) as server:
            for name in sorted(os.listdir(page_dir)):
                with self.subTest(file=name):
                    with open(os.path.join(page_dir, name), "rb") as f:
                        expected = f.read()
                    status, headers, body = fx.get(server.port, f"/{name}")
                    self.assertEqual(status, 200)
                    self.assertTrue(headers["content-type"].startswith(
                        PAGE_TYPES[os.path.splitext(name)[1]]))
                    self.assertEqual(body, expected)
            self.assertEqual(fx.get(server.port, "/")[2], fx.get(server.port, "/index.html")[2])
        self.assertEqual(server.process.returncode, 0)

    def test_unit_starts_the_installed_program(self):
        with open(self.installed(UNIT), encoding="utf-8") as f:
            exec_start = [line.split("=", 1)[1].split()[0] for line in f
                          if line.startswith("ExecStart=")]
        self.assertEqual(exec_start, [self.installed("bin/marrowby-serve")])

    def test_unit_passes_systemd_analyze(self):
        analyze = shutil.which("systemd-analyze")
        if not analyze:
            self.skipTest("systemd-analyze is not installed")
        # verify warns about unknown keys and bad values but exits 0: any
        # output at all is a fault.
        run = subprocess.run([analyze, "verify", self.installed(UNIT)],
                             capture_output=True, text=True)
        self.assertEqual((run.returncode, run.stdout + run.stderr), (0, ""))
        # The hardening stays: systemd's own exposure score (shown as 0 best
        # to 10 worst, the threshold in tenths) must stay at "OK".
        run = subprocess.run([analyze, "security", "--offline=true", "--threshold=20",
                              "--no-pager", self.installed(UNIT)],
                             capture_output=True, text=True)
        self.assertEqual(run.returncode, 0, run.stdout + run.stderr)


def main():
    global ARGS
    import argparse
    parser = argparse.ArgumentParser()
    parser.add_argument("build")
    parser.add_argument("source")
    ARGS, rest = parser.parse_known_args()
    result = unittest.main(argv=[sys.argv[0], *rest], exit=False, verbosity=2).result
    return 0 if result.wasSuccessful() else 1


if __name__ == "__main__":
    sys.exit(main())
