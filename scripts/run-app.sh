#!/usr/bin/env bash
# Starts the app. Without a display it runs headless (a short demo that writes screenshots).
set -euo pipefail
bin=$1
shift
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    echo "No display found: running headless."
    exec "$bin" --headless "$@"
fi
exec "$bin" "$@"
