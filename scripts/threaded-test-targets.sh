#!/usr/bin/env bash
# Prints the test programs that hold a suite whose name ends in "Threaded", so the
# thread-sanitizer build compiles only what it runs.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root/tests"
grep -rlE '(TEST|TEST_F|TEST_P|TYPED_TEST)\(\s*[A-Za-z0-9_]*Threaded\b' --include='*.cpp' . |
    grep -vE '^\./(fuzz|support)/' |
    xargs -r -n1 dirname | sort -u |
    sed -e 's|^\./||' -e 's|/|_|g' -e 's|^|test_|'
