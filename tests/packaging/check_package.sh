#!/usr/bin/env bash
# Builds the Debian package from this build's programs and checks it as an
# installation sees it: the file list and modes, the control fields (computed
# and hand-listed dependencies, the configuration file), the unpacked programs
# answering --version without a display, the launchers, desktop entries, icons
# and metadata, and lintian when it is installed.
#   check_package.sh <build folder> <folder of expected-layout.txt>
set -uo pipefail
build=$1
here=$2
version=${QIRO_VERSION_TEXT:?}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
pass() { echo "PASS: $*"; }

# Build. cpack brings only the two programs up to date, then packs them.
if ! (cd "$build" && cpack -B "$work/out" >"$work/cpack.log" 2>&1); then
    cat "$work/cpack.log"
    echo "FAIL: cpack"
    exit 1
fi
debs=("$work"/out/qiro-student_*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || { echo "FAIL: expected one qiro-student_*.deb, got: ${debs[*]}"; exit 1; }
deb=${debs[0]}
arch=$(dpkg --print-architecture)
[ "$(basename "$deb")" = "qiro-student_${version}_${arch}.deb" ] && pass "file name $(basename "$deb")" \
    || fail "file name $(basename "$deb"), expected qiro-student_${version}_${arch}.deb"

# The file list: type and mode, path, link target; owned by root.
dpkg-deb -c "$deb" | awk '{ line = $1 " " $6; for (i = 7; i <= NF; ++i) line = line " " $i; print line }' >"$work/layout.txt"
if diff -u "$here/expected-layout.txt" "$work/layout.txt"; then pass "file list"; else fail "file list differs (above)"; fi
if dpkg-deb -c "$deb" | awk '$2 != "root/root"' | grep -q .; then fail "files not owned by root"; else pass "owner root/root"; fi

# Control fields.
field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = qiro-student ] && pass "package name" || fail "package name $(field Package)"
[ "$(field Version)" = "$version" ] && pass "version $version" || fail "version $(field Version)"
depends=$(field Depends)
for needed in libqt5core5a libqt5quick5 libqt5multimedia5 libgstreamer1.0-0 libssl3 \
              qml-module-qtquick2 qml-module-qtquick-controls2 qml-module-qtquick-window2 qml-module-qtquick-dialogs \
              qml-module-qtmultimedia qml-module-qtwebengine libqt5multimedia5-plugins libqt5svg5 \
              gstreamer1.0-plugins-base gstreamer1.0-plugins-good fonts-noto-cjk iputils-ping; do
    grep -Eq "(^|, )$needed( |,|$)" <<<"$depends" || fail "Depends lacks $needed"
done
pass "Depends: $depends"
dpkg-deb --ctrl-tarfile "$deb" | tar -xOf - ./conffiles >"$work/conffiles" 2>/dev/null
grep -qx /etc/qiro-student/Dazod.dll "$work/conffiles" && pass "conffiles" || fail "Dazod.dll is not a configuration file"

# Unpacked: the programs answer --version with no display and no Qt platform.
root=$work/root
dpkg-deb -x "$deb" "$root"
for program in lobby classroom; do
    out=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM HOME="$work/home" timeout 20 "$root/opt/qiro-student/$program" --version 2>&1)
    code=$?
    [ $code -eq 0 ] && [ "$out" = "$program $version" ] && pass "$program --version: $out" \
        || fail "$program --version gave '$out' (exit $code)"
    help=$(env -u DISPLAY -u QT_QPA_PLATFORM timeout 20 "$root/opt/qiro-student/$program" --help 2>&1)
    grep -q "^Usage: $program" <<<"$help" && pass "$program --help" || fail "$program --help gave '$help'"
    if readelf -d "$root/opt/qiro-student/$program" | grep -Eq 'RPATH|RUNPATH'; then fail "$program carries a run path"; fi
    if readelf -S "$root/opt/qiro-student/$program" | grep -q '\.debug_'; then fail "$program is not stripped"; fi
    # The launcher on PATH starts the installed program and passes the arguments on.
    grep -qx "exec /opt/qiro-student/$program \"\$@\"" "$root/usr/bin/qiro-$program" && pass "launcher qiro-$program" \
        || fail "launcher qiro-$program does not start /opt/qiro-student/$program"
    [ -f "$root/usr/share/man/man1/qiro-$program.1.gz" ] || fail "no manual page for qiro-$program"
done
[ -f "$root/etc/qiro-student/Dazod.dll" ] && grep -q '^type=1' "$root/etc/qiro-student/Dazod.dll" \
    && pass "installed environment: production" || fail "installed Dazod.dll missing or not production"

# Desktop entries: valid, the lobby shown, the classroom hidden, launcher and icon present.
apps=$root/usr/share/applications
if desktop-file-validate "$apps"/*.desktop; then pass "desktop-file-validate"; else fail "desktop-file-validate"; fi
key() { sed -n "s/^$2=//p" "$1" | head -1; }
lobby=$apps/com.qiro.student.lobby.desktop
classroom=$apps/com.qiro.student.classroom.desktop
[ -z "$(key "$lobby" NoDisplay)" ] && pass "lobby entry shown" || fail "lobby entry hidden"
[ "$(key "$classroom" NoDisplay)" = true ] && pass "classroom entry hidden" || fail "classroom entry not hidden"
for entry in "$lobby" "$classroom"; do
    exec=$(key "$entry" Exec | cut -d' ' -f1)
    [ -x "$root/usr/bin/$exec" ] || fail "$(basename "$entry"): Exec $exec is not in the package's /usr/bin"
    icon=$(key "$entry" Icon)
    ls "$root"/usr/share/icons/hicolor/*/apps/"$icon".png >/dev/null 2>&1 || fail "$(basename "$entry"): no icon $icon"
done
if command -v appstreamcli >/dev/null; then
    if appstreamcli validate --no-net "$root"/usr/share/metainfo/*.xml; then pass "appstreamcli validate"; else fail "appstreamcli validate"; fi
fi

# lintian, when installed: no error and no warning (overrides are justified in the package).
if command -v lintian >/dev/null; then
    if lintian --fail-on error,warning --info "$deb" 2>&1 | grep -v 'running with root privileges'; [ "${PIPESTATUS[0]}" -eq 0 ]; then
        pass "lintian"
    else
        fail "lintian"
    fi
else
    echo "SKIP: lintian is not installed"
fi

[ $failures -eq 0 ] && { echo "package checks passed"; exit 0; }
echo "$failures package check(s) failed"
exit 1
