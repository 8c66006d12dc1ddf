"""plughost settings beyond an index and a value: parameters by name and by
display text, in the order given, automation from keyframes, and state files."""

import base64
import json
import struct

from support import ZANDREL, ToolTest, fixture, float32_bits, read_wav, run, to_float32, write_wav

MASTER = 6
PARAMETER_NAMES = ["Bitstream", "Dry Mix", "Wet Mix", "Operator", "0-Correct", "1-Stream", "Master"]


def sample_bits(path):
    return [float32_bits(x) for frame in read_wav(path)[2] for x in frame]


class ByName(ToolTest):
    def setUp(self):
        super().setUp()
        write_wav(self.path("in.wav"), [(x / 50, -x / 70) for x in range(-40, 40)])

    def render(self, plugin, out, *options):
        self.assertRan(run("render", plugin, self.path("in.wav"), self.path(out), *options))
        return sample_bits(self.path(out))

    def test_a_name_ignores_case_and_surrounding_spaces_and_means_its_index(self):
        by_index = self.render(ZANDREL, "index.wav", "--program", "1", "--param", "6=0.3", "--param", "1=0.5")
        by_name = self.render(ZANDREL, "name.wav", "--program", "1", "--param", "MASTER=0.3", "--param",
                              "  dry mix =0.5")
        self.assertEqual(by_name, by_index)

    def test_settings_apply_in_the_order_given_across_both_options(self):
        cases = [
            (["--param-text", "gain=0.25", "--param", "0=0.5"], 0.5),
            (["--param", "0=0.5", "--param-text", "Gain=0.25"], 0.25),
            (["--param", "gain=0.75", "--param", "0=0.125"], 0.125),
        ]
        for options, gain in cases:
            with self.subTest(options=options):
                got = self.render(fixture("chunk"), "out.wav", *options)
                expected = [float32_bits(to_float32(gain * x)) for frame in read_wav(self.path("in.wav"))[2]
                            for x in frame]
                self.assertEqual(got, expected)

    def test_unknown_names_and_refused_texts_are_errors_that_say_what_there_is(self):
        cases = [
            (ZANDREL, ["--param", "volume=0.5"], "'volume': ", "no parameter of that name; its parameters: 0 Bitstream, "
                                                               "1 Dry Mix, 2 Wet Mix, 3 Operator"),
            (ZANDREL, ["--param", "7=0.5"], "--param 7: ", "has parameters 0..6"),
            (ZANDREL, ["--param-text", "operator=XOR"], "--param-text operator=XOR: ",
             "did not accept 'XOR' for parameter 3 (Operator); set it with --param instead"),
            (fixture("chunk"), ["--param-text", "gain=loud"], "did not accept 'loud'", "for parameter 0 (Gain)"),
            (ZANDREL, ["--param", "=0.5"], "--param: expected INDEX=VALUE or NAME=VALUE", ""),
        ]
        for plugin, options, *messages in cases:
            with self.subTest(options=options):
                result = run("render", plugin, self.path("in.wav"), self.path("out.wav"), *options)
                for message in messages:
                    self.assertFailedWith(result, 2, message)
        self.assertFolderHolds("in.wav")


def master_in_force(keyframes, frames, step, block):
    """The value at each sample as plughost sets it from keyframes (sample, value):
    worked out afresh at every keyframe, block start and multiple of the step, held between."""
    updates = sorted({s for s, _ in keyframes} | set(range(0, frames, step)) | set(range(0, frames, block)))

    def value(at):
        before = [k for k in keyframes if k[0] <= at]
        after = [k for k in keyframes if k[0] > at]
        if not before:
            return keyframes[0][1]
        s0, v0 = before[-1]  # of two keyframes at one sample, the later
        if not after:
            return v0
        s1, v1 = after[0]
        return to_float32(v0 + (v1 - v0) * ((at - s0) / (s1 - s0)))

    values, current = [], 0
    for n in range(frames):
        while current + 1 < len(updates) and updates[current + 1] <= n:
            current += 1
        values.append(value(updates[current]))
    return values


