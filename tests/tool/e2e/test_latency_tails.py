"""plughost render on fixture plug-ins with the habits of real-world effects:
a latency announced only once processing starts, an echo whose tail outlives
the input, and inputs that do not match the file's channels."""

import json
import random

from support import (ZANDREL, ToolTest, fixed_seed, fixture, float32_bits, read_wav, run, to_float32,
                     write_wav)

DELAY = 100          # the delay fixture's latency, in frames
ECHO = 6615          # the echo fixture's echo distance: 150 ms, longer than the quiet that ends a tail
ECHO_TAIL = 22050    # and the tail size it reports
QUIET = 1e-6         # -120 dBFS


def noise(frames, channels, seed):
    generator = random.Random(seed)
    return [tuple(to_float32(generator.uniform(-0.9, 0.9)) for _ in range(channels)) for _ in range(frames)]


def bits(frames):
    return [[float32_bits(x) for x in frame] for frame in frames]


def echo_model(frames, extra):
    """y[n] = x[n] + 0.5 y[n - 6615] in float32, over the input and `extra` frames of silence."""
    past = [[0.0] * ECHO for _ in range(2)]
    out = []
    for n in range(len(frames) + extra):
        x = frames[n] if n < len(frames) else (0.0, 0.0)
        frame = []
        for c in range(2):
            y = to_float32(x[c] + to_float32(0.5 * past[c][n % ECHO]))
            past[c][n % ECHO] = y
            frame.append(y)
        out.append(tuple(frame))
    return out


def auto_tail_length(model, input_frames, rate, first_stretch):
    """The frames --tail auto keeps after the input: at least the tail size, then until 100 ms are quiet."""
    quiet_needed, quiet = round(0.1 * rate), 0
    for kept in range(1, 60 * rate + 1):
        frame = model[input_frames + kept - 1]
        quiet = quiet + 1 if all(abs(y) < QUIET for y in frame) else 0
        if kept >= first_stretch and quiet >= quiet_needed:
            return kept
    return 60 * rate


class Latency(ToolTest):
    def test_info_reports_the_latency_announced_after_a_resume_and_one_block(self):
        document = json.loads(self.assertRan(run("info", fixture("delay"), "--json")).stdout)
        self.assertEqual(document["latency"], {"atOpen": 0, "afterProcessing": DELAY})
        self.assertEqual(document["initialDelay"], 0)
        text = self.assertRan(run("info", fixture("delay"))).stdout
        self.assertIn(f"latency       0 samples at open, {DELAY} after a resume and one processed block", text)
        # A plug-in that never changes it says it once.
        self.assertIn("latency       0 samples\n", self.assertRan(run("info", ZANDREL)).stdout)

    def test_the_output_lines_up_with_the_input_whatever_the_blocks_unless_told_not_to(self):
        frames = noise(1000, 2, fixed_seed(7))
        write_wav(self.path("in.wav"), frames)
        cases = [
            ([], frames),
            (["--block", "64", "--random-blocks", "3"], frames),
            (["--block", "30"], frames),  # the latency outlasts the first blocks
            (["--no-latency-compensation"], [(0.0, 0.0)] * DELAY + frames[:-DELAY]),
            (["--tail", "0.01"], frames + [(0.0, 0.0)] * 441),
            (["--no-latency-compensation", "--tail", "0.01"], [(0.0, 0.0)] * DELAY + frames + [(0.0, 0.0)] * 341),
        ]
        for options, expected in cases:
            with self.subTest(options=options):
                self.assertRan(run("render", fixture("delay"), self.path("in.wav"), self.path("out.wav"), *options))
                _, _, got = read_wav(self.path("out.wav"))
                self.assertEqual(len(got), len(expected))
                self.assertEqual(bits(got), bits(expected))

    def test_a_latency_longer_than_the_file_still_gives_a_file_of_the_same_length(self):
        frames = noise(30, 2, fixed_seed(8))
        write_wav(self.path("in.wav"), frames)
        self.assertRan(run("render", fixture("delay"), self.path("in.wav"), self.path("out.wav"), "--block", "7"))
        _, _, got = read_wav(self.path("out.wav"))
        self.assertEqual(bits(got), bits(frames))


