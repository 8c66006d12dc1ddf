#!/bin/sh
# Serves the page on 127.0.0.1 (a browser runs an audio worklet only in a
# secure context, which localhost is) and prints its address. Builds the web
# preset first when the page is missing. Ctrl-C stops it.
#   scripts/web.sh [PORT]     (default 8026)
set -eu
cd "$(dirname "$0")/.."
port="${1:-8026}"
page=build/web/page
if [ ! -f "$page/zandrel.wasm" ]; then
    scripts/setup.sh
    cmake --preset web >/dev/null
    cmake --build --preset web
fi
echo "web: http://127.0.0.1:$port/ (Ctrl-C stops)"
exec python3 -m http.server "$port" --bind 127.0.0.1 --directory "$page"
