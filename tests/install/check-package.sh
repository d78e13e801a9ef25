#!/usr/bin/env bash
# Builds the Debian package from the build tree and checks its contents and dependencies.
set -euo pipefail
build=$1
command -v dpkg-deb >/dev/null && command -v dpkg-shlibdeps >/dev/null \
    || { echo "SKIP: dpkg-deb or dpkg-shlibdeps missing"; exit 0; }
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
cpack --config "$build/CPackConfig.cmake" -B "$out" >/dev/null
deb=$(ls "$out"/chirppuppet_*.deb)
contents=$(dpkg-deb -c "$deb")
for f in ./usr/bin/chirppuppet ./usr/bin/chirppuppet-fx ./usr/share/applications/org.chirppuppet.ChirpPuppet.desktop \
         ./usr/share/chirppuppet/content/Strings/values/strings.xml; do
    grep -q " $f\$" <<<"$contents" || { echo "FAIL: $f not in the package"; exit 1; }
done
depends=$(dpkg-deb -f "$deb" Depends)
# Linked libraries (read off the binaries) and the ones opened on first use.
for lib in libsdl2-2.0 libsndfile1 libkissfft-float libsamplerate0; do
    grep -q "$lib" <<<"$depends" || { echo "FAIL: Depends lacks $lib: $depends"; exit 1; }
done
echo "package $(basename "$deb"): ok (Depends: $depends)"
