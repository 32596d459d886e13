#!/usr/bin/python3
"""The container image as built by scripts/container, without running a
container (this sandbox's runtime cannot set rlimits): the image's root file
system is exported (podman create, podman export) and its entrypoint run in it
with chroot, as the image's user, with its environment, proc and dev mounted.
It must serve the same CJK card as marrowby-card, and its HEALTHCHECK must
pass.

    container_test.py SERVE CARD SOURCE_DIR

Skips (77) without podman or without root (chroot and mount need it)."""
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

import serve_fixture as fx

NAMES = ["夜行者小明", "Rook", "阿狸🐔", "Mika"]


def missing():
    if shutil.which("podman") is None:
        return "podman is not installed (apt-get install podman)"
    if os.geteuid() != 0:
        return "chroot and mount need root"
    return None


def podman(*args, stdout=subprocess.PIPE):
    return subprocess.run(["podman", *args], check=True, stdout=stdout,
                          stderr=subprocess.PIPE).stdout


class ContainerTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        started = time.monotonic()
        cls.image = subprocess.run(
            [os.path.join(ARGS.source, "scripts/container"), "--binary", ARGS.serve,
             "--tag", "localhost/marrowby-serve:test"],
            check=True, stdout=subprocess.PIPE, text=True).stdout.strip()
        built = time.monotonic()
        cls.root = tempfile.mkdtemp(prefix="marrowby-container-")
        os.chmod(cls.root, 0o755)  # the image's / , which its user must enter
        container = podman("create", cls.image).decode().strip()
        try:
            exported = subprocess.Popen(["podman", "export", container], stdout=subprocess.PIPE)
            with exported.stdout:
                subprocess.run(["tar", "-x", "-C", cls.root], stdin=exported.stdout, check=True)
            if exported.wait() != 0:
                raise RuntimeError("podman export failed")
        finally:
            podman("rm", container)
        inspected = json.loads(podman("image", "inspect", cls.image))[0]
        cls.config = inspected["Config"]
        cls.healthcheck = inspected.get("Healthcheck") or {}
        print(f"image built in {built - started:.1f} s, exported in "
              f"{time.monotonic() - built:.1f} s", file=sys.stderr)
        cls.mounts = []
        for what, args in (("proc", ["-t", "proc", "proc"]), ("dev", ["--bind", "/dev"])):
            target = os.path.join(cls.root, what)
            subprocess.run(["mount", *args, target], check=True)
            cls.mounts.append(target)

    @classmethod
    def tearDownClass(cls):
        for target in reversed(cls.mounts):
            subprocess.run(["umount", target], check=False)
        shutil.rmtree(cls.root, ignore_errors=True)
        subprocess.run(["podman", "rmi", cls.image], check=False,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def in_image(self, command, env_extra, **popen):
        """command run in the image's root as its user, with its environment."""
        env = dict(item.split("=", 1) for item in self.config.get("Env", []))
        env.update(env_extra)
        user = self.config["User"]
        return subprocess.Popen(["chroot", f"--userspec={user}", self.root, *command],
                                env=env, **popen)

    def test_the_image_as_built(self):
        config = self.config
        self.assertEqual(config["Entrypoint"], ["/usr/bin/marrowby-serve"])
        self.assertNotIn(config["User"].split(":")[0], ("", "0", "root"))
        self.assertIn("MARROWBY_LISTEN=0.0.0.0:8080", config["Env"])
        self.assertEqual(self.healthcheck.get("Test"),
                         ["CMD", "/usr/bin/marrowby-serve", "--health-check"])
        # No shell: the health check is the program's own.
        for shell in ("bin/sh", "usr/bin/sh", "bin/bash", "usr/bin/bash"):
            self.assertFalse(os.path.lexists(os.path.join(self.root, shell)), shell)

    def test_serves_the_command_lines_cjk_card_and_passes_its_health_check(self):
        port = fx.free_port()
        listen = {"MARROWBY_LISTEN": f"127.0.0.1:{port}"}
        server = self.in_image(config_entrypoint(self.config) + ["--workers", "1"], listen,
                               stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        try:
            deadline = time.monotonic() + 30
            while True:
                try:
                    if fx.get(port, "/healthz")[0] == 200:
                        break
                except OSError:
                    pass
                self.assertIsNone(server.poll(), "the service ended at start")
                self.assertLess(time.monotonic(), deadline, "no /healthz within 30 s")
                time.sleep(0.1)
            path = fx.card_path("squad", NAMES, "12") + "?time=1765843200"
            status, headers, body = fx.get(port, path)
            self.assertEqual((status, headers["content-type"]), (200, "image/jpeg"))
            self.assertEqual(body, fx.card_bytes(ARGS.card, "squad", NAMES, "12", 1765843200))

            health = self.in_image(self.healthcheck["Test"][1:], listen)
            self.assertEqual(health.wait(timeout=10), 0)
        finally:
            server.terminate()
            _, errors = server.communicate(timeout=20)
        self.assertEqual(server.returncode, 0)
        self.assertNotIn("Fontconfig", errors)


def config_entrypoint(config):
    return list(config["Entrypoint"]) + list(config.get("Cmd") or [])


def main():
    global ARGS
    import argparse
    parser = argparse.ArgumentParser()
    parser.add_argument("serve")
    parser.add_argument("card")
    parser.add_argument("source")
    ARGS, rest = parser.parse_known_args()
    reason = missing()
    if reason:
        print(f"SKIPPED: the container test: {reason}", file=sys.stderr)
        return fx.SKIPPED
    result = unittest.main(argv=[sys.argv[0], *rest], exit=False, verbosity=2).result
    return 0 if result.wasSuccessful() else 1


if __name__ == "__main__":
    sys.exit(main())
