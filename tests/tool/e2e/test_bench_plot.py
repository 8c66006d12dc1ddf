"""plughost bench and plot on the built plug-in."""

import re
import xml.etree.ElementTree as ElementTree

from support import ZANDREL, ToolTest, fixture, run

SVG = "{http://www.w3.org/2000/svg}"


class Bench(ToolTest):
    def test_reports_the_median_and_fastest_run_per_channel_sample_for_each_block_size(self):
        out = self.assertRan(run("bench", ZANDREL, "--seconds", "0.05", "--runs", "3", "--warmup", "1")).stdout
        self.assertIn("2205 frames a run at 44100 Hz into 2 outputs, 1 warm-up run, 3 timed runs", out)
        header = next(line for line in out.splitlines() if line.split()[:1] == ["block"])
        self.assertEqual(header.split(), ["block", "median", "ms", "min", "ms", "median", "ns/sample", "min",
                                          "ns/sample", "x", "real-time"])
        rows = [line.split() for line in out.splitlines() if re.match(r"\s+\d+\s", line)]
        self.assertEqual([int(r[0]) for r in rows], [32, 64, 512, 4096])
        frames, channels = 2205, 2
        for block, median, minimum, per_sample_median, per_sample_minimum, realtime in rows:
            with self.subTest(block=block):
                self.assertGreater(float(minimum), 0)
                self.assertLessEqual(float(minimum), float(median))
                # Per channel sample: a run's time over frames x outputs, not over frames (the
                # milliseconds are printed to 0.0001, which the delta allows for).
                self.assertAlmostEqual(float(per_sample_median), float(median) * 1e6 / (frames * channels),
                                       delta=0.01 * float(per_sample_median) + 0.00005e6 / (frames * channels))
                self.assertLessEqual(float(per_sample_minimum), float(per_sample_median))
                self.assertGreater(float(realtime), 1, "a bit operation per sample runs faster than real time")


