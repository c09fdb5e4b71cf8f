#!/usr/bin/env bash
# Starts a private X session: Xvfb with a window manager (openbox) and a
# tray host (trayer). Once the window manager has placed the tray's panel,
# prints the display (":N") on standard output and keeps running until
# killed, its parent ends or the server ends; the session goes with it.
# Exits with 1 when something does not start.
#   scripts/xsession.sh [WIDTHxHEIGHT]
set -euo pipefail
size=${1:-1920x1080}
work=$(mktemp -d -t kestrovin-x.XXXXXX)
chmod 700 "$work"
cleanup() {
  kill $(jobs -p) 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

fail() {
  echo "kestrovin: $1" >&2
  tail -n 20 "$work/session.log" >&2 2>/dev/null || true
  exit 1
}

# wait_for SECONDS COMMAND...: polls every 0.05 s until COMMAND succeeds.
wait_for() {
  local tries=$(($1 * 20))
  shift
  until "$@"; do
    ((tries-- > 0)) || return 1
    sleep 0.05
  done
}

exec 3> "$work/displayfd"
Xvfb -displayfd 3 -noreset -nolisten tcp -screen 0 "${size}x24" >"$work/session.log" 2>&1 &
exec 3>&-
xvfb=$!
wait_for 20 eval '[[ -s "$work/displayfd" ]] || ! kill -0 $xvfb 2>/dev/null' || true
num=$(head -n1 "$work/displayfd" | tr -d '[:space:]')
[[ -n "$num" ]] || fail "Xvfb did not start"
export DISPLAY=":$num"

# The window manager is up once the root names its check window and that
# window names itself.
wm_ready() {
  local w
  w=$(xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | awk '/window id/ {print $NF}')
  [[ -n "$w" ]] && xprop -id "$w" _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "# $w\$"
}

# openbox with no key bindings of its own (its defaults grab Print).
cat > "$work/rc.xml" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<openbox_config xmlns="http://openbox.org/3.4/rc"><keyboard/><mouse/></openbox_config>
XML
openbox --config-file "$work/rc.xml" >>"$work/session.log" 2>&1 &
openbox=$!
wait_for 20 eval 'wm_ready || ! kill -0 $openbox 2>/dev/null' || true
wm_ready || fail "the window manager (openbox) did not start"

# The tray's panel is placed once the window manager manages it (it is
# in the client list and viewable) and has put it at the top of the
# screen, away from the origin where it starts.
panel_placed() {
  local line id geometry
  line=$(xwininfo -root -tree 2>/dev/null | grep '("panel" "trayer")' | head -n1) || return 1
  id=$(awk '{print $1}' <<<"$line")
  geometry=$(awk '{print $NF}' <<<"$line")  # +X+Y on the screen
  [[ -n "$id" && "$geometry" =~ ^\+([0-9]+)\+0$ && ${BASH_REMATCH[1]} -gt 0 ]] || return 1
  xprop -root _NET_CLIENT_LIST 2>/dev/null | grep -qw "$id" || return 1
  xwininfo -id "$id" 2>/dev/null | grep -q 'Map State: IsViewable'
}

# openbox can leave a request that reached it while it was starting unread
# until something else stirs it; a property change on the root (which it
# watches) does.
poke_wm() { xprop -root -f _KV_POKE 32c -set _KV_POKE 1 2>/dev/null || true; }

tray_ready() {
  panel_placed && return 0
  poke_wm
  return 1
}

# A tray host whose panel is never placed is started again.
placed=0
for _ in 1 2 3; do
  trayer --edge top --align right --widthtype request --height 32 --SetDockType true >>"$work/session.log" 2>&1 &
  trayer=$!
  if wait_for 10 eval 'tray_ready || ! kill -0 $trayer 2>/dev/null' && kill -0 $trayer 2>/dev/null; then
    placed=1
    break
  fi
  kill $trayer 2>/dev/null || true
  wait $trayer 2>/dev/null || true
done
((placed)) || fail "the tray (trayer) was not placed on the screen"

echo "$DISPLAY"
parent=$PPID
while kill -0 "$parent" 2>/dev/null && kill -0 $xvfb 2>/dev/null; do
  sleep 0.5
done
