"""The output's container comes from its extension (or --type), its encoding
from the input where the container allows; a truncated input is a warning,
and --strict makes it an error."""

import os
import random
import re
import struct
import subprocess
import unittest

from support import PLUGHOST, ZANDREL, ToolTest, fixture, read_wav, run, write_wav

BAD_OPTION, LAYOUT, AUDIO = 2, 7, 8
LOSSY = {"mp3", "m1a", "ogg", "oga"}
MONO_ONLY = {"htk", "iff", "svx", "sds", "wve", "xi"}


def known_types():
    """The types plughost names when it meets an extension it does not know."""
    result = run("render", ZANDREL, "in.wav", "out.unknown-type")
    listed = re.search(r"name one of (.*) with --type", result.stderr)
    assert listed, result.stderr
    return listed.group(1).split(", ")


class Containers(ToolTest):
    def setUp(self):
        super().setUp()
        generator = random.Random(12)
        self.frames = [(generator.randint(-30000, 30000), generator.randint(-30000, 30000)) for _ in range(4410)]
        write_wav(self.path("in.wav"), self.frames, encoding="pcm16")
        self.assertRan(run("render", ZANDREL, self.path("in.wav"), self.path("reference.wav"), "--program", "1"))

    def test_every_type_plughost_knows_is_written_and_reads_back(self):
        types = known_types()
        self.assertTrue({"wav", "aif", "aiff", "flac", "ogg", "w64", "caf", "rf64", "au", "raw"} <= set(types))
        for extension in types:
            with self.subTest(extension=extension):
                out = self.path(f"out.{extension}")
                # Opus takes 48 kHz only; the rest takes the input's 44.1 kHz.
                result = run("render", ZANDREL, self.path("in.wav"), out, "--program", "1")
                if extension == "opus":
                    self.assertFailedWith(result, BAD_OPTION, "cannot write OGG opus at 44100 Hz")
                elif extension in MONO_ONLY:
                    self.assertFailedWith(result, LAYOUT, "the output has 2 channels and ")
                    self.assertIn("holds at most 1", result.stderr)
                elif extension == "raw":
                    self.assertRan(result)
                    with open(out, "rb") as f:
                        samples = struct.unpack(f"<{2 * len(self.frames)}h", f.read())
                    _, _, expected = read_wav(self.path("reference.wav"))
                    self.assertEqual(samples, tuple(s for frame in expected for s in frame))
                elif extension in LOSSY:
                    # Noise through a lossy codec comes back changed, but as long and as wide.
                    self.assertRan(result)
                    compared = run("diff", out, self.path("reference.wav"))
                    self.assertRegex(compared.stdout, "^different: first at frame")
                else:
                    self.assertRan(result)
                    self.assertRan(run("diff", out, self.path("reference.wav")))
                if os.path.exists(out):
                    os.remove(out)
        self.assertEqual(sorted(os.listdir(self.folder)), ["in.wav", "reference.wav"])

    def test_the_encoding_is_the_inputs_where_the_container_holds_it_else_the_nearest(self):
        generator = random.Random(34)
        frames = [(generator.uniform(-1, 1), generator.uniform(-1, 1)) for _ in range(2000)]
        write_wav(self.path("float.wav"), frames, encoding="float")
        write_wav(self.path("pcm24.wav"), [(int(a * 8e6), int(b * 8e6)) for a, b in frames], encoding="pcm24")
        cases = [
            # input, output, the WAV encoding it must equal
            ("float.wav", "out.flac", "pcm24"),   # FLAC has no float: its widest PCM
            ("float.wav", "out.aiff", "float"),
            ("float.wav", "out.voc", "pcm16"),
            ("float.wav", "out.w64", "float"),
            ("pcm24.wav", "out.caf", "pcm24"),
            ("pcm24.wav", "out.au", "pcm24"),
            ("pcm24.wav", "out.wav", "pcm24"),
            ("pcm24.wav", "no-extension", "pcm24"),
            ("float.wav", "out.wav", "float"),
        ]
        for source, output, encoding in cases:
            with self.subTest(source=source, output=output):
                self.assertRan(run("render", ZANDREL, self.path(source), self.path(output)))
                expected = self.path(f"expected-{encoding}.wav")
                self.assertRan(run("render", ZANDREL, self.path(source), expected, "--encoding", encoding))
                self.assertRan(run("diff", self.path(output), expected))
                if output.endswith(".wav") or output == "no-extension":
                    self.assertEqual(read_wav(self.path(output))[1], encoding)

    def test_type_wins_over_the_extension_and_an_unknown_one_names_the_known_ones(self):
        self.assertRan(run("render", ZANDREL, self.path("in.wav"), self.path("out.wav"), "--type", "flac"))
        with open(self.path("out.wav"), "rb") as f:
            self.assertEqual(f.read(4), b"fLaC")
        cases = [
            (["out.mp4"], "cannot tell what to write from the extension of"),
            (["out.wav", "--type", "mp4"], "--type: 'mp4' is not one of aif, aifc, aiff, au"),
            (["out.wav", "--encoding", "pcm12"], "--encoding: 'pcm12' is not one of pcm8, pcm16"),
            (["out.flac", "--encoding", "float"], "cannot write FLAC float"),
        ]
        for args, message in cases:
            with self.subTest(args=args):
                self.assertFailedWith(run("render", ZANDREL, self.path("in.wav"), self.path(args[0]), *args[1:]),
                                      BAD_OPTION, message)

    def test_ninety_eight_outputs_fit_a_wav_and_the_message_names_flacs_limit(self):
        write_wav(self.path("mono.wav"), [(x,) for x, _ in self.frames[:100]], encoding="pcm16")
        self.assertRan(run("render", fixture("many_outputs"), self.path("mono.wav"), self.path("many.wav")))
        _, _, got = read_wav(self.path("many.wav"))
        self.assertEqual(len(got[0]), 98)
        self.assertEqual(got[5], (self.frames[5][0],) * 98)
        self.assertFailedWith(run("render", fixture("many_outputs"), self.path("mono.wav"), self.path("many.flac")),
                              LAYOUT, "the output has 98 channels and FLAC holds at most 8")

    @unittest.skipUnless(os.environ.get("ZANDREL_SLOW_TESTS"), "writes 4.4 GB; set ZANDREL_SLOW_TESTS=1")
    def test_a_wav_past_4_gib_is_written_as_rf64(self):
        # A sparse mono input of 1.1 billion frames becomes 4.4 GB of stereo 16-bit output.
        frames = 1_100_000_000
        with open(self.path("huge.wav"), "wb") as f:
            f.write(b"RIFF" + struct.pack("<I", 36 + 2 * frames) + b"WAVEfmt " +
                    struct.pack("<IHHIIHH", 16, 1, 1, 44100, 88200, 2, 16) + b"data" + struct.pack("<I", 2 * frames))
            f.truncate(44 + 2 * frames)
        self.assertRan(run("render", ZANDREL, self.path("huge.wav"), self.path("huge-out.wav"), "--quiet"))
        with open(self.path("huge-out.wav"), "rb") as f:
            head = f.read(48)
        self.assertEqual((head[:4], head[8:16]), (b"RF64", b"WAVEds64"))
        self.assertEqual(struct.unpack("<Q", head[28:36])[0], 4 * frames, "the data size in the ds64 chunk")


