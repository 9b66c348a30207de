"""zelt-server's API against zelt-order on the sample catalogue: the same rows, orders, prices
and messages; its limits, safety headers and answers to bad input (a 4xx, never a 5xx)."""
import json
import os
import socket
import sys
import threading
import time
import unittest
import urllib.parse

sys.path.insert(0, os.path.dirname(__file__))
from serverfixture import Server, zelt_order  # noqa: E402

SERVER = None


def setUpModule():
    global SERVER
    SERVER = Server()


def tearDownModule():
    assert SERVER.stop() == 0, "zelt-server did not stop cleanly"


QUOTE_PART = '{"lines":[{"part":"ZI-LP"}]}'


def cli_rows(text):
    """The rows zelt-order prints for a product list, as the API's fields."""
    rows = []
    for line in text.splitlines():
        fields = line.split("\t")
        rows.append({"part": fields[0], "description": fields[1].rstrip(" "), "type": fields[2]})
    return rows


def build_args(choose=(), type_in=None, details=None):
    args = []
    for record in choose:
        args += ["--choose", str(record)]
    for record, number in (type_in or {}).items():
        args += ["--type-in", "%d=%d" % (record, number)]
    for record, texts in (details or {}).items():
        args += ["--detail", "%d=%s" % (record, "|".join(texts))]
    return args


def page_records(page):
    records = set()
    for group in ([page["list"]] if page["list"] else []) + page["groups"] + \
            ([page["checks"]] if page["checks"] else []):
        records.update(option["record"] for option in group["options"])
    return records


def drive_wizard(part, choose=(), type_in=None, details=None):
    """Answers page after page as a client would, choosing on each page the records of `choose`
    it shows; returns the last reply and the answers sent."""
    answers = []
    details = {str(k): v for k, v in (details or {}).items()}
    status, reply = SERVER.json("/api/wizard/" + part, {"answers": answers})
    for _ in range(30):
        if status != 200 or reply["state"] != "page" or not reply["page"]["forwardEnabled"]:
            break
        page = reply["page"]
        answer = {"choose": [r for r in choose if r in page_records(page)], "details": details}
        if page["typeIn"] and page["typeIn"]["record"] in (type_in or {}):
            answer["typeIn"] = type_in[page["typeIn"]["record"]]
        status, reply = SERVER.json("/api/wizard/" + part, {"answers": answers + [answer]})
        if status == 200 and reply["state"] == "question" and \
                str(reply["question"]["record"]) not in details:
            # Unasked-for questions keep their initial texts, as on the command line.
            question = reply["question"]
            answer["details"] = dict(details, **{str(question["record"]): question["texts"]})
            details = answer["details"]
            status, reply = SERVER.json("/api/wizard/" + part, {"answers": answers + [answer]})
        if status == 200 and reply["state"] == "page" and reply["page"]["step"] == page["step"]:
            break  # refused or stopped on this page
        answers.append(answer)
    return status, reply


