"""Starts the built zelt-server on a free loopback port for the server tests and stops it."""
import json
import os
import socket
import subprocess
import tempfile
import urllib.error
import urllib.request

BIN_DIR = os.environ.get("ZELT_BIN_DIR", os.path.join(os.getcwd(), "bin"))


def free_port(offset=0):
    """A free loopback port: 0 (the system's choice) unless ZELT_SERVER_PORT_BASE names the
    first of a range of ports set aside for the tests, then the first free one from there."""
    base = os.environ.get("ZELT_SERVER_PORT_BASE")
    if not base:
        return 0
    for port in range(int(base) + offset, int(base) + offset + 10):
        with socket.socket() as probe:
            try:
                probe.bind(("127.0.0.1", port))
                return port
            except OSError:
                continue
    raise RuntimeError("no free port from %s" % base)


class Server:
    """zelt-server on the sample catalogue, or on the folder `data`; its standard error (the
    access log) goes to a file, read by log()."""

    def __init__(self, *extra, data=None, env=None, listen=True):
        self.log_file = tempfile.TemporaryFile(mode="w+")
        where = ["--data", data] if data else ["--test-data"]
        if listen:
            where += ["--listen", "127.0.0.1:%d" % free_port()]
        self.process = subprocess.Popen(
            [os.path.join(BIN_DIR, "zelt-server"), *where, *extra],
            stdout=subprocess.PIPE, stderr=self.log_file, text=True,
            env=dict(os.environ, **(env or {})))
        line = self.process.stdout.readline()
        if "listening on " not in line:
            self.process.kill()
            self.process.wait()
            raise RuntimeError("zelt-server did not start: " + line + self.log())
        self.url = line.split("listening on ", 1)[1].strip().rstrip("/")

    def log(self):
        self.log_file.flush()
        self.log_file.seek(0)
        return self.log_file.read()

    def stop(self):
        self.process.terminate()
        try:
            self.process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
        self.process.stdout.close()
        return self.process.returncode

    def request(self, path, body=None, headers=None, method=None):
        """Returns (status, headers, body bytes); an HTTP error status is an answer too."""
        data = body.encode() if isinstance(body, str) else body
        req = urllib.request.Request(self.url + path, data=data, headers=headers or {},
                                     method=method)
        try:
            with urllib.request.urlopen(req, timeout=60) as response:
                return response.status, response.headers, response.read()
        except urllib.error.HTTPError as error:
            return error.code, error.headers, error.read()

    def json(self, path, body=None, **kwargs):
        if body is not None and not isinstance(body, (str, bytes)):
            body = json.dumps(body)
        status, headers, data = self.request(path, body, **kwargs)
        return status, json.loads(data)


def zelt_order(*args, stdin=None):
    """Runs zelt-order on the sample catalogue: (exit status, standard output, standard error)."""
    run = subprocess.run([os.path.join(BIN_DIR, "zelt-order"), "--test-data", *args],
                         input=stdin, capture_output=True, text=True, timeout=60)
    return run.returncode, run.stdout, run.stderr
