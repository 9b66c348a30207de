"""zelt-server's HTTP transport against clients that mean harm or are just slow: bodies and heads
over their limits however they come, pipelined requests, trickling and silent clients, more
requests than the workers can take; and what every client gains: compression, cached files,
methods named, paged search."""
import gzip
import json
import os
import re
import socket
import sys
import threading
import time
import unittest
import urllib.parse

sys.path.insert(0, os.path.dirname(__file__))
from serverfixture import Server  # noqa: E402

SERVER = None


def setUpModule():
    global SERVER
    SERVER = Server()


def tearDownModule():
    assert SERVER.stop() == 0, "zelt-server did not stop cleanly"


def connect(server, timeout=20):
    url = urllib.parse.urlparse(server.url)
    sock = socket.create_connection((url.hostname, url.port), timeout=timeout)
    return sock


def read_answer(sock, buffer=b""):
    """One answer from sock: (status, headers as a dict of lower-case names, body, the bytes
    read after it). Status None when the connection closed first."""
    while b"\r\n\r\n" not in buffer:
        data = sock.recv(65536)
        if not data:
            return None, {}, b"", b""
        buffer += data
    head, rest = buffer.split(b"\r\n\r\n", 1)
    lines = head.decode("latin-1").split("\r\n")
    status = int(lines[0].split(" ")[1])
    headers = {}
    for line in lines[1:]:
        name, value = line.split(":", 1)
        headers[name.strip().lower()] = value.strip()
    length = int(headers.get("content-length", "0"))
    while len(rest) < length:
        data = sock.recv(65536)
        if not data:
            break
        rest += data
    return status, headers, rest[:length], rest[length:]


def exchange(server, raw):
    """Sends raw bytes on a new connection, reading as it goes (the server may answer before
    all is sent); the first answer."""
    with connect(server) as sock:
        sent = threading.Thread(target=lambda: send_quietly(sock, raw))
        sent.start()
        answer = read_answer(sock)
        sent.join()
        return answer


def send_quietly(sock, raw):
    try:
        sock.sendall(raw)
    except OSError:
        pass  # the server closed after answering: what it refused was not read


def resident_bytes(server):
    _, _, body = server.request("/metrics")
    return float(re.search(rb"^process_resident_memory_bytes (\S+)$", body, re.M).group(1))


def chunked(total, piece=65536):
    out = []
    left = total
    while left > 0:
        size = min(piece, left)
        out.append(b"%x\r\n" % size + b"x" * size + b"\r\n")
        left -= size
    return b"".join(out) + b"0\r\n\r\n"


