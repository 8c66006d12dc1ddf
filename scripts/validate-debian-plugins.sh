#!/bin/sh
# Runs `plughost validate` over the VST 2 plug-ins of Debian's packages and
# writes one JSON report per plug-in and a summary table (summary.md).
#
#   scripts/validate-debian-plugins.sh [-s STRICTNESS] [-j JOBS] [-o FOLDER] [-p PLUGHOST] [PACKAGE...]
#
# Installs the packages it is asked about when they are missing (as root).
# Every run ends: the validator bounds each check with --timeout-ms, and a
# run that still goes on past its own limit is stopped and reported as such.
set -eu
cd "$(dirname "$0")/.."
strictness=5
jobs=2
out=build/validate-debian
plughost=build/native/bin/plughost
seed=1
while getopts s:j:o:p:h option; do
    case $option in
        s) strictness=$OPTARG ;;
        j) jobs=$OPTARG ;;
        o) out=$OPTARG ;;
        p) plughost=$OPTARG ;;
        *) sed -n '2,9p' "$0"; exit 2 ;;
    esac
done
shift $((OPTIND - 1))
packages=${*:-dpf-plugins-vst lsp-plugins-vst zam-plugins dragonfly-reverb-vst iem-plugin-suite-vst}

[ -x "$plughost" ] || { echo "validate-debian-plugins: build plughost first ($plughost)" >&2; exit 2; }
missing=""
for p in $packages; do
    dpkg-query -W -f='${Status}\n' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
if [ -n "$missing" ]; then
    echo "validate-debian-plugins: installing$missing" >&2
    SUDO=""
    [ "$(id -u)" -eq 0 ] || SUDO=sudo
    $SUDO apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends $missing >/dev/null
fi

mkdir -p "$out/reports"
list="$out/plugins.txt"
: > "$list"
for p in $packages; do
    # The package's libraries in a VST folder; the validator says which are no plug-in (exit 4).
    dpkg -L "$p" | grep -E '/(vst|lxvst)/.*\.so$' | while read -r file; do printf '%s\t%s\n' "$p" "$file"; done >> "$list"
done
echo "validate-debian-plugins: $(wc -l < "$list") libraries, strictness $strictness, seed $seed, $jobs at a time" >&2

# One plug-in a process: its report, its text output, and its exit code.
: > "$out/done.txt"
export out plughost strictness seed
tr '\t' '\n' < "$list" | xargs -d '\n' -n 2 -P "$jobs" sh -c '
    package=$1 file=$2
    name=$(printf "%s" "$package/${file#/usr/lib/}" | tr "/" "_")
    # Past the validator'"'"'s own bound (every check'"'"'s timeout) the run itself would be stuck.
    timeout -k 10 1800 "$plughost" validate "$file" --strictness "$strictness" --seed "$seed" \
        --timeout-ms 20000 --json "$out/reports/$name.json" > "$out/reports/$name.txt" 2>&1
    echo $? > "$out/reports/$name.exit"
    printf "%s\t%s\t%s\n" "$package" "$file" "$name" >> "$out/done.txt"
' run

python3 - "$out" <<'PY'
import json, os, sys
out = sys.argv[1]
rows = {tuple(line.rstrip("\n").split("\t")) for line in open(os.path.join(out, "done.txt"))}
lines = ["| package | plug-in | exit | passed | failed | warnings | skipped | failed checks |",
         "|---|---|---|---|---|---|---|---|"]
failures = {}
for package, path, name in sorted(rows):
    code = open(os.path.join(out, "reports", name + ".exit")).read().strip()
    report = os.path.join(out, "reports", name + ".json")
    plugin = os.path.basename(path)
    if not os.path.exists(report):
        why = {"3": "unreadable", "4": "not a plug-in", "5": "no instance", "6": "wrong magic", "124": "RUN STOPPED",
               "137": "RUN KILLED"}.get(code, "no report")
        lines.append(f"| {package} | {plugin} | {code} | | | | | {why} |")
        continue
    data = json.load(open(report))
    s = data["summary"]
    failed = [c["name"] for c in data["checks"] if c["status"] == "FAIL"]
    for c in failed:
        failures[c] = failures.get(c, 0) + 1
    lines.append(f"| {package} | {plugin} | {code} | {s['passed']} | {s['failed']} | {s['warnings']} | "
                 f"{s['skipped']} | {', '.join(failed)} |")
lines += ["", "| check | plug-ins failing it |", "|---|---|"]
lines += [f"| {c} | {n} |" for c, n in sorted(failures.items(), key=lambda kv: -kv[1])]
text = "\n".join(lines) + "\n"
open(os.path.join(out, "summary.md"), "w").write(text)
print(text)
PY
