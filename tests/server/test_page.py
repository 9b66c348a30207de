"""The web page in Debian's headless Chromium: search, guide, a full wizard run with a
calibration question and Copy, the wizard's state in the address (Back, Forward, reload, a link),
typed numbers and quantities refused beside their boxes, the quote and its PDF, a decipher, and
the page at phone width. ZELT_SCREENSHOT names a
PNG file to keep a picture of the page (the README's)."""
import json
import os
import shutil
import sys
import tempfile
import time
import unittest
import urllib.parse

from selenium import webdriver
from selenium.common.exceptions import StaleElementReferenceException
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys
from selenium.webdriver.support import expected_conditions as ready
from selenium.webdriver.support.ui import Select, WebDriverWait

sys.path.insert(0, os.path.dirname(__file__))
from serverfixture import Server, free_port, zelt_order  # noqa: E402


class Page(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.server = Server()
        cls.profile = tempfile.mkdtemp(prefix="zelt-chromium-")
        cls.downloads = tempfile.mkdtemp(prefix="zelt-downloads-")
        options = webdriver.ChromeOptions()
        options.binary_location = shutil.which("chromium") or "/usr/bin/chromium"
        for flag in ["--headless", "--no-sandbox", "--disable-gpu", "--disable-quic",
                     "--no-first-run", "--disable-background-networking",
                     "--disable-component-update", "--disable-sync",
                     "--user-data-dir=" + cls.profile, "--window-size=1400,1000"]:
            options.add_argument(flag)
        service = Service(shutil.which("chromedriver") or "/usr/bin/chromedriver",
                          port=free_port(20))
        try:
            cls.browser = webdriver.Chrome(service=service, options=options)
        except Exception:
            cls.server.stop()
            shutil.rmtree(cls.profile, ignore_errors=True)
            raise
        # The page copies with the clipboard API; let it, as a user's browser asks to.
        cls.browser.execute_cdp_cmd("Browser.grantPermissions", {
            "origin": cls.server.url,
            "permissions": ["clipboardReadWrite", "clipboardSanitizedWrite"]})
        cls.browser.execute_cdp_cmd("Browser.setDownloadBehavior", {
            "behavior": "allow", "downloadPath": cls.downloads})

    @classmethod
    def tearDownClass(cls):
        cls.browser.quit()
        cls.server.stop()
        shutil.rmtree(cls.profile, ignore_errors=True)
        shutil.rmtree(cls.downloads, ignore_errors=True)

    def setUp(self):
        self.browser.set_window_size(1400, 1000)
        self.browser.get(self.server.url + "/")
        self.browser.execute_script("localStorage.clear()")
        self.wait = WebDriverWait(self.browser, 20)

    def open(self, part, answers=None):
        """Opens the page at the address of a product and the wizard's answers."""
        state = {"part": part}
        if answers is not None:
            state["answers"] = json.dumps(answers, separators=(",", ":"))
        self.browser.get(self.server.url + "/#" + urllib.parse.urlencode(state))

    def result_shown(self):
        self.wait.until(lambda b: self.find("wizard-result").is_displayed())

    def content(self, selector):
        """Texts of the elements, shown or not (the order text is folded away)."""
        return self.browser.execute_script(
            "return [...document.querySelectorAll(arguments[0])].map(e => e.textContent);",
            selector)

    def find(self, element_id):
        return self.browser.find_element(By.ID, element_id)

    def texts(self, selector):
        return [e.text for e in self.browser.find_elements(By.CSS_SELECTOR, selector)]

    def wait_text(self, element_id, text):
        self.wait.until(ready.text_to_be_present_in_element((By.ID, element_id), text))

    def wizard_step(self, number):
        self.wait_text("wizard-title", "step %d" % number)
        self.wait.until(lambda b: self.find("wizard-next").is_enabled())

    def open_row(self, part):
        """Opens the search row of part once the list shows it (it refills as typing goes on)."""
        def opened(browser):
            try:
                for button in browser.find_elements(By.CSS_SELECTOR, "#search-results button"):
                    if button.find_element(By.CLASS_NAME, "part").text == part:
                        button.send_keys(Keys.ENTER)  # rows are buttons: the keyboard opens them
                        return True
            except StaleElementReferenceException:
                pass
            return False
        self.wait.until(opened)

    def choose(self, record, name="list"):
        self.find("%s-%d" % (name, record)).click()

    def test_search_wizard_with_calibration_and_copy(self):
        self.find("search").send_keys("tra")
        self.wait.until(lambda b: "WTT-420" in " ".join(self.texts("#search-results .part")))
        _, out, _ = zelt_order("search", "tra")
        self.assertEqual(self.texts("#search-results .part"),
                         [line.split("\t")[0] for line in out.splitlines()])
        # Descriptions whole, wrapping, not cut to a list's width.
        self.assertIn("Programmable temperature transmitter, RTD or thermocouple, DIN rail",
                      self.texts("#search-results .description"))
        self.open_row("WTT-420")

        self.wizard_step(1)
        self.assertIn("functional grouping", self.find("wizard-menu").text)
        self.choose(11)
        self.find("wizard-next").click()
        self.wizard_step(2)
        self.choose(24)
        self.find("wizard-next").click()
        self.wizard_step(3)
        self.find("wizard-back").click()  # Back keeps the answer of the page left
        self.wizard_step(2)
        self.assertTrue(self.find("list-24").is_selected())
        self.find("wizard-next").click()
        self.wizard_step(3)
        self.find("group0-31").click()
        self.find("wizard-next").click()
        self.wizard_step(4)
        self.find("checks-40").click()
        self.find("checks-41").click()
        self.find("wizard-next").click()

        # The custom range asks its calibration question.
        self.wait.until(lambda b: self.find("wizard-question").is_displayed())
        self.assertEqual(self.find("question-title").text, "Addition Information Required")
        self.assertEqual(self.texts("#question-fields label"), ["Range low", "Range high", "Units"])
        for i, text in enumerate(["-20", "150", "°F"]):
            field = self.find("question-%d" % i)
            field.clear()
            field.send_keys(text)
        self.find("question-ok").click()

        self.wait.until(lambda b: self.find("wizard-result").is_displayed())
        _, out, _ = zelt_order("build", "WTT-420", "--choose", "11", "--choose", "24", "--choose",
                               "31", "--choose", "40", "--choose", "41", "--detail",
                               "24=-20|150|°F", "--json")
        expected = json.loads(out)
        self.assertEqual(self.content("#result-lines li"), expected["lines"])
        self.assertEqual(self.find("result-code").text, expected["orderCode"])
        self.assertEqual(self.find("result-price").text, expected["priceText"])
        rows = [[cell.text for cell in row.find_elements(By.CSS_SELECTOR, "th, td")]
                for row in self.browser.find_elements(By.CSS_SELECTOR, "#result-options tr")]
        self.assertIn(["Range 02", "Custom range (state range and units)", "$40.00"], rows)
        self.assertIn(["Range low", "-20", ""], rows)
        self.find("result-copy").click()
        self.wait_text("result-status", "The wizard result is on the Clipboard ready for use.")
        copied = self.browser.execute_async_script(
            "navigator.clipboard.readText().then(arguments[0], () => arguments[0](null));")
        if copied is not None:
            self.assertEqual(copied.replace("\r\n", "\n").splitlines(), expected["lines"])

    def test_back_forward_reload_and_link(self):
        self.open("WTT-420")
        self.wizard_step(1)
        self.assertEqual(self.find("wizard-total-amount").text, "$245.00")
        self.choose(11)
        self.find("wizard-next").click()
        self.wizard_step(2)
        self.choose(23)  # $25.00: the price so far follows the choice before Next
        self.assertEqual(self.find("wizard-total-amount").text, "$270.00")
        self.find("wizard-next").click()
        self.wizard_step(3)
        self.assertEqual(self.find("wizard-total-amount").text, "$270.00")
        link = self.browser.current_url
        self.browser.back()
        self.wizard_step(2)
        self.assertTrue(self.find("list-23").is_selected())
        self.browser.forward()
        self.wizard_step(3)
        self.browser.refresh()
        self.wizard_step(3)
        self.assertEqual(self.find("wizard-total-amount").text, "$270.00")
        # The link in a fresh page, with everything before it forgotten.
        self.browser.get(self.server.url + "/")
        self.browser.get(link)
        self.wizard_step(3)
        self.find("group0-31").click()
        self.find("wizard-next").click()
        self.wizard_step(4)
        self.find("checks-40").click()
        # The page's own Back twice, then Next: each page shows the answer it had.
        self.find("wizard-back").click()
        self.wizard_step(3)
        self.find("wizard-back").click()
        self.wizard_step(2)
        self.find("wizard-next").click()
        self.wizard_step(3)
        self.assertTrue(self.find("group0-31").is_selected())
        self.find("wizard-next").click()
        self.wizard_step(4)
        self.assertTrue(self.find("checks-40").is_selected())
        self.find("checks-40").click()
        self.find("wizard-next").click()
        self.result_shown()
        code = self.find("result-code").text
        self.browser.refresh()
        self.result_shown()
        self.assertEqual(self.find("result-code").text, code)
        _, out, _ = zelt_order("build", "WTT-420", "--choose", "11", "--choose", "23",
                               "--choose", "31", "--json")
        self.assertEqual(code, json.loads(out)["orderCode"])
        self.browser.back()
        self.wizard_step(4)

    def test_link_that_no_longer_fits_names_the_step(self):
        self.open("WTT-420", [{"choose": [11]}, {"choose": [99]}, {"choose": [31]}])
        self.wizard_step(2)
        self.wait_text("wizard-messages", "Redo step 2")
        self.assertIn("answers=%5B%7B%22choose%22%3A%5B11%5D%7D%5D",
                      self.browser.current_url)

    def test_link_to_a_calibration_question_asks_it(self):
        self.open("WTT-420", [{"choose": [11]}, {"choose": [24]}, {"choose": [31]},
                              {"choose": [40]}])
        self.wait.until(lambda b: self.find("wizard-question").is_displayed())
        self.assertEqual(self.texts("#question-fields label"), ["Range low", "Range high", "Units"])
        self.find("question-ok").click()
        self.result_shown()
        self.assertIn("Range low", " ".join(self.content("#result-lines li")))

    def test_typed_number_out_of_range_is_refused_beside_its_box(self):
        self.open("WAL-2R", [{"choose": [11]}, {"choose": [22]}])
        self.wizard_step(3)
        box = self.find("typein")
        for typed in ["120", "4", "7.5", ""]:
            with self.subTest(typed=typed):
                box.clear()
                box.send_keys(typed)
                self.find("wizard-next").click()
                self.wait_text("typein-error", "Type a whole number from 5 to 95.")
                self.assertEqual(box.get_attribute("aria-invalid"), "true")
                self.assertIn("step 3", self.find("wizard-title").text)
        box.clear()
        box.send_keys("95")
        self.find("wizard-next").click()
        self.wizard_step(4)

    def wait_download(self, name):
        path = os.path.join(self.downloads, name)
        deadline = time.time() + 20
        while time.time() < deadline:
            if os.path.exists(path) and os.path.getsize(path) > 0:
                with open(path, "rb") as data:
                    return data.read()
            time.sleep(0.1)
        self.fail("no download " + name)

    def test_quote_quantities_and_downloads(self):
        answers = [{"choose": [11]}, {"choose": [23]}, {"choose": [31]}, {"choose": [40]}]
        self.open("WTT-420", answers)
        self.result_shown()
        code = self.find("result-code").text
        quantity = self.find("result-quantity")
        for typed, message in [("-100", '"-100"'), ("x", '"x"'), ("1.5", '"1.5"'),
                               ("0", "from 1 to 1,000,000"), ("", "Type a quantity")]:
            with self.subTest(typed=typed):
                quantity.clear()
                quantity.send_keys(typed)
                self.find("result-add").click()
                self.wait_text("result-quantity-error", message)
                self.assertTrue(self.find("quote-empty").is_displayed())
        quantity.clear()
        quantity.send_keys("2")
        self.find("result-add").click()
        self.wait.until(lambda b: self.find("quote-total").text)
        _, out, _ = zelt_order("quote", "--from-codes", "-", "--json",
                               stdin="WTT-420 %s 2\n" % code.split("-")[-1])
        expected = json.loads(out)
        self.assertEqual(self.texts("#quote-lines th"), [code])
        self.assertEqual(self.find("quote-total").text, "$" + "{:,.2f}".format(
            float(expected["total"])))
        # The lines stay in the browser.
        self.browser.refresh()
        self.wait.until(lambda b: self.find("quote-total").text)
        self.assertEqual(self.texts("#quote-lines th"), [code])
        self.find("quote-pdf").click()
        self.assertTrue(self.wait_download("quote.pdf").startswith(b"%PDF-"))
        self.find("quote-csv").click()
        self.assertIn(code.encode(), self.wait_download("quote.csv"))
        # A quantity changed in the quote is refused the same way.
        box = self.find("quote-quantity-0")
        box.clear()
        box.send_keys("-1" + Keys.TAB)
        self.wait_text("quote-quantity-0-error", '"-1"')
        # A part without a wizard joins the quote from its price line.
        self.open("ZI-LP")
        self.wait.until(lambda b: self.find("product-add").is_displayed())
        quantity = self.find("product-quantity")
        quantity.clear()
        quantity.send_keys("3" + Keys.ENTER)
        self.wait.until(lambda b: self.texts("#quote-lines th") == [code, "ZI-LP"])
        self.wait_text("quote-total", "$" + "{:,.2f}".format(float(expected["total"]) + 3 * 149))

    def test_refusal_is_shown(self):
        self.browser.execute_script("document.getElementById('search').focus()")
        self.find("search").send_keys("WAL-2R")
        self.open_row("WAL-2R")
        self.wizard_step(1)
        self.choose(11)
        self.find("wizard-next").click()
        self.wizard_step(2)
        self.find("group0-22").click()
        for step in (3, 4):
            self.find("wizard-next").click()
            self.wizard_step(step)
        self.find("wizard-next").click()
        self.wait_text("wizard-messages", "Cannot have;")
        self.assertEqual(self.find("wizard-next").text, "Finish")

    def test_guide(self):
        inputs = Select(self.find("guide-input"))
        self.wait.until(lambda b: len(inputs.options) > 0)
        _, out, _ = zelt_order("guide")
        self.assertEqual([o.text for o in inputs.options],
                         [line.split("\t")[0] for line in out.splitlines()])
        inputs.select_by_index(0)
        functions = Select(self.find("guide-function"))
        self.wait.until(lambda b: len(functions.options) > 0)
        functions.select_by_index(0)
        outputs = Select(self.find("guide-output"))
        self.wait.until(lambda b: len(outputs.options) > 0)
        outputs.select_by_index(0)
        self.wait.until(lambda b: self.texts("#guide-results .part"))
        keys = [inputs.first_selected_option.get_attribute("value"),
                functions.first_selected_option.get_attribute("value"),
                outputs.first_selected_option.get_attribute("value")]
        _, out, _ = zelt_order("guide", *keys)
        self.assertEqual(self.texts("#guide-results .part"),
                         [line.split("\t")[0] for line in out.splitlines()])

    def test_decipher(self):
        self.find("decipher-part").send_keys("WTT-420")
        self.find("decipher-suffix").send_keys("29213" + Keys.ENTER)
        self.wait.until(lambda b: self.texts("#decipher-lines li"))
        _, out, _ = zelt_order("decode", "WTT-420", "29213", "--json")
        expected = json.loads(out)
        self.assertEqual(self.texts("#decipher-lines li"), expected["lines"])
        self.assertEqual(self.find("decipher-message").text, expected["message"].strip())

    def test_decipher_a_code_without_separator(self):
        self.find("decipher-part").send_keys("WAL-2R")
        self.find("decipher-suffix").send_keys("WAL-2R149511" + Keys.ENTER)
        self.wait_text("decipher-message", "The order code WAL-2R149511 is rebuilt unchanged.")

    def test_decipher_a_whole_code_and_edit_it(self):
        self.find("decipher-part").send_keys("WSP-2")
        self.find("decipher-suffix").send_keys("WSP-2-2C1" + Keys.ENTER)
        self.wait.until(lambda b: self.texts("#decipher-positions tr"))
        _, out, _ = zelt_order("explain", "WSP-2", "WSP-2-2C1")
        self.assertEqual(len(self.texts("#decipher-positions tr")), len(out.splitlines()) - 2)
        self.find("decipher-edit").click()
        # The wizard walks the code's choices; the tag plate's text is the user's to give.
        self.wait.until(lambda b: self.find("wizard-question").is_displayed() or
                        self.find("wizard-result").is_displayed() or
                        "step 3" in self.find("wizard-title").text)
        state = urllib.parse.parse_qs(urllib.parse.urlparse(self.browser.current_url).fragment)
        self.assertEqual(state["part"], ["WSP-2"])
        self.assertEqual(json.loads(state["answers"][0])[:2],
                         [{"choose": [11]}, {"choose": [], "typeIn": 12}])

    def test_catalogue_text_is_never_markup(self):
        self.find("search").send_keys("<b>x</b><img src=x onerror=alert(1)>")
        self.wait_text("search-status", "0 parts found")
        self.assertEqual(self.browser.find_elements(By.CSS_SELECTOR, "main img, main b"), [])

    def test_every_control_is_labelled_and_fits_a_phone(self):
        unlabelled = self.browser.execute_script("""
            return [...document.querySelectorAll('input, select, textarea')]
              .filter(e => !(e.labels && e.labels.length) && !e.getAttribute('aria-label'))
              .map(e => e.id);""")
        self.assertEqual(unlabelled, [])
        self.browser.set_window_size(390, 844)
        self.find("search").send_keys("tra")
        self.wait.until(lambda b: self.texts("#search-results .part"))
        overflow = self.browser.execute_script(
            "return document.documentElement.scrollWidth - window.innerWidth;")
        self.assertLessEqual(overflow, 0)
        screenshot = os.environ.get("ZELT_SCREENSHOT")
        if screenshot:
            self.browser.set_window_size(1400, 1000)
            self.find("search").send_keys(Keys.BACKSPACE * 3 + "WTT")
            self.open_row("WTT-420")
            self.wizard_step(1)
            self.choose(11)
            self.find("wizard-next").click()
            self.wizard_step(2)
            self.browser.execute_script("window.scrollTo(0, 0)")
            self.browser.save_screenshot(screenshot)


if __name__ == "__main__":
    unittest.main(verbosity=2)
