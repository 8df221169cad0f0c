#!/usr/bin/env python3
"""scripts/web and scripts/serve-site as a visitor meets them: a taken port
is said in one line before anything is built, and the page's .wasm and .js
come gzip-compressed only to a browser that accepts it."""
import gzip
import http.client
import os
import re
import socket
import subprocess
import sys
import tempfile
import unittest

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
SERVE_SITE = os.path.join(ROOT, "scripts", "serve-site")
WEB = os.path.join(ROOT, "scripts", "web")


def listening_socket():
    held = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    held.bind(("127.0.0.1", 0))
    held.listen(1)
    return held


class TakenPort(unittest.TestCase):
    def assert_one_line_naming_the_port(self, result, port):
        self.assertEqual(result.returncode, 1, result.stderr)
        self.assertNotIn("Traceback", result.stderr)
        self.assertEqual(len(result.stderr.strip().splitlines()), 1, result.stderr)
        self.assertIn(f"port {port} is taken", result.stderr)
        self.assertNotIn("serving it on", result.stdout + result.stderr)

    def test_scripts_web_says_so_before_building(self):
        with listening_socket() as held:
            port = held.getsockname()[1]
            # No build folder of its own: a build would show as a configure
            # run there.
            result = subprocess.run([WEB, "--port", str(port)], capture_output=True, text=True,
                                    timeout=60)
        self.assert_one_line_naming_the_port(result, port)

    def test_the_server_says_so(self):
        with listening_socket() as held, tempfile.TemporaryDirectory() as site:
            port = held.getsockname()[1]
            result = subprocess.run([SERVE_SITE, site, str(port)], capture_output=True,
                                    text=True, timeout=60)
        self.assert_one_line_naming_the_port(result, port)


class Compression(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.site = tempfile.TemporaryDirectory()
        cls.files = {
            "zepra.wasm": bytes(range(256)) * 64,
            "zepra.js": b"var Module = {};\n" * 500,
            "index.html": b"<!doctype html><title>page</title>" * 50,
        }
        for name, body in cls.files.items():
            with open(os.path.join(cls.site.name, name), "wb") as file:
                file.write(body)
        cls.server = subprocess.Popen([SERVE_SITE, cls.site.name, "0"], stdout=subprocess.PIPE,
                                      stderr=subprocess.DEVNULL, text=True)
        line = cls.server.stdout.readline()
        found = re.search(r"http://127\.0\.0\.1:(\d+)/", line)
        if not found:
            cls.server.kill()
            raise AssertionError(f"no serving line: {line!r}")
        cls.port = int(found.group(1))

    @classmethod
    def tearDownClass(cls):
        cls.server.terminate()
        cls.server.wait(timeout=10)
        cls.site.cleanup()

    def fetch(self, name, accept_encoding):
        connection = http.client.HTTPConnection("127.0.0.1", self.port, timeout=10)
        headers = {} if accept_encoding is None else {"Accept-Encoding": accept_encoding}
        connection.request("GET", "/" + name, headers=headers)
        response = connection.getresponse()
        body = response.read()
        connection.close()
        return response, body

    def test_each_file_by_what_the_browser_accepts(self):
        cases = [
            # name, Accept-Encoding, compressed, content type
            ("zepra.wasm", "gzip, deflate, br", True, "application/wasm"),
            ("zepra.js", "gzip", True, "text/javascript"),
            ("zepra.js", "br;q=1, GZIP;q=0.5", True, "text/javascript"),
            ("zepra.wasm", None, False, "application/wasm"),
            ("zepra.wasm", "identity", False, "application/wasm"),
            ("zepra.js", "gzip;q=0", False, "text/javascript"),
            ("index.html", "gzip", False, "text/html"),
        ]
        for name, accept, compressed, content_type in cases:
            with self.subTest(name=name, accept=accept):
                response, body = self.fetch(name, accept)
                self.assertEqual(response.status, 200)
                self.assertEqual(response.getheader("Content-Type"), content_type)
                self.assertEqual(int(response.getheader("Content-Length")), len(body))
                if compressed:
                    self.assertEqual(response.getheader("Content-Encoding"), "gzip")
                    self.assertLess(len(body), len(self.files[name]))
                    self.assertEqual(gzip.decompress(body), self.files[name])
                else:
                    self.assertIsNone(response.getheader("Content-Encoding"))
                    self.assertEqual(body, self.files[name])
                if name != "index.html":
                    self.assertEqual(response.getheader("Vary"), "Accept-Encoding")

    def test_a_changed_file_is_compressed_afresh(self):
        path = os.path.join(self.site.name, "zepra.js")
        self.fetch("zepra.js", "gzip")
        changed = b"var Module = {changed: true};\n" * 300
        with open(path, "wb") as file:
            file.write(changed)
        os.utime(path, ns=(os.stat(path).st_atime_ns, os.stat(path).st_mtime_ns + 10**9))
        _, body = self.fetch("zepra.js", "gzip")
        with open(path, "wb") as file:
            file.write(self.files["zepra.js"])
        self.assertEqual(gzip.decompress(body), changed)

    def test_a_missing_file_is_not_found(self):
        response, _ = self.fetch("nothing.wasm", "gzip")
        self.assertEqual(response.status, 404)


if __name__ == "__main__":
    sys.exit(unittest.main())
