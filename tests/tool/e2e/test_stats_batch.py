"""plughost stats and render --stats on signals whose figures are known, the
warning for NaN and infinite output, and batch renders."""

import filecmp
import json
import math
import os

from support import ZANDREL, ToolTest, fixture, read_wav, run, with_sanitizer_leaving_signals_to_plughost, write_wav

RATE = 48000


def sine(frames, amplitude, frequency=997, rate=RATE):
    return [amplitude * math.sin(2 * math.pi * frequency * n / rate) for n in range(frames)]


class Stats(ToolTest):
    def test_a_minus_6_dbfs_stereo_sine_gives_its_known_figures(self):
        wave = sine(5 * RATE, 0.5)
        write_wav(self.path("sine.wav"), [(x, x) for x in wave], rate=RATE)
        document = json.loads(self.assertRan(run("stats", self.path("sine.wav"), "--json")).stdout)
        self.assertEqual((document["sampleRate"], document["frames"], len(document["channels"])), (RATE, 5 * RATE, 2))
        for name, figures in [("overall", document["overall"])] + [(f"ch {i}", c) for i, c in
                                                                    enumerate(document["channels"])]:
            with self.subTest(name):
                self.assertAlmostEqual(figures["samplePeakDBFS"], -6.02, delta=0.01)
                self.assertAlmostEqual(figures["truePeakDBTP"], -6.0, delta=0.1)
                self.assertAlmostEqual(figures["rmsDBFS"], -9.03, delta=0.01)
                self.assertAlmostEqual(figures["dcOffset"], 0.0, delta=1e-4)
                self.assertAlmostEqual(figures["integratedLUFS"], -6.0, delta=0.1)
                self.assertAlmostEqual(figures["loudnessRangeLU"], 0.0, delta=0.1)
                self.assertEqual((figures["clipped"], figures["nan"], figures["infinite"]), (0, 0, 0))
        text = self.assertRan(run("stats", self.path("sine.wav"))).stdout
        self.assertIn("sample peak  dBFS       -6.02      -6.02      -6.02", text)
        self.assertIn("loudness     LUFS", text)

    def test_channels_are_measured_apart_and_bad_samples_counted(self):
        quiet = sine(3 * RATE, 0.1)
        frames = [(x, 0.0) for x in quiet]
        frames[10:14] = [(1.0, float("nan")), (-1.5, float("inf")), (0.25, float("-inf")), (0.999, 2.0)]
        write_wav(self.path("mixed.wav"), frames, rate=RATE)
        document = json.loads(self.assertRan(run("stats", self.path("mixed.wav"), "--json")).stdout)
        left, right = document["channels"]
        self.assertEqual((left["clipped"], left["nan"], left["infinite"]), (2, 0, 0))
        self.assertEqual((right["clipped"], right["nan"], right["infinite"]), (1, 1, 2))
        self.assertEqual(document["overall"]["clipped"], 3)
        self.assertAlmostEqual(left["samplePeakDBFS"], 20 * math.log10(1.5), delta=1e-6)
        self.assertAlmostEqual(right["samplePeak"], 2.0)
        self.assertLess(right["integratedLUFS"] or -1000, left["integratedLUFS"])

    def test_silence_has_no_decibels(self):
        write_wav(self.path("silence.wav"), [(0.0,)] * RATE, rate=RATE)
        document = json.loads(self.assertRan(run("stats", self.path("silence.wav"), "--json")).stdout)
        self.assertIsNone(document["overall"]["samplePeakDBFS"])
        self.assertIsNone(document["overall"]["integratedLUFS"])
        self.assertIn("-inf", self.assertRan(run("stats", self.path("silence.wav"))).stdout)

    def test_render_prints_the_outputs_figures_and_warns_of_nan_and_infinities(self):
        write_wav(self.path("in.wav"), [(x, x) for x in sine(RATE, 0.5)], rate=RATE)
        result = self.assertRan(run("render", ZANDREL, self.path("in.wav"), self.path("out.wav"), "--stats",
                                    "--param", "master=0.5"))
        self.assertIn("sample peak  dBFS      -12.04", result.stdout)
        # The dry path passes an infinity on: the render says so, and --strict refuses it.
        write_wav(self.path("bad.wav"), [(0.5, float("inf"))] * 10)
        result = self.assertRan(run("render", ZANDREL, self.path("bad.wav"), self.path("bad_out.wav")))
        self.assertIn("plughost: warning: the output holds 10 NaN or infinite samples", result.stderr)
        self.assertEqual(run("render", ZANDREL, self.path("bad.wav"), self.path("strict.wav"), "--strict").returncode, 8)
        self.assertFalse(os.path.exists(self.path("strict.wav")))


