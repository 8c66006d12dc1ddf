"""plughost on third-party Linux plug-ins from Debian's packages, as black
boxes: a flat three-band equaliser (dpf-plugins-vst) leaves a signal as it
was; limiters that announce their latency once processing starts
(lsp-plugins-vst, zam-plugins) render in line with their input; a reverb
(dragonfly-reverb-vst) keeps its tail with --tail auto. Each is skipped when absent."""

import json
import math
import os
import unittest

from support import ToolTest, read_wav, run, write_wav

THIRD_PARTY = os.environ.get("THIRD_PARTY_PLUGIN", "/usr/lib/vst/3BandEQ-vst.so")


@unittest.skipUnless(os.path.exists(THIRD_PARTY),
                     f"{THIRD_PARTY} is not installed (scripts/setup.sh installs dpf-plugins-vst)")
class ThirdParty(ToolTest):
    def test_info_and_render_give_sane_results(self):
        document = json.loads(self.assertRan(run("info", THIRD_PARTY, "--json")).stdout)
        self.assertEqual(document["magic"]["text"], "VstP")
        self.assertEqual((document["numInputs"], document["numOutputs"]), (2, 2))
        self.assertGreater(document["numParams"], 0)
        self.assertTrue(all(p["name"].strip() for p in document["parameters"]), "every parameter has a name")
        self.assertTrue(all(0.0 <= p["value"] <= 1.0 for p in document["parameters"]))

        frames = [(0.5 * math.sin(2 * math.pi * 440 * i / 44100), 0.25 * math.sin(2 * math.pi * 1000 * i / 44100))
                  for i in range(44100)]
        write_wav(self.path("in.wav"), frames)
        self.assertRan(run("render", THIRD_PARTY, self.path("in.wav"), self.path("out.wav"), "--random-blocks", "5"))
        rate, encoding, got = read_wav(self.path("out.wav"))
        self.assertEqual((rate, encoding, len(got)), (44100, "float", len(frames)))
        for channel in (0, 1):
            with self.subTest(channel=channel):
                samples = [f[channel] for f in got]
                self.assertTrue(all(math.isfinite(s) for s in samples))
                rms_in = math.sqrt(sum(f[channel] ** 2 for f in frames) / len(frames))
                rms_out = math.sqrt(sum(s * s for s in samples) / len(samples))
                self.assertAlmostEqual(rms_out / rms_in, 1.0, delta=0.1, msg="a flat equaliser keeps the level")


LIMITERS = [os.environ.get("THIRD_PARTY_LIMITER", "/usr/lib/vst/lsp-plugins/limiter-stereo.so"),
            "/usr/lib/vst/ZaMaximX2-vst.so"]
REVERB = os.environ.get("THIRD_PARTY_REVERB", "/usr/lib/lxvst/DragonflyHallReverb-vst.so")


class Latency(ToolTest):
    def test_limiters_render_in_line_with_their_input(self):
        present = [p for p in LIMITERS if os.path.exists(p)]
        if not present:
            self.skipTest("no limiter with latency installed (scripts/setup.sh installs lsp-plugins-vst, zam-plugins)")
        frames = [(0.0, 0.0)] * 44100
        frames[20000] = (0.25, 0.25)
        write_wav(self.path("click.wav"), frames)
        for plugin in present:
            with self.subTest(plugin=plugin):
                document = json.loads(self.assertRan(run("info", plugin, "--json")).stdout)
                latency = document["latency"]["afterProcessing"]
                self.assertGreater(latency, 0, "the limiter reports its look-ahead")
                self.assertRan(run("render", plugin, self.path("click.wav"), self.path("out.wav")))
                got = read_wav(self.path("out.wav"))[2]
                self.assertEqual(len(got), len(frames))
                loudest = max(range(len(got)), key=lambda i: abs(got[i][0]))
                self.assertEqual(loudest, 20000)
                self.assertRan(run("render", plugin, self.path("click.wav"), self.path("late.wav"),
                                   "--no-latency-compensation"))
                late = read_wav(self.path("late.wav"))[2]
                self.assertEqual(max(range(len(late)), key=lambda i: abs(late[i][0])), 20000 + latency)


@unittest.skipUnless(os.path.exists(REVERB), f"{REVERB} is not installed (scripts/setup.sh installs dragonfly-reverb-vst)")
class Tail(ToolTest):
    def test_an_automatic_tail_keeps_the_reverb_until_it_dies_away(self):
        frames = [(0.0, 0.0)] * 4410
        frames[-100] = (0.5, 0.5)
        write_wav(self.path("click.wav"), frames)
        self.assertRan(run("render", REVERB, self.path("click.wav"), self.path("cut.wav")))
        cut = read_wav(self.path("cut.wav"))[2]
        self.assertEqual(len(cut), len(frames))
        self.assertRan(run("render", REVERB, self.path("click.wav"), self.path("tail.wav"), "--tail", "auto"))
        tail = read_wav(self.path("tail.wav"))[2]
        self.assertGreater(len(tail), len(frames) + 44100, "a hall rings for more than a second")
        self.assertLess(len(tail), len(frames) + 60 * 44100)
        self.assertTrue(all(abs(x) < 1e-6 for frame in tail[-4410:] for x in frame), "the last 100 ms are quiet")
        self.assertTrue(any(abs(x) > 1e-3 for frame in tail[len(frames):] for x in frame), "the tail was kept")


if __name__ == "__main__":
    unittest.main()
