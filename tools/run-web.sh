#!/usr/bin/env bash
# Builds the demo for the browser and serves it on 127.0.0.1 until Ctrl+C; open the printed
# address in a browser. Usage: run-web.sh [PORT] (default 8000; 0 takes a free port).
# The build also packs the page folder into build/web/lightdemo-web.zip, which any static file
# server or host can serve as it is.
set -euo pipefail
cd "$(dirname "$0")/.."
port=${1:-8000}
bash tools/build-preset.sh web
echo "The page for any static host: build/web/lightdemo-web.zip"
echo "Serving the demo; open this address in a browser (Ctrl+C stops the server):"
exec python3 web/serve.py build/web/page "$port"
