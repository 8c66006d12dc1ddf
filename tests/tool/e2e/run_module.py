"""Runs one test module for CTest: exit 0 when it passes, 77 (the tests'
SKIP_RETURN_CODE) when every test in it was skipped, 1 otherwise. A module
that runs no test at all fails, so that a broken file cannot pass unseen."""

import sys
import unittest

SKIPPED = 77


def main(module):
    suite = unittest.defaultTestLoader.loadTestsFromName(module)
    result = unittest.TextTestRunner(stream=sys.stdout, verbosity=2).run(suite)
    if not result.wasSuccessful():
        return 1
    if result.testsRun == 0:
        print(f"{module}: no tests found")
        return 1
    if len(result.skipped) == result.testsRun:
        return SKIPPED
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
