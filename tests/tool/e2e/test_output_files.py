"""Where plughost writes, and what it leaves alone: devices, FIFOs, sockets and
pipes written in place, links followed, the inputs never overwritten, files of
other users treated as they allow, and nothing left behind after SIGKILL."""

import filecmp
import hashlib
import os
import pty
import signal
import socket
import stat
import struct
import subprocess
import threading
import time
import unittest

from support import PLUGHOST, ZANDREL, OtherUser, ToolTest, fixture, read_wav, run, write_wav

BAD_OPTION, AUDIO = 2, 8
FRAMES = [(i / 700, -i / 1100) for i in range(700)]


def digest(path):
    with open(path, "rb") as f:
        return hashlib.sha256(f.read()).hexdigest()


def make_null_device(path):
    """A character device like the system's null device, in a test's own folder;
    None when this machine may not make device nodes (no root, a container)."""
    try:
        os.mknod(path, 0o666 | stat.S_IFCHR, os.makedev(1, 3))
    except (PermissionError, OSError):
        return None
    os.chmod(path, 0o666)
    return path


class Reader(threading.Thread):
    """Collects everything written to a FIFO or to a socket plughost connects to."""

    def __init__(self, source):
        super().__init__(daemon=True)
        self.source, self.data = source, b""

    def run(self):
        if isinstance(self.source, socket.socket):
            connection, _ = self.source.accept()
            with connection:
                while chunk := connection.recv(65536):
                    self.data += chunk
        else:
            with open(self.source, "rb") as f:
                self.data = f.read()


