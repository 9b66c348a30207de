"""New catalogue issues put in place while zelt-server and zelt-order read the data folder: every
answer is wholly one issue's and none fails; SIGHUP and a replaced file put the new issue into
service."""
import glob
import hashlib
import json
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time
import unittest

sys.path.insert(0, os.path.dirname(__file__))
from serverfixture import BIN_DIR, Server  # noqa: E402

SAMPLE_DIR = os.environ.get("ZELT_SAMPLE_DIR",
                            os.path.join(os.path.dirname(__file__), "..", "..", "sample"))
# The second issue: every price changed, base prices and option prices alike, so that an
# answer mixing the two issues matches neither.
NEW_PRICES = ("UPDATE ObParts SET P_Sell = P_Sell * 2 + 1;\n"
              "UPDATE obPartsOptions SET AddPrice = AddPrice * 3 WHERE AddPrice <> 0;\n")
WIZARD = {"answers": [{"choose": [11]}, {"choose": [24]}, {"choose": [31]},
                      {"choose": [40, 41], "details": {"24": ["-20", "150", "°F"]}}]}
BUILD_ARGS = ["build", "WTT-420", "--choose", "11", "--choose", "24", "--choose", "31",
              "--choose", "40", "--choose", "41", "--detail", "24=-20|150|°F", "--json"]


def run(*args):
    return subprocess.run([os.path.join(BIN_DIR, args[0]), *args[1:]], capture_output=True,
                          text=True, timeout=120)


def sha256(path):
    with open(path, "rb") as file:
        return hashlib.sha256(file.read()).hexdigest()