class Plot(ToolTest):
    def panels(self, path):
        """Title and the curve in signal units, for each panel of the picture."""
        root = ElementTree.parse(path).getroot()
        elements = list(root)
        panels = []
        for i, element in enumerate(elements):
            if element.tag == SVG + "text" and element.get("font-weight") == "bold":
                frame = next(e for e in elements[i + 1:] if e.tag == SVG + "rect")
                left, top, size = (float(frame.get(k)) for k in ("x", "y", "width"))
                panel = []
                for e in elements[i + 1:]:
                    if e.tag == SVG + "text" and e.get("font-weight") == "bold":
                        break
                    panel.append(e)
                # The largest output label, left of the frame, is the top of the output range.
                top_value = max(float(e.text) for e in panel if e.tag == SVG + "text" and
                                e.get("text-anchor") == "end" and float(e.get("x")) < left)
                vertices = []
                for e in panel:
                    if e.tag == SVG + "polyline":
                        pairs = (p.split(",") for p in e.get("points").split())
                        vertices += [((float(x) - left) / size * 2 - 1,
                                      top_value - (float(y) - top) / size * 2 * top_value) for x, y in pairs]
                panels.append((element.text, vertices))
        return panels

    @staticmethod
    def along(vertices, steps=50):
        """Points on the drawn line, not only its corners."""
        for (x0, y0), (x1, y1) in zip(vertices, vertices[1:]):
            for k in range(steps + 1):
                yield x0 + (x1 - x0) * k / steps, y0 + (y1 - y0) * k / steps

    def test_one_panel_per_program_each_showing_its_curve(self):
        self.assertRan(run("plot", ZANDREL, self.path("programs.svg"), "--programs"))
        panels = self.panels(self.path("programs.svg"))
        self.assertEqual([title for title, _ in panels],
                         ["0: Zandrel", "1: Inverter", "2: +ve Rectifier", "3: -ve Rectifier", "4: -6 dB"])
        expected = {
            "0: Zandrel": lambda x: x,
            "1: Inverter": lambda x: -x,
            "2: +ve Rectifier": lambda x: x if x >= 0 else x + 1,
            "3: -ve Rectifier": lambda x: x if x < 0 else x - 1,
            "4: -6 dB": lambda x: x / 2,
        }
        for title, vertices in panels:
            with self.subTest(title=title):
                # Away from the jumps at 0 and at +1 (where +1.0 wraps to -32768), the drawn line is the curve.
                inner = [(x, y) for x, y in self.along(vertices) if 0.02 < abs(x) < 0.98]
                self.assertGreater(len(inner), 0)
                for x, y in inner:
                    self.assertAlmostEqual(y, expected[title](x), delta=0.02, msg=f"at {x}")

    def test_bit_structure_shows_and_the_file_stays_small(self):
        # XOR with the mask 0x199B (parameter 0 at 0.6), wet only: a staircase of many steps.
        self.assertRan(run("plot", ZANDREL, self.path("xor.svg"), "--param", "0=0.6", "--param", "1=0",
                           "--param", "2=1"))
        (title, points), = self.panels(self.path("xor.svg"))
        self.assertEqual(title, "Zandrel")
        # The settings that differ from the program's are named under the title.
        settings = [e.text for e in ElementTree.parse(self.path("xor.svg")).getroot() if e.get("class") == "settings"]
        self.assertEqual(settings, ["Bitstream 199B, Dry Mix -oo dB, Wet Mix 0.000000 dB"])
        turns = sum(1 for a, b, c in zip(points, points[1:], points[2:]) if (b[1] - a[1]) * (c[1] - b[1]) < 0)
        self.assertGreater(turns, 30, "the steps of the mask's bits are drawn")
        with open(self.path("xor.svg"), "rb") as f:
            self.assertLess(len(f.read()), 64 * 1024)

    def test_every_label_sits_on_its_tick_and_the_corner_labels_keep_apart(self):
        # Master at full and dry at 1 with a wet path: outputs up to 1.5 need ticks other than halves of 1.5.
        self.assertRan(run("plot", ZANDREL, self.path("loud.svg"), "--program", "1", "--param", "dry mix=1"))
        root = ElementTree.parse(self.path("loud.svg")).getroot()
        frame = next(e for e in root if e.tag == SVG + "rect" and e.get("stroke"))
        top, size = float(frame.get("y")), float(frame.get("height"))
        lines = [e for e in root if e.tag == SVG + "line" and e.get("class") == "grid"]
        heights = sorted({float(e.get("y1")) for e in lines if e.get("y1") == e.get("y2")})
        labels = [e for e in root if e.tag == SVG + "text" and e.get("text-anchor") == "end"
                  and float(e.get("x")) < float(frame.get("x"))]
        values = [float(e.text) for e in labels]
        self.assertEqual(len(values), len(heights))
        top_value = max(values)
        for label, value in zip(labels, values):
            with self.subTest(label=label.text):
                self.assertEqual(label.text, "%g" % value, "no rounded stand-ins such as 0.8 for 0.75")
                at = top + (top_value - value) / (2 * top_value) * size
                self.assertIn(round(at, 1), [round(h, 1) for h in heights])
        # The lowest output label stands above the frame's bottom, where the first input label hangs below it.
        lowest = min(labels, key=lambda e: float(e.text))
        self.assertLessEqual(float(lowest.get("y")), top + size)
        first_input = next(e for e in root if e.tag == SVG + "text" and e.get("text-anchor") == "start")
        self.assertEqual(first_input.text, "-1")
        self.assertGreater(float(first_input.get("y")) - 10, top + size - 1)
        legends = [e.text for e in root if e.get("class") == "legend"]
        self.assertEqual(legends, ["output = input"])

    def test_a_chosen_output_channel_is_drawn_and_memory_is_warned_of(self):
        result = self.assertRan(run("plot", fixture("mono"), self.path("mono.svg"), "--channel", "1"))
        self.assertEqual(result.stderr, "")
        (_, points), = self.panels(self.path("mono.svg"))
        for x, y in self.along(points):
            self.assertAlmostEqual(y, x / 2, delta=0.02)
        self.assertFailedWith(run("plot", fixture("mono"), self.path("two.svg"), "--channel", "2"), 2,
                              "--channel 2: ")
        result = self.assertRan(run("plot", fixture("delay"), self.path("delay.svg")))
        self.assertIn("plughost: warning: ", result.stderr)
        self.assertIn("has memory", result.stderr)
        self.assertEqual(self.assertRan(run("plot", ZANDREL, self.path("z.svg"), "--programs")).stderr, "")