class Automation(ToolTest):
    FRAMES = 3000

    def setUp(self):
        super().setUp()
        # Half scale through the clean program: the output is half of Master, exactly.
        write_wav(self.path("in.wav"), [(0.5, 0.5)] * self.FRAMES)

    def automate(self, document, *options):
        with open(self.path("moves.json"), "w") as f:
            json.dump(document, f)
        return run("render", ZANDREL, self.path("in.wav"), self.path("out.wav"), "--automation",
                   self.path("moves.json"), *options)

    def test_master_follows_the_keyframes_sample_exactly(self):
        # 0.02 s is sample 882; the move down to 0.25 ends at 1500, where the value jumps to 0.75 and holds.
        document = {" master ": [{"sample": 100, "value": 0.0}, {"time": 0.02, "value": 1.0},
                                 {"sample": 1500, "value": 0.25}, {"sample": 1500, "value": 0.75}]}
        keyframes = [(100, 0.0), (882, 1.0), (1500, 0.25), (1500, 0.75)]
        for step, block in ((32, 512), (1, 512), (7, 100)):
            with self.subTest(step=step, block=block):
                self.assertRan(self.automate(document, "--automation-step", str(step), "--block", str(block)))
                got = [frame[0] * 2 for frame in read_wav(self.path("out.wav"))[2]]
                model = master_in_force(keyframes, self.FRAMES, step, block)
                self.assertEqual(len(got), self.FRAMES)
                self.assertGreater(len(set(model)), (1500 - 100) // step // 2, "the value moves in steps")
                mismatches = [(n, g, m) for n, (g, m) in enumerate(zip(got, model)) if g != m]
                self.assertEqual(mismatches[:5], [])

    def test_a_file_it_cannot_use_is_an_error_naming_the_place(self):
        cases = [
            ("{\"Master\": [", "moves.json is not JSON"),
            (["Master"], "expected an object whose keys name parameters"),
            ({"Volume": [{"time": 0, "value": 1}]}, "moves.json: 'Volume': "),
            ({"Volume": [{"time": 0, "value": 1}]}, "its parameters: 0 Bitstream"),
            ({"Master": []}, "\"Master\": expected an array of keyframes"),
            ({"Master": [{"time": 1, "value": 0}, {"time": 0.5, "value": 1}]},
             "\"Master\", keyframe 2: it comes before the keyframe ahead of it"),
            ({"Master": [{"time": 0, "value": 1.5}]}, "\"Master\", keyframe 1: \"value\" must be a number from 0 to 1"),
            ({"Master": [{"time": 0, "sample": 0, "value": 1}]}, "give either \"time\" or \"sample\""),
            ({"Master": [{"sample": -3, "value": 1}]}, "\"sample\" must be a whole number"),
            ({"Master": [{"time": 0, "value": 1, "curve": "exp"}]}, "unknown member \"curve\""),
            ({"6": [{"time": 0, "value": 1}], "master": [{"time": 0, "value": 1}]}, "automated twice"),
        ]
        for document, message in cases:
            with self.subTest(document=document):
                if isinstance(document, str):
                    with open(self.path("moves.json"), "w") as f:
                        f.write(document)
                    result = run("render", ZANDREL, self.path("in.wav"), self.path("out.wav"), "--automation",
                                 self.path("moves.json"))
                else:
                    result = self.automate(document)
                self.assertFailedWith(result, 2, message)
        self.assertFolderHolds("in.wav", "moves.json")


class State(ToolTest):
    def setUp(self):
        super().setUp()
        write_wav(self.path("in.wav"), [(x / 37, -x / 41) for x in range(-36, 36)])

    def save(self, plugin, name, *options):
        self.assertRan(run("state", plugin, self.path(name), *options))
        with open(self.path(name)) as f:
            return json.load(f)

    def render(self, plugin, out, *options):
        self.assertRan(run("render", plugin, self.path("in.wav"), self.path(out), *options))
        return sample_bits(self.path(out))

    def test_a_saved_state_renders_bit_for_bit_as_the_settings_it_was_made_with(self):
        settings = ["--program", "2", "--param", "master=0.7", "--param", "0=0.3"]
        state = self.save(ZANDREL, "state.json", *settings)
        self.assertEqual(state["plughostState"], 1)
        self.assertEqual(state["plugin"]["uniqueID"]["text"], "QR58")
        self.assertEqual(state["program"], {"index": 2, "name": "+ve Rectifier"})
        self.assertEqual(state["chunk"]["size"], 76, "the whole state, as a chunk")
        master = state["parameters"][MASTER]
        self.assertEqual((master["index"], master["name"].strip(), master["value"]), (MASTER, "Master", 0.7))
        self.assertEqual(master["bits"], "0x%08X" % struct.unpack("<I", float32_bits(0.7))[0])
        self.assertEqual(self.render(ZANDREL, "loaded.wav", "--state", self.path("state.json")),
                         self.render(ZANDREL, "direct.wav", *settings))
        # Saved again from the loaded state: the same document.
        self.assertEqual(self.save(ZANDREL, "again.json", "--state", self.path("state.json")), state)
        # Options after the state change it further.
        self.assertEqual(self.render(ZANDREL, "more.wav", "--state", self.path("state.json"), "--param", "1=1"),
                         self.render(ZANDREL, "direct_more.wav", *settings, "--param", "1=1"))
        for command in (["info", ZANDREL], ["bench", ZANDREL, "--seconds", "0.01", "--runs", "1"]):
            self.assertRan(run(*command, "--state", self.path("state.json")))

    def test_a_chunk_is_saved_in_base64_and_loaded_before_the_parameters(self):
        state = self.save(fixture("chunk"), "state.json", "--param", "gain=0.25")
        chunk = base64.b64decode(state["chunk"]["base64"])
        self.assertEqual(chunk, b"niaG" + struct.pack("<f", 0.25))
        self.assertEqual(self.render(fixture("chunk"), "loaded.wav", "--state", self.path("state.json")),
                         self.render(fixture("chunk"), "direct.wav", "--param", "0=0.25"))
        # The chunk holds what counts: a parameter list that says otherwise is not used.
        state["parameters"][0].update(value=1.0, bits="0x3F800000")
        state["chunk"]["base64"] = base64.b64encode(b"niaG" + struct.pack("<f", 0.125)).decode()
        with open(self.path("edited.json"), "w") as f:
            json.dump(state, f)
        self.assertEqual(self.render(fixture("chunk"), "edited.wav", "--state", self.path("edited.json")),
                         self.render(fixture("chunk"), "eighth.wav", "--param", "0=0.125"))

    def test_without_a_chunk_the_program_comes_first_and_only_differing_parameters_follow(self):
        # The fixture's reading written back lands a step higher: setting the
        # saved readings again would change the sound.
        programs = fixture("programs")
        state = self.save(programs, "low.json", "--program", "1")
        self.assertNotIn("chunk", state)
        self.assertEqual(state["program"], {"index": 1, "name": "Low"})
        self.assertEqual(self.render(programs, "loaded.wav", "--state", self.path("low.json")),
                         self.render(programs, "direct.wav", "--program", "1"))
        self.assertEqual(self.save(programs, "again.json", "--state", self.path("low.json")), state)
        # A parameter whose saved reading differs from its program's is set.
        self.save(programs, "moved.json", "--program", "1", "--param", "0=0.75")
        self.assertNotEqual(self.render(programs, "moved.wav", "--state", self.path("moved.json")),
                            self.render(programs, "low.wav", "--program", "1"))

    def test_a_state_it_cannot_use_is_refused(self):
        zandrel = self.save(ZANDREL, "zandrel.json")
        cases = [
            (fixture("chunk"), zandrel, 2, "holds the state of another plug-in: unique ID QR58 (0x51523538)"),
            (ZANDREL, dict(zandrel, plughostState=2), 2, "at /plughostState: a state format this plughost does not know"),
            (ZANDREL, {k: v for k, v in zandrel.items() if k != "plugin"}, 2, "at /: \"plugin\" is missing"),
            (ZANDREL, dict(zandrel, parameters=[{"index": 9, "value": 0.5}]), 2, "/parameters/0/index: "),
            (ZANDREL, dict(zandrel, parameters=[{"index": 1, "value": 0.5, "bits": "0x3F800000"}]), 2,
             "\"value\" and \"bits\" disagree"),
            (ZANDREL, dict(zandrel, program={"index": 5}), 2, "has no program 5"),
            (ZANDREL, dict(zandrel, chunk={"base64": "no!"}), 2, "/chunk/base64: not base64"),
        ]
        for plugin, document, code, message in cases:
            with self.subTest(message=message):
                with open(self.path("bad.json"), "w") as f:
                    json.dump(document, f)
                result = run("render", plugin, self.path("in.wav"), self.path("out.wav"), "--state",
                             self.path("bad.json"))
                self.assertFailedWith(result, code, message)
        self.assertFailedWith(run("render", ZANDREL, self.path("in.wav"), self.path("out.wav"), "--state",
                                  self.path("missing.json")), 3, "cannot read")
        self.assertFolderHolds("in.wav", "zandrel.json", "bad.json")