class SameAsCommandLine(unittest.TestCase):
    def test_search(self):
        for text in ["tra", "WTT-420", "°C", "zzzz", "a", "x' OR '1'='1", "100%", "  pt  "]:
            with self.subTest(text=text):
                status, reply = SERVER.json("/api/search?q=" + urllib.parse.quote(text))
                self.assertEqual(status, 200)
                code, out, _ = zelt_order("search", text)
                self.assertEqual(code, 0)
                self.assertEqual(reply["rows"], cli_rows(out))
                self.assertEqual(reply["total"], len(reply["rows"]))
        status, reply = SERVER.json("/api/search?q=tra&limit=2")
        _, out, _ = zelt_order("search", "tra")
        self.assertEqual(reply["rows"], cli_rows(out)[:2])
        self.assertEqual(reply["total"], len(out.splitlines()))

    def test_whole_descriptions_when_asked(self):
        # The lists cut descriptions to their width; whole=1 gives them whole, rows unchanged.
        keys = []
        for _ in range(3):
            query = urllib.parse.urlencode(dict(zip(["input", "function"], keys)))
            _, reply = SERVER.json("/api/guide?" + query)
            keys.append(reply["rows"][0]["key"])
        guide = "/api/guide?" + urllib.parse.urlencode(dict(zip(["input", "function", "output"],
                                                                keys)))
        for path in ["/api/search?q=tra", guide]:
            with self.subTest(path=path):
                _, cut = SERVER.json(path)
                status, whole = SERVER.json(path + "&whole=1")
                self.assertEqual(status, 200)
                self.assertEqual(len(whole["rows"]), len(cut["rows"]))
                for short, long in zip(cut["rows"], whole["rows"]):
                    self.assertEqual(dict(long, description=""), dict(short, description=""))
                    self.assertTrue(long["description"].startswith(short["description"]))
        _, reply = SERVER.json("/api/search?q=WTT-420&whole=1")
        self.assertEqual(reply["rows"][0]["description"],
                         "Programmable temperature transmitter, RTD or thermocouple, DIN rail")

    def test_guide(self):
        status, inputs = SERVER.json("/api/guide")
        self.assertEqual(status, 200)
        self.assertTrue(inputs["rows"])
        first = inputs["rows"][0]["key"]
        status, functions = SERVER.json("/api/guide?input=" + first)
        function = functions["rows"][0]["key"]
        status, outputs = SERVER.json("/api/guide?input=%s&function=%s" % (first, function))
        output = outputs["rows"][0]["key"]
        cases = [([], "1,2"), ([first], "1,2"), ([first, function], "1,2"),
                 ([first, function, output], "1,2"), ([first, function, output], "1,2,3,4,5,20"),
                 (["4"], "3")]
        for keys, types in cases:
            with self.subTest(keys=keys, types=types):
                query = {"types": types}
                query.update(zip(["input", "function", "output"], keys))
                status, reply = SERVER.json("/api/guide?" + urllib.parse.urlencode(query))
                self.assertEqual(status, 200)
                code, out, err = zelt_order("guide", "--types", types, *keys)
                self.assertEqual(code, 0)
                if len(keys) == 3:
                    self.assertEqual(reply["rows"], cli_rows(out))
                else:
                    self.assertEqual(["%s\t%s" % (r["text"], r["key"]) for r in reply["rows"]],
                                     out.splitlines())
                if reply["rows"]:
                    self.assertEqual(reply["status"], err.strip())
                else:
                    # No rows is an answer: the command line says so instead of the status line.
                    self.assertEqual(err.strip(), "No products match")

    def test_types(self):
        status, headers, data = SERVER.request("/api/types")
        self.assertEqual(status, 200)
        types = json.loads(data)["types"]
        self.assertEqual(list(types[0]), ["code", "name", "include", "ticked", "colour"])
        self.assertTrue(data.startswith(b'{"types":[{"code":"1","name":"Premier",'), data)
        include = [t["code"] for t in types if t["include"]]
        self.assertEqual(include, ["1", "2", "3", "4", "5", "20", "21", "22"])
        self.assertEqual([t["code"] for t in types if t["ticked"]], ["1", "2"])
        # The codes the include boxes offer are the ones the guide takes, and only those.
        for kind in types:
            with self.subTest(code=kind["code"]):
                status, _ = SERVER.json("/api/guide?types=" + kind["code"])
                self.assertEqual(status, 200 if kind["include"] else 400)
        # Every type a search row carries is in the table.
        _, reply = SERVER.json("/api/search?q=tra")
        self.assertTrue(reply["rows"])
        for row in reply["rows"]:
            self.assertIn(row["type"], {t["code"] for t in types})

    def test_parts(self):
        for part in ["ZT-PT", "ZX-TC4", "WDP-100", "WTT-420", "ZA2-4R"]:
            with self.subTest(part=part):
                status, reply = SERVER.json("/api/parts/" + part)
                self.assertEqual(status, 200)
                code, out, _ = zelt_order("detail", part)
                self.assertEqual(reply["text"], out)
                self.assertEqual(reply["wizard"], code == 4)

    def test_wizard_runs_give_the_orders_of_build(self):
        cases = [
            ("WTT-420", {}),
            ("WTT-420", dict(choose=[11, 24, 31, 40, 41], details={24: ["-20", "150", "°F"]})),
            ("WAL-2R", dict(choose=[22, 40, 41], type_in={30: 120}, details={41: ["3", "A1"]})),
            ("WIS-CHK", dict(choose=[21, 28], details={21: ["TT-101"]})),
            ("WDP-100", dict(choose=[11, 21])),
            ("WFQ-CNV", dict(choose=[12, 20, 23])),
            ("WFQ-CNV", dict(choose=[30], details={30: ["5000"]})),
            ("WLD-4", dict(choose=[20, 21])),
            ("WSP-2", dict(choose=[11, 31], type_in={20: 12})),
        ]
        for part, answers in cases:
            with self.subTest(part=part, answers=answers):
                status, reply = drive_wizard(part, **answers)
                self.assertEqual(status, 200, reply)
                self.assertEqual(reply["state"], "result", reply)
                code, out, _ = zelt_order("build", part, *build_args(**answers), "--json")
                self.assertEqual(code, 0)
                self.assertEqual(reply["result"], json.loads(out))

    def test_calibration_question_then_result(self):
        pages = [{"choose": [11]}, {"choose": [24]}, {"choose": [31]}, {}]
        status, reply = SERVER.json("/api/wizard/WTT-420", {"answers": pages})
        self.assertEqual(reply["state"], "question")
        question = reply["question"]
        self.assertEqual(question["record"], 24)
        self.assertEqual(question["labels"], ["Range low", "Range high", "Units"])
        self.assertEqual(question["texts"], ["0", "100", "°C"])
        self.assertIn("Custom range", question["prompt"])
        self.assertEqual((reply["page"]["step"], reply["page"]["forward"]), (3, "Finish"))
        pages[-1]["details"] = {"24": ["-20", "150", "°F"]}
        status, reply = SERVER.json("/api/wizard/WTT-420", {"answers": pages})
        self.assertEqual(reply["state"], "result")
        _, out, _ = zelt_order("build", "WTT-420", *build_args([11, 24, 31],
                                                               details={24: ["-20", "150", "°F"]}),
                               "--json")
        self.assertEqual(reply["result"], json.loads(out))

    def test_refusal_shows_the_wizards_message(self):
        status, reply = drive_wizard("WAL-2R", choose=[11, 22])
        self.assertEqual(status, 200)
        self.assertTrue(reply["refused"])
        self.assertEqual(reply["page"]["forward"], "Finish")
        code, _, err = zelt_order("build", "WAL-2R", "--choose", "11", "--choose", "22")
        self.assertEqual(code, 1)
        shown = ["%s: %s" % (m["title"], m["text"]) for m in reply["messages"]]
        self.assertIn(shown[0], err)

    def test_first_page_describes_its_controls(self):
        status, reply = SERVER.json("/api/wizard/WTT-420", {"answers": []})
        page = reply["page"]
        self.assertEqual((page["step"], page["back"], page["forward"]), (0, False, "Next >"))
        self.assertEqual([o["record"] for o in page["list"]["options"]], [10, 11])
        self.assertTrue(page["list"]["options"][0]["selected"])
        self.assertIn("functional grouping", page["menu"])
        status, reply = SERVER.json("/api/wizard/WSP-2", {"answers": [{"choose": [11]}]})
        type_in = reply["page"]["typeIn"]
        self.assertEqual(type_in["record"], 20)
        self.assertLess(type_in["min"], type_in["max"])

    def test_quote_is_made_as_quote_from_codes_makes_it(self):
        # The browser sends what it kept (answers, quantities); every line and price is made
        # again from the catalogue, as zelt-order quote --from-codes makes them from the codes.
        lines = [{"part": "WTT-420", "quantity": 2, "answers": [
                     {"choose": [11]}, {"choose": [23]}, {"choose": [31]}, {"choose": [40]}]},
                 {"part": "ZI-LP", "quantity": "3"}]
        codes = "WTT-420 24211 2\nZI-LP 3\n"
        status, _, data = SERVER.request("/api/quote", json.dumps({"lines": lines}))
        self.assertEqual(status, 200, data)
        code, out, err = zelt_order("quote", "--from-codes", "-", "--json", stdin=codes)
        self.assertEqual(code, 0, err)
        self.assertEqual(json.loads(data), json.loads(out))
        status, headers, data = SERVER.request("/api/quote?format=csv",
                                               json.dumps({"lines": lines}))
        self.assertEqual(status, 200, data)
        self.assertEqual(headers["Content-Disposition"], 'attachment; filename="quote.csv"')
        _, out, _ = zelt_order("quote", "--from-codes", "-", "--csv", stdin=codes)
        self.assertEqual(data.decode().replace("\r\n", "\n"), out)
        status, headers, data = SERVER.request(
            "/api/quote?format=pdf", json.dumps({"lines": lines, "customer": "Acme",
                                                 "reference": "Q-1"}))
        self.assertEqual(status, 200, data)
        self.assertEqual(headers["Content-Type"], "application/pdf")
        self.assertEqual(headers["Content-Disposition"], 'attachment; filename="quote.pdf"')
        self.assertTrue(data.startswith(b"%PDF-"))
        # Only POST makes a quote.
        status, headers, _ = SERVER.request("/api/quote")
        self.assertEqual(status, 405)
        self.assertIn("POST", headers["Allow"])

    def test_explain_takes_the_code_as_printed(self):
        for part, code in [("WTT-420", "WTT-420-29213"), ("WTT-420", "29213"),
                           ("WTT-420", "WTT-420/29213"), ("WSP-2", "C1"),
                           ("WAL-2R", "WAL-2R149511"), ("wtt-420", "wtt-420-2921")]:
            with self.subTest(code=code):
                status, reply = SERVER.json("/api/explain", {"part": part, "code": code})
                self.assertEqual(status, 200, reply)
                exit_code, out, _ = zelt_order("explain", part, code, "--json")
                self.assertEqual(reply["explanation"], json.loads(out))
                self.assertEqual(reply["good"], exit_code == 0)
                _, text, _ = zelt_order("explain", part, code)
                table = text.splitlines()
                self.assertEqual(len(reply["meanings"]), len(reply["explanation"]["positions"]))
                for meaning in reply["meanings"]:
                    self.assertTrue(any(line.endswith(meaning) for line in table), meaning)
        for body, expected in [({"part": "NO-SUCH", "code": "1"}, 404),
                               ({"part": "WSP-2"}, 400),
                               ({"part": "WSP-2", "code": "1\u0001"}, 400)]:
            with self.subTest(body=body):
                status, reply = SERVER.json("/api/explain", body)
                self.assertEqual(status, expected, reply)
                self.assertTrue(reply["error"])

    def test_decode(self):
        for part, suffix in [("WTT-420", "29213"), ("WTT-420", "11110"), ("WSP-2", "1"),
                             ("WDP-100", "12"), ("WSP-2", "1G0")]:
            with self.subTest(part=part, suffix=suffix):
                status, headers, body = SERVER.request(
                    "/api/decode", json.dumps({"part": part, "suffix": suffix}))
                code, out, _ = zelt_order("decode", part, suffix, "--json")
                # A code the command line cannot decipher is still one object, with an error.
                if out and "error" not in json.loads(out):
                    self.assertEqual(status, 200)
                    self.assertEqual(body.decode(), out)
                else:
                    self.assertIn(status, (400, 404))
        # 16 typed into a one-character position is "G", and deciphered back as 16.
        status, reply = SERVER.json("/api/decode", {"part": "WSP-2", "suffix": "1G0"})
        self.assertEqual(status, 200)
        self.assertEqual(reply["rebuilt"], "WSP-2-1G0")
        self.assertTrue(reply["same"])

    def test_decode_batch(self):
        text = "WTT-420 29213\n\nWTT-420 11110\nNO-SUCH 12\nWSP-2\nWSP-2 1 2\n"
        status, headers, body = SERVER.request("/api/decode/batch", text)
        self.assertEqual(status, 200)
        self.assertTrue(headers["Content-Type"].startswith("application/x-ndjson"))
        _, out, _ = zelt_order("decode", "--batch", "-", stdin=text)
        self.assertEqual(body.decode(), out)
        # The same items as JSON lines give the same objects.
        ndjson = '{"part":"WTT-420","suffix":"29213"}\n\n{"part":"WTT-420","suffix":"11110"}\n' \
                 '{"part":"NO-SUCH","suffix":"12"}\n{"part":"WSP-2"}\n[1]\n'
        status, headers, body = SERVER.request("/api/decode/batch", ndjson)
        lines = [json.loads(line) for line in body.decode().splitlines()]
        expected = [json.loads(line) for line in out.splitlines()]
        self.assertEqual(lines[:3], expected[:3])
        self.assertEqual([line["line"] for line in lines], [1, 3, 4, 5, 6])
        self.assertIn("error", lines[3])
        self.assertIn("error", lines[4])

    def test_decode_batch_line_ends_and_long_lines(self):
        """Lines end at LF, CR LF or a lone CR, as in decode --batch; a line past 64 KB gets an
        error of its own and the lines after it are answered."""
        lf = "WTT-420 29213\nNO-SUCH 12\n{\"part\":\"WSP-2\",\"suffix\":\"1G0\"}\n"
        _, expected, _ = zelt_order("decode", "--batch", "-", stdin=lf.replace(
            '{"part":"WSP-2","suffix":"1G0"}', "WSP-2 1G0"))
        for name, text in [("CR LF", lf.replace("\n", "\r\n")), ("CR", lf.replace("\n", "\r")),
                           ("mixed, no last line end", lf.replace("\n", "\r", 1).rstrip("\n"))]:
            with self.subTest(name):
                status, _, body = SERVER.request("/api/decode/batch", text)
                self.assertEqual(status, 200)
                self.assertEqual(body.decode(), expected)
        text = "WTT-420 29213\n" + "X" * (64 * 1024 + 1) + "\rWSP-2 1G0\n"
        status, _, body = SERVER.request("/api/decode/batch", text)
        self.assertEqual(status, 200)
        _, out, _ = zelt_order("decode", "--batch", "-", stdin=text)
        self.assertEqual(body.decode(), out)
        lines = [json.loads(line) for line in body.decode().splitlines()]
        self.assertEqual([line["line"] for line in lines], [1, 2, 3])
        self.assertIn("longer than 65,536 bytes", lines[1]["error"])
        self.assertTrue(lines[2]["same"])


