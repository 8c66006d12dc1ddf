"""The page in headless Chromium, served on 127.0.0.1 as scripts/web.sh
serves it: it loads and runs without a console error, every control is
reachable and operable by keyboard, and the download's offline render of a
test sound through each program equals plughost's render bit for bit."""

import base64
import functools
import http.server
import os
import shutil
import subprocess
import tempfile
import threading
import time
import unittest

from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys
from selenium.webdriver.support.ui import Select, WebDriverWait

PAGE = os.environ["PAGE"]
PLUGHOST = os.environ["PLUGHOST"]
PLUGIN = os.environ["ZANDREL_PLUGIN"]
ARTIFACTS = os.environ["ARTIFACTS"]

# Chromium as root needs no sandbox, and the network is closed.
CHROMIUM_FLAGS = ["--headless", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
                  "--disable-background-networking", "--disable-component-update", "--disable-sync",
                  "--disable-dev-shm-usage", "--window-size=1100,1300", "--autoplay-policy=no-user-gesture-required"]

# Every control of the page, in the order Tab reaches it.
CONTROLS = ["file", "sound-chord", "sound-noise", "sound-sweep", "play", "stop", "loop", "bypass", "program",
            "p0", "p1", "p2", "p3", "p4", "p5", "p6", "format", "download"]


class QuietHandler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {".html": "text/html", ".js": "text/javascript", ".css": "text/css",
                      ".wasm": "application/wasm", "": "application/octet-stream"}

    def log_message(self, *args):
        pass


def wav_data(path):
    """The bytes of a WAV file's data chunk, whatever other chunks it holds."""
    with open(path, "rb") as f:
        riff = f.read()
    at = 12
    while at + 8 <= len(riff):
        size = int.from_bytes(riff[at + 4:at + 8], "little")
        if riff[at:at + 4] == b"data":
            return riff[at + 8:at + 8 + size]
        at += 8 + size + (size & 1)
    raise AssertionError(f"{path} has no data chunk")