class Outputs(ToolTest):
    def setUp(self):
        super().setUp()
        write_wav(self.path("in.wav"), FRAMES)
        # What any output of these tests must hold: program 1 on the input, as a WAV file.
        self.assertRan(run("render", ZANDREL, self.path("in.wav"), self.path("reference.wav"), "--program", "1"))

    def render(self, output, *options, **kwargs):
        return run("render", ZANDREL, self.path("in.wav"), output, "--program", "1", *options, **kwargs)

    def assertHoldsTheReference(self, data, name="received.wav"):
        with open(self.path(name), "wb") as f:
            f.write(data)
        self.assertEqual(self.assertRan(run("diff", self.path(name), self.path("reference.wav"))).stdout,
                         f"identical: {2 * len(FRAMES)} samples\n")
        os.remove(self.path(name))

    def test_devices_fifos_and_sockets_are_written_in_place_and_stay_what_they_are(self):
        device = make_null_device(self.path("null"))
        os.mkfifo(self.path("fifo"))
        listener = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        listener.bind(self.path("socket"))
        listener.listen(1)
        self.addCleanup(listener.close)
        cases = [("fifo", stat.S_ISFIFO, Reader(self.path("fifo"))),
                 ("socket", stat.S_ISSOCK, Reader(listener))]
        if device:
            cases.append(("null", stat.S_ISCHR, None))
        for name, kind, reader in cases:
            with self.subTest(output=name):
                if reader:
                    reader.start()
                self.assertRan(self.render(self.path(name)))
                if reader:
                    reader.join(timeout=60)
                    self.assertHoldsTheReference(reader.data)
                self.assertTrue(kind(os.lstat(self.path(name)).st_mode), f"{name} was replaced")
        self.assertFolderHolds("in.wav", "reference.wav", "fifo", "socket", *(["null"] if device else []))
        if not device:
            self.skipTest("this machine may not make device nodes: the device case did not run")

    def test_standard_output_carries_a_wav_of_open_length_that_readers_take_bit_for_bit(self):
        for options, reference in (([], "reference.wav"), (["--encoding", "pcm16"], "pcm16.wav"),
                                   (["--encoding", "pcm24"], "pcm24.wav"), (["--type", "au"], "reference.au")):
            with self.subTest(options=options):
                stored = self.path(reference)
                if not os.path.exists(stored):
                    self.assertRan(self.render(stored, *options))
                piped = subprocess.run([PLUGHOST, "render", ZANDREL, self.path("in.wav"), "-", "--program", "1",
                                        *options], stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=60)
                self.assertEqual(piped.returncode, 0, piped.stderr)
                with open(self.path("piped"), "wb") as f:
                    f.write(piped.stdout)
                # libsndfile (through diff) reads the same samples as from the stored file.
                self.assertRan(run("diff", self.path("piped"), stored))
                if "--type" not in options:
                    self.assertEqual(piped.stdout[4:8], b"\xff\xff\xff\xff", "the RIFF size says: unknown")
                    self.assertEqual(read_wav(self.path("piped")), read_wav(stored))
                # And what was piped goes back in like any file.
                self.assertRan(run("render", ZANDREL, self.path("piped"), self.path("again.wav"), "--type", "wav"))
                os.remove(self.path("again.wav"))
        if subprocess.run(["sh", "-c", "command -v sox"], capture_output=True).returncode == 0:
            sox = subprocess.run(f"'{PLUGHOST}' render '{ZANDREL}' '{self.path('in.wav')}' - | sox -t wav - -n stat",
                                 shell=True, capture_output=True, text=True)
            self.assertRegex(sox.stderr, rf"Samples read:\s+{2 * len(FRAMES)}\n")

    def test_standard_output_is_refused_on_a_terminal_and_for_a_container_that_cannot_stream(self):
        controller, terminal = pty.openpty()
        self.addCleanup(os.close, controller)
        with os.fdopen(terminal, "wb") as stdout:
            result = self.render("-", stdout=stdout)
        self.assertFailedWith(result, BAD_OPTION, "the standard output is a terminal")
        piped = subprocess.run([PLUGHOST, "render", ZANDREL, self.path("in.wav"), "-", "--type", "aiff"],
                               capture_output=True, text=True)
        self.assertFailedWith(piped, BAD_OPTION, "cannot send AIFF to a pipe")

    def test_a_symbolic_link_is_written_through_and_stays_a_link(self):
        os.symlink("target.wav", self.path("link.wav"))
        for existing in (False, True):
            with self.subTest(target_exists=existing):
                self.assertRan(self.render(self.path("link.wav")))
                self.assertTrue(os.path.islink(self.path("link.wav")))
                self.assertTrue(filecmp.cmp(self.path("target.wav"), self.path("reference.wav"), shallow=False))
        self.assertFolderHolds("in.wav", "reference.wav", "link.wav", "target.wav")

    def test_the_input_or_the_plug_in_is_never_the_output_whatever_it_is_called(self):
        os.symlink("in.wav", self.path("link.wav"))
        os.link(self.path("in.wav"), self.path("hard.wav"))
        before = digest(self.path("in.wav"))
        for output in (self.path("in.wav"), os.path.join(self.folder, ".", "in.wav"), self.path("link.wav"),
                       self.path("hard.wav"), ZANDREL):
            with self.subTest(output=os.path.basename(output)):
                self.assertFailedWith(self.render(output), BAD_OPTION, "is the input")
        with open(self.path("in.wav"), "ab") as appended:
            self.assertFailedWith(self.render("-", stdout=appended), BAD_OPTION, "is the input")
        self.assertEqual(digest(self.path("in.wav")), before)
        self.assertFolderHolds("in.wav", "reference.wav", "link.wav", "hard.wav")

    def test_a_replaced_file_keeps_its_mode_and_a_file_with_other_names_keeps_them(self):
        with open(self.path("out.wav"), "w") as f:
            f.write("the previous take")
        os.chmod(self.path("out.wav"), 0o640)
        os.link(self.path("out.wav"), self.path("other-name.wav"))
        self.assertRan(self.render(self.path("out.wav")))
        self.assertEqual(stat.S_IMODE(os.stat(self.path("out.wav")).st_mode), 0o640)
        for name in ("out.wav", "other-name.wav"):
            self.assertTrue(filecmp.cmp(self.path(name), self.path("reference.wav"), shallow=False), name)
        self.assertEqual(os.stat(self.path("out.wav")).st_ino, os.stat(self.path("other-name.wav")).st_ino)

    def test_a_new_file_gets_the_mode_the_umask_gives(self):
        previous = os.umask(0o027)
        try:
            self.assertRan(self.render(self.path("new.wav")))
        finally:
            os.umask(previous)
        self.assertEqual(stat.S_IMODE(os.stat(self.path("new.wav")).st_mode), 0o640)

    def test_writing_into_a_missing_folder_or_over_a_folder_fails_cleanly(self):
        os.mkdir(self.path("folder"))
        for output, message in ((self.path("no/such/out.wav"), "cannot create"),
                                (self.path("folder"), "it is a folder")):
            with self.subTest(output=output):
                self.assertFailedWith(self.render(output), AUDIO, message)
        self.assertFolderHolds("in.wav", "reference.wav", "folder")


