#!/bin/sh
# Builds every target and runs every test: native, under the sanitizers, the
# browser face (after native, whose libraries its tests compare with), the
# 32-bit and 64-bit Windows builds under Wine, and 64-bit ARM under qemu.
set -eu
cd "$(dirname "$0")/.."
scripts/setup.sh
# Tests are separate processes in folders of their own: run as many at once as
# there are processors, up to four, so that the validator's timeouts (and
# clang-tidy, which takes every processor itself) never meet a crowded machine.
jobs=$(nproc)
[ "$jobs" -le 4 ] || jobs=4
CTEST_PARALLEL_LEVEL="${CTEST_PARALLEL_LEVEL:-$jobs}"
export CTEST_PARALLEL_LEVEL
for preset in native web asan tsan win32 win64 arm64; do
    echo "== $preset" >&2
    case "$preset" in
        # One test at a time under Wine: the validator's tests already run two
        # validations at once, and with more beside them a run under Wine has
        # now and then ended without its report.
        win*) CTEST_PARALLEL_LEVEL=1 cmake --workflow --preset "$preset" ;;
        *) cmake --workflow --preset "$preset" ;;
    esac
done
