#!/usr/bin/env bash
# Starts Kestrovin in the current X session, or, without one, in a private
# virtual display (Xvfb with a window manager and a tray host).
set -euo pipefail
app=$1
here=$(cd "$(dirname "$0")" && pwd)

if [[ -n "${DISPLAY:-}" ]] && xdpyinfo >/dev/null 2>&1; then
  exec "$app"
fi

if [[ -n "${DISPLAY:-}" ]]; then
  echo "kestrovin: display $DISPLAY cannot be opened; starting a private virtual display instead." >&2
else
  echo "kestrovin: no DISPLAY; starting a private virtual display (Xvfb with openbox and a tray)." >&2
fi
out=$(mktemp)
"$here/xsession.sh" 1920x1080 >"$out" &
session=$!
runtime=
trap 'kill $session 2>/dev/null; wait $session 2>/dev/null; rm -f "$out"; [[ -n "$runtime" ]] && rm -rf "$runtime"' EXIT INT TERM
for _ in $(seq 100); do
  [[ -s "$out" ]] && break
  sleep 0.05
done
export DISPLAY=$(head -n1 "$out")
if [[ -z "${XDG_RUNTIME_DIR:-}" ]]; then
  runtime=$(mktemp -d -t kestrovin-runtime.XXXXXX)
  chmod 700 "$runtime"
  export XDG_RUNTIME_DIR=$runtime
fi
[[ -n "$DISPLAY" ]] || { echo "kestrovin: the virtual display did not start" >&2; exit 1; }
echo "kestrovin: running on virtual display $DISPLAY (e.g. DISPLAY=$DISPLAY xdotool ..., or DISPLAY=$DISPLAY import -window root shot.png). Ctrl-C quits." >&2
"$app"