class Batch(ToolTest):
    def setUp(self):
        super().setUp()
        self.names = []
        for i in range(5):
            name = f"take{i}.wav"
            write_wav(self.path(name), [(x, -x) for x in sine(4000 + 100 * i, 0.3 + 0.1 * i, 440 + i)])
            self.names.append(name)

    def test_a_batch_gives_the_files_single_renders_give(self):
        settings = ["--program", "1", "--param", "master=0.8"]
        inputs = [self.path(n) for n in self.names]
        self.assertRan(run("render", ZANDREL, *inputs, "--output-dir", self.path("out"), "--jobs", "3", *settings))
        self.assertEqual(sorted(os.listdir(self.path("out"))), self.names)
        for name in self.names:
            self.assertRan(run("render", ZANDREL, self.path(name), self.path("single.wav"), *settings))
            self.assertTrue(filecmp.cmp(self.path("single.wav"), self.path(f"out/{name}"), shallow=False), name)
        # --type chooses the container and the extension.
        self.assertRan(run("render", ZANDREL, *inputs[:2], "--output-dir", self.path("flac"), "--type", "flac"))
        self.assertEqual(sorted(os.listdir(self.path("flac"))), ["take0.flac", "take1.flac"])

    def test_failures_are_summed_up_and_the_first_ones_exit_code_returned(self):
        with open(self.path("notes.wav"), "w") as f:
            f.write("not a sound")
        inputs = [self.path("take0.wav"), self.path("missing.wav"), self.path("notes.wav"), self.path("take1.wav")]
        result = run("render", ZANDREL, *inputs, "--output-dir", self.path("out"), "--jobs", "2")
        self.assertEqual(result.returncode, 3, result.stderr)
        lines = result.stderr.splitlines()
        self.assertIn(f"plughost: {self.path('missing.wav')}: cannot read", result.stderr)
        self.assertIn(f"plughost: {self.path('notes.wav')}: ", result.stderr)
        self.assertEqual(lines[-1], f"plughost: 2 of 4 files failed: {self.path('missing.wav')} (exit 3), "
                                    f"{self.path('notes.wav')} (exit 8)")
        self.assertEqual(sorted(os.listdir(self.path("out"))), ["take0.wav", "take1.wav"])

    def test_a_crash_in_one_file_leaves_the_others_alone(self):
        # The fixture dies in its third block: the short file finishes in two.
        write_wav(self.path("short.wav"), [(0.1, 0.1)] * 600)
        result = run("render", fixture("dies_in_process"), self.path("take0.wav"), self.path("short.wav"),
                     "--output-dir", self.path("out"), "--jobs", "1",
                     env=dict(with_sanitizer_leaving_signals_to_plughost(), ZANDREL_FIXTURE_SIGNAL="segv"))
        self.assertEqual(result.returncode, 128 + 11, result.stderr)
        self.assertIn("the plug-in crashed (SIGSEGV) during processReplacing", result.stderr)
        self.assertEqual(os.listdir(self.path("out")), ["short.wav"])

    def test_inputs_that_would_share_an_output_are_refused_before_anything_runs(self):
        os.mkdir(self.path("other"))
        write_wav(self.path("other/take0.wav"), [(0.0, 0.0)])
        result = run("render", ZANDREL, self.path("take0.wav"), self.path("other/take0.wav"), "--output-dir",
                     self.path("out"))
        self.assertFailedWith(result, 2, "would both be written to")
        self.assertFalse(os.path.exists(self.path("out")))
        self.assertFailedWith(run("render", ZANDREL, self.path("take0.wav"), self.path("out.wav"), self.path("x.wav")),
                              2, "more than one IN needs --output-dir")