class Page(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.mkdtemp(prefix="zandrel-page-")
        os.makedirs(ARTIFACTS, exist_ok=True)
        cls.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0),
                                                     functools.partial(QuietHandler, directory=PAGE))
        threading.Thread(target=cls.server.serve_forever, daemon=True).start()
        options = webdriver.ChromeOptions()
        options.binary_location = shutil.which("chromium") or "/usr/bin/chromium"
        for flag in CHROMIUM_FLAGS + [f"--user-data-dir={cls.folder}/profile"]:
            options.add_argument(flag)
        options.set_capability("goog:loggingPrefs", {"browser": "ALL"})
        options.add_experimental_option("prefs", {"download.default_directory": f"{cls.folder}/downloads",
                                                  "download.prompt_for_download": False})
        cls.browser = webdriver.Chrome(service=Service(os.environ["CHROMEDRIVER"]), options=options)
        cls.browser.set_script_timeout(120)
        cls.address = f"http://127.0.0.1:{cls.server.server_port}/index.html"

    @classmethod
    def tearDownClass(cls):
        cls.browser.quit()
        cls.server.shutdown()
        shutil.rmtree(cls.folder, ignore_errors=True)

    def setUp(self):
        self.browser.get(self.address)
        WebDriverWait(self.browser, 30).until(
            lambda b: b.execute_script("return document.body.dataset.ready === 'true'"))
        self.browser.find_element(By.ID, "sound-chord").click()

    def tearDown(self):
        problems = [entry["message"] for entry in self.browser.get_log("browser")
                    if entry["level"] in ("SEVERE", "WARNING")]
        self.assertEqual(problems, [], "the console reported problems")

    def text(self, element_id):
        return self.browser.execute_script("return document.getElementById(arguments[0]).textContent", element_id)

    def render(self, bits):
        """The download's render of the current sound as a WAV file, and the sound itself."""
        script = """
            const [bits, done] = arguments;
            const encode = (buffer) => {
              let text = '';
              const bytes = new Uint8Array(buffer);
              for (let i = 0; i < bytes.length; i += 0x8000)
                text += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
              return btoa(text);
            };
            Promise.all([import('./wav.js'), zandrelPage.renderWav(bits)]).then(([wav, rendered]) => {
              const sound = zandrelPage.sound();
              done([encode(wav.encodeWav(sound.channels, sound.sampleRate, 32)), encode(rendered)]);
            }).catch((error) => done(String(error)));"""
        result = self.browser.execute_async_script(script, bits)
        self.assertIsInstance(result, list, result)
        return [base64.b64decode(part) for part in result]

    def expect_plughost_render(self, name, program, bits, extra=()):
        source, rendered = self.render(bits)
        paths = {kind: os.path.join(self.folder, f"{name}-{kind}.wav") for kind in ("in", "page", "native")}
        for kind, data in (("in", source), ("page", rendered)):
            with open(paths[kind], "wb") as f:
                f.write(data)
        subprocess.run([PLUGHOST, "render", PLUGIN, paths["in"], paths["native"], "--quiet",
                        "--program", str(program), *extra], check=True)
        diff = subprocess.run([PLUGHOST, "diff", paths["native"], paths["page"]], capture_output=True, text=True)
        self.assertEqual(diff.returncode, 0, diff.stdout + diff.stderr)
        self.assertEqual(wav_data(paths["page"]), wav_data(paths["native"]), f"program {program}")

    def test_offline_render_of_each_program_equals_the_native_render(self):
        programs = Select(self.browser.find_element(By.ID, "program"))
        for program in range(5):
            with self.subTest(program=program):
                programs.select_by_value(str(program))
                self.expect_plughost_render(f"program{program}", program, 32)

    def test_sixteen_bit_download_equals_the_native_16_bit_render(self):
        self.browser.find_element(By.ID, "sound-noise").click()
        Select(self.browser.find_element(By.ID, "program")).select_by_value("3")
        self.expect_plughost_render("pcm16", 3, 16, ["--encoding", "pcm16"])

    def test_download_button_saves_the_render(self):
        Select(self.browser.find_element(By.ID, "program")).select_by_value("1")
        Select(self.browser.find_element(By.ID, "format")).select_by_value("32")
        self.browser.find_element(By.ID, "download").click()
        saved = os.path.join(self.folder, "downloads", "Chord-zandrel-32bit.wav")
        deadline = time.monotonic() + 60
        while not os.path.exists(saved) and time.monotonic() < deadline:
            time.sleep(0.1)
        time.sleep(0.5)
        self.assertTrue(os.path.exists(saved), os.listdir(os.path.dirname(saved)) if os.path.isdir(
            os.path.dirname(saved)) else "no downloads")
        _, rendered = self.render(32)
        with open(saved, "rb") as f:
            self.assertEqual(f.read(), rendered)

    def test_every_control_is_reachable_and_operable_by_keyboard(self):
        self.browser.execute_script("document.activeElement.blur(); window.scrollTo(0, 0)")
        reached = []
        for _ in range(2 * len(CONTROLS)):
            ActionChains(self.browser).send_keys(Keys.TAB).perform()
            reached.append(self.browser.switch_to.active_element.get_attribute("id"))
        self.assertEqual([c for c in CONTROLS if c not in reached], [], f"Tab reached {reached}")
        for control in CONTROLS:
            label = self.browser.execute_script(
                "const e = document.getElementById(arguments[0]);"
                "return (e.labels && e.labels.length ? e.labels[0].textContent : e.textContent).trim()", control)
            self.assertNotEqual(label, "", f"{control} has no label")

        # Program 0, then by keyboard: Dry Mix to its bottom, Operator to its last choice.
        Select(self.browser.find_element(By.ID, "program")).select_by_value("0")
        self.browser.find_element(By.ID, "p1").send_keys(Keys.HOME)
        self.assertEqual(self.text("p1-text"), "-oo dB")
        self.assertEqual(self.text("p0-name"), "Bitstream")
        self.browser.find_element(By.ID, "p3").send_keys(Keys.END)
        self.assertEqual(self.text("p3-text"), "Roll Left")
        self.assertEqual(self.text("p0-name"), "Distance")

        # The artifact: the page with a program whose curve shows.
        Select(self.browser.find_element(By.ID, "program")).select_by_value("2")
        self.browser.execute_script("document.activeElement.blur(); window.scrollTo(0, 0)")
        self.browser.save_screenshot(os.path.join(ARTIFACTS, "page.png"))

    def test_the_mask_follows_stream_moved_after_bitstream(self):
        # Program 0 leaves Bitstream at 0.5, mask 0; 1-Stream moved afterwards
        # builds the mask again from it, as the LV2 face does: 8 ones.
        Select(self.browser.find_element(By.ID, "program")).select_by_value("0")
        self.assertEqual(self.text("p0-text"), "0")
        stream = self.browser.find_element(By.ID, "p5")
        stream.send_keys(Keys.ARROW_DOWN)
        self.assertEqual(self.text("p5-text"), "From Left")
        self.assertEqual(self.text("p0-text"), "FF00")
        stream.send_keys(Keys.ARROW_DOWN)
        self.assertEqual(self.text("p0-text"), "FF")


if __name__ == "__main__":
    unittest.main()