class OtherUsers(OtherUser, ToolTest):
    """As an unprivileged user in a folder anyone may write to, as in /tmp without its sticky bit."""

    def setUp(self):
        super().setUp()
        os.chmod(self.folder, 0o777)
        write_wav(self.path("in.wav"), FRAMES)
        os.chmod(self.path("in.wav"), 0o644)
        self.assertRan(run("render", ZANDREL, self.path("in.wav"), self.path("reference.wav")))

    def existing(self, name, mode):
        with open(self.path(name), "w") as f:
            f.write("root's take")
        os.chmod(self.path(name), mode)
        return self.path(name)

    def test_only_files_the_user_may_write_are_written_and_they_keep_their_owner_and_mode(self):
        closed = self.path("closed")
        os.mkdir(closed)
        cases = [
            # name, made by root with this mode, plughost's exit status
            (self.existing("read-only.wav", 0o444), 0o444, AUDIO),
            (self.existing("shared.wav", 0o666), 0o666, 0),
            (self.existing(os.path.join("closed", "shared.wav"), 0o666), 0o666, 0),
        ]
        os.chmod(closed, 0o755)  # the user may write the file but not create one beside it
        for path, mode, status in cases:
            with self.subTest(output=os.path.relpath(path, self.folder)):
                result = self.run_as_user("render", self.zandrel, self.path("in.wav"), path)
                if status:
                    self.assertFailedWith(result, status, "the file is read-only for this user")
                    with open(path) as f:
                        self.assertEqual(f.read(), "root's take")
                else:
                    self.assertRan(result)
                    self.assertTrue(filecmp.cmp(path, self.path("reference.wav"), shallow=False))
                status_after = os.stat(path)
                self.assertEqual((status_after.st_uid, stat.S_IMODE(status_after.st_mode)), (0, mode))
        self.assertEqual(sorted(os.listdir(closed)), ["shared.wav"])

    def test_a_device_stays_a_device_whoever_writes_it(self):
        device = make_null_device(self.path("null"))
        if not device:
            self.skipTest("this machine may not make device nodes")
        self.assertRan(self.run_as_user("render", self.zandrel, self.path("in.wav"), device))
        os.chmod(device, 0o644)
        self.assertFailedWith(self.run_as_user("render", self.zandrel, self.path("in.wav"), device), AUDIO,
                              "Permission denied")
        self.assertTrue(stat.S_ISCHR(os.lstat(device).st_mode))

    def test_a_new_file_belongs_to_the_user(self):
        self.assertRan(self.run_as_user("render", self.zandrel, self.path("in.wav"), self.path("mine.wav")))
        self.assertNotEqual(os.stat(self.path("mine.wav")).st_uid, 0)


class Killed(ToolTest):
    def unnamed_file_open(self, pid):
        """Whether the process has an unnamed (deleted) file in the test's folder open yet."""
        for fd in os.listdir(f"/proc/{pid}/fd"):
            try:
                target = os.readlink(f"/proc/{pid}/fd/{fd}")
            except OSError:
                continue
            if target.startswith(self.folder) and target.endswith("(deleted)"):
                return True
        return False

    def test_sigkill_during_a_long_render_leaves_the_folder_as_it_was(self):
        if not os.path.isdir("/proc/self/fd"):
            self.skipTest("no /proc to see the render's files")
        # Long enough to be caught midway: a minute of audio through a plug-in that takes a millisecond per block.
        frames = 60 * 44100
        with open(self.path("long.wav"), "wb") as f:
            f.write(b"RIFF" + struct.pack("<I", 36 + 2 * frames) + b"WAVEfmt " +
                    struct.pack("<IHHIIHH", 16, 1, 1, 44100, 88200, 2, 16) + b"data" + struct.pack("<I", 2 * frames))
            f.write(b"\x00\x20" * frames)
        with open(self.path("out.wav"), "w") as f:
            f.write("the previous take")
        before = {name: digest(self.path(name)) for name in os.listdir(self.folder)}
        process = subprocess.Popen([PLUGHOST, "render", fixture("slow"), self.path("long.wav"), self.path("out.wav"),
                                    "--block", "64", "--quiet"], stderr=subprocess.PIPE)
        deadline = time.monotonic() + 60
        while not self.unnamed_file_open(process.pid):
            self.assertIsNone(process.poll(), "the render ended before it could be killed")
            self.assertLess(time.monotonic(), deadline)
            time.sleep(0.01)
        time.sleep(0.2)
        process.send_signal(signal.SIGKILL)
        process.wait()
        process.stderr.close()
        self.assertEqual(process.returncode, -signal.SIGKILL)
        self.assertEqual({name: digest(self.path(name)) for name in os.listdir(self.folder)}, before)


if __name__ == "__main__":
    unittest.main()
