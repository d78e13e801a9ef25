#!/usr/bin/env bash
# Runs every fuzz target in BIN_DIR for SECONDS each, seeded from tests/fuzz/corpus_<name>/.
set -euo pipefail
bin_dir=$1
seconds=${2:-30}
root=$(cd "$(dirname "$0")/.." && pwd)
status=0
for f in "$bin_dir"/fuzz_*; do
    [ -x "$f" ] || continue
    name=$(basename "$f")
    work=$(mktemp -d)
    seeds="$root/tests/fuzz/corpus_${name#fuzz_}"
    [ -d "$seeds" ] && cp -r "$seeds"/. "$work"/
    echo "== $name for ${seconds}s"
    if ! "$f" -max_total_time="$seconds" -rss_limit_mb=2048 -artifact_prefix="$bin_dir/$name-" "$work"; then
        status=1
    fi
    rm -rf "$work"
done
exit $status
