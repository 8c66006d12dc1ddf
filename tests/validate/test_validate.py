"""plughost validate as a process: fixture plug-ins that each break one rule
fail exactly the check for it, a sound fixture and our plug-in pass, and the
runs themselves (exit codes, JSON, seeds, timeouts) behave."""

import concurrent.futures
import json
import os
import shlex
import shutil
import subprocess
import tempfile
import time
import unittest

PLUGHOST = os.environ["PLUGHOST"]
EMULATOR = shlex.split(os.environ.get("PLUGHOST_EMULATOR", ""))
ZANDREL = os.environ["ZANDREL_PLUGIN"]
FIXTURES = os.environ["VALIDATE_FIXTURES"]
SUFFIX = os.environ.get("FIXTURE_SUFFIX", ".so")
UNDER_WINE = bool(EMULATOR)
# A sanitizer owns the mutex functions: locks are not checked there.
SANITIZED = os.environ.get("VALIDATE_SANITIZED") == "1"


def fixture(fault):
    return os.path.join(FIXTURES, fault + SUFFIX)


def validate(*args, timeout=600):
    """plughost validate ARGS; the completed process and its JSON report."""
    with tempfile.TemporaryDirectory(prefix="validate-test-") as folder:
        report = os.path.join(folder, "report.json")
        result = subprocess.run([*EMULATOR, PLUGHOST, "validate", *map(str, args), "--json", report],
                                capture_output=True, text=True, timeout=timeout)
        data = None
        if os.path.exists(report):
            with open(report, encoding="utf-8") as f:
                data = json.load(f)
        return result, data


def statuses(report):
    return {c["name"]: c["status"] for c in report["checks"]}


# fault, the check it breaks, its status at strictness 5 and at 10; a habit
# that is no fault passes its check.
ROWS = [
    ("text_overrun", "texts.parameter-names", "WARN", "FAIL"),
    ("text_far_overrun", "texts.parameter-displays", "FAIL", "FAIL"),
    ("text_unterminated", "texts.parameter-labels", "FAIL", "FAIL"),
    ("rename_reads_past", "texts.rename", "FAIL", "FAIL"),
    ("allocates_in_process", "realtime.allocation", "FAIL", "FAIL"),
    ("locks_in_process", "realtime.locks", *(("SKIP", "SKIP") if SANITIZED else ("FAIL", "FAIL"))),
    ("nan_output", "params.random-sets", "FAIL", "FAIL"),
    ("denormal_output", "params.random-sets", "WARN", "WARN"),
    ("crash_on_empty_block", "process.frame-counts", "FAIL", "FAIL"),
    ("modifies_input", "process.input-untouched", "FAIL", "FAIL"),
    ("writes_past_frames", "process.guard-zones", "FAIL", "FAIL"),
    ("in_place_differs", "process.in-place", "FAIL", "FAIL"),
    ("accumulate_replaces", "process.accumulate", "FAIL", "FAIL"),
    ("block_partition_variant", "process.block-partition", "WARN", "WARN"),
    ("shares_state", "lifecycle.independence", "FAIL", "FAIL"),
    ("keeps_module_state", "lifecycle.independence", "FAIL", "FAIL"),
    ("leaks_state_to_new_instances", "lifecycle.open-close", "FAIL", "FAIL"),
    ("limits_live_instances", "lifecycle.many-instances", "FAIL", "FAIL"),
    ("hangs_in_suspend", "lifecycle.suspend-resume", "FAIL", "FAIL"),
    ("crash_at_odd_rate", "lifecycle.sample-rates", "FAIL", "FAIL"),
    ("crash_on_larger_block", "lifecycle.larger-block", "WARN", "FAIL"),
    ("races_parameters", "threads.parameter-race", "FAIL", "FAIL"),
    ("readback_mismatch", "params.grid", "WARN", "WARN"),
    ("crash_out_of_range_value", "params.out-of-range", "FAIL", "FAIL"),
    ("crash_on_bad_index", "params.bad-indices", "WARN", "FAIL"),
    ("program_number_wrong", "programs.select", "FAIL", "FAIL"),
    ("rename_ignored", "programs.rename", "WARN", "FAIL"),
    ("chunk_ignored", "state.restore", "FAIL", "FAIL"),
    ("record_changes", "load.record-stable", "FAIL", "FAIL"),
    ("latency_unannounced", "load.record-stable", "FAIL", "FAIL"),
    ("latency_on_resume", "load.record-stable", "PASS", "PASS"),
    ("null_get_parameter", "load.record", "FAIL", "FAIL"),
    ("crash_without_version", "load.refuse-host", "FAIL", "FAIL"),
    ("slow_entry", "load.entry", "WARN", "WARN"),
    ("calls_host_in_process", "host.calls", "WARN", "WARN"),
    ("crash_on_query", "dispatch.queries", "FAIL", "FAIL"),
    ("crash_on_unknown_opcode", "dispatch.unknown-opcodes", "WARN", "FAIL"),
]


