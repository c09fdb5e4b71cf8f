#!/usr/bin/env bash
# Starts a private X session: Xvfb with a window manager (openbox) and a
# tray host (trayer). Prints the display (":N") on standard output and
# keeps running until killed; the session goes with it.
#   scripts/xsession.sh [WIDTHxHEIGHT]
set -euo pipefail
size=${1:-1920x1080}
work=$(mktemp -d -t kestrovin-x.XXXXXX)
chmod 700 "$work"
cleanup() {
  trap - EXIT INT TERM
  kill $(jobs -p) 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT INT TERM

exec 3> "$work/displayfd"
Xvfb -displayfd 3 -noreset -nolisten tcp -screen 0 "${size}x24" >"$work/xvfb.log" 2>&1 &
exec 3>&-
for _ in $(seq 100); do
  [[ -s "$work/displayfd" ]] && break
  sleep 0.05
done
num=$(head -n1 "$work/displayfd" | tr -d '[:space:]')
[[ -n "$num" ]] || { echo "Xvfb did not start" >&2; cat "$work/xvfb.log" >&2; exit 1; }
export DISPLAY=":$num"

# openbox with no key bindings of its own (its defaults grab Print).
mkdir -p "$work/openbox"
cat > "$work/openbox/rc.xml" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<openbox_config xmlns="http://openbox.org/3.4/rc"><keyboard/><mouse/></openbox_config>
XML
openbox --config-file "$work/openbox/rc.xml" >/dev/null 2>&1 &
trayer --edge top --align right --widthtype request --height 32 --SetDockType true >/dev/null 2>&1 &

echo "$DISPLAY"
wait
