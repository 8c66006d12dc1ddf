#!/bin/sh
# Builds every target, then runs the main job: a spoken sentence and a strummed
# chord through each factory program of the plug-in, the chord through the LV2
# bundle in a third-party host (the same bits), the programs' transfer curves,
# the validator on the shipped 32-bit DLL under Wine, the Windows release
# archive, and the page that plays the effect in a browser. Prints where the
# files went.
set -eu
cd "$(dirname "$0")/.."
scripts/setup.sh
for preset in native web win32 win64 arm64; do
    cmake --preset "$preset" >/dev/null
    cmake --build --preset "$preset"
done

plughost=build/native/bin/plughost
plugin=build/native/bin/Zandrel.so
out=build/demo
mkdir -p "$out"
espeak-ng -w "$out/speech.wav" "Every sample becomes sixteen bits, and every bit can be flipped, masked or shifted."
sox -n -r 44100 -b 16 "$out/chord.wav" synth 3 pl G2 pl B2 pl D3 pl G3 pl D4 pl G4 \
    delay 0 .05 .1 .15 .2 .25 remix - fade 0 3 .1 norm -1

"$plughost" info "$plugin"
echo
for sound in speech chord; do
    for program in 0 1 2 3 4; do
        "$plughost" render "$plugin" "$out/$sound.wav" "$out/$sound-program$program.wav" --program "$program"
    done
done
"$plughost" plot "$plugin" "$out/programs.svg" --programs

# The LV2 face in lv2apply: XOR with a mask, all wet; the VST 2 library with
# the same values, set in the order the LV2 face applies them (the mask last,
# as its meaning depends on the operator), gives the same bits.
sox "$out/chord.wav" -e floating-point -b 32 "$out/chord-stereo.wav" remix 1 1
LV2_PATH="$PWD/build/native/lib/lv2" lv2apply -i "$out/chord-stereo.wav" -o "$out/chord-lv2.wav" \
    -c operator 0.1 -c bitstream 0.75 -c wet 1 -c dry 0 urn:zandrel:bitwise
"$plughost" render "$plugin" "$out/chord-stereo.wav" "$out/chord-vst.wav" --quiet \
    --param 3=0.1 --param 2=1 --param 1=0 --param 0=0.75
"$plughost" diff "$out/chord-lv2.wav" "$out/chord-vst.wav"
echo

# The shipped DLL as a Windows host would load it.
scripts/wine-run build/win32/bin/plughost.exe validate build/win32/bin/Zandrel.dll
echo
scripts/package.sh >/dev/null

echo "demo: the sources, $out/speech.wav and $out/chord.wav (mono, fed to both inputs)"
for program in 0 1 2 3 4; do
    echo "demo: program $program: $out/speech-program$program.wav $out/chord-program$program.wav"
done
echo "demo: the chord through the LV2 bundle and the VST 2 library: $out/chord-lv2.wav $out/chord-vst.wav"
echo "demo: transfer curves of the programs: $out/programs.svg"
echo "demo: Windows release archive: $(ls build/native/Zandrel-*-windows.zip)"
echo "demo: the page, to try the effect in a browser: build/web/page/index.html (scripts/web.sh serves it)"