class Tails(ToolTest):
    def setUp(self):
        super().setUp()
        self.frames = [(0.5, -0.25)] + [(0.0, 0.0)] * 99
        write_wav(self.path("in.wav"), self.frames)

    def render_echo(self, *options):
        self.assertRan(run("render", fixture("echo"), self.path("in.wav"), self.path("out.wav"), *options))
        return read_wav(self.path("out.wav"))[2]

    def test_without_a_tail_the_output_keeps_the_inputs_length(self):
        self.assertEqual(bits(self.render_echo()), bits(echo_model(self.frames, 0)))

    def test_a_fixed_tail_keeps_that_much_processed_silence(self):
        got = self.render_echo("--tail", "0.25")
        self.assertEqual(bits(got), bits(echo_model(self.frames, 11025)))

    def test_an_automatic_tail_runs_the_tail_size_then_until_100_ms_stay_below_minus_120_dbfs(self):
        model = echo_model(self.frames, 60 * 44100)
        kept = auto_tail_length(model, len(self.frames), 44100, ECHO_TAIL)
        # Between echoes the output is quiet for longer than 100 ms: only the tail size carries it on.
        self.assertLess(auto_tail_length(model, len(self.frames), 44100, 0), ECHO)
        self.assertGreater(kept, ECHO_TAIL)
        got = self.render_echo("--tail", "auto", "--block", "333")
        self.assertEqual(len(got), len(self.frames) + kept)
        self.assertEqual(bits(got), bits(model[:len(got)]))
        self.assertTrue(all(abs(y) < QUIET for frame in got[-4410:] for y in frame))

    def test_an_output_that_never_dies_away_stops_after_60_seconds_with_a_warning(self):
        # Zandrel with the zero gate off turns silence into the mask: a DC offset forever.
        write_wav(self.path("short.wav"), [(0.1, 0.1)] * 10, rate=8000)
        settings = ["--param", "wet mix=1", "--param", "0-correct=0", "--param", "bitstream=0.25"]
        result = self.assertRan(run("render", ZANDREL, self.path("short.wav"), self.path("out.wav"), "--tail", "auto",
                                    *settings))
        self.assertIn("warning: the output had not died away 60 s after the input's end", result.stderr)
        self.assertEqual(len(read_wav(self.path("out.wav"))[2]), 10 + 60 * 8000)
        result = run("render", ZANDREL, self.path("short.wav"), self.path("strict.wav"), "--tail", "auto", "--strict",
                     *settings)
        self.assertEqual(result.returncode, 8)
        self.assertFolderHolds("in.wav", "out.wav", "short.wav")


class Channels(ToolTest):
    def setUp(self):
        super().setUp()
        self.main = noise(500, 2, fixed_seed(11))
        self.side = noise(300, 2, fixed_seed(12))
        write_wav(self.path("main.wav"), self.main)
        write_wav(self.path("side.wav"), self.side)
        write_wav(self.path("side1.wav"), [(s[0],) for s in self.side])

    def render(self, plugin, *options):
        result = run("render", plugin, self.path("main.wav"), self.path("out.wav"), *options)
        self.assertRan(result)
        return read_wav(self.path("out.wav"))[2], result.stderr

    def test_input_channels_pick_and_order_the_files_channels(self):
        got, _ = self.render(fixture("mono"), "--input-channels", "2")
        self.assertEqual(bits(got), bits([(to_float32(0.5 * f[1]),) for f in self.main]))
        got, _ = self.render(ZANDREL, "--input-channels", "2,1")
        self.assertEqual(bits(got), bits([(f[1], f[0]) for f in self.main]))
        got, _ = self.render(ZANDREL, "--input-channels", "2,2")
        self.assertEqual(bits(got), bits([(f[1], f[1]) for f in self.main]))

    def test_a_sidechain_file_feeds_the_inputs_after_the_main_ones_and_is_padded_with_silence(self):
        def product(a, b):
            return to_float32(a * b)
        padded = self.side + [(0.0, 0.0)] * (len(self.main) - len(self.side))
        got, stderr = self.render(fixture("sidechain"), "--sidechain", self.path("side.wav"))
        self.assertEqual(stderr, "")
        self.assertEqual(bits(got), bits([(product(m[0], s[0]), product(m[1], s[1])) for m, s in zip(self.main, padded)]))
        got, _ = self.render(fixture("sidechain"), "--input-channels", "2,1", "--sidechain", self.path("side.wav"))
        self.assertEqual(bits(got), bits([(product(m[1], s[0]), product(m[0], s[1])) for m, s in zip(self.main, padded)]))

    def test_inputs_left_over_get_silence_with_a_warning(self):
        got, stderr = self.render(fixture("sidechain"), "--sidechain", self.path("side1.wav"))
        self.assertIn("warning: the plug-in's input 4 of 4 get silence", stderr)
        self.assertTrue(all(frame[1] == 0.0 for frame in got))
        got, stderr = self.render(ZANDREL, "--input-channels", "1")
        self.assertIn("warning: the plug-in's input 2 of 2 get silence", stderr)
        self.assertEqual(bits(got), bits([(f[0], 0.0) for f in self.main]))
        result = run("render", ZANDREL, self.path("main.wav"), self.path("strict.wav"), "--input-channels", "1",
                     "--strict")
        self.assertEqual(result.returncode, 8)

    def test_channels_that_cannot_be_connected_are_refused_before_any_output(self):
        write_wav(self.path("slow.wav"), [(0.0, 0.0)] * 10, rate=48000)
        cases = [
            ([fixture("mono")], 7, "the file has 2 channels and the plug-in takes 1 input"),
            ([fixture("sidechain")], 7, "the file has 2 channels and the plug-in takes 4 inputs"),
            ([ZANDREL, "--input-channels", "3"], 7, "--input-channels names channel 3, but the file has 2 channels"),
            ([fixture("mono"), "--input-channels", "1,2"], 7, "2 channels would feed 1 input"),
            ([ZANDREL, "--sidechain", self.path("side.wav")], 7, "with the side-chain file's"),
            ([fixture("sidechain"), "--sidechain", self.path("slow.wav")], 2, "must match"),
            ([ZANDREL, "--input-channels", "0"], 2, "--input-channels: 0 is outside"),
        ]
        for options, code, message in cases:
            with self.subTest(options=options):
                result = run("render", options[0], self.path("main.wav"), self.path("out.wav"), *options[1:])
                self.assertFailedWith(result, code, message)
        self.assertFolderHolds("main.wav", "side.wav", "side1.wav", "slow.wav")
