"""zelt-server on a catalogue whose data is damaged: a price that is no amount of money and an
added price past the range of money. Such a fault is the catalogue's, not the client's: it is
answered 500 with the words zelt-order says it in, and never with an order or a price."""
import glob
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(__file__))
from serverfixture import BIN_DIR, Server  # noqa: E402

SAMPLE_DIR = os.environ.get("ZELT_SAMPLE_DIR",
                            os.path.join(os.path.dirname(__file__), "..", "..", "sample"))
# FP: a price past the range of money; FA: an option whose added price is past it.
FAULTS = """
INSERT INTO ObPartsCat (ItemBase, ProdType, Cat, Sort) VALUES ('F', 1, -1, 1);
INSERT INTO ObParts (Item, ItemBase, Description, P_Sell, Sq, BoxStock, ProdGrp) VALUES
    ('FP', 'F', 'A price past the range of money', 1e20, -1, 1, 1),
    ('FA', 'F', 'An added price past the range of money', 100, -1, 1, 1);
INSERT INTO obPartsOptions (SWCode, Typ, SWHeading, SWDesc, AddPrice) VALUES
    ('F-1', 'IN', 'Input', 'One', 0),
    ('F-DEAR', 'IN', 'Input', 'Dear', 1e20);
INSERT INTO ObPartsExtention
    (Item, SWRec, Menu, Switch, SwitchDigits, SWValue, SWCode, Grp, Ns, Nv, Nw) VALUES
    ('FA', 1, 0, 1, 1, 0, 'SuffixWidth', 'Z-', NULL, NULL, NULL),
    ('FA', 10, 0, 1, 1, 1, 'F-DEAR', '01', NULL, NULL, NULL),
    ('FA', 11, 0, 1, 1, 2, 'F-1', '01', NULL, NULL, NULL);
"""


def run(*args):
    return subprocess.run([os.path.join(BIN_DIR, args[0]), *args[1:]], capture_output=True,
                          text=True, timeout=120)


class DataFaults(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.mkdtemp(prefix="zelt-faults-")
        faults = os.path.join(cls.tmp, "faults.sql")
        with open(faults, "w") as file:
            file.write(FAULTS)
        cls.data = os.path.join(cls.tmp, "data")
        sql = sorted(glob.glob(os.path.join(SAMPLE_DIR, "*.sql")))
        built = run("zelt-catalogue", "build", cls.data, *sql, faults)
        assert built.returncode == 0, built.stderr
        cls.server = Server(data=cls.data)

    @classmethod
    def tearDownClass(cls):
        cls.server.stop()
        shutil.rmtree(cls.tmp)

    def order(self, *args):
        done = run("zelt-order", "--data", self.data, *args)
        return done.returncode, done.stderr

    def test_wizard_fault_is_500_with_the_command_lines_words(self):
        status, error = self.order("decode", "FA", "1")
        self.assertEqual(status, 3, error)
        said = error.strip().split("\n")[-1]
        self.assertTrue(said.startswith("zelt-order decode: the order wizard met errors"), error)
        status, reply = self.server.json("/api/decode", {"part": "FA", "suffix": "1"})
        self.assertEqual((status, reply), (500, {"error": said[len("zelt-order decode: "):]}))

        status, error = self.order("build", "FA")
        self.assertEqual(status, 3, error)
        said = error.strip().split("\n")[-1]
        # Its two pages passed: the result is the fault.
        status, reply = self.server.json("/api/wizard/FA", {"answers": [{}, {}]})
        self.assertEqual((status, reply), (500, {"error": said[len("zelt-order build: "):]}))

    def test_price_fault_is_500(self):
        status, error = self.order("detail", "FP")
        self.assertEqual(status, 1, error)
        status, reply = self.server.json("/api/parts/FP")
        self.assertEqual((status, reply), (500, {
            "error": "the price of FP in the catalogue is no amount of money"}))
        # The client's own mistakes stay 4xx beside them.
        self.assertEqual(self.server.json("/api/parts/NO-SUCH")[0], 404)
        self.assertEqual(self.server.json("/api/decode", {"part": "FA", "suffix": "123"})[0], 400)


if __name__ == "__main__":
    unittest.main()
