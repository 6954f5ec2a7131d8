#!/bin/bash
# SPDX-FileCopyrightText: Kelbrin developers
# SPDX-License-Identifier: GPL-3.0-or-later
# The package as a user meets it: validated, installed with apt, both
# programs run from the installed paths, removed again with nothing of it
# left behind. Installs system-wide, so it runs apart from the other tests.
set -euo pipefail
cd "$(dirname "$0")/.."

deb=${1:?usage: deb-test.sh kelbrin_VERSION_ARCH.deb}
for tool in dpkg-deb dpkg-query apt-get; do
    if ! command -v "$tool" >/dev/null; then
        echo "deb-test: skipped: $tool is missing, so this is no system that installs .deb packages"
        exit 0
    fi
done
sudo=""
[ "$(id -u)" = 0 ] || sudo=sudo

fail() { echo "deb-test: FAILED: $*" >&2; exit 1; }
if dpkg-query -W -f='${Status}' kelbrin 2>/dev/null | grep -q 'ok installed'; then
    fail "kelbrin is installed already; remove it first (sudo apt remove kelbrin)"
fi

echo "== reuse lint"
# Every file of the sources says under which licence it is.
reuse lint || fail "reuse lint: files without a licence or copyright line (tools/spdx-headers.sh adds them)"
echo "== desktop-file-validate resources/kelbrin.desktop"
desktop-file-validate resources/kelbrin.desktop
# Claiming the folder type would make Kelbrin the desktop's default folder
# opener (xdg-open FOLDER) wherever the file manager does not claim it first.
if grep -Eq '^MimeType=.*inode/directory' resources/kelbrin.desktop; then
    fail "the desktop entry claims inode/directory, so it would open folders for every program"
fi
echo "== appstreamcli validate --no-net resources/kelbrin.metainfo.xml"
# A warning fails appstreamcli's verdict too; only errors fail this test.
appstream=$(appstreamcli validate --no-net resources/kelbrin.metainfo.xml 2>&1) || true
echo "$appstream"
if grep -q '^E:' <<<"$appstream"; then fail "appstreamcli reports errors"; fi
echo "== lintian $deb"
lintian --fail-on error --display-info "$deb" || fail "lintian reports errors"

echo "== dpkg-deb --field $deb"
dpkg-deb --field "$deb"
suggests=$(dpkg-deb --field "$deb" Suggests)
[[ " ${suggests//,/ } " == *" bash-completion "* ]] \
    || fail "the package does not suggest bash-completion, which its bash completion needs"

echo "== apt-get install ./$deb"
folder=$(mktemp -d)
cleanup() {
    rm -rf "$folder"
    if dpkg-query -W -f='${Status}' kelbrin 2>/dev/null | grep -q 'ok installed'; then
        $sudo env DEBIAN_FRONTEND=noninteractive apt-get remove --purge -y -qq kelbrin >/dev/null || true
    fi
}
trap cleanup EXIT
$sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "$(realpath "$deb")"
installed=$(dpkg-query -L kelbrin)

echo "== the installed programs"
[ "$(command -v kelbrin-cli)" = /usr/bin/kelbrin-cli ] || fail "kelbrin-cli is not on the PATH at /usr/bin"
[ "$(command -v kelbrin)" = /usr/bin/kelbrin ] || fail "kelbrin is not on the PATH at /usr/bin"
/usr/bin/kelbrin-cli --version
env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM /usr/bin/kelbrin --version
# Slimmed-down systems tell dpkg to leave the manual pages out.
if grep -qs '^path-exclude.*/usr/share/man' /etc/dpkg/dpkg.cfg.d/*; then
    echo "man: skipped: dpkg leaves /usr/share/man out on this system"
elif ! command -v man >/dev/null; then
    echo "man: skipped: man is not installed"
else
    for page in kelbrin kelbrin-cli; do
        [ "$(man -w "$page")" = "/usr/share/man/man1/$page.1.gz" ] || fail "man $page finds no page"
        man "$page" 2>/dev/null | grep -q "^NAME" || fail "man $page shows nothing"
        echo "man $page: $(man -w "$page")"
    done
fi

album="$folder/Aurora Fields/Live"
mkdir -p "$album"
# A song of silent frames: an MPEG-1 Layer III frame header at 128 kbit/s,
# 44.1 kHz, stereo, and the rest of its 417 bytes zero. Set Tag tags only
# files that hold MPEG audio.
frame_bytes=417
for _ in 1 2 3 4 5 6 7 8; do
    printf '\xff\xfb\x90\x00'
    head -c $((frame_bytes - 4)) /dev/zero
done > "$album/01 Intro.mp3"
/usr/bin/kelbrin-cli tag "$album"
tag=$(tail -c 128 "$album/01 Intro.mp3" | tr -c '[:print:]' ' ')
[[ $tag == TAG* && $tag == *Intro* && $tag == *"Aurora Fields"* && $tag == *Live* ]] \
    || fail "kelbrin-cli tag wrote no tag of Intro, Aurora Fields, Live: '$tag'"
echo "tag: $tag"

# The window, offscreen, on the album; still running after a few seconds
# means that it started and showed the folder.
status=0
QT_QPA_PLATFORM=offscreen timeout 4 /usr/bin/kelbrin "$album" || status=$?
[ "$status" = 124 ] || fail "kelbrin ended with status $status instead of running until stopped"
echo "kelbrin ran offscreen until stopped"

echo "== apt-get remove --purge kelbrin"
$sudo env DEBIAN_FRONTEND=noninteractive apt-get remove --purge -y -qq kelbrin
if dpkg-query -W -f='${Status}' kelbrin 2>/dev/null | grep -q 'installed'; then fail "kelbrin is still installed"; fi
left=""
while IFS= read -r path; do
    if [ -e "$path" ] && ! [ -d "$path" ]; then left+=" $path"; fi
done <<<"$installed"
[ -z "$left" ] || fail "left behind:$left"
[ ! -e /usr/share/doc/kelbrin ] || fail "left behind: /usr/share/doc/kelbrin"
echo "deb-test: passed: installed, ran and removed without a trace"