class Attacks(unittest.TestCase):
    def test_refused_requests(self):
        post = b"POST /api/decode HTTP/1.1\r\nHost: x\r\n"
        cases = [
            ("chunked body over the limit", post + b"Transfer-Encoding: chunked\r\n\r\n" +
             chunked(2 * 1024 * 1024), 413),
            ("one chunk announced over the limit",
             post + b"Transfer-Encoding: chunked\r\n\r\n200000\r\n" + b"x" * 1000, 413),
            ("chunk size too long to be a number",
             post + b"Transfer-Encoding: chunked\r\n\r\nfffffffffffffffff\r\n", 413),
            ("chunk size not hexadecimal", post + b"Transfer-Encoding: chunked\r\n\r\nzz\r\n",
             400),
            ("chunk without its line end",
             post + b"Transfer-Encoding: chunked\r\n\r\n2\r\nabXY0\r\n\r\n", 400),
            ("length over the limit", post + b"Content-Length: 1048577\r\n\r\n", 413),
            ("length and chunked at once", post +
             b"Content-Length: 5\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n", 400),
            ("two lengths that differ", post + b"Content-Length: 2\r\nContent-Length: 3\r\n\r\nabc",
             400),
            ("negative length", post + b"Content-Length: -1\r\n\r\n", 400),
            ("transfer coding not known", post + b"Transfer-Encoding: gzip\r\n\r\n", 501),
            ("too many headers", b"GET /healthz HTTP/1.1\r\n" +
             b"".join(b"X-%d: y\r\n" % i for i in range(50000)) + b"\r\n", 431),
            ("one huge header", b"GET /healthz HTTP/1.1\r\nX-Big: " + b"y" * 100000 + b"\r\n\r\n",
             431),
            ("address too long", b"GET /" + b"a" * 10000 + b" HTTP/1.1\r\n\r\n", 414),
            ("header line without a colon", b"GET /healthz HTTP/1.1\r\nNo colon here\r\n\r\n",
             400),
            ("folded header line", b"GET /healthz HTTP/1.1\r\nX-A: 1\r\n  folded\r\n\r\n", 400),
            ("not HTTP", b"\x16\x03\x01\x02\x00\x01\x00\x01\xfc\x03\x03\r\n\r\n", 400),
            ("unknown HTTP version", b"GET /healthz HTTP/2.0\r\n\r\n", 505),
            ("target not a path", b"GET healthz HTTP/1.1\r\n\r\n", 400),
            ("wrong method on the API", b"DELETE /api/search?q=tra HTTP/1.1\r\n\r\n", 405),
            ("GET where a body is needed", b"GET /api/decode HTTP/1.1\r\n\r\n", 405),
            ("POST to a page", b"POST /healthz HTTP/1.1\r\nContent-Length: 0\r\n\r\n", 405),
            ("unknown guide group", b"GET /api/guide?input=-5 HTTP/1.1\r\n\r\n", 404),
            ("search limit past the cap", b"GET /api/search?q=in&limit=100000 HTTP/1.1\r\n\r\n",
             400),
            ("search offset negative", b"GET /api/search?q=in&offset=-1 HTTP/1.1\r\n\r\n", 400),
        ]
        for name, raw, expected in cases:
            with self.subTest(name):
                status, headers, body, _ = exchange(SERVER, raw)
                self.assertEqual(status, expected, body[:200])
                self.assertTrue(json.loads(body)["error"], body)
                self.assertIn("default-src 'none'", headers["content-security-policy"])
                if status == 405:
                    self.assertIn("GET" if b"POST" in raw or b"DELETE" in raw else "POST",
                                  headers["allow"])
        status, _, body = SERVER.request("/api/guide?input=-5")
        self.assertEqual(json.loads(body)["error"], "there is no input group -5")
        self.assertEqual(SERVER.request("/healthz")[0], 200)

    def test_chunked_body_within_the_limit_is_read(self):
        body = b'{"part":"WSP-2","suffix":"1G0"}'
        raw = (b"POST /api/decode HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n" +
               b"%x\r\n%s\r\n%x\r\n%s\r\n0\r\nX-Trailer: 1\r\n\r\n" %
               (10, body[:10], len(body) - 10, body[10:]))
        status, _, answer, _ = exchange(SERVER, raw)
        self.assertEqual((status, answer), SERVER.request("/api/decode", body)[0::2])

    @unittest.skipIf(os.environ.get("ZELT_SANITIZED"),
                     "the sanitizers' allocator keeps freed memory in quarantine")
    def test_memory_comes_back_after_large_bodies(self):
        server = Server()
        try:
            before = resident_bytes(server)
            for _ in range(20):
                raw = (b"POST /api/decode HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n" +
                       chunked(1000 * 1024, 100 * 1024))
                status, _, _, _ = exchange(server, raw)
                self.assertIn(status, (200, 400))
            # The 1 MB bodies are held while read and handed back after.
            self.assertLess(resident_bytes(server) - before, 24 * 1024 * 1024)
        finally:
            server.stop()


class Pipelining(unittest.TestCase):
    def test_requests_in_one_write_are_answered_in_order(self):
        paths = ["/healthz", "/api/search?q=tra&limit=1", "/api/nothing", "/api/guide",
                 "/api/parts/WSP-2"]
        raw = b"".join(b"GET %s HTTP/1.1\r\nHost: x\r\n\r\n" % p.encode() for p in paths)
        raw += b"POST /api/decode HTTP/1.1\r\nContent-Length: 31\r\n\r\n" \
               b'{"part":"WSP-2","suffix":"1G0"}'
        expected = [SERVER.request(p)[0::2] for p in paths]
        expected.append(SERVER.request("/api/decode", '{"part":"WSP-2","suffix":"1G0"}')[0::2])
        with connect(SERVER) as sock:
            sock.sendall(raw)
            rest = b""
            for want in expected:
                status, _, body, rest = read_answer(sock, rest)
                self.assertEqual((status, body), want)


