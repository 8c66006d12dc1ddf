#!/bin/sh
# Instructions per sample of the 64-bit ARM kernels, counted under qemu-user:
# the benchmark runs one case for 100 stereo blocks of 512 frames, qemu logs
# every instruction it executes inside the code of the variant's object file,
# and the count is divided by the 102400 samples. An emulator's speed says
# nothing about real processors; what it counts is what they would execute.
#   bench/qemu-instructions.sh [BUILD]     (default build/arm64, after building zandrel_bench)
set -eu
build=${1:-build/arm64}
bench=$build/bin/zandrel_bench
objects=$build/effect/CMakeFiles/zandrel_effect.dir/simd
qemu="qemu-aarch64 -L /usr/aarch64-linux-gnu -E LD_LIBRARY_PATH=/usr/aarch64-linux-gnu/lib"
nm=aarch64-linux-gnu-nm
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# Where the program is loaded: the first executable mapping qemu reports.
$qemu -d page -D "$tmp/page" "$bench" --self-timed --blocks=1 --filter=none >/dev/null
base=$(awk '$NF == "r-x" { sub(/-.*/, "", $1); print $1; exit }' "$tmp/page")

# The address ranges, for -dfilter, of the functions an object file defines.
ranges() {
    $nm --defined-only "$1" | awk '$2 ~ /^[tTwW]$/ { print $3 }' | sort -u >"$tmp/names"
    $nm -S --defined-only "$bench" | awk 'NR == FNR { wanted[$1] = 1; next } NF == 4 && ($4 in wanted) { print $1, $2 }' \
        "$tmp/names" - | while read -r address size; do
        printf '0x%x+0x%x,' $((0x$base + 0x$address)) $((0x$size))
    done | sed 's/,$//'
}

count() {  # column, object, case
    filter=$(ranges "$2")
    $qemu -singlestep -d exec,nochain -dfilter "$filter" -D "$tmp/exec" \
        "$bench" --self-timed --blocks=100 --filter="$1/$3/512" >/dev/null
    echo "$(grep -c '^Trace' "$tmp/exec")" | awk '{ printf " %9.2f", $1 / 102400 }'
}

printf '%-16s %9s %9s\n' "" reference neon
for op in xor and or shl sar rol; do
    for mode in replace accumulate; do
        printf '%-16s' "$op/$mode"
        count reference "$objects/KernelVariants.cpp.o" "$op/$mode"
        count neon "$objects/KernelNeon.cpp.o" "$op/$mode"
        echo
    done
done
