"""The install rules put the bundle where LV2 hosts look, whole and usable.
Only the LV2 folder's rules run, as `cmake --install` runs them, so the test
leaves the build tree's install manifest to the install tests of the tool."""

import os
import subprocess
import tempfile
import unittest

INSTALL_SCRIPT = os.path.join(os.environ["BUILD_DIR"], "lv2", "cmake_install.cmake")
CONFIGURED_PREFIX = os.environ["INSTALL_PREFIX"]
CONFIGURED_LV2_DIR = os.environ["LV2_INSTALL_DIR"]
BUNDLE_FILES = ["Zandrel.so", "manifest.ttl", "presets.ttl", "zandrel.ttl"]


class Install(unittest.TestCase):
    def setUp(self):
        self._folder = tempfile.TemporaryDirectory(prefix="lv2-install-")
        self.folder = self._folder.name

    def tearDown(self):
        self._folder.cleanup()

    def install(self, prefix=None, destdir=None):
        env = {k: v for k, v in os.environ.items() if k != "DESTDIR"}
        if destdir:
            env["DESTDIR"] = destdir
        args = [f"-DCMAKE_INSTALL_PREFIX={prefix}"] if prefix else []
        result = subprocess.run(["cmake", *args, "-P", INSTALL_SCRIPT], capture_output=True, text=True, env=env)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)

    def test_a_prefix_given_at_install_time_gets_the_bundle_in_lib_lv2(self):
        prefix = os.path.join(self.folder, "prefix")
        self.install(prefix=prefix)
        lv2_dir = os.path.join(prefix, "lib", "lv2")
        self.assertEqual(sorted(os.listdir(os.path.join(lv2_dir, "Zandrel.lv2"))), BUNDLE_FILES)
        found = subprocess.run(["lv2ls"], capture_output=True, text=True, env=dict(os.environ, LV2_PATH=lv2_dir))
        self.assertIn("urn:zandrel:bitwise", found.stdout.split())

    def test_the_installed_binary_is_stripped(self):
        prefix = os.path.join(self.folder, "prefix")
        self.install(prefix=prefix)
        binary = os.path.join(prefix, "lib", "lv2", "Zandrel.lv2", "Zandrel.so")
        sections = subprocess.run(["objdump", "-h", binary], capture_output=True, text=True, check=True)
        self.assertNotIn(".debug_", sections.stdout)
        self.assertIn(".gnu_debuglink", sections.stdout, "names the debug file kept in the build folder")

    def test_the_configured_folder_is_used_otherwise(self):
        # DESTDIR stages the install, so the configured place can be checked without writing to it.
        stage = os.path.join(self.folder, "stage")
        self.install(destdir=stage)
        lv2_dir = CONFIGURED_LV2_DIR if os.path.isabs(CONFIGURED_LV2_DIR) else os.path.join(CONFIGURED_PREFIX,
                                                                                             CONFIGURED_LV2_DIR)
        self.assertEqual(sorted(os.listdir(stage + os.path.join(lv2_dir, "Zandrel.lv2"))), BUNDLE_FILES)


if __name__ == "__main__":
    unittest.main()
