#!/usr/bin/env bash
# Installs the build into a temporary prefix and checks what a user gets: the layout, the
# desktop entry and metainfo against their validators, and the installed programs running from
# another folder with nothing of the build tree to lean on.
set -euo pipefail
build=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix
fail() { echo "FAIL: $*" >&2; exit 1; }

cmake --install "$build" --prefix "$prefix" >/dev/null

for f in bin/chirppuppet bin/chirppuppet-fx \
         share/chirppuppet/content/Strings/values/strings.xml \
         share/chirppuppet/content/sprites/characters/Helium.json \
         share/chirppuppet/speech_en_48k.wav \
         share/applications/org.chirppuppet.ChirpPuppet.desktop \
         share/metainfo/org.chirppuppet.ChirpPuppet.metainfo.xml \
         share/icons/hicolor/scalable/apps/org.chirppuppet.ChirpPuppet.svg \
         share/man/man1/chirppuppet.1 share/man/man1/chirppuppet-fx.1; do
    [ -s "$prefix/$f" ] || fail "missing $f"
done
for size in 48 64 128 256 512; do
    png=$prefix/share/icons/hicolor/${size}x${size}/apps/org.chirppuppet.ChirpPuppet.png
    [ -s "$png" ] || fail "missing the ${size} px icon"
    file "$png" | grep -q "$size x $size" || fail "the ${size} px icon is $(file -b "$png")"
done
[ ! -e "$prefix/share/chirppuppet/content/art" ] || fail "the SVG sources were installed"

if command -v desktop-file-validate >/dev/null; then
    desktop-file-validate "$prefix/share/applications/org.chirppuppet.ChirpPuppet.desktop"
else
    echo "note: desktop-file-validate not installed, entry not validated"
fi
if command -v appstreamcli >/dev/null; then
    appstreamcli validate --no-net "$prefix/share/metainfo/org.chirppuppet.ChirpPuppet.metainfo.xml" >/dev/null
else
    echo "note: appstreamcli not installed, metainfo not validated"
fi
man -l "$prefix/share/man/man1/chirppuppet.1" >/dev/null 2>&1 || fail "chirppuppet.1 does not format"

# The installed programs, moved to another prefix and run from an unrelated folder: they must
# find their content from their own location.
moved=$work/elsewhere
cp -a "$prefix" "$moved"
cd "$work"
"$moved/bin/chirppuppet" --version | grep -q "ChirpPuppet" || fail "chirppuppet --version"
"$moved/bin/chirppuppet-fx" --version | grep -q "ChirpPuppet" || fail "chirppuppet-fx --version"
"$moved/bin/chirppuppet-fx" --effect Helium "$moved/share/chirppuppet/speech_en_48k.wav" "$work/h.wav"
[ -s "$work/h.wav" ] || fail "chirppuppet-fx rendered nothing"
CHIRPPUPPET_CONTENT_DIR= SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy \
    "$moved/bin/chirppuppet" --headless --frames 60 --data-dir "$work/data" >"$work/run.log" 2>&1 \
    || { cat "$work/run.log"; fail "the installed app did not run"; }
! grep -qi "not found\|cannot find\|unknown" "$work/run.log" || { cat "$work/run.log"; fail "the installed app missed content"; }
[ -s "$work/data/last-frame.png" ] || fail "the installed app drew no frame"
echo "install layout, validators and installed programs: ok"
