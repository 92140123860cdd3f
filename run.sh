#!/usr/bin/env bash
# Installs what is missing, builds, then starts the product against the local
# sandbox: the sandbox (web service and classroom server with the demo lesson's
# scripted teacher), then `lobby`: sign in and press "进入教室" to attend the
# live lesson in `tutorlive`. Closing lobby stops the rest.
# With no display it runs under Xvfb, writes screenshots and stops by itself.
set -euo pipefail
cd "$(dirname "$0")"
root=$(pwd)
scripts/install-deps.sh
scripts/build.sh

bin="$root/build/bin"
logdir="$root/build/demo"
mkdir -p "$logdir"

# Where Qt looks for the Documents folder: the XDG setting, else ~/Documents.
docs="$HOME/Documents"
if [ -f "${XDG_CONFIG_HOME:-$HOME/.config}/user-dirs.dirs" ]; then
    # shellcheck disable=SC1090,SC1091
    . "${XDG_CONFIG_HOME:-$HOME/.config}/user-dirs.dirs"
    docs="${XDG_DOCUMENTS_DIR:-$docs}"
fi
tempdir="$docs/Qiro/temp"
mkdir -p "$tempdir"

pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    wait 2>/dev/null || true
}
trap cleanup EXIT INT TERM

headless=0
if [ -z "${DISPLAY:-}" ]; then
    headless=1
    export DISPLAY=:97
    Xvfb "$DISPLAY" -screen 0 1920x1080x24 -nolisten tcp >"$logdir/xvfb.log" 2>&1 &
    pids+=($!)
    sleep 1
fi
export QT_QUICK_BACKEND="${QT_QUICK_BACKEND:-software}"
# The network checks and quality reports reach only the sandbox's loopback.
export QIRO_LOOPBACK_ONLY=1

# The lobby's courseware launch file names the classroom ports 5122/5120.
"$bin/sandbox" --tcp-port 5122 --udp-port 5120 \
    --write-environment "$bin/Dazod.dll" --write-launch "$tempdir" \
    --extra-address 127.0.0.2 --extra-address 127.0.0.3 \
    --teacher-bot "$root/sandbox/demo-teacher.txt" --supplier-switch 60 >"$logdir/sandbox.log" 2>&1 &
pids+=($!)
for _ in $(seq 50); do grep -q "SANDBOX READY" "$logdir/sandbox.log" && break; sleep 0.2; done
grep "SANDBOX READY" "$logdir/sandbox.log" || { cat "$logdir/sandbox.log"; exit 1; }
echo "Sandbox log (every request and classroom message): $logdir/sandbox.log"

"$bin/lobby" >"$logdir/lobby.out" 2>&1 &
lobby=$!
pids+=($lobby)

if [ "$headless" = 1 ]; then
    sleep 4
    import -window root "$root/build/screenshot-lobby.png"
fi

if [ "$headless" = 1 ]; then
    # Without anyone to press "进入教室", the live classroom starts on the
    # launch file the lobby would write (the sandbox wrote it).
    cp "$tempdir/courware.ini" "$tempdir/stutemp.ini"
    "$bin/tutorlive" >"$logdir/tutorlive.out" 2>&1 &
    pids+=($!)
    sleep 12
    import -window root "$root/build/screenshot-tutorlive.png"
    echo "No display: ran under Xvfb. Screenshots:"
    echo "  $root/build/screenshot-lobby.png"
    echo "  $root/build/screenshot-tutorlive.png"
    exit 0
fi
wait "$lobby"
