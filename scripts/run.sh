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
runtime=
# The session runs in a process group of its own, so that Ctrl-C reaches
# Kestrovin alone; the session is ended after it, and ends by itself
# should this script go.
setsid "$here/xsession.sh" 1920x1080 >"$out" &
session=$!
cleanup() {
  local status=$?
  kill $session 2>/dev/null || true
  wait $session 2>/dev/null || true
  rm -f "$out"
  [[ -z "$runtime" ]] || rm -rf "$runtime"
  exit $status
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
# It prints the display once its window manager has placed the tray.
while [[ ! -s "$out" ]] && kill -0 $session 2>/dev/null; do
  sleep 0.05
done
export DISPLAY=$(head -n1 "$out")
[[ -n "$DISPLAY" ]] || { echo "kestrovin: the virtual display did not start" >&2; exit 1; }
if [[ -z "${XDG_RUNTIME_DIR:-}" ]]; then
  runtime=$(mktemp -d -t kestrovin-runtime.XXXXXX)
  chmod 700 "$runtime"
  export XDG_RUNTIME_DIR=$runtime
fi
echo "kestrovin: running on virtual display $DISPLAY (e.g. DISPLAY=$DISPLAY xdotool ..., or DISPLAY=$DISPLAY import -window root shot.png). Ctrl-C quits." >&2
"$app"