class Truncated(ToolTest):
    """Files whose header promises more than they hold, cut from complete ones."""

    def setUp(self):
        super().setUp()
        write_wav(self.path("whole.wav"), [(i / 9000, -i / 9000) for i in range(9000)])

    def cut(self, name, keep):
        with open(self.path(name), "r+b") as f:
            f.truncate(keep)

    def test_an_input_that_ends_early_renders_what_is_there_with_a_warning_or_not_at_all_when_strict(self):
        for extension in ("wav", "aiff", "w64", "au", "rf64"):
            with self.subTest(container=extension):
                name = f"cut.{extension}"
                self.assertRan(run("render", ZANDREL, self.path("whole.wav"), self.path(name)))
                self.cut(name, os.path.getsize(self.path(name)) // 3)
                out = self.path("out.wav")
                strict = run("render", ZANDREL, self.path(name), out, "--strict")
                self.assertFailedWith(strict, AUDIO, "ends after")
                self.assertIn("(--strict)", strict.stderr)
                self.assertFalse(os.path.exists(out))
                result = self.assertRan(run("render", ZANDREL, self.path(name), out))
                found = re.fullmatch(rf"plughost: warning: {re.escape(self.path(name))} ends after (\d+) of 9000 "
                                     r"frames\n", result.stderr)
                self.assertTrue(found, result.stderr)
                held = int(found.group(1))
                self.assertTrue(2000 < held < 4000, held)
                self.assertEqual(len(read_wav(out)[2]), held)
                os.remove(out)

    def test_a_complete_file_or_a_stream_of_open_length_gives_no_warning(self):
        piped = subprocess.run([PLUGHOST, "render", ZANDREL, self.path("whole.wav"), "-"], capture_output=True)
        self.assertEqual((piped.returncode, piped.stderr), (0, b""))
        with open(self.path("stream.wav"), "wb") as f:
            f.write(piped.stdout)
        for name in ("whole.wav", "stream.wav"):
            with self.subTest(input=name):
                result = self.assertRan(run("render", ZANDREL, self.path(name), self.path("out.wav"), "--strict"))
                self.assertEqual(result.stderr, "")


if __name__ == "__main__":
    unittest.main()