class BadInput(unittest.TestCase):
    def test_client_errors_are_4xx_with_a_message(self):
        wizard = "/api/wizard/"
        cases = [
            ("unknown part", wizard + "NO-SUCH", "{}", 404),
            ("quotes in the part", wizard + urllib.parse.quote("W' OR 'x'='x"), "{}", 404),
            ("malformed JSON", wizard + "WSP-2", '{"answers":', 400),
            ("not an object", wizard + "WSP-2", "[]", 400),
            ("answers not an array", wizard + "WSP-2", '{"answers":{}}', 400),
            ("choose not numbers", wizard + "WSP-2", '{"answers":[{"choose":["11"]}]}', 400),
            ("fractional record", wizard + "WSP-2", '{"answers":[{"choose":[11.5]}]}', 400),
            ("record no page shows", wizard + "WSP-2", '{"answers":[{"choose":[77]}]}', 400),
            ("record hidden by the grouping", wizard + "WTT-420",
             '{"answers":[{"choose":[10]},{"choose":[22]}]}', 400),
            ("type-in on a page without one", wizard + "WSP-2", '{"answers":[{"typeIn":3}]}', 400),
            ("unknown member", wizard + "WSP-2", '{"answers":[{"pick":[11]}]}', 400),
            ("details not records", wizard + "WSP-2", '{"answers":[{"details":{"x":["1"]}}]}',
             400),
            ("more answers than pages", wizard + "WDP-100", json.dumps({"answers": [{}] * 12}),
             400),
            ("decode without suffix", "/api/decode", '{"part":"WSP-2"}', 400),
            ("decode suffix a number", "/api/decode", '{"part":"WSP-2","suffix":12}', 400),
            ("decode unknown part", "/api/decode", '{"part":"NO-SUCH","suffix":"12"}', 404),
            ("decode suffix too long", "/api/decode",
             '{"part":"WSP-2","suffix":"123456789012345678"}', 400),
            ("decode control character", "/api/decode", '{"part":"WSP-2","suffix":"1\\u0001"}',
             400),
            ("unknown part detail", "/api/parts/NO-SUCH", None, 404),
            ("guide key not a number", "/api/guide?input=abc", None, 400),
            ("guide unknown type", "/api/guide?types=99", None, 400),
            ("guide unknown group", "/api/guide?input=99999", None, 404),
            ("guide output without function", "/api/guide?input=1&output=2", None, 400),
            ("search without text", "/api/search", None, 400),
            ("search limit not a number", "/api/search?q=tra&limit=x", None, 400),
            ("search limit zero", "/api/search?q=tra&limit=0", None, 400),
            ("unknown path", "/api/nothing", None, 404),
            ("quote without lines", "/api/quote", '{"lines":[]}', 400),
            ("quote format unknown", "/api/quote?format=xml", QUOTE_PART, 400),
            ("quote line unknown member", "/api/quote",
             '{"lines":[{"part":"ZI-LP","price":"0.01"}]}', 400),
            ("quote part unknown", "/api/quote", '{"lines":[{"part":"NO-SUCH"}]}', 400),
            ("quote wizard product without answers", "/api/quote",
             '{"lines":[{"part":"WSP-2"}]}', 400),
            ("quote answers short of a code", "/api/quote",
             '{"lines":[{"part":"WTT-420","answers":[{"choose":[11]}]}]}', 400),
            ("quote answer no page shows", "/api/quote",
             '{"lines":[{"part":"WSP-2","answers":[{"choose":[77]}]}]}', 400),
            ("quote too many lines", "/api/quote",
             json.dumps({"lines": [{"part": "ZI-LP"}] * 201}), 400),
        ]
        for name, path, body, expected in cases:
            with self.subTest(name):
                status, headers, data = SERVER.request(path, body)
                self.assertEqual(status, expected, data)
                self.assertTrue(json.loads(data)["error"])
        status, _, _ = SERVER.request("/healthz")
        self.assertEqual(status, 200)

    def test_quote_quantities(self):
        cases = [(-100, "\"-100\" is no quantity"), ("x", "\"x\" is no quantity"),
                 (1.5, "\"1.5\" is no quantity"), (0, "not 0"), ("", "Type a quantity"),
                 (1000001, "is too many"), (None, "must be a number"), (True, "must be a number")]
        for quantity, message in cases:
            with self.subTest(quantity=quantity):
                body = {"lines": [{"part": "ZI-LP"}, {"part": "ZI-LP", "quantity": quantity}]}
                status, reply = SERVER.json("/api/quote", body)
                self.assertEqual(status, 400)
                self.assertTrue(reply["error"].startswith("line 2: "), reply)
                self.assertIn(message, reply["error"])

    def test_limits(self):
        status, _ = SERVER.json("/api/search?q=" + "x" * 1000)
        self.assertEqual(status, 200)
        status, reply = SERVER.json("/api/search?q=" + "x" * 1001)
        self.assertEqual(status, 400)
        self.assertIn("1000", reply["error"])
        status, reply = SERVER.json("/api/wizard/WSP-2", " " * (1024 * 1024 + 1))
        self.assertEqual(status, 413)
        for line_end in ("\n", "\r"):
            status, reply = SERVER.json("/api/decode/batch", ("WSP-2 1" + line_end) * 1001)
            self.assertEqual(status, 413)

    def test_slow_client_is_dropped(self):
        with socket.create_connection((urllib.parse.urlparse(SERVER.url).hostname,
                                       urllib.parse.urlparse(SERVER.url).port)) as sock:
            sock.sendall(b"GET /healthz HTTP/1.1\r\nHost: x\r\n")
            sock.settimeout(30)
            started = time.monotonic()
            answer = sock.recv(1024)
            while answer and not answer.endswith(b"\r\n\r\n") and b"{" not in answer:
                answer += sock.recv(1024)
            # Dropped, or answered with a client error, a few seconds later; never served.
            self.assertTrue(answer == b"" or answer.startswith(b"HTTP/1.1 4"), answer)
            self.assertLess(time.monotonic() - started, 20)

    def test_many_requests_at_once_give_the_same_answers(self):
        body = {"answers": [{"choose": [11]}, {"choose": [24]}, {"choose": [31]},
                            {"choose": [40, 41], "details": {"24": ["-20", "150", "°F"]}}]}
        expected = SERVER.json("/api/wizard/WTT-420", body)
        results = []

        def worker():
            for _ in range(5):
                results.append(SERVER.json("/api/wizard/WTT-420", body))
                results.append(SERVER.json("/api/search?q=tra")[0])
        threads = [threading.Thread(target=worker) for _ in range(8)]
        for thread in threads:
            thread.start()
        for thread in threads:
            thread.join()
        self.assertEqual([r for r in results if isinstance(r, tuple)], [expected] * 40)
        self.assertEqual([r for r in results if not isinstance(r, tuple)], [200] * 40)