class Issues(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.mkdtemp(prefix="zelt-reload-")
        sql = sorted(glob.glob(os.path.join(SAMPLE_DIR, "*.sql")))
        prices = os.path.join(cls.tmp, "new-prices.sql")
        with open(prices, "w") as file:
            file.write(NEW_PRICES)
        cls.issues = {"old": os.path.join(cls.tmp, "old"), "new": os.path.join(cls.tmp, "new")}
        for name, extra in [("old", []), ("new", [prices])]:
            built = run("zelt-catalogue", "build", cls.issues[name], *sql, *extra, "--force")
            assert built.returncode == 0, built.stderr
        cls.sha = {name: sha256(os.path.join(folder, "ZELT2019-1.mdb"))
                   for name, folder in cls.issues.items()}
        # What each issue answers, from a program that reads it alone.
        cls.cli = {}
        for name, folder in cls.issues.items():
            build = run("zelt-order", "--data", folder, *BUILD_ARGS)
            detail = run("zelt-order", "--data", folder, "detail", "ZT-PT")
            assert build.returncode == 0 and detail.returncode == 0, build.stderr + detail.stderr
            cls.cli[name] = (build.stdout, detail.stdout)
        cls.http = {}
        for name, folder in cls.issues.items():
            server = Server(data=folder)
            try:
                cls.http[name] = (server.json("/api/wizard/WTT-420", WIZARD),
                                  server.json("/api/parts/ZT-PT"),
                                  server.json("/api/search?q=ZT-PT"))
            finally:
                server.stop()
        assert cls.http["old"] != cls.http["new"] and cls.cli["old"] != cls.cli["new"]

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.tmp)

    def setUp(self):
        self.data = tempfile.mkdtemp(dir=self.tmp)
        self.install("old")

    def install(self, name):
        done = run("zelt-catalogue", "install", self.issues[name], self.data)
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertIn(self.sha[name], done.stdout)

    def wait_for(self, server, name):
        """Waits until the server says it serves the issue (it looks once a second)."""
        for _ in range(100):
            status, health = server.json("/healthz")
            if status == 200 and health["catalogue"]["sha256"] == self.sha[name]:
                return
            time.sleep(0.1)
        self.fail("the server still serves %s, not the %s issue" % (health, name))

    def http_answers(self, server):
        return (server.json("/api/wizard/WTT-420", WIZARD), server.json("/api/parts/ZT-PT"),
                server.json("/api/search?q=ZT-PT"))

    def run_readers(self, server, swap):
        """Runs readers (HTTP clients and zelt-order runs) until swap() returns; every answer
        they got, by kind."""
        stop = threading.Event()
        answers = {"http": [], "cli": []}

        def http_reader():
            while not stop.is_set():
                answers["http"].append(self.http_answers(server))

        def cli_reader():
            while not stop.is_set():
                build = run("zelt-order", "--data", self.data, *BUILD_ARGS)
                detail = run("zelt-order", "--data", self.data, "detail", "ZT-PT")
                answers["cli"].append(((build.returncode, build.stdout, build.stderr),
                                       (detail.returncode, detail.stdout, detail.stderr)))
        readers = [threading.Thread(target=http_reader) for _ in range(3)] + \
                  [threading.Thread(target=cli_reader) for _ in range(2)]
        for reader in readers:
            reader.start()
        try:
            swap()
        finally:
            stop.set()
            for reader in readers:
                reader.join()
        return answers

    def assert_whole_issues(self, answers, both=True):
        self.assertTrue(answers["http"] and answers["cli"])
        seen = set()
        for answer in answers["http"]:
            # Each request is answered whole from one issue (the next may come from another).
            for kind, reply in enumerate(answer):
                self.assertEqual(reply[0], 200, reply)
                match = [name for name in self.http if self.http[name][kind] == reply]
                self.assertTrue(match, "a mixed answer: %s" % (reply,))
                if len(match) == 1:  # the search's rows carry no price: the same in both
                    seen.update(match)
        for build, detail in answers["cli"]:
            self.assertEqual((build[0], detail[0]), (0, 0), build[2] + detail[2])
            self.assertIn(build[1], [self.cli[name][0] for name in self.cli])
            self.assertIn(detail[1], [self.cli[name][1] for name in self.cli])
        if both:
            self.assertEqual(seen, {"old", "new"})

    def test_issues_swapped_while_readers_run(self):
        server = Server(data=self.data)
        try:
            def swap():
                for name in ["new", "old", "new", "old", "new"]:
                    self.install(name)
                    time.sleep(1.3)  # the server looks for a new file once a second
            answers = self.run_readers(server, swap)
            self.assert_whole_issues(answers)
            self.wait_for(server, "new")
            self.assertEqual(self.http_answers(server), self.http["new"])
            self.assertTrue("a new catalogue file: serving ZELT2019-1.mdb" in server.log(),
                            "no reload logged")
        finally:
            self.assertEqual(server.stop(), 0)

    def test_sighup_serves_the_new_prices(self):
        server = Server(data=self.data)
        try:
            def swap():
                time.sleep(0.5)
                self.install("new")
                server.process.send_signal(signal.SIGHUP)
                self.wait_for(server, "new")
                for _ in range(3):
                    server.process.send_signal(signal.SIGHUP)
                    time.sleep(0.3)
            answers = self.run_readers(server, swap)
            self.assert_whole_issues(answers, both=False)
            self.assertEqual(self.http_answers(server), self.http["new"])
            self.assertIsNone(server.process.poll(), "SIGHUP stopped the server")
            self.assertTrue("SIGHUP: serving ZELT2019-1.mdb of" in server.log(), "no reload logged")
            self.assertTrue(self.sha["new"] in server.log(), "the new issue's digest not logged")
        finally:
            self.assertEqual(server.stop(), 0)

    def test_file_written_over_is_noticed(self):
        # Not the way to update (the README says so), but a server must not keep answering
        # from what it had read of the old content.
        server = Server(data=self.data)
        try:
            self.assertEqual(self.http_answers(server), self.http["old"])
            target = os.path.join(self.data, "ZELT2019-1.mdb")
            inode = os.stat(target).st_ino
            shutil.copyfile(os.path.join(self.issues["new"], "ZELT2019-1.mdb"), target)
            self.assertEqual(os.stat(target).st_ino, inode)
            self.wait_for(server, "new")
            self.assertEqual(self.http_answers(server), self.http["new"])
        finally:
            self.assertEqual(server.stop(), 0)

    def test_damaged_issue_is_refused_and_the_old_one_served(self):
        damaged = os.path.join(self.tmp, "damaged")
        shutil.copytree(self.issues["new"], damaged, dirs_exist_ok=True)
        with open(os.path.join(damaged, "ZELT2019-1.mdb"), "r+b") as file:
            file.seek(4096)  # the second page's header: no b-tree page any more
            file.write(b"\xff" * 16)
        before = {name: sha256(os.path.join(self.data, name))
                  for name in ["ZELT2019-1.mdb", "System.mdw"]}
        refused = run("zelt-catalogue", "install", damaged, self.data)
        self.assertEqual(refused.returncode, 3, refused.stderr)
        self.assertIn("is unchanged", refused.stderr)
        self.assertEqual({name: sha256(os.path.join(self.data, name)) for name in before},
                         before)
        self.assertEqual(sorted(os.listdir(self.data)), ["System.mdw", "ZELT2019-1.mdb"])


if __name__ == "__main__":
    unittest.main(verbosity=2)