def parallel(jobs):
    """Runs the callables two at a time (the machine's cores), results in order."""
    with concurrent.futures.ThreadPoolExecutor(max_workers=2) as pool:
        return list(pool.map(lambda job: job(), jobs))


class Fixtures(unittest.TestCase):
    def test_each_broken_rule_is_found_by_its_check_at_strictness_5_and_10(self):
        jobs = []
        for fault, check, _, _ in ROWS:
            for strictness in (5, 10):
                jobs.append(lambda f=fault, c=check, s=strictness: validate(
                    fixture(f), "--only", c, "--strictness", s, "--seed", 11, "--timeout-ms", 4000))
        results = iter(parallel(jobs))
        for fault, check, at5, at10 in ROWS:
            for strictness, expected in ((5, at5), (10, at10)):
                result, report = next(results)
                with self.subTest(fault=fault, strictness=strictness):
                    self.assertIsNotNone(report, f"exit {result.returncode}\n{result.stdout}{result.stderr}")
                    self.assertEqual(statuses(report), {check: expected}, result.stdout)
                    self.assertEqual(result.returncode, 1 if expected == "FAIL" else 0, result.stdout)

    def test_the_sound_fixture_passes_every_check_at_strictness_10(self):
        result, report = validate(fixture("sound"), "--strictness", 10, "--seed", 3)
        self.assertEqual(result.returncode, 0, result.stdout)
        found = statuses(report)
        if SANITIZED:
            self.assertEqual(found.pop("realtime.locks"), "SKIP")
        self.assertEqual(set(found.values()), {"PASS"}, result.stdout)

    def test_a_broken_fixture_fails_only_its_own_check_in_a_full_run(self):
        for fault, check in (("writes_past_frames", "process.guard-zones"), ("shares_state", "lifecycle.independence"),
                             ("allocates_in_process", "realtime.allocation")):
            with self.subTest(fault=fault):
                result, report = validate(fixture(fault), "--strictness", 10, "--seed", 5)
                failed = {n for n, s in statuses(report).items() if s == "FAIL"}
                self.assertEqual(failed, {check}, result.stdout)

    def test_a_crash_names_the_signal_and_the_call_it_happened_in(self):
        result, report = validate(fixture("crash_on_empty_block"), "--only", "process.frame-counts")
        (entry,) = report["checks"]
        self.assertIn("crashed", entry["detail"])
        self.assertIn("processReplacing(2 inputs, 2 outputs, 0 frames)", entry["detail"])
        self.assertIn("process.frame-counts", result.stdout)

    def test_a_hang_ends_at_the_timeout_and_the_run_goes_on(self):
        start = time.monotonic()
        result, report = validate(fixture("hangs_in_suspend"), "--only", "lifecycle.suspend-resume,load.record",
                                  "--timeout-ms", 1500)
        self.assertLess(time.monotonic() - start, 60)
        self.assertEqual(statuses(report), {"load.record": "PASS", "lifecycle.suspend-resume": "FAIL"}, result.stdout)
        entry = next(c for c in report["checks"] if c["status"] == "FAIL")
        self.assertIn("timed out", entry["detail"])
        self.assertIn("effMainsChanged", entry["detail"])


