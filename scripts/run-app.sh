#!/usr/bin/env bash
# Starts the app. With a display it opens the window; without one it runs the headless demo:
# the start-up, the menu, the about screen, a recording of fixtures/speech_en_48k.wav through the
# virtual microphone, three characters speaking it and the recording saved under a name from the
# more-options menu; at the end it names the folder with the screenshots and the mixed sound.
# Extra arguments go to the app (and then no demo runs).
set -euo pipefail
bin=$1
shift
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
    exec "$bin" "$@"
fi
if [ $# -gt 0 ]; then
    echo "No display found: running headless."
    exec "$bin" --headless "$@"
fi

out="${CHIRPPUPPET_DEMO_DIR:-$root/demo-output/$(date +%Y%m%d-%H%M%S)}"
mkdir -p "$out"
echo "No display found: running the headless demo (about a minute of app time, a few seconds to run)."
status=0
"$bin" --headless --fixed-dt 0.033333 \
    --data-dir "$out/data" \
    --mic-file "$root/fixtures/speech_en_48k.wav" --permission grant \
    --script "$root/scripts/demo/journey.json" \
    --screenshots "$out" --audio-out "$out/mixed.wav" --frames 6000 > "$out/app.log" 2>&1 || status=$?
if [ $status -ne 0 ]; then
    tail -n 20 "$out/app.log" >&2
    echo "The demo failed (exit $status); its log is $out/app.log" >&2
    exit $status
fi
echo "The demo is done. In $out:"
echo "  screenshots  $(cd "$out" && ls -- *.png | tr '\n' ' ')"
echo "  mixed sound  mixed.wav (what the speakers would have played)"
echo "  recording    data/record.wav (what the microphone heard)"
echo "  saved        $(cd "$out" && ls -- data/saved_recordings/*.wav 2>/dev/null | tr '\n' ' ')(named \"Helium and friends\")"
echo "  log          app.log"