class SlowClients(unittest.TestCase):
    def test_tricklers_are_dropped_and_others_served_meanwhile(self):
        server = Server()
        socks = []
        try:
            for _ in range(80):
                sock = connect(server)
                sock.sendall(b"GET /healthz HTTP/1.1\r\n")
                socks.append(sock)
            started = time.monotonic()
            answered = None
            while time.monotonic() - started < 30:
                for sock in socks:
                    sock.sendall(b"X-Trickle: 1\r\n")
                probe = time.monotonic()
                self.assertEqual(server.request("/healthz")[0], 200)
                self.assertLess(time.monotonic() - probe, 1.0)
                # Each trickler is told its request took too long, a bounded time after its
                # first byte, however steadily it sends.
                socks[0].settimeout(0.01)
                try:
                    answered = read_answer(socks[0])
                    break
                except socket.timeout:
                    time.sleep(0.5)
            self.assertIsNotNone(answered)
            self.assertEqual(answered[0], 408)
            self.assertLess(time.monotonic() - started, 15)
        finally:
            for sock in socks:
                sock.close()
            server.stop()

    def test_busy_server_says_so_at_once(self):
        server = Server("--threads", "1")
        body = json.dumps({"answers": [{"choose": [11]}, {"choose": [24]}, {"choose": [31]}]})
        raw = (b"POST /api/wizard/WTT-420 HTTP/1.1\r\nContent-Length: %d\r\n\r\n%s" %
               (len(body), body.encode()))
        socks = []
        try:
            socks = [connect(server) for _ in range(400)]
            for sock in socks:
                sock.sendall(raw)
            probe = time.monotonic()
            self.assertEqual(server.request("/healthz")[0], 200)
            self.assertLess(time.monotonic() - probe, 1.0)
            statuses = []
            for sock in socks:
                status, headers, _, _ = read_answer(sock)
                statuses.append(status)
                if status == 503:
                    self.assertEqual(headers["retry-after"], "1")
            self.assertEqual(set(statuses), {200, 503})
        finally:
            for sock in socks:
                sock.close()
            server.stop()


class ForEveryClient(unittest.TestCase):
    def test_json_compressed_when_accepted_with_the_same_bytes(self):
        for path in ["/api/search?q=in", "/api/guide", "/app.js"]:
            with self.subTest(path):
                _, plain_headers, plain = SERVER.request(path)
                _, headers, packed = SERVER.request(path, headers={"Accept-Encoding": "gzip"})
                self.assertIsNone(plain_headers["Content-Encoding"])
                self.assertEqual(headers["Content-Encoding"], "gzip")
                self.assertIn("Accept-Encoding", headers["Vary"])
                self.assertLess(len(packed), len(plain))
                self.assertEqual(gzip.decompress(packed), plain)
        _, headers, _ = SERVER.request("/api/search?q=in", headers={"Accept-Encoding": "gzip;q=0"})
        self.assertIsNone(headers["Content-Encoding"])

    def test_files_are_cached_by_their_tag(self):
        _, headers, page = SERVER.request("/")
        script = re.search(rb'src="(app\.js\?v=[0-9a-f]+)"', page).group(1).decode()
        _, headers, body = SERVER.request("/" + script)
        self.assertIn("immutable", headers["Cache-Control"])
        self.assertEqual(body, SERVER.request("/app.js")[2])
        _, headers, _ = SERVER.request("/app.js")
        self.assertEqual(headers["Cache-Control"], "no-cache")
        status, _, body = SERVER.request("/app.js", headers={"If-None-Match": headers["ETag"]})
        self.assertEqual((status, body), (304, b""))
        for icon, kind in [("/favicon.ico", "image/png"), ("/favicon.svg", "image/svg+xml")]:
            status, headers, body = SERVER.request(icon)
            self.assertEqual((status, headers["Content-Type"]), (200, kind))
            self.assertTrue(body)

    def test_search_pages_with_offset(self):
        _, whole = SERVER.json("/api/search?q=in&limit=6")
        _, page = SERVER.json("/api/search?q=in&limit=3&offset=2")
        self.assertEqual(page["rows"], whole["rows"][2:5])
        self.assertEqual(page["total"], whole["total"])
        _, past = SERVER.json("/api/search?q=in&offset=%d" % whole["total"])
        self.assertEqual((past["rows"], past["total"]), ([], whole["total"]))
        self.assertEqual(SERVER.json("/api/search?q=in&limit=500")[0], 200)

    def test_head_and_gauges(self):
        status, headers, body = SERVER.request("/healthz", method="HEAD")
        self.assertEqual((status, body), (200, b""))
        text = SERVER.request("/metrics")[2].decode()
        for gauge in ["zelt_http_connections_open", "zelt_http_requests_in_flight",
                      "zelt_http_requests_queued"]:
            self.assertRegex(text, r"# TYPE %s gauge\n%s \d+\n" % (gauge, gauge))


if __name__ == "__main__":
    unittest.main(verbosity=2)
