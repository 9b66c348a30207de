"""zelt-server as a service: its access log, settings from the environment, metrics, exit
statuses and command-line conventions."""
import json
import os
import re
import socket
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.dirname(__file__))
from serverfixture import BIN_DIR, Server, free_port  # noqa: E402

SERVER = os.path.join(BIN_DIR, "zelt-server")


def log_lines(server, prefix):
    return [line for line in server.log().splitlines() if line.startswith(prefix)]


class AccessLog(unittest.TestCase):
    def test_one_line_per_request(self):
        server = Server()
        try:
            server.request("/api/search?q=secret-text")
            server.request("/api/nothing")
            server.request("/api/decode", '{"part":"WSP-2","suffix":"1"}')
            server.request("/a%0Aforged%20200")
        finally:
            server.stop()
        # A line is written once its answer has left, so two requests' lines may come in
        # either order: each request's line is looked for on its own.
        lines = server.log().splitlines()
        self.assertEqual(len(lines), 4)
        self.assertNotIn("secret-text", server.log())
        for pattern in (r"^GET /api/search 200 \d+ \d+\.\d{6}$",
                        r"^GET /api/nothing 404 \d+ \d+\.\d{6}$",
                        r"^POST /api/decode 200 \d+ ",
                        # A request cannot write a line of its own into the log.
                        r"^GET /a\\x0aforged\\x20200 404 "):
            self.assertEqual(len([line for line in lines if re.search(pattern, line)]), 1,
                             "%s in %r" % (pattern, lines))

    def test_json_lines(self):
        server = Server("--log-format=json")
        try:
            _, _, body = server.request("/api/parts/ZT-PT")
            server.request("/api/search?q=" + "x" * 1001)
        finally:
            server.stop()
        entries = {entry["path"]: entry
                   for entry in (json.loads(line) for line in server.log().splitlines())}
        self.assertEqual(len(entries), 2)
        part = entries["/api/parts/ZT-PT"]
        self.assertEqual(part["method"], "GET")
        self.assertEqual(part["status"], 200)
        self.assertEqual(part["bytes"], len(body))
        self.assertGreaterEqual(part["duration"], 0)
        self.assertEqual(entries["/api/search"]["status"], 400)


class Settings(unittest.TestCase):
    def test_environment_and_options(self):
        port = free_port()
        server = Server(listen=False, env={"ZELT_LISTEN": "127.0.0.1:%d" % port,
                                           "ZELT_THREADS": "2"})
        try:
            self.assertEqual(server.json("/healthz")[0], 200)
            if port:
                self.assertTrue(server.url.endswith(":%d" % port))
        finally:
            server.stop()
        # The option wins over its variable, even one that would be refused.
        server = Server("--threads=1", env={"ZELT_LISTEN": "nonsense", "ZELT_THREADS": "0"})
        try:
            self.assertEqual(server.json("/healthz")[0], 200)
        finally:
            server.stop()
        for variable, value in [("ZELT_LISTEN", "nonsense"), ("ZELT_THREADS", "0")]:
            with self.subTest(variable):
                run = subprocess.run([SERVER, "--test-data"], env=dict(os.environ,
                                     **{variable: value}), capture_output=True, text=True,
                                     timeout=30)
                self.assertEqual(run.returncode, 2)
                self.assertIn(variable, run.stderr)

    def test_conventions(self):
        for args in [["--help"], ["-h"]]:
            run = subprocess.run([SERVER, *args], capture_output=True, text=True, timeout=30)
            self.assertEqual(run.returncode, 0)
            self.assertIn("Usage: zelt-server", run.stdout)
            self.assertIn("4 cannot listen", run.stdout)
        run = subprocess.run([SERVER, "--version"], capture_output=True, text=True, timeout=30)
        self.assertEqual((run.returncode, run.stdout), (0, "zelt-server 1.0.0\n"))

    def test_cannot_listen_exits_4_with_the_reason(self):
        with socket.socket() as taken:
            taken.bind(("127.0.0.1", 0))
            taken.listen()
            port = taken.getsockname()[1]
            run = subprocess.run([SERVER, "--test-data", "--listen", "127.0.0.1:%d" % port],
                                 capture_output=True, text=True, timeout=30)
        self.assertEqual(run.returncode, 4)
        self.assertIn("cannot listen on 127.0.0.1:%d: Address already in use" % port, run.stderr)


class Service(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.server = Server()

    @classmethod
    def tearDownClass(cls):
        cls.server.stop()

    def test_metrics_name_the_build_the_process_and_the_catalogue(self):
        _, health = self.server.json("/healthz")
        self.assertEqual(health["status"], "ok")
        catalogue = health["catalogue"]
        self.assertEqual(catalogue["issue"], "ZELT2019-1.mdb")
        self.assertRegex(catalogue["sha256"], r"^[0-9a-f]{64}$")
        self.assertRegex(catalogue["modified"], r"^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ$")
        _, _, body = self.server.request("/metrics")
        text = body.decode()
        self.assertIn('zelt_build_info{version="1.0.0"} 1\n', text)
        self.assertIn('zelt_catalogue_info{issue="ZELT2019-1.mdb",modified="%s",sha256="%s"} 1\n'
                      % (catalogue["modified"], catalogue["sha256"]), text)
        values = dict(re.findall(r"^(process_\w+) (\S+)$", text, re.M))
        self.assertGreater(float(values["process_resident_memory_bytes"]), 1e6)
        self.assertGreaterEqual(float(values["process_cpu_seconds_total"]), 0)
        self.assertGreater(float(values["process_open_fds"]), 3)
        self.assertGreater(float(values["process_start_time_seconds"]), 1.6e9)

    def test_body_limited_by_its_size_whatever_its_type(self):
        batch = '{"part":"WSP-2","suffix":"1"}\n' * 300  # 9.3 KB, more than a form may hold
        for content_type in [None, "application/x-www-form-urlencoded", "text/plain",
                             "application/json"]:
            with self.subTest(content_type):
                headers = {"Content-Type": content_type} if content_type else {}
                status, _, data = self.server.request("/api/decode/batch", batch,
                                                      headers=headers)
                self.assertEqual(status, 200, data[:200])
                self.assertEqual(len(data.splitlines()), 300)
                status, _, data = self.server.request("/api/wizard/WSP-2", " " * (1 << 20 | 1),
                                                      headers=headers)
                self.assertEqual(status, 413)
                self.assertIn(b"larger than 1 MB", data)


if __name__ == "__main__":
    unittest.main(verbosity=2)