class Zandrel(unittest.TestCase):
    def test_our_plugin_fails_nothing_at_strictness_10(self):
        result, report = validate(ZANDREL, "--strictness", 10)
        self.assertEqual(result.returncode, 0, result.stdout)
        found = statuses(report)
        self.assertNotIn("FAIL", found.values(), result.stdout)
        # The top of the Bitstream slider wraps to 8000, which reads back as 0: by design.
        self.assertEqual({n for n, s in found.items() if s == "WARN"}, {"params.grid"}, result.stdout)
        # Its state, saved as a chunk, restores into a fresh instance.
        self.assertEqual(found["state.restore"], "PASS", result.stdout)
        skipped = {"realtime.locks"} if SANITIZED else set()
        self.assertEqual({n for n, s in found.items() if s == "SKIP"}, skipped, result.stdout)


class Runs(unittest.TestCase):
    def test_exit_codes_say_why_nothing_could_be_validated(self):
        with tempfile.TemporaryDirectory() as folder:
            text = os.path.join(folder, "notes" + SUFFIX)
            with open(text, "w") as f:
                f.write("not a library\n")
            # A library of the other system: an ELF header under Wine, a PE one natively.
            foreign = os.path.join(folder, "foreign" + SUFFIX)
            with open(foreign, "wb") as f:
                f.write((b"\x7fELF\x02\x01\x01" if UNDER_WINE else b"MZ") + bytes(62))
            plugin = os.path.join(folder, "copy" + SUFFIX)
            shutil.copyfile(fixture("sound"), plugin)
            cases = [
                ("missing file", [os.path.join(folder, "absent" + SUFFIX)], 3, "cannot read"),
                ("a folder", [folder], 3, "it is a folder"),
                ("not a library", [text], 4, "is not a plug-in"),
                ("a library of another system", [foreign], 4, "this plughost loads"),
                ("entry returns null", [fixture("returns_null")], 5, "created no instance"),
                ("wrong magic", [fixture("bad_magic")], 6, "magic"),
                ("strictness out of range", [ZANDREL, "--strictness", 11], 2, "--strictness"),
                ("unknown check", [ZANDREL, "--only", "texts.nonsense"], 2, "texts.nonsense"),
                ("no plug-in", [], 2, "missing"),
                ("report in place of the plug-in", [plugin, "--json", plugin], 2, "another file"),
                ("report not writable", [ZANDREL, "--only", "load.record", "--json",
                                         os.path.join(folder, "absent", "report.json")], 8, "report.json"),
            ]
            for name, args, code, message in cases:
                with self.subTest(name):
                    result = subprocess.run([*EMULATOR, PLUGHOST, "validate", *map(str, args)], capture_output=True,
                                            text=True, timeout=120)
                    self.assertEqual(result.returncode, code, result.stdout + result.stderr)
                    last = result.stderr.strip().splitlines()[-1]
                    self.assertTrue(last.startswith("plughost: "), result.stderr)
                    self.assertIn(message, last)
            with open(plugin, "rb") as copy, open(fixture("sound"), "rb") as original:
                self.assertEqual(copy.read(), original.read(), "the plug-in was written over")

    def test_the_report_can_go_to_the_standard_output_and_the_lines_to_stderr(self):
        result = subprocess.run([*EMULATOR, PLUGHOST, "validate", fixture("sound"), "--only", "load", "--json", "-"],
                                capture_output=True, text=True, timeout=120)
        self.assertEqual(result.returncode, 0, result.stderr)
        report = json.loads(result.stdout)
        self.assertEqual({c["name"] for c in report["checks"]},
                         {"load.entry", "load.refuse-host", "load.record", "load.record-stable"})
        self.assertIn("4 passed, 0 failed, 0 warnings", result.stderr)

    def test_info_and_bench_with_state_and_latency_run_in_every_build_and_render_only_on_linux(self):
        def tool(*args, env=None):
            return subprocess.run([*EMULATOR, PLUGHOST, *map(str, args)], capture_output=True, text=True, timeout=120,
                                  env=env)
        info = tool("info", ZANDREL, "--json")
        self.assertEqual(info.returncode, 0, info.stderr)
        self.assertEqual(json.loads(info.stdout)["magic"]["text"], "VstP")
        latency = tool("info", fixture("latency_on_resume"), "--json")
        self.assertEqual(json.loads(latency.stdout)["latency"], {"atOpen": 0, "afterProcessing": 64}, latency.stderr)
        with tempfile.TemporaryDirectory() as folder:
            state = os.path.join(folder, "state.json")
            with open(state, "w") as f:
                json.dump({"plughostState": 1, "plugin": {"uniqueID": {"value": 0x51523538}}, "program": {"index": 1},
                           "parameters": [{"index": 6, "value": 0.5}]}, f)
            restored = json.loads(tool("info", ZANDREL, "--json", "--state", state).stdout)
            self.assertEqual((restored["currentProgram"], restored["parameters"][6]["value"]), (1, 0.5))
            timed = tool("bench", ZANDREL, "--state", state, "--blocks", "64", "--seconds", "0.05", "--runs", "1")
            self.assertEqual(timed.returncode, 0, timed.stderr)
        bench = tool("bench", ZANDREL, "--blocks", "64", "--seconds", "0.05", "--runs", "1", "--warmup", "0")
        self.assertEqual(bench.returncode, 0, bench.stderr)
        # A crash inside the plug-in is one line naming it and the call, on Windows as on Linux.
        unhandled = {**os.environ, "ASAN_OPTIONS": "detect_leaks=0:handle_sigill=0:handle_abort=0"}
        crash = tool("info", fixture("crash_on_query"), env=unhandled)
        self.assertNotEqual(crash.returncode, 0)
        self.assertRegex(crash.stderr, r"plughost: the plug-in crashed \((SIGILL|illegal instruction)\) during "
                                       r"effGetTailSize\n")
        if UNDER_WINE:
            render = tool("render", ZANDREL, "in.wav", "out.wav")
            self.assertEqual(render.returncode, 2)
            self.assertIn("render is not in this build of plughost for Windows", render.stderr)
            self.assertNotIn("render", tool("--help").stdout)

    def test_the_list_names_every_check_once_with_its_strictness(self):
        result = subprocess.run([*EMULATOR, PLUGHOST, "validate", "--list"], capture_output=True, text=True,
                                timeout=120)
        self.assertEqual(result.returncode, 0)
        names = [line.split()[0] for line in result.stdout.splitlines() if "from strictness" in line]
        self.assertEqual(len(names), len(set(names)))
        self.assertTrue({check for _, check, _, _ in ROWS} <= set(names))

    def test_text_lines_json_and_summary_agree(self):
        result, report = validate(fixture("nan_output"), "--strictness", 3, "--seed", 9)
        lines = [l for l in result.stdout.splitlines() if l[:4] in ("PASS", "WARN", "FAIL", "SKIP")]
        self.assertEqual([(l.split()[0], l.split()[1]) for l in lines],
                         [(c["status"], c["name"]) for c in report["checks"]])
        s = report["summary"]
        self.assertIn(f"{s['passed']} passed, {s['failed']} failed, {s['warnings']} warnings", result.stdout)
        self.assertIn("seed 9", result.stdout)
        self.assertEqual(report["exitCode"], result.returncode)

    def test_a_seed_replays_the_same_random_choices(self):
        runs = [validate(fixture("nan_output"), "--only", "params.random-sets", "--seed", 1234)[1] for _ in range(2)]
        self.assertEqual(runs[0]["checks"][0]["details"], runs[1]["checks"][0]["details"])

    def test_strictness_chooses_the_checks_and_repeat_runs_each_again(self):
        low = statuses(validate(fixture("sound"), "--strictness", 1)[1])
        high = statuses(validate(fixture("sound"), "--strictness", 10)[1])
        self.assertLess(set(low), set(high))
        self.assertNotIn("params.bad-indices", low)
        _, report = validate(fixture("sound"), "--only", "load", "--skip", "load.entry", "--repeat", 2)
        self.assertEqual([(c["name"], c["run"]) for c in report["checks"]],
                         [(n, r) for n in ("load.refuse-host", "load.record", "load.record-stable") for r in (1, 2)])


if __name__ == "__main__":
    unittest.main()
