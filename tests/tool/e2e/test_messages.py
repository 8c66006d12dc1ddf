"""What plughost says when a plug-in crashes or is not one it can render, and
the parts of its command line every subcommand shares."""

import os
import shutil
import signal
import struct

from support import ZANDREL, ToolTest, fixture, run, with_sanitizer_leaving_signals_to_plughost, write_wav

BAD_OPTION, MISSING, NOT_PLUGIN, LAYOUT = 2, 3, 4, 7


def portable_executable(bits):
    """The headers of a Windows DLL and nothing more: enough to be recognised."""
    dos = bytearray(64)
    dos[0:2] = b"MZ"
    dos[0x3C:0x40] = struct.pack("<I", 64)
    machine, magic = (0x14C, 0x10B) if bits == 32 else (0x8664, 0x20B)
    coff = struct.pack("<HHIIIHH", machine, 0, 0, 0, 0, 224, 0x2102)
    return bytes(dos) + b"PE\0\0" + coff + struct.pack("<H", magic) + bytes(222)


class Crashes(ToolTest):
    def setUp(self):
        super().setUp()
        write_wav(self.path("in.wav"), [(0.5, 0.25)] * 1000)

    def test_a_crash_inside_the_plug_in_names_the_signal_and_the_call_and_leaves_no_file(self):
        cases = [
            # how the fixture dies, in which call, the subcommand's arguments, the signal
            ("segv", "processReplacing", [], signal.SIGSEGV),
            ("overflow", "processReplacing", [], signal.SIGSEGV),
            ("abort", "processReplacing", [], signal.SIGABRT),
            ("segv", "effOpen", [], signal.SIGSEGV),
            ("segv", "setParameter", ["--param", "0=0.5"], signal.SIGSEGV),
        ]
        for how, call, options, number in cases:
            with self.subTest(how=how, call=call):
                env = dict(with_sanitizer_leaving_signals_to_plughost(), ZANDREL_FIXTURE_SIGNAL=how,
                           ZANDREL_FIXTURE_CALL=call)
                result = run("render", fixture("dies_in_process"), self.path("in.wav"), self.path("out.wav"),
                             "--block", "100", *options, env=env)
                self.assertEqual(result.returncode, -number, result.stderr)
                self.assertEqual(result.stderr,
                                 f"plughost: the plug-in crashed ({signal.Signals(number).name}) during {call}\n")
                self.assertFolderHolds("in.wav")

    def test_an_interruption_is_silent(self):
        result = run("render", fixture("dies_in_process"), self.path("in.wav"), self.path("out.wav"), "--block",
                     "100", env={"ZANDREL_FIXTURE_SIGNAL": "term"})
        self.assertEqual((result.returncode, result.stderr), (-signal.SIGTERM, ""))
        self.assertFolderHolds("in.wav")


class PlugInKinds(ToolTest):
    def setUp(self):
        super().setUp()
        write_wav(self.path("in.wav"), [(0.5, 0.25)] * 100)

    def test_what_cannot_be_rendered_or_loaded_is_named_for_what_it_is(self):
        for bits in (32, 64):
            with open(self.path(f"effect{bits}.dll"), "wb") as f:
                f.write(portable_executable(bits))
        shutil.copy(self.path("effect64.dll"), self.path("renamed.so"))
        bundle = os.path.join(self.folder, "Effect.vst", "Contents", "x86_64-linux")
        os.makedirs(bundle)
        shutil.copy(ZANDREL, os.path.join(bundle, "Effect.so"))
        instrument = fixture("instrument")
        cases = [
            (["render", instrument, self.path("in.wav"), self.path("out.wav")], LAYOUT,
             f"plughost: {instrument} is an instrument; rendering instruments needs MIDI input, which plughost does "
             "not send"),
            (["bench", instrument], LAYOUT, "is an instrument"),
            (["info", self.path("effect32.dll")], NOT_PLUGIN,
             f"plughost: {self.path('effect32.dll')} is a Windows DLL; this plughost loads Linux plug-ins (.so)"),
            (["render", self.path("renamed.so"), self.path("in.wav"), self.path("out.wav")], NOT_PLUGIN,
             "is a Windows DLL; this plughost loads Linux plug-ins (.so)"),
            (["info", self.path("Effect.vst")], MISSING,
             f"it is a folder; a plug-in is a library file, so name the one inside it (such as {bundle}/Effect.so)"),
        ]
        for args, code, message in cases:
            with self.subTest(args=[os.path.basename(a) for a in args]):
                self.assertFailedWith(run(*args), code, message)
        # The instrument still tells what it is.
        self.assertIn("isSynth", self.assertRan(run("info", instrument)).stdout)


class CommandLine(ToolTest):
    def test_version_and_each_subcommands_own_help(self):
        self.assertRegex(self.assertRan(run("--version")).stdout, r"^plughost \d+\.\d+\.\d+\n$")
        for subcommand, own, others in (("render", "--random-blocks", "--tolerance"),
                                        ("diff", "--tolerance", "--random-blocks"),
                                        ("info", "--json", "--warmup")):
            with self.subTest(subcommand=subcommand):
                text = self.assertRan(run(subcommand, "--help")).stdout
                self.assertIn(f"Usage: plughost {subcommand}", text)
                self.assertIn(own, text)
                self.assertNotIn(others, text)
                self.assertNotIn("exit codes", text)

    def test_counts_of_one_are_singular(self):
        write_wav(self.path("mono.wav"), [(0.5,)] * 10)
        write_wav(self.path("three.wav"), [(0.5, 0.5, 0.5)] * 10)
        bench = self.assertRan(run("bench", ZANDREL, "--seconds", "0.01", "--runs", "1", "--warmup", "1",
                                   "--blocks", "64")).stdout
        self.assertIn("1 warm-up run, 1 timed run,", bench)
        shape = run("diff", self.path("mono.wav"), self.path("three.wav")).stdout
        self.assertIn("has 1 channel x 10 frames", shape)
        self.assertIn("has 3 channels x 10 frames", shape)
