"""A third-party LV2 host, lv2apply, renders through the built bundle, and
plughost finds its output identical to the VST 2 library's render with the
same settings, given in the order the LV2 face applies them."""

import os
import random
import subprocess
import unittest

from support import ZANDREL, ToolTest, run, to_float32, write_wav

LV2_PATH = os.environ["LV2_PATH"]
LV2APPLY = os.environ.get("LV2APPLY", "lv2apply")

# Control ports with the VST 2 parameter each carries, in the order the LV2
# face applies them: Operator and 1-Stream, the others, Bitstream last.
APPLY_ORDER = [("operator", 3), ("stream", 5), ("dry", 1), ("wet", 2), ("zero_correct", 4), ("master", 6),
               ("bitstream", 0)]

SETTINGS = {
    "the defaults": {},
    "XOR with a mask from the offset form": {"operator": 0.1, "bitstream": 0.75, "wet": 1.0, "dry": 0.0},
    "AND with a run from the left": {"operator": 0.3, "stream": 0.6, "bitstream": 0.4, "wet": 0.7, "dry": 0.2},
    "OR with the gate off": {"operator": 0.5, "zero_correct": 0.0, "bitstream": 0.0, "wet": 1.0, "master": 0.5},
    "rotation by 13": {"operator": 1.0, "bitstream": 0.83, "wet": 0.9, "dry": 0.4, "master": 0.8},
    "shift right by one, mid-step": {"operator": 0.8, "bitstream": 0.09375, "wet": 1.0, "dry": 0.0},
}

DEFAULTS = {"bitstream": 0.5, "dry": 1.0, "wet": 0.0, "operator": 0.0, "zero_correct": 1.0, "stream": 0.0,
            "master": 1.0}


def exact(x):
    """The float32 value as a decimal both hosts parse to the same float."""
    return repr(to_float32(x))


class Lv2Apply(ToolTest):
    def setUp(self):
        super().setUp()
        generator = random.Random(0x1F2A)
        frames = [(x, -x) for x in (0.0, -0.0, 1.0, -1.0, 0.5, 1.5, -2.0, 1e-30, 0.3, float("nan"))]
        frames += [(generator.uniform(-1.2, 1.2), generator.uniform(-1.2, 1.2)) for _ in range(20000)]
        write_wav(self.path("in.wav"), frames)

    def lv2apply(self, out, values):
        args = [LV2APPLY, "-i", self.path("in.wav"), "-o", out]
        for symbol, value in values.items():
            args += ["-c", symbol, exact(value)]
        result = subprocess.run(args + ["urn:zandrel:bitwise"], capture_output=True, text=True, timeout=300,
                                env=dict(os.environ, LV2_PATH=LV2_PATH))
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)

    def test_lv2apply_renders_what_the_vst_library_renders(self):
        for name, changes in SETTINGS.items():
            with self.subTest(name):
                values = dict(DEFAULTS, **changes)
                self.lv2apply(self.path("lv2.wav"), values)
                params = [arg for symbol, index in APPLY_ORDER for arg in ("--param", f"{index}={exact(values[symbol])}")]
                self.assertRan(run("render", ZANDREL, self.path("in.wav"), self.path("vst.wav"), "--quiet", *params))
                result = run("diff", self.path("lv2.wav"), self.path("vst.wav"))
                self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
                self.assertIn("identical", result.stdout)


if __name__ == "__main__":
    unittest.main()