class Headers(unittest.TestCase):
    def test_safety_headers_and_no_cors(self):
        for path in ["/", "/app.js", "/api/search?q=tra", "/api/nothing"]:
            with self.subTest(path=path):
                status, headers, _ = SERVER.request(path, headers={"Origin": "http://evil.test"})
                self.assertIn("default-src 'none'", headers["Content-Security-Policy"])
                self.assertIn("script-src 'self'", headers["Content-Security-Policy"])
                self.assertEqual(headers["X-Content-Type-Options"], "nosniff")
                self.assertIsNone(headers["Access-Control-Allow-Origin"])

    def test_allow_origin_names_one_origin(self):
        server = Server("--allow-origin", "https://shop.example.com")
        try:
            _, headers, _ = server.request("/api/search?q=tra",
                                           headers={"Origin": "https://shop.example.com"})
            self.assertEqual(headers["Access-Control-Allow-Origin"], "https://shop.example.com")
            _, headers, _ = server.request("/api/search?q=tra",
                                           headers={"Origin": "https://other.example.com"})
            self.assertIsNone(headers["Access-Control-Allow-Origin"])
            status, headers, _ = server.request(
                "/api/decode", method="OPTIONS", headers={"Origin": "https://shop.example.com"})
            self.assertEqual(status, 204)
            self.assertIn("POST", headers["Access-Control-Allow-Methods"])
        finally:
            server.stop()

    def test_page_puts_text_only_into_the_page(self):
        status, headers, page = SERVER.request("/")
        self.assertEqual(status, 200)
        self.assertTrue(headers["Content-Type"].startswith("text/html"))
        self.assertNotIn(b"<script>", page)
        _, _, script = SERVER.request("/app.js")
        for sink in [b"innerHTML", b"outerHTML", b"insertAdjacentHTML", b"document.write",
                     b"eval("]:
            self.assertNotIn(sink, script)


class Metrics(unittest.TestCase):
    def test_prometheus_text(self):
        SERVER.request("/api/search?q=tra")
        SERVER.request("/api/nothing")
        status, headers, body = SERVER.request("/metrics")
        self.assertEqual(status, 200)
        self.assertTrue(headers["Content-Type"].startswith("text/plain; version=0.0.4"))
        text = body.decode()
        self.assertIn("# TYPE zelt_http_requests_total counter", text)
        self.assertIn("# TYPE zelt_http_request_duration_seconds histogram", text)
        self.assertRegex(text, r'zelt_http_requests_total\{endpoint="search",status="200"\} \d+')
        self.assertRegex(text, r'zelt_http_requests_total\{endpoint="other",status="404"\} \d+')
        self.assertRegex(
            text, r'zelt_http_request_duration_seconds_bucket\{endpoint="search",le="\+Inf"\} \d+')
        self.assertRegex(text, r'zelt_http_request_duration_seconds_count\{endpoint="search"\} \d+')


if __name__ == "__main__":
    unittest.main(verbosity=2)
